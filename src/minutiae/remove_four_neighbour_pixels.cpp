// Clean-up: a skeleton pixel touching four others sits where ridges cross or merge thickly; taking
// it out leaves branch points with three neighbours. Removals count for the pixels visited after.
#include <cstdint>

#include "minutiae/extraction.h"

namespace quorix {

constexpr int32_t kRemovedNeighbourCount = 4;

void RemoveFourNeighbourPixels(uint8_t* image, int32_t width, int32_t height) {
  const int64_t w = width;
  for (int32_t y = 1; y < height - 1; ++y) {
    const int64_t rowStart = y * w;
    const uint8_t* row = image + rowStart;
    const int32_t end = width - 1;
    for (int32_t x = NextSetColumn(row, 1, end); x < end; x = NextSetColumn(row, x + 1, end)) {
      const int64_t index = rowStart + x;
      if (CountNeighbours(image, index, width) == kRemovedNeighbourCount) image[index] = LabelBackground;
    }
  }
}

}  // namespace quorix
