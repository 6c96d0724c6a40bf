// A scenario run once cleanly and then once with each of its allocation requests failed in turn,
// for the tests that every no-memory path answers with a status and leaves nothing behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "base/allocation.h"

namespace quorix::test {

// One run of a swept scenario: the failure is armed from construction until Stop(), which the
// scenario calls once the calls under test are made (its checks and destroys are then never
// failed, nor counted).
class SweptRun {
 public:
  explicit SweptRun(int64_t fail) : fail_(fail) { ArmAllocationFailure(fail); }
  ~SweptRun() { Stop(); }
  SweptRun(const SweptRun&) = delete;
  SweptRun& operator=(const SweptRun&) = delete;

  // The allocation requests made since construction; the first call ends the armed stretch.
  int64_t Stop() {
    if (!stopped_) {
      requests_ = AllocationsSoFar();
      ArmAllocationFailure(0);
      stopped_ = true;
    }
    return requests_;
  }
  int64_t fail() const { return fail_; }

 private:
  int64_t fail_;
  int64_t requests_ = 0;
  bool stopped_ = false;
};

// `scenario(SweptRun&)` returns its status: `ok` on the clean run, which must make more than
// `minRequests` allocation requests, and `noMemory` with each of them failed in turn. After every
// run the blocks held are those held before the sweep.
template <class Status, class Scenario>
void SweepAllocations(Scenario&& scenario, Status ok, Status noMemory, int64_t minRequests) {
  const int64_t held = BlocksHeld();
  int64_t requests = 0;
  {
    SweptRun run(0);
    ASSERT_EQ(scenario(run), ok) << "the clean run";
    requests = run.Stop();
  }
  ASSERT_EQ(BlocksHeld(), held) << "the clean run";
  ASSERT_GT(requests, minRequests);
  for (int64_t fail = 1; fail <= requests; ++fail) {
    {
      SweptRun run(fail);
      EXPECT_EQ(scenario(run), noMemory) << "allocation " << fail;
    }
    ASSERT_EQ(BlocksHeld(), held) << "allocation " << fail;
  }
}

}  // namespace quorix::test
