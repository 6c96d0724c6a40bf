// Integer geometry between minutiae: a table-driven arctangent in whole degrees, an integer
// Euclidean distance (squares table plus a Newton iteration) and the relative angle. Templates
// store these exact integers, so the tables and the iteration's stop rule are part of the format.
#include "geometry/integer_geometry.h"

#include <array>
#include <cstddef>

namespace quorix {
namespace {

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

constexpr std::array<int8_t, kRatioScale + 1> kArctangentTable = BuildArctangentTable();
static_assert(kArctangentTable[0] == 0 && kArctangentTable[1] == 1 && kArctangentTable[27] == 1);
static_assert(kArctangentTable[28] == 2 && kArctangentTable[576] == 27 && kArctangentTable[986] == 44);
static_assert(kArctangentTable[987] == 45 && kArctangentTable[1000] == 45);

constexpr int32_t kSquaresLimit = 500;  // differences covered by the squares table

constexpr std::array<int32_t, kSquaresLimit + 1> BuildSquaresTable() {
  std::array<int32_t, kSquaresLimit + 1> table{};
  for (int32_t i = 0; i <= kSquaresLimit; ++i) table[static_cast<std::size_t>(i)] = i * i;
  return table;
}

constexpr std::array<int32_t, kSquaresLimit + 1> kSquaresTable = BuildSquaresTable();

// Newton's iteration from d = s, stopped as soon as a step moves by at most 2: the result is the
// truncated square root or one more (1,2 -> 3; 7,7 -> 9). The stop rule is part of the values.
template <class Unsigned>
Unsigned NewtonSquareRoot(Unsigned s) {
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

// Products of coordinate differences. Exact for every pair of points of an image or an FP code
// (differences below 2^31); beyond that they wrap instead of overflowing.
constexpr int64_t WrappingProduct(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
constexpr int64_t WrappingSum(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
constexpr int64_t WrappingDifference(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

constexpr uint64_t Magnitude(int64_t value) {
  return value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// T(1000 x n / d) for 0 <= n <= d, d > 0, on magnitudes.
int32_t OctantAngleOfMagnitudes(uint64_t n, uint64_t d) {
  // Keeps 1000 x n within 64 bits; never needed for image coordinates (n stays below 2^34).
  while (n > UINT64_MAX / kRatioScale) {
    n >>= 1;
    d >>= 1;
  }
  const uint64_t k = n * kRatioScale / d;
  return kArctangentTable[k <= kRatioScale ? k : kRatioScale];
}

// The angle for a sine component of magnitude a >= 0, by the sign of the cosine component b.
int32_t UpperHalfAngle(uint64_t a, int64_t b) {
  if (b > 0) {
    const uint64_t cosine = static_cast<uint64_t>(b);
    return a <= cosine ? OctantAngleOfMagnitudes(a, cosine) : 90 - OctantAngleOfMagnitudes(cosine, a);
  }
  if (b == 0) return a > 0 ? 90 : 0;
  const uint64_t cosine = Magnitude(b);
  return a > cosine ? 90 + OctantAngleOfMagnitudes(cosine, a) : 180 - OctantAngleOfMagnitudes(a, cosine);
}

}  // namespace

// Arguments outside 0 <= n <= d, d > 0 are clamped into it, so the table is never left.
int32_t OctantAngle(int64_t n, int64_t d) {
  if (d <= 0 || n <= 0) return 0;
  return OctantAngleOfMagnitudes(static_cast<uint64_t>(n < d ? n : d), static_cast<uint64_t>(d));
}

// Odd in a except on the negative cosine axis: (0, b < 0) gives -180, never 180.
int32_t IntegerAtan2(int64_t a, int64_t b) {
  if (a > 0) return UpperHalfAngle(static_cast<uint64_t>(a), b);
  return -UpperHalfAngle(Magnitude(a), b);
}

int32_t MinutiaDistance(const Minutia& p, const Minutia& q) {
  const uint64_t dx = Magnitude(int64_t{p.x} - q.x);
  const uint64_t dy = Magnitude(int64_t{p.y} - q.y);
  if (dx <= kSquaresLimit && dy <= kSquaresLimit) {
    const uint32_t s = static_cast<uint32_t>(kSquaresTable[dx] + kSquaresTable[dy]);
    return static_cast<int32_t>(NewtonSquareRoot<uint32_t>(s));
  }
  // Beyond the table (FP codes may hold any 16-bit coordinates): the exact square, same iteration.
  return static_cast<int32_t>(NewtonSquareRoot<uint64_t>(dx * dx + dy * dy));
}

// 1..360: grows as q turns from straight ahead towards p's left on screen; straight ahead is 360.
int32_t RelativeAngle(const Minutia& p, const Minutia& q) {
  const int64_t ux = int64_t{p.dirX} - p.x;
  const int64_t uy = int64_t{p.dirY} - p.y;
  const int64_t vx = int64_t{q.x} - p.x;
  const int64_t vy = int64_t{q.y} - p.y;
  const int64_t cross = WrappingDifference(WrappingProduct(ux, vy), WrappingProduct(uy, vx));
  const int64_t dot = WrappingSum(WrappingProduct(ux, vx), WrappingProduct(uy, vy));
  const int32_t e = IntegerAtan2(cross, dot);
  return e >= 0 ? 360 - e : -e;
}

}  // namespace quorix
