// Minutia angles as the records store them: a whole number of units per turn (256 in ISO/IEC
// 19794-2, 180 in ANSI INCITS 378, 360 in NIST .xyt), counted counter-clockwise from the +x axis as
// seen on the screen. The library holds a direction point instead of an angle, so writing rounds the
// direction vector to the nearest unit and reading places a direction point back on the ray.
#pragma once

#include <cstdint>

namespace quorix {

constexpr int32_t kIsoAnglesPerTurn = 256;   // 1.40625 degrees
constexpr int32_t kAnsiAnglesPerTurn = 180;  // 2 degrees
constexpr int32_t kXytAnglesPerTurn = 360;   // 1 degree

// How far from the minutia an imported direction point is placed: the median length of the
// library's own direction vectors (20-pixel ridge walks and midpoints of branch ends) over the
// shared prints lies between 20.6 and 21.5 pixels in every mode.
constexpr int32_t kDirectionPointDistance = 21;

// The unit nearest to the direction of (dx, dy) (image coordinates, y down), 0..unitsPerTurn-1,
// halves rounded up; 0 for the zero vector.
int32_t AngleCode(int64_t dx, int64_t dy, int32_t unitsPerTurn);

struct DirectionOffset {
  int32_t dx;
  int32_t dy;
};

// A whole-pixel direction vector of about kDirectionPointDistance whose AngleCode is `code`, chosen
// as the lattice point closest in angle to the unit's centre, so that writing the minutia again
// gives back the same unit. Further out only when no point near that distance has the unit.
DirectionOffset DirectionForCode(int32_t code, int32_t unitsPerTurn);

}  // namespace quorix
