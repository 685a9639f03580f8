// Arrays in kernel memory, held through the address of their pointer: each
// helper makes the new block, moves the elements over and frees the old one
// with the size it had.  An index, count or size that does not fit is
// reported and changes nothing.
#include "kxsupp.h"

#include "kxmemory.h"

#include <cstring>

namespace {

constexpr const char *kModule = "kxarray";

// count elements of size bytes as a kernel block size; false (reported) when
// either is negative or the product does not fit.
bool array_bytes(long count, int size, long *bytes) {
    if (count < 0 || size < 0 || __builtin_mul_overflow(count, static_cast<long>(size), bytes)) {
        KX_ERROR(kModule, "Bad array of %ld elements of %d bytes", count, size);
        return false;
    }
    return true;
}

bool index_ok(int index, int first, int last) {
    if (index >= first && index <= last) return true;
    KX_ERROR(kModule, "Index %d outside %d .. %d", index, first, last);
    return false;
}

bool array_ok(void **array) {
    if (array) return true;
    KX_ERROR(kModule, "No array");
    return false;
}

} // namespace

extern "C" int KxArrInsert(void **array, int index, const void *element, int count, int size) {
    long oldbytes, newbytes;
    if (!array_ok(array) || !array_bytes(count, size, &oldbytes) ||
        !array_bytes(count + 1L, size, &newbytes) || !index_ok(index, 0, count))
        return 0;
    auto *old = static_cast<char *>(*array);
    // Slots that receive nothing are zeroed: all of a new array, the slot of
    // a null element.
    auto *block = static_cast<char *>(KxAllocMem(newbytes, old && element ? 0 : KxMEMF_CLEAR));
    if (!block) return 0;
    const long before = static_cast<long>(index) * size;
    // The element may lie in the old block: it is copied before that goes.
    if (element) std::memcpy(block + before, element, size);
    if (old) {
        std::memcpy(block, old, before);
        std::memcpy(block + before + size, old + before, oldbytes - before);
        KxFreeMem(old, oldbytes);
    }
    *array = block;
    return 1;
}

// The last element leaves a minimal block (of 0 bytes asked for), not null.
extern "C" int KxArrRemove(void **array, int index, int count, int size) {
    if (!array_ok(array)) return 0;
    auto *old = static_cast<char *>(*array);
    if (!old) return 1;
    long oldbytes;
    if (!array_bytes(count, size, &oldbytes) || !index_ok(index, 0, count - 1)) return 0;
    const long newbytes = oldbytes - size;
    auto *block = static_cast<char *>(KxAllocMem(newbytes, 0));
    if (!block) return 0;
    const long before = static_cast<long>(index) * size;
    std::memcpy(block, old, before);
    std::memcpy(block + before, old + before + size, newbytes - before);
    KxFreeMem(old, oldbytes);
    *array = block;
    return 1;
}

// One forward pass: each run of kept elements moves down in one piece.
extern "C" int KxArrRemoveSelected(void **array, const KxUBYTE *flags, int count, int size) {
    if (!array_ok(array) || !*array || count == 0) return 0;
    long oldbytes;
    if (!array_bytes(count, size, &oldbytes)) return 0;
    if (!flags) {
        KX_ERROR(kModule, "No flags");
        return 0;
    }
    auto *base = static_cast<char *>(*array);
    int kept = 0;
    for (int i = 0; i < count;) {
        if (flags[i]) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < count && !flags[i])
            ++i;
        if (start != kept)
            std::memmove(base + static_cast<long>(kept) * size,
                         base + static_cast<long>(start) * size,
                         static_cast<long>(i - start) * size);
        kept += i - start;
    }
    const int removed = count - kept;
    if (removed == 0) return 0;
    if (kept == 0) {
        KxFreeMem(base, oldbytes);
        *array = nullptr;
        return removed;
    }
    // When the shrink fails the compacted elements keep the old block.
    if (void *smaller = KxReAllocMem(base, oldbytes, static_cast<long>(kept) * size, 0))
        *array = smaller;
    return removed;
}
