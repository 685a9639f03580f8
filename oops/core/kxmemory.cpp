// Kernel memory: a minimum block, an optional clear, release with the size.
#include "kxapp.h"
#include "kxmemory.h"
#include "kxoops_int.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A negative size is a caller's fault (usually an overflowed computation):
// raising it to the minimum block would hand out 8 bytes that the caller then
// overruns, so it fails instead.  Sizes beyond what the address space can
// hold fail the same way.
constexpr long kMaxBlock = static_cast<long>(PTRDIFF_MAX / 2);

bool size_ok(long size) { return size >= 0 && size <= kMaxBlock; }

// Cleared blocks up to this size are allocated and then cleared: calloc
// passes by the allocator's per-thread cache, and the objects and nodes that
// come and go by the thousand are all small.  Larger ones keep calloc, which
// needs no clearing for fresh pages.
constexpr size_t kClearedByHand = 4096;

// The barrier keeps the compiler from folding the allocation and the clear
// back into calloc.
void clear(void *block, size_t n) {
    asm volatile("" : : "r"(block) : "memory");
    std::memset(block, 0, n);
}

size_t block_size(long size) {
    return size < KxMEM_MINBLOCK ? size_t{KxMEM_MINBLOCK} : static_cast<size_t>(size);
}

void report_failure(long size) {
    KxAPP *app = KxApplicationContext;
    if (app && app->kxerror) {
        if (size >= INT_MIN && size <= INT_MAX)
            app->kxerror("", 0, "Cannot Allocate %d bytes", static_cast<int>(size));
        else
            app->kxerror("", 0, "Cannot Allocate %ld bytes", size);
    }
    KxErrPos("kxmemory", __LINE__);
    Kx_WriteLog("%s %ld", KxAppStr(KxSTR_NOTENOUGHMEMORY), size);
}

// The test hooks: the countdown to the allocation that is to fail (0: none
// armed), whether it has failed, and the blocks handed out and not freed.
#ifdef KX_TEST_HOOKS
long fail_countdown;
bool failed;
long live_blocks;

// Counts one allocation; false for the one that is to fail.
bool may_allocate() {
    if (__builtin_expect(fail_countdown == 0, 1) || --fail_countdown != 0) return true;
    failed = true;
    return false;
}
void count_block(const void *block, long d) {
    if (block) live_blocks += d;
}
#else
constexpr bool may_allocate() { return true; }
void count_block(const void *, long) {}
#endif

// Instance blocks.  Objects come and go by the thousand in the few sizes of
// their classes: a deleted object's block waits in a list of its size for the
// next object of that size, which then makes no trip through malloc and free.
// Sizes are exact multiples of the word, so a block always fits the size it
// is handed out for.  The lists are short (whatever is released beyond that
// goes back to the system) and are given back when the kernel ends.  The
// address sanitizer build keeps them empty, so that an object used after its
// deletion is still caught there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif
constexpr long kGrain = 8;
constexpr long kPooledSizes = 64; // blocks up to 512 bytes
constexpr int kKeptPerSize = 64;

struct FreeBlock {
    FreeBlock *next;
};
struct Pool {
    FreeBlock *head;
    int kept;
};
Pool pools[kPooledSizes];

// Instances are small: a few word stores clear one sooner than a call of
// memset, whose set-up costs as much as the clearing itself.
void clear_words(void *block, long words) {
    auto *w = static_cast<std::uint64_t *>(block);
#pragma GCC unroll 4
    for (long i = 0; i < words; ++i) {
        // Keeps the compiler from turning the loop back into memset.
        asm("" : "+r"(i));
        w[i] = 0;
    }
}

// The list for size, or null for a size kept in none.
Pool *pool_for(long size) {
    if (!kPooled || size < kGrain || size > kGrain * kPooledSizes || size % kGrain != 0)
        return nullptr;
    return &pools[size / kGrain - 1];
}

} // namespace

void *kx::alloc_instance(long size) {
    Pool *pool = pool_for(size);
    if (!pool || !pool->head) return KxAllocMem(size, KxMEMF_CLEAR);
    // A block from the list is an allocation like any other for the tests.
    if (!may_allocate()) {
        report_failure(size);
        return nullptr;
    }
    FreeBlock *block = pool->head;
    pool->head = block->next;
    --pool->kept;
    clear_words(block, size / kGrain);
    count_block(block, 1);
    return block;
}

void kx::free_instance(void *block, long size) {
    Pool *pool = pool_for(size);
    if (!block || !pool || pool->kept == kKeptPerSize) {
        KxFreeMem(block, size);
        return;
    }
    count_block(block, -1);
    auto *free = static_cast<FreeBlock *>(block);
    free->next = pool->head;
    pool->head = free;
    ++pool->kept;
}

void kx::release_instance_blocks() {
    for (Pool &pool : pools) {
        while (FreeBlock *block = pool.head) {
            pool.head = block->next;
            std::free(block);
        }
        pool.kept = 0;
    }
}

extern "C" void *KxAllocSilent(long size, KxULONG flags) {
    if (!size_ok(size) || !may_allocate()) return nullptr;
    size_t n = block_size(size);
    void *block;
    if (!(flags & KxMEMF_CLEAR))
        block = std::malloc(n);
    else if (n > kClearedByHand)
        block = std::calloc(1, n);
    else if ((block = std::malloc(n)))
        clear(block, n);
    count_block(block, 1);
    return block;
}

extern "C" void *KxAllocMem(long size, KxULONG flags) {
    void *block = KxAllocSilent(size, flags);
    if (!block) report_failure(size);
    return block;
}

extern "C" void KxFreeMem(void *block, long) {
    count_block(block, -1);
    std::free(block);
}

extern "C" void *KxReAllocMem(void *block, long oldsize, long newsize, KxULONG flags) {
    if (!block) return KxAllocMem(newsize, flags);
    if (oldsize == newsize) return block;
    if (!size_ok(oldsize) || !size_ok(newsize)) return nullptr;
    if (!may_allocate()) return nullptr;
    size_t o = block_size(oldsize), n = block_size(newsize);
    void *p = std::realloc(block, n);
    if (!p) return nullptr;
    if ((flags & KxMEMF_CLEAR) && n > o) std::memset(static_cast<char *>(p) + o, 0, n - o);
    return p;
}

#ifdef KX_TEST_HOOKS
extern "C" int KxTestFailAlloc(long n) {
    fail_countdown = n > 0 ? n : 0;
    failed = false;
    return 1;
}
extern "C" int KxTestAllocFailed(void) { return failed ? 1 : 0; }
extern "C" long KxTestLiveBlocks(void) { return live_blocks; }
#else
extern "C" int KxTestFailAlloc(long) { return 0; }
extern "C" int KxTestAllocFailed(void) { return 0; }
extern "C" long KxTestLiveBlocks(void) { return 0; }
#endif
