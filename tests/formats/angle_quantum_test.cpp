// Every unit of every format gets a direction point that is written back as the same unit, close to
// the distance the library's own direction points have.
#include <gtest/gtest.h>

#include <cmath>

#include "formats/angle_quantum.h"

namespace quorix {
namespace {

TEST(AngleQuantum, EveryUnitComesBackAsItself) {
  for (const int32_t units : {kIsoAnglesPerTurn, kAnsiAnglesPerTurn, kXytAnglesPerTurn}) {
    int32_t farOut = 0;
    for (int32_t code = 0; code < units; ++code) {
      const DirectionOffset d = DirectionForCode(code, units);
      EXPECT_EQ(AngleCode(d.dx, d.dy, units), code) << units << " units, code " << code;
      const double length = std::hypot(d.dx, d.dy);
      EXPECT_GT(length, kDirectionPointDistance - 3.5);
      if (length > kDirectionPointDistance + 3.5) ++farOut;
    }
    // Only a few fine units need a point further out than the first band.
    EXPECT_LT(farOut, units / 4) << units;
  }
}

TEST(AngleQuantum, AxesAndDiagonalsAreExact) {
  struct Case {
    int32_t dx, dy, units, code;
  };
  const Case cases[] = {
      {5, 0, 256, 0},    {0, -5, 256, 64},  {-5, 0, 256, 128},
      {0, 5, 256, 192},  {3, -3, 256, 32},  {3, 3, 180, 158},  // 315 degrees: halfway between 157 and 158, rounded up
      {-3, -3, 180, 68},                                       // 135 degrees: 67.5, rounded up
      {1, 0, 360, 0},    {-7, 7, 360, 225}, {0, 0, 256, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AngleCode(c.dx, c.dy, c.units), c.code) << c.dx << "," << c.dy;
  // Just below the top of the turn rounds to 0, not to the number of units.
  EXPECT_EQ(AngleCode(1000, 1, 256), 0);
}

}  // namespace
}  // namespace quorix
