// Block ridge orientation from Sobel gradient moments, smoothed over 5 × 5 blocks as doubled-angle
// vectors, and the initial foreground mask: a block is foreground when it has any gradient at all
// and its smoothed vector is not zero.
#include <cmath>

#include "base/exact_math.h"
#include "base/sse2.h"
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

#if QUORIX_SSE2
constexpr int32_t kVectorBlock = 16;

// The same for a 16 × 16 block that ends before the image's last column and row, 16 pixels a
// row at once: gradients fit 16 bits (|G| ≤ 1020) and pmaddwd adds two squares or products per
// 32-bit lane; a lane gathers 64 of them, at most 64 × 1020² < 2^31, so the sums are exact. On the
// image's first row and column, whose gradients are 0, the row is skipped and the column masked.
Moments Moments16(const uint8_t* image, int32_t W, int32_t x0, int32_t y0) {
  const __m128i zero = _mm_setzero_si128();
  __m128i xx = zero;
  __m128i yy = zero;
  __m128i xy = zero;
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  // Column x0 − 1 of the image, or for the first column a 0 in its place (the byte shift).
  auto loadLeft = [&](const uint8_t* p) { return x0 == 0 ? _mm_slli_si128(load(p), 1) : load(p - 1); };
  const __m128i firstKeep = x0 == 0 ? _mm_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1) : _mm_set1_epi16(-1);
  for (int32_t y = y0 < 1 ? 1 : y0; y < y0 + kVectorBlock; ++y) {
    const uint8_t* up = image + (y - 1) * W + x0;
    const uint8_t* row = image + y * W + x0;
    const uint8_t* down = image + (y + 1) * W + x0;
    const __m128i ul = loadLeft(up), uc = load(up), ur = load(up + 1);
    const __m128i ml = loadLeft(row), mr = load(row + 1);
    const __m128i dl = loadLeft(down), dc = load(down), dr = load(down + 1);
    for (int32_t half = 0; half < 2; ++half) {
      auto widen = [&](__m128i v) { return half == 0 ? _mm_unpacklo_epi8(v, zero) : _mm_unpackhi_epi8(v, zero); };
      const __m128i keep = half == 0 ? firstKeep : _mm_set1_epi16(-1);
      const __m128i wul = widen(ul), wur = widen(ur), wdl = widen(dl), wdr = widen(dr);
      const __m128i right = _mm_add_epi16(_mm_add_epi16(wur, wdr), _mm_slli_epi16(widen(mr), 1));
      const __m128i left = _mm_add_epi16(_mm_add_epi16(wul, wdl), _mm_slli_epi16(widen(ml), 1));
      const __m128i below = _mm_add_epi16(_mm_add_epi16(wdl, wdr), _mm_slli_epi16(widen(dc), 1));
      const __m128i above = _mm_add_epi16(_mm_add_epi16(wul, wur), _mm_slli_epi16(widen(uc), 1));
      const __m128i gx = _mm_and_si128(_mm_sub_epi16(right, left), keep);
      const __m128i gy = _mm_and_si128(_mm_sub_epi16(below, above), keep);
      xx = _mm_add_epi32(xx, _mm_madd_epi16(gx, gx));
      yy = _mm_add_epi32(yy, _mm_madd_epi16(gy, gy));
      xy = _mm_add_epi32(xy, _mm_madd_epi16(gx, gy));
    }
  }
  alignas(16) int32_t lanes[3][4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), xx);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), yy);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), xy);
  Moments m{0, 0, 0};
  for (int32_t i = 0; i < 4; ++i) {
    m.xx += lanes[0][i];
    m.yy += lanes[1][i];
    m.xy += lanes[2][i];
  }
  return m;
}
#endif

Moments MomentsOf(const uint8_t* image, int32_t W, int32_t H, int32_t x0, int32_t y0, int32_t B) {
#if QUORIX_SSE2
  if (B == kVectorBlock && x0 + B <= W - 1 && y0 + B <= H - 1) return Moments16(image, W, x0, y0);
#endif
  return BlockMoments(image, W, H, x0, y0, B);
}

}  // namespace

void ComputeOrientationField(const uint8_t* image, int32_t W, int32_t H, int32_t B, int32_t* orientationField,
                             uint8_t* blockMask, double* blockCos2, double* blockSin2) {
  const int32_t bw = W / B;
  const int32_t bh = H / B;

  for (int32_t by = 0; by < bh; ++by) {
    for (int32_t bx = 0; bx < bw; ++bx) {
      const int32_t b = by * bw + bx;
      const Moments m = MomentsOf(image, W, H, bx * B, by * B, B);
      if (m.xx == 0 && m.yy == 0 && m.xy == 0) {
        blockMask[b] = 0;
        continue;
      }
      blockMask[b] = 1;
      const double sxx = static_cast<double>(m.xx);
      const double syy = static_cast<double>(m.yy);
      const double sxy = static_cast<double>(m.xy);
      const double phi = 0.5 * math::Atan2(2.0 * sxy, sxx - syy) + kQuarterTurn;
      blockCos2[b] = math::Cos(2.0 * phi);
      blockSin2[b] = math::Sin(2.0 * phi);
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
      orientationField[b] = static_cast<int32_t>((math::Atan2(sumSin, sumCos) * 0.5) * kDegreesPerRadian);
    }
  }
}

}  // namespace quorix::enhance
