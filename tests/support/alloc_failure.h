// Allocation-failure loops: an operation run again and again, with its first,
// second, third ... kernel allocation failing, until a run makes fewer
// allocations than the one that is to fail.  Every run must end cleanly: the
// operation succeeds or fails, nothing is left allocated that was not before,
// nothing crashes (the sanitizer build checks the rest).
//
//   TEST_F(MyTest, CreationSurvivesShortMemory) {
//       kxtest::each_allocation_failing([&] {
//           KxOBJ o = KxObjectCreate(MY_CLID, KxTAG_END);
//           if (!o) return false;
//           KxObjectDelete(o);          // undo what a success made
//           return true;
//       });
//   }
#pragma once

#include <functional>

namespace kxtest {

// Runs step with the n-th kernel allocation failing, n = 1, 2, ..., until a
// run does not reach the n-th allocation; that last run must succeed.  step
// performs the operation once, undoes what it made when it succeeded, and
// answers whether it succeeded.  After every run the kernel holds as many
// blocks as before it.  Answers the number of runs; without the kernel's test
// hooks the test is skipped and the answer is 0.
int each_allocation_failing(const std::function<bool()> &step, int limit = 5000);

// Disarms the failure when it goes out of scope, whatever the test did.
struct AllocFailureOff {
    AllocFailureOff() = default;
    AllocFailureOff(const AllocFailureOff &) = delete;
    AllocFailureOff &operator=(const AllocFailureOff &) = delete;
    ~AllocFailureOff();
};

} // namespace kxtest
