// Block ridge orientation from Sobel gradient moments, smoothed over 5 × 5 blocks as doubled-angle
// vectors, and the initial foreground mask: a block is foreground when it has any gradient at all
// and its smoothed vector is not zero.
#include <cmath>

#include "enhance/stages.h"

namespace quorix::enhance {
namespace {

constexpr double kQuarterTurn = 1.5707963267948966;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int32_t kSmoothingRadius = 2;  // 5 × 5 blocks

struct Moments {
  int64_t xx;
  int64_t yy;
  int64_t xy;
};

// Σ Gx², Σ Gy², Σ Gx·Gy over one block. Each pixel belongs to one block, so every gradient is
// computed once; pixels on the image border have gradient 0 and add nothing. Integer sums equal
// the double sums exactly (far below 2^53).
Moments BlockMoments(const uint8_t* image, int32_t W, int32_t H, int32_t x0, int32_t y0, int32_t B) {
  Moments m{0, 0, 0};
  const int32_t xBegin = x0 < 1 ? 1 : x0;
  const int32_t xEnd = x0 + B < W - 1 ? x0 + B : W - 1;  // exclusive
  const int32_t yBegin = y0 < 1 ? 1 : y0;
  const int32_t yEnd = y0 + B < H - 1 ? y0 + B : H - 1;
  for (int32_t y = yBegin; y < yEnd; ++y) {
    const uint8_t* up = image + (y - 1) * W;
    const uint8_t* row = image + y * W;
    const uint8_t* down = image + (y + 1) * W;
    for (int32_t x = xBegin; x < xEnd; ++x) {
      const int32_t gx = (up[x + 1] + 2 * row[x + 1] + down[x + 1]) - (up[x - 1] + 2 * row[x - 1] + down[x - 1]);
      const int32_t gy = (down[x - 1] + 2 * down[x] + down[x + 1]) - (up[x - 1] + 2 * up[x] + up[x + 1]);
      m.xx += gx * gx;
      m.yy += gy * gy;
      m.xy += gx * gy;
    }
  }
  return m;
}

}  // namespace

void ComputeOrientationField(const uint8_t* image, int32_t W, int32_t H, int32_t B, int32_t* orientationField,
                             uint8_t* blockMask, double* blockCos2, double* blockSin2) {
  const int32_t bw = W / B;
  const int32_t bh = H / B;

  for (int32_t by = 0; by < bh; ++by) {
    for (int32_t bx = 0; bx < bw; ++bx) {
      const int32_t b = by * bw + bx;
      const Moments m = BlockMoments(image, W, H, bx * B, by * B, B);
      if (m.xx == 0 && m.yy == 0 && m.xy == 0) {
        blockMask[b] = 0;
        continue;
      }
      blockMask[b] = 1;
      const double sxx = static_cast<double>(m.xx);
      const double syy = static_cast<double>(m.yy);
      const double sxy = static_cast<double>(m.xy);
      const double phi = 0.5 * std::atan2(2.0 * sxy, sxx - syy) + kQuarterTurn;
      blockCos2[b] = std::cos(2.0 * phi);
      blockSin2[b] = std::sin(2.0 * phi);
    }
  }

  // Column by column with the mask changed in place: a block cleared earlier in the scan no
  // longer counts for the blocks after it. The result depends on this order.
  for (int32_t bx = 0; bx < bw; ++bx) {
    for (int32_t by = 0; by < bh; ++by) {
      double sumCos = 0.0;
      double sumSin = 0.0;
      for (int32_t dx = -kSmoothingRadius; dx <= kSmoothingRadius; ++dx) {
        const int32_t nx = bx + dx;
        if (nx < 0 || nx >= bw) continue;
        for (int32_t dy = -kSmoothingRadius; dy <= kSmoothingRadius; ++dy) {
          const int32_t ny = by + dy;
          if (ny < 0 || ny >= bh) continue;
          const int32_t n = ny * bw + nx;
          if (blockMask[n] == 0) continue;
          sumCos += blockCos2[n];
          sumSin += blockSin2[n];
        }
      }
      const int32_t b = by * bw + bx;
      if (sumCos == 0.0 && sumSin == 0.0) {
        blockMask[b] = 0;
        continue;
      }
      orientationField[b] = static_cast<int32_t>((std::atan2(sumSin, sumCos) * 0.5) * kDegreesPerRadian);
    }
  }
}

}  // namespace quorix::enhance
