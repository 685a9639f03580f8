/*
 * Each wrapper finds the next definition of its own name through dlsym, forwards to it and updates
 * one shared State. Allocating calls ask failing first, so a refused one never reaches the kernel.
 * The helpers note and forget keep the live map in step.
 */
#include "memory_spy.h"

#include <dlfcn.h>

namespace spy {

State &state() {
    static State s;
    return s;
}

std::size_t live_of_size(long size) {
    std::size_t n = 0;
    for (const auto &[block, s] : state().live)
        n += s == size;
    return n;
}

} // namespace spy

namespace {

template <class F> F real(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool failing() {
    spy::State &s = spy::state();
    ++s.allocations;
    // With fail_in at 2, the first call leaves 1 and passes, the second reaches 0 and fails; at 0
    // the countdown rests.
    return s.fail_in > 0 && --s.fail_in == 0;
}

void *note(void *block, long size) {
    if (block) spy::state().live[block] = size;
    return block;
}

void forget(const void *block, long size) {
    spy::State &s = spy::state();
    auto it = s.live.find(block);
    // Null and blocks never noted are passed over without counting a wrong size.
    if (it == s.live.end()) return;
    if (it->second != size) ++s.wrong_sizes;
    s.live.erase(it);
}

} // namespace

extern "C" void *KxAllocMem(long size, KxULONG flags) {
    static auto next = real<void *(*)(long, KxULONG)>("KxAllocMem");
    if (failing()) return nullptr;
    return note(next(size, flags), size);
}

extern "C" void *KxAllocSilent(long size, KxULONG flags) {
    static auto next = real<void *(*)(long, KxULONG)>("KxAllocSilent");
    if (failing()) return nullptr;
    return note(next(size, flags), size);
}

extern "C" void KxFreeMem(void *block, long size) {
    static auto next = real<void (*)(void *, long)>("KxFreeMem");
    forget(block, size);
    next(block, size);
}

extern "C" void *KxReAllocMem(void *block, long oldsize, long newsize, KxULONG flags) {
    static auto next = real<void *(*)(void *, long, long, KxULONG)>("KxReAllocMem");
    if (failing()) return nullptr;
    void *p = next(block, oldsize, newsize, flags);
    if (p) {
        // The old entry goes first: p may equal block, and erasing afterwards would drop the new
        // size.
        forget(block, oldsize);
        note(p, newsize);
    }
    return p;
}
