// Integer geometry between minutiae: a table-driven arctangent in whole degrees, an integer
// Euclidean distance (squares table plus a Newton iteration) and the relative angle. Templates
// store these exact integers, so the tables and the iteration's stop rule are part of the format.
#include "geometry/integer_geometry.h"

#include <array>
#include <cstddef>

#include "geometry/geometry_steps.h"
#include "geometry/integer_geometry_internal.h"

namespace quorix {

using namespace geometry;

namespace {

constexpr std::array<int32_t, kSquaresLimit + 1> BuildSquaresTable() {
  std::array<int32_t, kSquaresLimit + 1> table{};
  for (int32_t i = 0; i <= kSquaresLimit; ++i) table[static_cast<std::size_t>(i)] = i * i;
  return table;
}

constexpr std::array<int32_t, kSquaresLimit + 1> kSquaresTable = BuildSquaresTable();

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

int32_t NewtonDistance(const Minutia& p, const Minutia& q) {
  const uint64_t dx = Magnitude(int64_t{p.x} - q.x);
  const uint64_t dy = Magnitude(int64_t{p.y} - q.y);
  if (dx <= kSquaresLimit && dy <= kSquaresLimit) {
    return static_cast<int32_t>(
        NewtonSquareRoot<uint32_t>(static_cast<uint32_t>(kSquaresTable[dx] + kSquaresTable[dy])));
  }
  // Beyond the table (FP codes may hold any 16-bit coordinates): the exact square, same iteration.
  return static_cast<int32_t>(NewtonSquareRoot<uint64_t>(dx * dx + dy * dy));
}

int32_t MinutiaDistance(const Minutia& p, const Minutia& q) {
  const uint64_t dx = Magnitude(int64_t{p.x} - q.x);
  const uint64_t dy = Magnitude(int64_t{p.y} - q.y);
  if (dx <= kSquaresLimit && dy <= kSquaresLimit) {
    return SquareSumDistanceStep(static_cast<uint32_t>(kSquaresTable[dx] + kSquaresTable[dy]));
  }
  return NewtonDistance(p, q);
}

namespace {

// Cross and dot products of p's direction with the vector from p to q.
struct Turn {
  int64_t cross;
  int64_t dot;
};

Turn TurnTowards(const Minutia& p, const Minutia& q) {
  const int64_t ux = int64_t{p.dirX} - p.x;
  const int64_t uy = int64_t{p.dirY} - p.y;
  const int64_t vx = int64_t{q.x} - p.x;
  const int64_t vy = int64_t{q.y} - p.y;
  return Turn{WrappingDifference(WrappingProduct(ux, vy), WrappingProduct(uy, vx)),
              WrappingSum(WrappingProduct(ux, vx), WrappingProduct(uy, vy))};
}

}  // namespace

// 1..360: grows as q turns from straight ahead towards p's left on screen; straight ahead is 360.
int32_t RelativeAngle(const Minutia& p, const Minutia& q) {
  const Turn turn = TurnTowards(p, q);
  return TurnAngle(turn.cross > 0, turn.dot < 0, Magnitude(turn.cross), Magnitude(turn.dot));
}

}  // namespace quorix
