// Buffered reading of a kernel file object.
#include "kxreader.h"
#include "kxfile.h"
#include "kxroot.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

// ---------------------------------------------------------------------------
// Guarded mappings.  A page of a mapped file past the file's end faults
// (SIGBUS) when it is touched.  The fault handler looks the address up
// among the mappings of the readers; one of theirs has its page replaced
// by a page of zeros and is marked hit, and the copy that faulted goes on.
// Anyone else's fault goes to the handler there was before.

struct Guard {
    std::atomic<std::uintptr_t> begin, end; // end 0: not in use
    std::atomic<int> hit;
    std::atomic<bool> taken;
};
constexpr int kGuards = 64;
Guard guards[kGuards];
struct sigaction previous_bus;
std::uintptr_t page_size;
// 0 not yet, 1 installed, -1 could not be installed.
std::atomic<int> handler_state{0};

void on_bus(int signal, siginfo_t *info, void *context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Guard &g : guards) {
        if (at >= g.begin.load(std::memory_order_acquire) && at < g.end.load(std::memory_order_acquire)) {
            const int saved = errno;
            void *page = reinterpret_cast<void *>(at & ~(page_size - 1));
            void *zeros = mmap(page, page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            errno = saved;
            if (zeros != MAP_FAILED) {
                g.hit.store(1, std::memory_order_release);
                return;
            }
        }
    }
    if (previous_bus.sa_flags & SA_SIGINFO) {
        if (previous_bus.sa_sigaction) previous_bus.sa_sigaction(signal, info, context);
    } else if (previous_bus.sa_handler == SIG_DFL || previous_bus.sa_handler == SIG_IGN) {
        // The access faults again, this time to the default action.
        std::signal(signal, SIG_DFL);
    } else {
        previous_bus.sa_handler(signal);
    }
}

// Installs the handler once.  The library that holds it stays loaded from
// then on, so that the handler never points into code that was unloaded.
bool install_handler() {
    int state = handler_state.load(std::memory_order_acquire);
    if (state != 0) return state > 0;
    Dl_info self{};
    if (dladdr(reinterpret_cast<void *>(&on_bus), &self) && self.dli_fname)
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action{};
    action.sa_sigaction = on_bus;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    const bool ok = page_size > 0 && sigaction(SIGBUS, &action, &previous_bus) == 0;
    handler_state.store(ok ? 1 : -1, std::memory_order_release);
    return ok;
}

// A free slot, taken; -1 when all are in use.
int take_guard() {
    for (int i = 0; i < kGuards; ++i) {
        bool expected = false;
        if (guards[i].taken.compare_exchange_strong(expected, true)) {
            guards[i].hit.store(0);
            return i;
        }
    }
    return -1;
}

void drop_guard(int i) {
    guards[i].end.store(0, std::memory_order_release);
    guards[i].begin.store(0, std::memory_order_release);
    guards[i].taken.store(false, std::memory_order_release);
}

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

bool Reader::map(std::uint64_t here) {
    if (size == 0 || size > SIZE_MAX / 2) return false;
    KxTAGDATA stream = 0;
    KxGetAttrs(file, KxRA_SysObject, &stream, KxTAG_END);
    if (!stream) return false; // a socket
    const int fd = fileno(reinterpret_cast<FILE *>(stream));
    struct stat st{};
    // Only a regular file holds still under a mapping; one that is already
    // shorter than it was a moment ago is read, and found short.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) < size || !install_handler())
        return false;
    const int slot = take_guard();
    if (slot < 0) return false;
    const auto n = static_cast<std::size_t>(size);
    void *at = mmap(nullptr, n, PROT_READ, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED) {
        drop_guard(slot);
        return false;
    }
    // Most readers take the file from its start to its end.
    madvise(at, n, MADV_SEQUENTIAL);
    guards[slot].begin.store(reinterpret_cast<std::uintptr_t>(at), std::memory_order_release);
    guards[slot].end.store(reinterpret_cast<std::uintptr_t>(at) + n, std::memory_order_release);
    guard = slot + 1;
    buffer = static_cast<KxUBYTE *>(at);
    capacity = n;
    start = 0;
    fill = n;
    pos = static_cast<std::size_t>(here);
    return true;
}

void Reader::unmap() {
    if (!guard) return;
    Guard &g = guards[guard - 1];
    const std::uintptr_t begin = g.begin.load();
    const std::size_t n = g.end.load() - begin;
    drop_guard(guard - 1);
    munmap(reinterpret_cast<void *>(begin), n);
    guard = 0;
    buffer = nullptr;
    capacity = fill = pos = 0;
}

bool Reader::intact() const {
    if (!guard) return true;
    if (guards[guard - 1].hit.load(std::memory_order_acquire)) return false;
    // The last page of the file does not fault when the file loses only a
    // part of it: its lost bytes read as zeros.  A reader standing in it
    // asks whether the file still holds what it has handed out.
    if (tell() + page_size <= size) return true;
    KxTAGDATA stream = 0;
    KxGetAttrs(file, KxRA_SysObject, &stream, KxTAG_END);
    struct stat st{};
    return stream && fstat(fileno(reinterpret_cast<FILE *>(stream)), &st) == 0 &&
           static_cast<std::uint64_t>(st.st_size) >= tell();
}

bool Reader::attach(KxOBJ f, std::size_t cap, bool may_map) {
    unmap();
    std::uint64_t end = 0;
    if (!file_size(f, &end)) return false;
    const std::int64_t here = file_tell(f);
    if (here < 0 || static_cast<std::uint64_t>(here) > end) return false;
    file = f;
    size = end;
    if (may_map && map(static_cast<std::uint64_t>(here))) return true;
    if (!storage || allocated != cap) {
        if (storage) KxFreeMem(storage, static_cast<long>(allocated + kSlack));
        buffer = nullptr;
        storage = static_cast<KxUBYTE *>(KxAllocMem(static_cast<long>(cap + kSlack), 0));
        allocated = storage ? cap : 0;
        if (!storage) {
            file = nullptr;
            return false;
        }
    }
    capacity = cap;
    start = static_cast<std::uint64_t>(here);
    fill = pos = 0;
    place();
    return true;
}

void Reader::release() {
    unmap();
    if (storage) KxFreeMem(storage, static_cast<long>(allocated + kSlack));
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
    if (!file || guard) return false; // a mapping holds the whole file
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
    if (guard) { // the file ends first
        pos = fill;
        return false;
    }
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
    if (!file || guard || n > capacity || n > remaining()) return nullptr;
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
