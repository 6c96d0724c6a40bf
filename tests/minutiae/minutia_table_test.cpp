// The MinutiaTable's lifecycle and append rule: 400 records at first, grown by 100 with the
// records kept, and a failed growth or a record past the count limit that changes nothing.
#include <gtest/gtest.h>

#include "base/allocation.h"
#include "minutiae/minutia_table.h"

namespace quorix {
namespace {

Minutia Numbered(int32_t i) { return Minutia{i, i + 1, MinutiaEnding, i + 2, i + 3}; }

void ExpectNumbered(const MinutiaTable& table, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const Minutia& m = table.minutiae[i];
    ASSERT_TRUE(m.x == i && m.y == i + 1 && m.type == MinutiaEnding && m.dirX == i + 2 && m.dirY == i + 3) << i;
  }
}

TEST(MinutiaTable, InitialisesWithCapacity400AndNeighbourSteps) {
  uint8_t image[1] = {};
  MinutiaTable table{};
  ASSERT_TRUE(InitMinutiaTable(table, image, 388, 374, kTraceLength));
  EXPECT_EQ(table.capacity, 400);
  EXPECT_EQ(table.count, 0);
  EXPECT_EQ(table.traceLength, 20);
  const int32_t expected[8] = {1, 389, 388, 387, -1, -389, -388, -387};  // east, then clockwise on screen
  for (int i = 0; i < 8; ++i) EXPECT_EQ(table.neighbourOffset[i], expected[i]) << i;
  ReleaseMinutiaTable(table);
  EXPECT_EQ(table.minutiae, nullptr);
  EXPECT_EQ(table.capacity, 0);
  EXPECT_EQ(table.count, 0);
  ReleaseMinutiaTable(table);  // a table without an array is only reset
}

TEST(MinutiaTable, InitialisationWithoutMemoryFails) {
  uint8_t image[1] = {};
  MinutiaTable table{};
  ArmAllocationFailure(1);
  EXPECT_FALSE(InitMinutiaTable(table, image, 20, 20, kTraceLength));
  ArmAllocationFailure(0);
  EXPECT_EQ(table.minutiae, nullptr);
  ReleaseMinutiaTable(table);
}

TEST(MinutiaTable, The401stRecordGrowsTheArrayTo500) {
  uint8_t image[1] = {};
  MinutiaTable table{};
  ASSERT_TRUE(InitMinutiaTable(table, image, 20, 20, kTraceLength));
  for (int32_t i = 0; i < 400; ++i) ASSERT_TRUE(AppendMinutia(table, Numbered(i)));
  EXPECT_EQ(table.capacity, 400);

  // Growth fails: nothing appended, the array and its records stay.
  const Minutia* array = table.minutiae;
  ArmAllocationFailure(1);
  EXPECT_FALSE(AppendMinutia(table, Numbered(400)));
  ArmAllocationFailure(0);
  EXPECT_EQ(table.minutiae, array);
  EXPECT_EQ(table.capacity, 400);
  EXPECT_EQ(table.count, 400);
  ExpectNumbered(table, 400);

  // The next append tries again.
  EXPECT_TRUE(AppendMinutia(table, Numbered(400)));
  EXPECT_EQ(table.capacity, 500);
  EXPECT_EQ(table.count, 401);
  ExpectNumbered(table, 401);
  for (int32_t i = 401; i < 501; ++i) ASSERT_TRUE(AppendMinutia(table, Numbered(i)));
  EXPECT_EQ(table.capacity, 600);
  ExpectNumbered(table, 501);
  ReleaseMinutiaTable(table);
}

TEST(MinutiaTable, NoRecordPastTheCountLimit) {
  uint8_t image[1] = {};
  MinutiaTable table{};
  ASSERT_TRUE(InitMinutiaTable(table, image, 20, 20, kTraceLength));
  EXPECT_EQ(table.countLimit, INT16_MAX);
  table.countLimit = 401;
  for (int32_t i = 0; i < 401; ++i) ASSERT_TRUE(AppendMinutia(table, Numbered(i)));
  EXPECT_FALSE(AppendMinutia(table, Numbered(401)));
  EXPECT_EQ(table.count, 401);
  EXPECT_EQ(table.capacity, 500);
  ExpectNumbered(table, 401);
  ReleaseMinutiaTable(table);
}

}  // namespace
}  // namespace quorix
