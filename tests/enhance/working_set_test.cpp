// The working set: the block count quirk, and every allocation failure leaving exactly what was
// obtained for ReleaseWorkingSet (the sanitizer run reports any leak or double release).
#include <gtest/gtest.h>

#include "enhance_fixture.h"
#include "base/allocation.h"

namespace quorix::test {
namespace {

TEST(WorkingSet, BlockCountIsTheAreaOverTheBlockArea) {
  struct Case {
    int32_t width;
    int32_t height;
    int32_t blockCount;
  };
  const Case cases[] = {{280, 440, 481}, {388, 374, 566}, {300, 300, 351}, {15, 15, 0}, {16, 16, 1}};
  for (const Case& c : cases) {
    ScopedWorkingSet scoped(c.width, c.height);
    EXPECT_EQ(scoped.set.blockCount, c.blockCount) << c.width << "x" << c.height;
    EXPECT_EQ(scoped.set.width, c.width);
    EXPECT_EQ(scoped.set.height, c.height);
  }
}

TEST(WorkingSet, EveryAllocationFailureReturnsMinusOneAndFreesCleanly) {
  ArmAllocationFailure(0);
  WorkingSet set{};
  ASSERT_TRUE(AllocateWorkingSet(set, 1, 96, 80, 16, 5.0));
  const int64_t sites = AllocationsSoFar();
  ReleaseWorkingSet(set);
  EXPECT_EQ(sites, 10);  // the four shared buffers, then six scratch buffers
  for (int64_t n = 1; n <= sites; ++n) {
    ArmAllocationFailure(n);
    EXPECT_FALSE(AllocateWorkingSet(set, 1, 96, 80, 16, 5.0)) << n;
    EXPECT_EQ(AllocationsSoFar(), n) << "stops at the first failure";
    ArmAllocationFailure(0);
    ReleaseWorkingSet(set);
    EXPECT_EQ(set.orientationField, nullptr);
    EXPECT_EQ(set.filteredImage, nullptr);
    EXPECT_EQ(set.scratch.peelPlanes, nullptr);
  }
}

}  // namespace
}  // namespace quorix::test
