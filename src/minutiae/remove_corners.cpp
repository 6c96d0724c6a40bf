// Final thinning pass: removes the corner pixels by which the skeleton is still two pixels thick at
// bends and junctions, so that afterwards the neighbour count tells a line pixel (2), an end (1)
// and a branch point (3) apart. The set edge neighbours of a removed pixel touch each other
// diagonally, so the skeleton never splits.
#include <bit>
#include <cstdint>

#include "minutiae/extraction.h"

namespace quorix {
namespace {

// Which edge-neighbour patterns (bit 0 north, 1 east, 2 south, 3 west) make a pixel without set
// diagonal neighbours removable: three edge neighbours, or two that are not opposite.
constexpr bool RemovableEdgePattern(uint32_t edges) {
  const int32_t count = std::popcount(edges);
  if (count == 3) return true;
  return count == 2 && edges != 0b0101 && edges != 0b1010;
}

}  // namespace

// One raster pass; a removal is seen at once by the pixels visited after it.
void RemoveCorners(uint8_t* image, int32_t width, int32_t height) {
  const int64_t w = width;
  for (int32_t y = 1; y < height - 1; ++y) {
    uint8_t* row = image + y * w;
    const int32_t end = width - 1;
    for (int32_t x = NextSetColumn(row, 1, end); x < end; x = NextSetColumn(row, x + 1, end)) {
      uint8_t* pixel = row + x;
      const uint8_t* above = pixel - w;
      const uint8_t* below = pixel + w;
      if (above[-1] != 0 || above[1] != 0 || below[-1] != 0 || below[1] != 0) continue;
      const uint32_t edges = (above[0] != 0 ? 1u : 0u) | (pixel[1] != 0 ? 2u : 0u) | (below[0] != 0 ? 4u : 0u) |
                             (pixel[-1] != 0 ? 8u : 0u);
      if (RemovableEdgePattern(edges)) *pixel = LabelBackground;
    }
  }
}

}  // namespace quorix
