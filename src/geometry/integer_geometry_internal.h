// Newton's distance, which the table-driven one falls back to beyond its table, and the whole
// geometry of a pair at once for relation building.
#pragma once

#include <cstdint>

#include "base/minutia.h"

namespace quorix {

// Newton's iteration from the square sum itself, every time.
int32_t NewtonDistance(const Minutia& p, const Minutia& q);

// A pair's distance and its angle at either end.
struct PairGeometry {
  int32_t distance;
  int32_t atFirst;   // RelativeAngle(first, second)
  int32_t atSecond;  // RelativeAngle(second, first)
};

// MinutiaDistance and both RelativeAngles of a pair at once, in 32-bit arithmetic: only for minutiae
// whose x coordinates (positions and direction points) lie within 32767 of each other, and so do
// their y coordinates.
PairGeometry NarrowPairGeometry(const Minutia& first, const Minutia& second);
constexpr int32_t kNarrowSpan = 32767;

// Such minutiae as columns: position and direction vector (direction point minus position). Each
// column holds count + 1 entries: the last is padding that the two-pair steps may read.
struct NarrowPoints {
  const int32_t* x;
  const int32_t* y;
  const int32_t* ux;
  const int32_t* uy;
  int32_t count;
};

// NarrowPairGeometry of the pairs (first, second) for second = first + 1 .. count - 1, into
// out[second - first - 1]. The two-lane form where the machine has it, else the scalar one.
void NarrowRowGeometry(const NarrowPoints& points, int32_t first, PairGeometry* out);
// The scalar form, which the two-lane one is tested against.
void NarrowRowGeometryScalar(const NarrowPoints& points, int32_t first, PairGeometry* out);

}  // namespace quorix
