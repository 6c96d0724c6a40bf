// Removes low-contrast blocks at the border of the image or next to the background from the block
// mask. Contrast is the mean absolute deviation from the mean, in integers; it only clears entries.
#include "base/sse2.h"
#include "enhance/stages.h"

namespace quorix::enhance {
namespace {

struct Neighbour {
  int32_t dx;
  int32_t dy;
};
// Left or right, above or below, upper left or lower right, upper right or lower left.
constexpr Neighbour kNeighbours[8] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1}};

// Σ |byte − level| over `rows` rows of n bytes, `stride` apart (level 0 gives the plain sum), with
// SSE2's sum of absolute differences 16 bytes at a time: exact integers, so grouping does not matter.
int64_t DistanceSum(const uint8_t* first, ptrdiff_t stride, int32_t rows, int64_t n, uint8_t level) {
  int64_t sum = 0;
#if QUORIX_SSE2
  const __m128i levels = _mm_set1_epi8(static_cast<char>(level));
  __m128i sums = _mm_setzero_si128();
#endif
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* bytes = first + r * stride;
    int64_t i = 0;
#if QUORIX_SSE2
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      sums = _mm_add_epi64(sums, _mm_sad_epu8(v, levels));
    }
#endif
    for (; i < n; ++i) sum += bytes[i] < level ? level - bytes[i] : bytes[i] - level;
  }
#if QUORIX_SSE2
  // Through memory: a 64-bit lane cannot be moved to a register on 32-bit x86.
  int64_t lanes[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sums);
  sum += lanes[0] + lanes[1];
#endif
  return sum;
}

// Mean absolute deviation of the block at (x0, y0) from its mean.
int32_t BlockDeviation(const uint8_t* image, int32_t W, int32_t x0, int32_t y0, int32_t B) {
  const int32_t area = B * B;
  const uint8_t* first = image + y0 * W + x0;
  const auto mean = static_cast<uint8_t>(DistanceSum(first, W, B, B, 0) / area);  // a mean of bytes
  return static_cast<int32_t>(DistanceSum(first, W, B, B, mean) / area);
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
  const auto mean = static_cast<uint8_t>(DistanceSum(image, 0, 1, area, 0) / area);  // a mean of bytes
  const int64_t deviation = DistanceSum(image, 0, 1, area, mean) / area;
  const int32_t threshold = static_cast<int32_t>(static_cast<double>(deviation) / divisor);

  const int32_t bw = W / B;
  const int32_t bh = H / B;
  // The right and bottom bands: (B − 1) × blocks − 1, not (blocks − 1) × B. The band decides which
  // border blocks are cleared, and so every stored record of a print near the border.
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
