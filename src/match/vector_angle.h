// Directions and lengths for the pair matcher, in integers only: a direction is a binary angle of
// 256 steps to the turn, so sums and differences wrap by themselves in 8 bits and every platform
// computes the same value.
#pragma once

#include <cstdint>

namespace quorix::match {

constexpr int32_t kAngleSteps = 256;  // one full turn
constexpr int32_t kHalfTurn = kAngleSteps / 2;

// The direction of the vector (dx, dy) in image coordinates (y grows downward), 0..255, rounded to
// the nearest step; 0 for the zero vector.
uint8_t VectorAngle(int64_t dx, int64_t dy);

// The shorter way between two directions, 0..128.
inline int32_t AngleGap(uint8_t a, uint8_t b) {
  const int32_t d = static_cast<uint8_t>(a - b);
  return d > kHalfTurn ? kAngleSteps - d : d;
}

// Whether two directions are at most `slack` steps apart either way round (0 <= slack < 128): the
// difference wraps in 8 bits, so shifting it by the slack leaves one unsigned comparison.
inline bool AnglesWithin(uint8_t a, uint8_t b, int32_t slack) {
  return static_cast<uint8_t>(a - b + slack) <= 2 * slack;
}

// Sine and cosine of a binary angle, times kUnitScale, rounded.
constexpr int32_t kUnitShift = 14;
constexpr int64_t kUnitScale = int64_t{1} << kUnitShift;
int32_t SineOf(uint8_t angle);
inline int32_t CosineOf(uint8_t angle) { return SineOf(static_cast<uint8_t>(angle + kAngleSteps / 4)); }

// (dx, dy) turned by `angle` in the direction VectorAngle counts, each part rounded to a pixel.
void TurnVector(int64_t dx, int64_t dy, uint8_t angle, int64_t& tx, int64_t& ty);

// The same turn with the angle's cosine and sine (CosineOf, SineOf) looked up once by the caller,
// for loops that turn many vectors by one angle.
inline void TurnVectorBy(int64_t dx, int64_t dy, int64_t cosine, int64_t sine, int64_t& tx, int64_t& ty) {
  tx = (dx * cosine - dy * sine + kUnitScale / 2) >> kUnitShift;
  ty = (dx * sine + dy * cosine + kUnitScale / 2) >> kUnitShift;
}

// The square root of a value 0 <= value < 2^62, rounded to the nearest whole number.
int64_t RoundedSquareRoot(int64_t value);

// The length of (dx, dy) rounded to the nearest whole pixel.
inline int32_t VectorLength(int64_t dx, int64_t dy) {
  return static_cast<int32_t>(RoundedSquareRoot(dx * dx + dy * dy));
}

}  // namespace quorix::match
