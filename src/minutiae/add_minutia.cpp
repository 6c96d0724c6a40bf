// Recording an accepted minutia: append its record and label its direction point LabelClaimed, so
// that later walks stop there. A bifurcation points into the gap between its two closer branches.
#include <cstdint>

#include "geometry/integer_geometry.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "minutiae/extraction.h"

namespace quorix {
namespace {

bool AppendAndClaim(MinutiaTable& table, Point at, uint8_t type, Point directionPoint) {
  const Minutia record{at.x, at.y, type, directionPoint.x, directionPoint.y};
  if (!AppendMinutia(table, record)) return false;
  table.image[int64_t{directionPoint.y} * table.width + directionPoint.x] = LabelClaimed;
  return true;
}

int16_t BranchDistance(Point a, Point b) {
  const Minutia p{a.x, a.y, 0, a.x, a.y};
  const Minutia q{b.x, b.y, 0, b.x, b.y};
  return Low16(MinutiaDistance(p, q));
}

}  // namespace

bool AddEnding(MinutiaTable& table, Point at, Point directionPoint) {
  return AppendAndClaim(table, at, MinutiaEnding, directionPoint);
}

// The closest pair of branch ends; ties go to (e0, e1), then (e0, e2). The midpoint truncates.
bool AddBifurcation(MinutiaTable& table, Point at, const Point branchEnds[3]) {
  const int16_t d01 = BranchDistance(branchEnds[0], branchEnds[1]);
  const int16_t d02 = BranchDistance(branchEnds[0], branchEnds[2]);
  const int16_t d12 = BranchDistance(branchEnds[1], branchEnds[2]);
  Point a = branchEnds[1];
  Point b = branchEnds[2];
  if (d01 <= d02 && d01 <= d12) {
    a = branchEnds[0];
    b = branchEnds[1];
  } else if (d02 <= d12) {
    a = branchEnds[0];
    b = branchEnds[2];
  }
  const Point midpoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
  return AppendAndClaim(table, at, MinutiaBifurcation, midpoint);
}

}  // namespace quorix
