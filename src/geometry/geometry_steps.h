// The tables and exact integer steps shared by the plain geometry (integer_geometry.cpp) and the
// pairwise geometry of relation building (pair_geometry.cpp). Internal to the geometry subsystem.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace quorix::geometry {

// The arctangent table rises by one degree at each breakpoint: T(k) counts the breakpoints <= k.
// It is deliberately not the rounded arctangent (it runs up to three degrees low mid-range).
constexpr std::array<int16_t, 45> kArctangentBreakpoints = {
    1,   28,  46,  64,  83,  102, 121, 141, 160, 180, 201, 221, 242, 263, 284, 305, 327, 349, 371, 393, 415, 438, 461,
    483, 507, 530, 553, 577, 600, 624, 648, 672, 696, 720, 744, 769, 793, 817, 842, 866, 891, 916, 940, 965, 987};

constexpr int32_t kRatioScale = 1000;  // the table index is 1000 x n / d

constexpr std::array<int8_t, kRatioScale + 1> BuildArctangentTable() {
  std::array<int8_t, kRatioScale + 1> table{};
  int8_t degrees = 0;
  std::size_t next = 0;
  for (int32_t k = 0; k <= kRatioScale; ++k) {
    while (next < kArctangentBreakpoints.size() && kArctangentBreakpoints[next] <= k) {
      ++degrees;
      ++next;
    }
    table[static_cast<std::size_t>(k)] = degrees;
  }
  return table;
}

inline constexpr std::array<int8_t, kRatioScale + 1> kArctangentTable = BuildArctangentTable();
static_assert(kArctangentTable[0] == 0 && kArctangentTable[1] == 1 && kArctangentTable[27] == 1);
static_assert(kArctangentTable[28] == 2 && kArctangentTable[576] == 27 && kArctangentTable[986] == 44);
static_assert(kArctangentTable[987] == 45 && kArctangentTable[1000] == 45);

constexpr int32_t kSquaresLimit = 500;  // coordinate differences covered by the squares table

// Newton's iteration from d = s, stopped as soon as a step moves by at most 2: the result is the
// truncated square root or one more (1,2 -> 3; 7,7 -> 9). The stop rule is part of the values.
template <class Unsigned>
inline Unsigned NewtonSquareRoot(Unsigned s) {
  if (s == 0) return 0;
  Unsigned d = s;
  for (;;) {
    const Unsigned quotient = s / d;
    // (d + quotient) >> 1 without forming the sum, which could overflow for huge s.
    const Unsigned r = (d >> 1) + (quotient >> 1) + (d & quotient & 1);
    const Unsigned step = d > r ? d - r : r - d;
    if (step <= 2) return r;
    d = r;
  }
}

constexpr uint32_t kLargestSquareSum = 2 * kSquaresLimit * kSquaresLimit;
constexpr uint32_t kNearSquareSpan = 4;  // the iteration can stop one high only this close below a square

// The truncated square root of s < 2^20. The double root is only a first guess (one instruction
// instead of a dependent chain of integer steps); the two integer comparisons decide the result.
inline uint32_t TruncatedSquareRoot(uint32_t s) {
  uint32_t root = static_cast<uint32_t>(std::sqrt(static_cast<double>(s)));
  root -= root * root > s ? 1u : 0u;
  root += (root + 1) * (root + 1) <= s ? 1u : 0u;
  return root;
}

// Over every sum of two table squares, Newton's iteration from s stops one above the truncated root
// only within four below the next square (the geometry tests walk them all); elsewhere the root is
// the answer and the iteration is skipped.
inline int32_t SquareSumDistanceStep(uint32_t s) {
  if (s > kLargestSquareSum) return static_cast<int32_t>(NewtonSquareRoot<uint32_t>(s));
  const uint32_t root = TruncatedSquareRoot(s);
  if ((root + 1) * (root + 1) - s > kNearSquareSpan) return static_cast<int32_t>(root);
  return static_cast<int32_t>(NewtonSquareRoot<uint32_t>(s));
}

// T(1000 x n / d) for 0 <= n <= d, d > 0: in 32 bits where 1000 x n fits, else on 64-bit magnitudes
// (kept within 64 bits by halving both, never needed below n = 2^34).
inline int32_t OctantAngleOfMagnitudes(uint64_t n, uint64_t d) {
  if (n <= UINT32_MAX / kRatioScale && d <= UINT32_MAX) {
    return kArctangentTable[static_cast<uint32_t>(n) * kRatioScale / static_cast<uint32_t>(d)];
  }
  while (n > UINT64_MAX / kRatioScale) {
    n >>= 1;
    d >>= 1;
  }
  const uint64_t k = n * kRatioScale / d;
  return kArctangentTable[k <= kRatioScale ? k : kRatioScale];
}

// T(1000 x n / d) for 0 <= n <= d, d > 0, in 32 bits where 1000 x n fits.
inline int32_t OctantAngleOfMagnitudes(uint32_t n, uint32_t d) {
  if (n <= UINT32_MAX / kRatioScale) return kArctangentTable[n * kRatioScale / d];
  return kArctangentTable[uint64_t{n} * kRatioScale / d];
}

inline uint32_t NarrowMagnitude(int32_t value) {
  return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

// RelativeAngle from the cross and dot products: IntegerAtan2 and the turn to 1..360 folded into one
// octant lookup and selects, since the quadrant branches are unpredictable over a capture's pairs.
// t is the octant angle of the smaller magnitude over the larger; `steep` when the sine's magnitude
// is the larger (past 45 degrees from the cosine axis).
inline int32_t TurnFromOctant(bool crossPositive, bool dotNegative, bool steep, int32_t t) {
  // The upper-half angle of (|cross|, dot), 0..180.
  const int32_t half = dotNegative ? (steep ? 90 + t : 180 - t) : (steep ? 90 - t : t);
  // A positive cross turns left of straight ahead (360 - angle); otherwise the angle itself, and
  // straight ahead (0) is 360.
  return crossPositive || half == 0 ? 360 - half : half;
}

// The same from the signs and magnitudes of the two products.
template <class Unsigned>
inline int32_t TurnAngle(bool crossPositive, bool dotNegative, Unsigned sine, Unsigned cosine) {
  const bool steep = sine > cosine;
  const Unsigned numerator = steep ? cosine : sine;
  const Unsigned denominator = steep ? sine : cosine;
  const int32_t t = denominator != 0 ? OctantAngleOfMagnitudes(numerator, denominator) : 0;
  return TurnFromOctant(crossPositive, dotNegative, steep, t);
}

}  // namespace quorix::geometry
