/*
 * Runs one operation repeatedly, failing a later allocation each time and comparing live block
 * counts around the run, until a run finishes without reaching its armed failure.
 */
#include "alloc_failure.h"
#include "kxmemory.h"

#include <gtest/gtest.h>

namespace kxtest {

AllocFailureOff::~AllocFailureOff() { KxTestFailAlloc(0); }

int each_allocation_failing(const std::function<bool()> &step, int limit) {
    if (!KxTestFailAlloc(0)) {
        // GTEST_SKIP returns without a value, so it needs a void lambda inside this int function.
        [] { GTEST_SKIP() << "the kernel was built without KX_TEST_HOOKS"; }();
        return 0;
    }
    AllocFailureOff off;
    for (int n = 1; n <= limit; ++n) {
        const long before = KxTestLiveBlocks();
        KxTestFailAlloc(n);
        const bool ok = step();
        const bool failed = KxTestAllocFailed() != 0;
        KxTestFailAlloc(0);
        const long after = KxTestLiveBlocks();
        EXPECT_EQ(after, before) << "kernel blocks left behind with allocation " << n
                                 << (failed ? " failing" : " (none failed)");
        if (!failed) {
            EXPECT_TRUE(ok) << "the operation failed with no allocation failing (" << n - 1
                            << " allocations)";
            // With three allocations per run, runs 1 to 3 fail one each and run 4 returns 4.
            return n;
        }
        // Failures recorded before the loop count too.
        if (::testing::Test::HasFailure()) return n;
    }
    ADD_FAILURE() << "the operation still allocates after " << limit << " allocations";
    return limit;
}

} // namespace kxtest
