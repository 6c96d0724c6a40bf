// Integer geometry: the exact integers that Templates store, the table's steps, the Newton stop
// rule and the relative-angle orientation on screen (y down).
#include <gtest/gtest.h>

#include <cstdint>

#include "geometry/integer_geometry.h"

namespace quorix {
namespace {

Minutia At(int32_t x, int32_t y) { return Minutia{x, y, MinutiaEnding, x, y}; }
Minutia Pointing(int32_t x, int32_t y, int32_t dirX, int32_t dirY) { return Minutia{x, y, MinutiaEnding, dirX, dirY}; }

TEST(IntegerAtan2, ListedValues) {
  struct Case {
    int64_t a, b;
    int32_t expected;
  };
  const Case cases[] =
      {
          {1, 1, 45},        {-1, -1, -135},    {1, -1, 135},    {-1, 1, -45},  {3, 4, 35},   {4, 3, 55},
          {3, -4, 145},      {577, 1000, 28},   {1000, 577, 62}, {1, 1000, 1},  {1, 1001, 0}, {1, -1000, 179},
          {-1, -1000, -179}, {5, 0, 90},        {-5, 0, -90},    {0, -5, -180}, {0, 0, 0},    {0, 7, 0},
          {1, -1001, 180},   {-1, -1001, -180},  // the ratio falls into the table's first step
      };
  for (const Case& c : cases) EXPECT_EQ(IntegerAtan2(c.a, c.b), c.expected) << c.a << ", " << c.b;
}

// The table is the 45 breakpoints, not a library arctangent: it steps exactly at them.
TEST(IntegerAtan2, TableStepsAtTheBreakpoints) {
  const int32_t breakpoints[] = {1,   28,  46,  64,  83,  102, 121, 141, 160, 180, 201, 221, 242, 263, 284,
                                 305, 327, 349, 371, 393, 415, 438, 461, 483, 507, 530, 553, 577, 600, 624,
                                 648, 672, 696, 720, 744, 769, 793, 817, 842, 866, 891, 916, 940, 965, 987};
  int32_t expected = 0;
  int32_t next = 0;
  for (int32_t k = 0; k <= 1000; ++k) {
    if (next < 45 && breakpoints[next] == k) {
      ++expected;
      ++next;
    }
    ASSERT_EQ(OctantAngle(k, 1000), expected) << k;
  }
  EXPECT_EQ(OctantAngle(576, 1000), 27);  // three degrees below the true 29.94
}

TEST(IntegerAtan2, LargeArgumentsStayInRange) {
  // Cross and dot products of 16-bit coordinate differences, and beyond.
  const int64_t big = int64_t{65535} * 65535 * 2;
  EXPECT_EQ(IntegerAtan2(big, big), 45);
  EXPECT_EQ(IntegerAtan2(-big, -big), -135);
  EXPECT_EQ(IntegerAtan2(1, -big), 180);
  EXPECT_EQ(IntegerAtan2(INT64_MAX, INT64_MAX), 45);
  EXPECT_EQ(IntegerAtan2(INT64_MIN, 1), -90);
  EXPECT_EQ(IntegerAtan2(INT64_MIN, INT64_MIN), -135);
}

TEST(MinutiaDistance, ListedValues) {
  struct Case {
    int32_t x, y, expected;
  };
  const Case cases[] = {{0, 0, 0}, {1, 0, 1},   {2, 0, 2},   {1, 1, 1},    {1, 2, 3},       {2, 2, 3},      {3, 4, 5},
                        {7, 7, 9}, {5, 12, 13}, {5, 13, 14}, {20, 21, 29}, {300, 400, 500}, {500, 500, 707}};
  for (const Case& c : cases) {
    EXPECT_EQ(MinutiaDistance(At(0, 0), At(c.x, c.y)), c.expected) << c.x << ", " << c.y;
    EXPECT_EQ(MinutiaDistance(At(c.x, c.y), At(0, 0)), c.expected) << "reversed " << c.x << ", " << c.y;
    EXPECT_EQ(MinutiaDistance(At(100 - c.x, 50), At(100, 50 + c.y)), c.expected) << "mixed signs";
  }
}

// Over every difference the table covers, the result is the truncated root or one more, and one
// more in exactly 140 cases.
TEST(MinutiaDistance, OneAboveTheTruncatedRootIn140Cases) {
  int32_t above = 0;
  int32_t root = 0;
  for (int32_t dx = 0; dx <= 500; ++dx) {
    for (int32_t dy = 0; dy <= 500; ++dy) {
      const int32_t s = dx * dx + dy * dy;
      root = 0;
      while ((root + 1) * (root + 1) <= s) ++root;
      const int32_t distance = MinutiaDistance(At(0, 0), At(dx, dy));
      ASSERT_TRUE(distance == root || distance == root + 1) << dx << ", " << dy;
      above += distance == root + 1;
    }
  }
  EXPECT_EQ(above, 140);
}

// Beyond the squares table: the exact square and the same iteration, continuous with the table.
TEST(MinutiaDistance, LargeDifferencesDoNotOverflow) {
  EXPECT_EQ(MinutiaDistance(At(0, 0), At(501, 0)), 501);
  EXPECT_EQ(MinutiaDistance(At(0, 0), At(40000, 0)), 40000);
  EXPECT_EQ(MinutiaDistance(At(0, 0), At(30000, 40000)), 50000);
  EXPECT_EQ(MinutiaDistance(At(-32768, -32768), At(32767, 32767)), 92680);  // sqrt(2) x 65535 = 92680.2
  EXPECT_EQ(MinutiaDistance(At(40000, 7), At(0, 0)), MinutiaDistance(At(0, 0), At(40000, 7)));
}

TEST(RelativeAngle, CompassAroundAMinutiaPointingRight) {
  const Minutia p = Pointing(100, 100, 120, 100);
  struct Case {
    int32_t x, y, expected;
  };
  const Case cases[] = {{110, 90, 45},  {100, 90, 90},   {90, 90, 135},   {90, 100, 180},
                        {90, 110, 225}, {100, 110, 270}, {110, 110, 315}, {110, 100, 360}};
  for (const Case& c : cases) EXPECT_EQ(RelativeAngle(p, At(c.x, c.y)), c.expected) << c.x << ", " << c.y;
}

TEST(RelativeAngle, ZeroVectorsGive360) {
  EXPECT_EQ(RelativeAngle(Pointing(100, 100, 120, 100), At(100, 100)), 360);  // q on p
  EXPECT_EQ(RelativeAngle(At(100, 100), At(130, 80)), 360);                   // p without direction
}

TEST(RelativeAngle, EachEndUsesItsOwnDirection) {
  const Minutia p = Pointing(0, 0, 10, 0);    // points right
  const Minutia q = Pointing(10, 0, 10, 10);  // points down
  EXPECT_EQ(RelativeAngle(p, q), 360);
  EXPECT_EQ(RelativeAngle(q, p), 270);
}

TEST(RelativeAngle, LargeDifferencesDoNotOverflow) {
  const Minutia p = Pointing(-32768, -32768, 32767, -32768);
  EXPECT_EQ(RelativeAngle(p, At(32767, 32767)), 315);
  EXPECT_EQ(RelativeAngle(p, At(-32768, 32767)), 270);
  EXPECT_EQ(RelativeAngle(Pointing(0, 0, 40000, 0), At(-40000, 1)), 180);
}

}  // namespace
}  // namespace quorix
