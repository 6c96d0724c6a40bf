// The Minutia record: a ridge ending or bifurcation with its position and direction point. Extraction
// makes them, the geometry measures them, the records store them.
#pragma once

#include <cstdint>

namespace quorix {

constexpr uint8_t MinutiaUnknown = 0;  // read back from an FP code, which stores no type
constexpr uint8_t MinutiaEnding = 1;
constexpr uint8_t MinutiaBifurcation = 3;

struct Minutia {
  int32_t x;
  int32_t y;
  uint8_t type;
  int32_t dirX;  // the direction point: the minutia points from (x, y) towards (dirX, dirY)
  int32_t dirY;
};

}  // namespace quorix
