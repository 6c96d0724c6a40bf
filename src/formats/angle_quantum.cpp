// The angle is measured with the library's correctly rounded arctangent (the same bits on every
// platform), except on the axes and diagonals: those are the only lattice directions whose angle is
// a rational number of degrees, hence the only ones that can fall exactly on a boundary between two
// units, and their unit is found exactly.
#include "formats/angle_quantum.h"

#include "base/exact_math.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace quorix {

namespace {

constexpr double kTurn = 6.283185307179586476925286766559;
constexpr double kBandWidth = 4.0;    // pixels of radius searched at a time
constexpr double kRadiusStep = 0.25;  // sampling along the ray
constexpr int32_t kBands = 11;        // out to about three times the distance
constexpr double kSameError = 1e-12;
constexpr int64_t kDistanceSquared = int64_t{kDirectionPointDistance} * kDirectionPointDistance;

// The multiple of 45 degrees (0..7) that (dx, dy) points at, or -1.
int32_t EighthOfTurn(int64_t dx, int64_t dy) {
  if (dy == 0) return dx > 0 ? 0 : 4;
  if (dx == 0) return dy < 0 ? 2 : 6;
  if (std::llabs(dx) != std::llabs(dy)) return -1;
  if (dy < 0) return dx > 0 ? 1 : 3;
  return dx < 0 ? 5 : 7;
}

}  // namespace

int32_t AngleCode(int64_t dx, int64_t dy, int32_t unitsPerTurn) {
  if (dx == 0 && dy == 0) return 0;
  const int32_t eighth = EighthOfTurn(dx, dy);
  if (eighth >= 0) return ((eighth * unitsPerTurn + 4) / 8) % unitsPerTurn;
  double turns = math::Atan2(-static_cast<double>(dy), static_cast<double>(dx)) / kTurn;
  if (turns < 0.0) turns += 1.0;
  const int64_t code = static_cast<int64_t>(std::floor(turns * unitsPerTurn + 0.5));
  return static_cast<int32_t>(code % unitsPerTurn);
}

DirectionOffset DirectionForCode(int32_t code, int32_t unitsPerTurn) {
  const double angle = kTurn * code / unitsPerTurn;
  const double ux = math::Cos(angle);
  const double uy = -math::Sin(angle);  // screen y grows downward
  for (int32_t band = 0; band < kBands; ++band) {
    const double inner = kDirectionPointDistance - kBandWidth / 2 + kBandWidth * band;
    bool found = false;
    DirectionOffset best{};
    double bestError = 0.0;
    int64_t bestOffDistance = 0;
    for (double r = inner; r <= inner + kBandWidth; r += kRadiusStep) {
      const double px = r * ux;
      const double py = r * uy;
      for (const double cx : {std::floor(px), std::ceil(px)}) {
        for (const double cy : {std::floor(py), std::ceil(py)}) {
          const auto dx = static_cast<int32_t>(cx);
          const auto dy = static_cast<int32_t>(cy);
          if (dx == 0 && dy == 0) continue;
          // The sine of the angle to the unit's centre orders candidates as the angle does (all lie
          // within a few degrees of it), without an arctangent; ties go to the squared length
          // nearest the distance's square. Both are exact or correctly rounded on every platform.
          const double error = std::fabs(ux * cy - uy * cx) / std::sqrt(cx * cx + cy * cy);
          const int64_t offDistance = std::llabs(int64_t{dx} * dx + int64_t{dy} * dy - kDistanceSquared);
          const bool closer =
              error < bestError - kSameError || (error <= bestError + kSameError && offDistance < bestOffDistance);
          if (found && !closer) continue;
          if (ux * cx + uy * cy <= 0.0 || AngleCode(dx, dy, unitsPerTurn) != code) continue;
          found = true;
          best = DirectionOffset{dx, dy};
          bestError = error;
          bestOffDistance = offDistance;
        }
      }
    }
    if (found) return best;
  }
  // Not reached for the units of the three formats; kept so that any unit count gives a point.
  return DirectionOffset{static_cast<int32_t>(std::floor(kDirectionPointDistance * ux + 0.5)),
                         static_cast<int32_t>(std::floor(kDirectionPointDistance * uy + 0.5))};
}

}  // namespace quorix
