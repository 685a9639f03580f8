// Buffered reading of a kernel file object.
#include "kxreader.h"
#include "kxfile.h"

namespace kx::plugin {

namespace {

bool file_seek(KxOBJ f, std::uint64_t position) {
    return KxSendMsg(f, KxFM_SEEK, KxFA_Offset, position, KxFA_Whence, 0, KxTAG_END) == 0;
}

// Moves n bytes from the file, which holds them (the caller checked).
bool file_read(KxOBJ f, void *destination, std::size_t n) {
    return KxSendMsg(f, KxFM_READ, KxFA_Buffer, destination, KxFA_Length, n, KxTAG_END) != 0;
}

std::int64_t file_tell(KxOBJ f) { return static_cast<std::int64_t>(KxFileCall(f, KxFM_TELL, 0)); }

// File positions and buffer addresses agree modulo this; the storage has
// room for an aligned start and the largest offset from it.
constexpr std::size_t kAlign = 64;
constexpr std::size_t kSlack = 2 * kAlign;

} // namespace

bool file_size(KxOBJ f, std::uint64_t *size) {
    if (!f) return false;
    const std::int64_t here = file_tell(f);
    if (here < 0 || KxSendMsg(f, KxFM_SEEK, KxFA_Offset, 0, KxFA_Whence, 2, KxTAG_END) != 0)
        return false;
    const std::int64_t end = file_tell(f);
    if (!file_seek(f, static_cast<std::uint64_t>(here)) || end < 0) return false;
    *size = static_cast<std::uint64_t>(end);
    return true;
}

bool Reader::attach(KxOBJ f, std::size_t cap) {
    std::uint64_t end = 0;
    if (!file_size(f, &end)) return false;
    const std::int64_t here = file_tell(f);
    if (here < 0 || static_cast<std::uint64_t>(here) > end) return false;
    if (!storage || capacity != cap) {
        if (storage) KxFreeMem(storage, static_cast<long>(capacity + kSlack));
        buffer = nullptr;
        storage = static_cast<KxUBYTE *>(KxAllocMem(static_cast<long>(cap + kSlack), 0));
        capacity = storage ? cap : 0;
        if (!storage) return false;
    }
    file = f;
    size = end;
    start = static_cast<std::uint64_t>(here);
    fill = pos = 0;
    place();
    return true;
}

void Reader::release() {
    if (storage) KxFreeMem(storage, static_cast<long>(capacity + kSlack));
    *this = Reader{};
}

void Reader::place() {
    const auto at = reinterpret_cast<std::uintptr_t>(storage);
    const std::uintptr_t aligned = (at + kAlign - 1) & ~std::uintptr_t{kAlign - 1};
    buffer = storage + (aligned - at) + static_cast<std::size_t>(start % kAlign);
}

bool Reader::seek(std::uint64_t position) {
    if (!file || position > size) return false;
    if (position >= start && position <= start + fill) {
        pos = static_cast<std::size_t>(position - start);
        return true;
    }
    fill = pos = 0;
    start = position;
    place();
    if (file_seek(file, position)) return true;
    // Where the file stands now is unknown: nothing more is read.
    size = start = 0;
    return false;
}

bool Reader::refill() {
    if (!file) return false;
    start += fill;
    fill = pos = 0;
    place();
    if (start >= size) return false;
    const std::uint64_t left = size - start;
    const std::size_t n = left < capacity ? static_cast<std::size_t>(left) : capacity;
    if (!file_read(file, buffer, n)) {
        size = start; // the file ended early: this is its end
        return false;
    }
    fill = n;
    return true;
}

bool Reader::read_slow(KxUBYTE *destination, std::size_t n) {
    if (!file) return false;
    std::size_t have = fill - pos;
    if (n > remaining()) {
        pos = fill;
        return false;
    }
    std::memcpy(destination, buffer + pos, have);
    destination += have;
    n -= have;
    pos = fill;
    // A read as large as the buffer goes straight into the destination.
    if (n >= capacity) {
        start += fill;
        fill = pos = 0;
        if (!file_read(file, destination, n)) {
            size = start;
            return false;
        }
        start += n;
        place();
        return true;
    }
    if (!refill() || fill < n) return false;
    std::memcpy(destination, buffer, n);
    pos = n;
    return true;
}

const KxUBYTE *Reader::view_slow(std::size_t n) {
    if (!file || n > capacity || n > remaining()) return nullptr;
    // What is left of the buffer moves to its start; the rest is read
    // behind it.
    const std::size_t have = fill - pos;
    const KxUBYTE *kept = buffer + pos;
    start += pos;
    place();
    std::memmove(buffer, kept, have);
    fill = have;
    pos = 0;
    const std::uint64_t left = size - (start + fill);
    std::size_t more = capacity - fill;
    if (left < more) more = static_cast<std::size_t>(left);
    if (!file_read(file, buffer + fill, more)) {
        size = start + fill;
        return nullptr;
    }
    fill += more;
    pos = n;
    return buffer;
}

} // namespace kx::plugin
