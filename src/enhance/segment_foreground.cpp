// Removes low-contrast blocks at the border of the image or next to the background from the block
// mask. Contrast is the mean absolute deviation from the mean, in integers; it only clears entries.
#include "enhance/stages.h"

namespace quorix::enhance {
namespace {

struct Neighbour {
  int32_t dx;
  int32_t dy;
};
// Left or right, above or below, upper left or lower right, upper right or lower left.
constexpr Neighbour kNeighbours[8] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1}};

// Mean absolute deviation of the block at (x0, y0) from its mean.
int32_t BlockDeviation(const uint8_t* image, int32_t W, int32_t x0, int32_t y0, int32_t B) {
  const int32_t area = B * B;
  int32_t sum = 0;
  for (int32_t y = y0; y < y0 + B; ++y) {
    const uint8_t* row = image + y * W;
    for (int32_t x = x0; x < x0 + B; ++x) sum += row[x];
  }
  const int32_t mean = sum / area;
  int32_t deviation = 0;
  for (int32_t y = y0; y < y0 + B; ++y) {
    const uint8_t* row = image + y * W;
    for (int32_t x = x0; x < x0 + B; ++x) {
      const int32_t d = row[x] - mean;
      deviation += d < 0 ? -d : d;
    }
  }
  return deviation / area;
}

// Low-contrast blocks go when they touch the background; outside the grid counts as background.
bool TouchesBackground(const uint8_t* blockMask, int32_t bw, int32_t bh, int32_t bx, int32_t by) {
  for (const Neighbour& n : kNeighbours) {
    const int32_t nx = bx + n.dx;
    const int32_t ny = by + n.dy;
    if (nx < 0 || nx >= bw || ny < 0 || ny >= bh) return true;
    if (blockMask[ny * bw + nx] == 0) return true;
  }
  return false;
}

}  // namespace

void SegmentForeground(const uint8_t* image, int32_t W, int32_t H, int32_t B, uint8_t* blockMask, double divisor) {
  const int32_t area = W * H;
  if (area <= 0) return;
  int64_t sum = 0;
  for (int32_t i = 0; i < area; ++i) sum += image[i];
  const int64_t mean = sum / area;
  int64_t spread = 0;
  for (int32_t i = 0; i < area; ++i) {
    const int64_t d = image[i] - mean;
    spread += d < 0 ? -d : d;
  }
  const int64_t deviation = spread / area;
  const int32_t threshold = static_cast<int32_t>(static_cast<double>(deviation) / divisor);

  const int32_t bw = W / B;
  const int32_t bh = H / B;
  // The right and bottom bands: (B − 1) × blocks − 1, not (blocks − 1) × B. Kept as it is, since
  // it decides which border blocks are cleared.
  const int32_t rightBand = (B - 1) * bw - 1;
  const int32_t bottomBand = (B - 1) * bh - 1;
  // Column by column, in place: a block cleared earlier counts as background for those after it,
  // so a low-contrast area next to the background erodes along the scan.
  for (int32_t bx = 0; bx < bw; ++bx) {
    const int32_t x0 = bx * B;
    for (int32_t by = 0; by < bh; ++by) {
      const int32_t y0 = by * B;
      if (BlockDeviation(image, W, x0, y0, B) >= threshold) continue;
      if (x0 <= B || x0 >= rightBand || y0 <= B || y0 >= bottomBand || TouchesBackground(blockMask, bw, bh, bx, by)) {
        blockMask[by * bw + bx] = 0;
      }
    }
  }
}

}  // namespace quorix::enhance
