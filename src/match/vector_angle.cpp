// The direction comes from one octant and a table of step boundaries: kStepBoundary[k] is
// tan((k + 1/2) steps) x 2^15, so counting the boundaries a ratio passes gives the nearest step
// without any library arctangent.
#include "match/vector_angle.h"

#include <array>

namespace quorix::match {

namespace {

constexpr int32_t kOctantSteps = kAngleSteps / 8;  // 45 degrees
constexpr int64_t kRatioScale = 32768;
constexpr std::array<int64_t, kOctantSteps> kStepBoundary = {
    402,   1207,  2013,  2822,  3634,  4450,  5272,  6101,  6937,  7782,  8637,  9503,  10381, 11273, 12180, 13104,
    14046, 15009, 15993, 17001, 18035, 19098, 20191, 21318, 22481, 23685, 24931, 26226, 27572, 28975, 30440, 31973};

// Steps 0..32 of the angle whose tangent is small / large, 0 <= small <= large, large > 0.
int32_t OctantSteps(int64_t small, int64_t large) {
  int32_t low = 0, high = kOctantSteps;  // the answer lies in [low, high]
  while (low < high) {
    const int32_t mid = (low + high) / 2;
    if (small * kRatioScale >= kStepBoundary[mid] * large) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

// sin(k steps) x 2^14 for the first quarter turn, k = 0..64; the other quarters mirror it.
constexpr std::array<int32_t, kOctantSteps* 2 + 1> kQuarterSine = {
    0,     402,   804,   1205,  1606,  2006,  2404,  2801,  3196,  3590,  3981,  4370,  4756,
    5139,  5520,  5897,  6270,  6639,  7005,  7366,  7723,  8076,  8423,  8765,  9102,  9434,
    9760,  10080, 10394, 10702, 11003, 11297, 11585, 11866, 12140, 12406, 12665, 12916, 13160,
    13395, 13623, 13842, 14053, 14256, 14449, 14635, 14811, 14978, 15137, 15286, 15426, 15557,
    15679, 15791, 15893, 15986, 16069, 16143, 16207, 16261, 16305, 16340, 16364, 16379, 16384};

}  // namespace

int32_t SineOf(uint8_t angle) {
  const int32_t quarter = kAngleSteps / 4;
  const int32_t a = angle;
  if (a <= quarter) return kQuarterSine[a];
  if (a <= 2 * quarter) return kQuarterSine[2 * quarter - a];
  if (a <= 3 * quarter) return -kQuarterSine[a - 2 * quarter];
  return -kQuarterSine[kAngleSteps - a];
}

void TurnVector(int64_t dx, int64_t dy, uint8_t angle, int64_t& tx, int64_t& ty) {
  TurnVectorBy(dx, dy, CosineOf(angle), SineOf(angle), tx, ty);
}

uint8_t VectorAngle(int64_t dx, int64_t dy) {
  if (dx == 0 && dy == 0) return 0;
  const int64_t ax = dx < 0 ? -dx : dx;
  const int64_t ay = dy < 0 ? -dy : dy;
  // Angle in the first quadrant, 0..64 steps.
  const int32_t quadrant = ay <= ax ? OctantSteps(ay, ax) : 2 * kOctantSteps - OctantSteps(ax, ay);
  int32_t angle = quadrant;
  if (dx < 0 && dy >= 0) angle = kHalfTurn - quadrant;
  if (dx < 0 && dy < 0) angle = kHalfTurn + quadrant;
  if (dx >= 0 && dy < 0) angle = kAngleSteps - quadrant;
  return static_cast<uint8_t>(angle);
}

int64_t RoundedSquareRoot(int64_t square) {
  // Integer square root by bisection, then round: r is the largest root with r^2 <= square.
  // Bounds from the bit width: 2^(w-1) <= square < 2^w, so the root lies below 2^((w+1)/2).
  int32_t width = 0;
  while (width < 62 && (int64_t{1} << width) <= square) ++width;
  int64_t low = 0, high = int64_t{1} << ((width + 1) / 2);
  while (high - low > 1) {
    const int64_t mid = (low + high) / 2;
    if (mid * mid <= square) {
      low = mid;
    } else {
      high = mid;
    }
  }
  // Round half up: (low + 1/2)^2 = low^2 + low + 1/4 <= square  <=>  low^2 + low < square.
  return low * low + low < square ? low + 1 : low;
}

}  // namespace quorix::match
