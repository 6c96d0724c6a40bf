// Clean-up: a skeleton pixel touching four others sits where ridges cross or merge thickly; taking
// it out leaves branch points with three neighbours. Removals count for the pixels visited after.
#include <cstdint>

#include "minutiae/extraction.h"

namespace quorix {

constexpr int32_t kRemovedNeighbourCount = 4;

void RemoveFourNeighbourPixels(uint8_t* image, int32_t width, int32_t height) {
  const int64_t w = width;
  for (int32_t y = 1; y < height - 1; ++y) {
    uint8_t* row = image + y * w;
    VisitRow(
        width,
        [&]([[maybe_unused]] int32_t x) {
#if QUORIX_SSE2
          using namespace group16;
          const uint8_t* p = row + x;
          return Bits(_mm_andnot_si128(Clear(p), CountIs(NeighbourCounts(p, w), kRemovedNeighbourCount)));
#else
          return kWholeGroup;
#endif
        },
        [&](int32_t x) {
          if (row[x] == LabelBackground || CountNeighbours(row, x, width) != kRemovedNeighbourCount) return false;
          row[x] = LabelBackground;
          return true;
        });
  }
}

}  // namespace quorix
