// Plain forms of the geometry's fast paths: no shortcuts, every pair from each of its ends.
#include "plain_geometry.h"

#include "base/integer_width.h"
#include "geometry/integer_geometry.h"
#include "geometry/relations_internal.h"

namespace quorix::test {
namespace {

// Coordinate differences of FP codes reach 2^32, so their products wrap instead of overflowing.
int64_t Wrapping(uint64_t value) { return static_cast<int64_t>(value); }

}  // namespace

int32_t PlainRelativeAngle(const Minutia& p, const Minutia& q) {
  const auto ux = static_cast<uint64_t>(int64_t{p.dirX} - p.x);
  const auto uy = static_cast<uint64_t>(int64_t{p.dirY} - p.y);
  const auto vx = static_cast<uint64_t>(int64_t{q.x} - p.x);
  const auto vy = static_cast<uint64_t>(int64_t{q.y} - p.y);
  const int32_t e = IntegerAtan2(Wrapping(ux * vy - uy * vx), Wrapping(ux * vx + uy * vy));
  return e >= 0 ? 360 - e : -e;
}

bool PlainBuildRelations(Capture& capture) {
  const int16_t n = capture.nodeCount;
  for (int16_t i = 0; i < n; ++i) {
    MinutiaNode& owner = capture.nodes[i];
    if (!ReserveRelations(owner, static_cast<int16_t>(n - 1))) return false;
    const Minutia& p = *owner.minutia;
    for (int16_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const Minutia& q = *capture.nodes[j].minutia;
      AddRelation(owner, Low16(MinutiaDistance(p, q)), Low16(RelativeAngle(p, q)), Low16(RelativeAngle(q, p)),
                  &capture.nodes[j]);
    }
    SortRelations(owner);
  }
  return true;
}

}  // namespace quorix::test
