// Final thinning pass: removes the corner pixels by which the skeleton is still two pixels thick at
// bends and junctions, so that afterwards the neighbour count tells a line pixel (2), an end (1)
// and a branch point (3) apart. The set edge neighbours of a removed pixel touch each other
// diagonally, so the skeleton never splits.
#include <cstdint>

#include "minutiae/extraction.h"

namespace quorix {
namespace {

// Which edge-neighbour patterns (bit 0 north, 1 east, 2 south, 3 west) make a pixel without set
// diagonal neighbours removable: three edge neighbours, or two that are not opposite.
constexpr bool kRemovableEdgePattern[16] = {false, false, false, true, false, false, true, true,
                                            false, true,  false, true, true,  true,  true, false};

// The rule for the set pixel at `pixel`; whether it was removed.
bool RemoveCorner(uint8_t* pixel, int64_t w) {
  const uint8_t* above = pixel - w;
  const uint8_t* below = pixel + w;
  if (*pixel == LabelBackground || above[-1] != 0 || above[1] != 0 || below[-1] != 0 || below[1] != 0) return false;
  const uint32_t edges =
      (above[0] != 0 ? 1u : 0u) | (pixel[1] != 0 ? 2u : 0u) | (below[0] != 0 ? 4u : 0u) | (pixel[-1] != 0 ? 8u : 0u);
  if (!kRemovableEdgePattern[edges]) return false;
  *pixel = LabelBackground;
  return true;
}

}  // namespace

// One raster pass; a removal is seen at once by the pixels visited after it.
void RemoveCorners(uint8_t* image, int32_t width, int32_t height) {
  const int64_t w = width;
  for (int32_t y = 1; y < height - 1; ++y) {
    uint8_t* row = image + y * w;
    VisitRow(
        width,
        [&]([[maybe_unused]] int32_t x) {
#if QUORIX_SSE2
          // Set pixels with no set diagonal neighbour: the only ones the rule can remove.
          using namespace group16;
          const uint8_t* p = row + x;
          const __m128i diagonalsClear = _mm_and_si128(_mm_and_si128(Clear(p - w - 1), Clear(p - w + 1)),
                                                       _mm_and_si128(Clear(p + w - 1), Clear(p + w + 1)));
          return Bits(_mm_andnot_si128(Clear(p), diagonalsClear));
#else
          return kWholeGroup;
#endif
        },
        [&](int32_t x) { return RemoveCorner(row + x, w); });
  }
}

}  // namespace quorix
