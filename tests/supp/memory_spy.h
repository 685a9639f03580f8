// Watches the kernel memory that the support library takes and gives back.
// The test program defines the kernel's allocation functions itself: the
// support library binds to them through the process's global symbols, so
// every block it allocates, resizes or frees passes here first (the kernel's
// own calls stay inside the kernel).  Each block is kept with the size it was
// asked for, so a release with another size is seen, and the n-th allocation
// can be made to fail.
#ifndef MEMORY_SPY_H
#define MEMORY_SPY_H

#include "kxmemory.h"

#include <cstddef>
#include <map>

namespace spy {

struct State {
    std::map<const void *, long> live; // blocks allocated here and not freed, with their size
    int wrong_sizes = 0;               // releases and resizes with another size than allocated
    int fail_in = 0;                   // when n > 0, the n-th allocation from now fails
    long allocations = 0;              // allocations answered, failed ones included
};

State &state();

// Blocks live of the given size.
std::size_t live_of_size(long size);

// The next call of KxAllocMem, KxAllocSilent or KxReAllocMem fails.
inline void fail_next() {
    state().fail_in = 1;
}

} // namespace spy

#endif
