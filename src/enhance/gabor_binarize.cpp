// Gabor filtering of every foreground block with a kernel tuned to the block's orientation and
// frequency, binarized against the block's mean response: 255 where the response exceeds it,
// 0 elsewhere, on background blocks and outside the block grid.
//
// A block's output depends on nothing but its own pixels and kernel, so the blocks are filtered
// grouped by kernel: each (θ, f) is built once, and each envelope once for θ and −θ.
#include <algorithm>
#include <cstring>

#include "base/sse2.h"
#include "enhance/stages.h"

namespace quorix::enhance {
namespace {

constexpr uint8_t kRidge = 255;
constexpr int32_t kGaborHigh = kGaborLow + kGaborTaps - 1;  // 4: taps reach 5 left/up, 4 right/down

int32_t Magnitude(int32_t theta) { return theta < 0 ? -theta : theta; }

// Response at (x, y) from the taps inside the image only (taps outside add nothing).
int32_t ClippedResponse(const uint8_t* image, int32_t W, int32_t H, int32_t x, int32_t y, const int32_t* kernel) {
  const int32_t dyBegin = y + kGaborLow < 0 ? -y : kGaborLow;
  const int32_t dyEnd = y + kGaborHigh >= H ? H - 1 - y : kGaborHigh;
  const int32_t dxBegin = x + kGaborLow < 0 ? -x : kGaborLow;
  const int32_t dxEnd = x + kGaborHigh >= W ? W - 1 - x : kGaborHigh;
  int32_t response = 0;
  for (int32_t dy = dyBegin; dy <= dyEnd; ++dy) {
    const uint8_t* row = image + (y + dy) * W + x;
    const int32_t* taps = kernel + (dy - kGaborLow) * kGaborTaps - kGaborLow;
    for (int32_t dx = dxBegin; dx <= dxEnd; ++dx) response += taps[dx] * row[dx];
  }
  return response;
}

// Responses of a block with every tap inside the image, as row sums of shifted pixel rows (the
// order of an integer sum does not matter, so this equals the per-pixel form).
void InteriorResponses(const uint8_t* image, int32_t W, int32_t x0, int32_t y0, int32_t B, const int32_t* kernel,
                       int32_t* responses) {
  for (int32_t y = 0; y < B; ++y) {
    int32_t* out = responses + y * B;
    for (int32_t x = 0; x < B; ++x) out[x] = 0;
    for (int32_t ky = 0; ky < kGaborTaps; ++ky) {
      const uint8_t* row = image + (y0 + y + ky + kGaborLow) * W + x0 + kGaborLow;
      const int32_t* taps = kernel + ky * kGaborTaps;
      for (int32_t kx = 0; kx < kGaborTaps; ++kx) {
        const int32_t k = taps[kx];
        const uint8_t* src = row + kx;
        for (int32_t x = 0; x < B; ++x) out[x] += k * src[x];
      }
    }
  }
}

#if QUORIX_SSE2
constexpr int32_t kVectorBlock = 16;
constexpr int32_t kReach = kVectorBlock + kGaborTaps - 1;        // 25 rows and columns of pixels feed a block
constexpr int32_t kPairColumns = kVectorBlock + kGaborTaps - 2;  // 24 pixel pairs per row are used
constexpr int32_t kTileStride = 32;

// The kernel as horizontal tap pairs (k[x], k[x + 1]) packed into 16-bit halves, for pmaddwd.
struct PairedKernel {
  __m128i pairs[kGaborKernelSize / 2];
};

void PairKernel(const int32_t* kernel, PairedKernel& paired) {
  for (int32_t i = 0; i < kGaborKernelSize / 2; ++i) {
    const uint32_t low = static_cast<uint16_t>(kernel[2 * i]);
    const uint32_t high = static_cast<uint16_t>(kernel[2 * i + 1]);
    paired.pairs[i] = _mm_set1_epi32(static_cast<int32_t>(low | (high << 16)));
  }
}

// The responses of a 16 × 16 block whose 25 × 25 feeding pixels start at `origin` (the pixel five
// up and five left of the block's first), rows `stride` apart. Pixels (0..255) and coefficients
// (|k| ≤ 1024) fit 16 bits and the sum of a pair 32, so every response is the exact integer sum.
void VectorResponses(const uint8_t* origin, ptrdiff_t stride, const PairedKernel& kernel, int32_t* responses) {
  // Each pixel beside its right neighbour, widened to 16 bits: (p[c], p[c + 1]) as one 32-bit lane,
  // so that one pmaddwd applies two horizontal taps to four pixels.
  alignas(16) int32_t pairs[kReach][kPairColumns];
  const __m128i zero = _mm_setzero_si128();
  for (int32_t r = 0; r < kReach; ++r) {
    const uint8_t* row = origin + r * stride;
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 1));
    const __m128i first = _mm_unpacklo_epi8(left, right);  // p0 p1 p1 p2 .. p7 p8
    const __m128i second = _mm_unpackhi_epi8(left, right);
    // Columns 16 .. 24 by 8-byte loads, which read nothing past the block's last tap.
    const __m128i third = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 16)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 17)));
    __m128i* out = reinterpret_cast<__m128i*>(pairs[r]);
    _mm_store_si128(out, _mm_unpacklo_epi8(first, zero));
    _mm_store_si128(out + 1, _mm_unpackhi_epi8(first, zero));
    _mm_store_si128(out + 2, _mm_unpacklo_epi8(second, zero));
    _mm_store_si128(out + 3, _mm_unpackhi_epi8(second, zero));
    _mm_store_si128(out + 4, _mm_unpacklo_epi8(third, zero));
    _mm_store_si128(out + 5, _mm_unpackhi_epi8(third, zero));
  }
  for (int32_t y = 0; y < kVectorBlock; ++y) {
    __m128i sum0 = zero;  // pixels 0..3
    __m128i sum1 = zero;  // 4..7
    __m128i sum2 = zero;  // 8..11
    __m128i sum3 = zero;  // 12..15
    for (int32_t ky = 0; ky < kGaborTaps; ++ky) {
      const int32_t* row = pairs[y + ky];
      for (int32_t kx = 0; kx < kGaborTaps; kx += 2) {
        const __m128i pair = kernel.pairs[(ky * kGaborTaps + kx) / 2];
        const int32_t* at = row + kx;
        sum0 = _mm_add_epi32(sum0, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), pair));
        sum1 = _mm_add_epi32(sum1, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4)), pair));
        sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8)), pair));
        sum3 = _mm_add_epi32(sum3, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 12)), pair));
      }
    }
    __m128i* out = reinterpret_cast<__m128i*>(responses + y * kVectorBlock);
    _mm_storeu_si128(out, sum0);
    _mm_storeu_si128(out + 1, sum1);
    _mm_storeu_si128(out + 2, sum2);
    _mm_storeu_si128(out + 3, sum3);
  }
}

// BinarizeBlock for a 16 × 16 block. A 32-bit lane gathers 64 responses, at most 64 × 100 × 1024
// × 255 < 2^31 in size, so the lane sums and their 64-bit total are exact; the mean of responses
// lies among them and fits 32 bits.
void BinarizeBlock16(const int32_t* responses, uint8_t* filtered, int32_t W, int32_t x0, int32_t y0) {
  const __m128i* in = reinterpret_cast<const __m128i*>(responses);
  __m128i lanes = _mm_setzero_si128();
  for (int32_t i = 0; i < kVectorBlock * kVectorBlock / 4; ++i) lanes = _mm_add_epi32(lanes, _mm_loadu_si128(in + i));
  alignas(16) int32_t parts[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(parts), lanes);
  const int64_t sum = int64_t{parts[0]} + parts[1] + parts[2] + parts[3];
  const auto mean = static_cast<int32_t>(sum / (kVectorBlock * kVectorBlock));  // truncates toward zero
  const __m128i means = _mm_set1_epi32(mean);
  for (int32_t y = 0; y < kVectorBlock; ++y, in += 4) {
    const __m128i low =
        _mm_packs_epi32(_mm_cmpgt_epi32(_mm_loadu_si128(in), means), _mm_cmpgt_epi32(_mm_loadu_si128(in + 1), means));
    const __m128i high = _mm_packs_epi32(_mm_cmpgt_epi32(_mm_loadu_si128(in + 2), means),
                                         _mm_cmpgt_epi32(_mm_loadu_si128(in + 3), means));
    // Each comparison is 0 or −1, kept by the saturating packs: bytes 0 or 255.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(filtered + (y0 + y) * W + x0), _mm_packs_epi16(low, high));
  }
}

// A block near the image edge: its feeding pixels copied into a tile with 0 where they fall
// outside the image, which adds exactly what a missing tap adds.
void EdgeVectorResponses(const uint8_t* image, int32_t W, int32_t H, int32_t x0, int32_t y0, const PairedKernel& kernel,
                         int32_t* responses) {
  alignas(16) uint8_t tile[kReach][kTileStride] = {};
  for (int32_t r = 0; r < kReach; ++r) {
    const int32_t y = y0 + kGaborLow + r;
    if (y < 0 || y >= H) continue;
    for (int32_t c = 0; c < kReach; ++c) {
      const int32_t x = x0 + kGaborLow + c;
      if (x >= 0 && x < W) tile[r][c] = image[y * W + x];
    }
  }
  VectorResponses(tile[0], kTileStride, kernel, responses);
}
#endif

// The kernel of one (θ, f) as built and, with SSE2, as tap pairs.
struct Kernel {
  int32_t taps[kGaborKernelSize];
#if QUORIX_SSE2
  PairedKernel paired;
#endif
};

// The responses of one block into `responses` (B × B), by the fastest form that applies.
void BlockResponses(const uint8_t* image, int32_t W, int32_t H, int32_t B, int32_t x0, int32_t y0, const Kernel& kernel,
                    int32_t* responses) {
  const bool inside =
      y0 + kGaborLow >= 0 && y0 + B - 1 + kGaborHigh < H && x0 + kGaborLow >= 0 && x0 + B - 1 + kGaborHigh < W;
#if QUORIX_SSE2
  if (B == kVectorBlock) {
    if (inside) {
      VectorResponses(image + (y0 + kGaborLow) * W + x0 + kGaborLow, W, kernel.paired, responses);
    } else {
      EdgeVectorResponses(image, W, H, x0, y0, kernel.paired, responses);
    }
    return;
  }
#endif
  if (inside) {
    InteriorResponses(image, W, x0, y0, B, kernel.taps, responses);
    return;
  }
  for (int32_t y = 0; y < B; ++y) {
    for (int32_t x = 0; x < B; ++x) responses[y * B + x] = ClippedResponse(image, W, H, x0 + x, y0 + y, kernel.taps);
  }
}

}  // namespace

void BinarizeBlock(const int32_t* responses, int32_t B, uint8_t* filtered, int32_t W, int32_t x0, int32_t y0) {
  // The sum of 256 responses can pass 2^31.
  int64_t sum = 0;
  for (int32_t i = 0; i < B * B; ++i) sum += responses[i];
  const int64_t mean = sum / (B * B);  // truncates toward zero, also for a negative sum
  for (int32_t y = 0; y < B; ++y) {
    uint8_t* out = filtered + (y0 + y) * W + x0;
    const int32_t* in = responses + y * B;
    for (int32_t x = 0; x < B; ++x) out[x] = in[x] > mean ? kRidge : 0;
  }
}

void GaborBinarize(const uint8_t* image, uint8_t* filtered, const int32_t* orientationField,
                   const int32_t* frequencyField, const uint8_t* blockMask, int32_t B, int32_t W, int32_t H,
                   const GaborScratch& scratch) {
  std::memset(filtered, 0, static_cast<size_t>(W * H));
  const int32_t bw = W / B;
  const int32_t bh = H / B;
  int32_t* order = scratch.order;
  int32_t count = 0;
  for (int32_t b = 0; b < bw * bh; ++b) {
    if (blockMask[b] != 0) order[count++] = b;
  }
  // Grouped by |θ| (one envelope), then θ and f (one kernel).
  std::sort(order, order + count, [&](int32_t a, int32_t b) {
    const int32_t ta = orientationField[a];
    const int32_t tb = orientationField[b];
    if (Magnitude(ta) != Magnitude(tb)) return Magnitude(ta) < Magnitude(tb);
    if (ta != tb) return ta < tb;
    return frequencyField[a] < frequencyField[b];
  });

  double envelope[kGaborKernelSize];
  Kernel kernel;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t b = order[i];
    const int32_t theta = orientationField[b];
    const int32_t frequency = frequencyField[b];
    const bool sameEnvelope = i > 0 && Magnitude(orientationField[order[i - 1]]) == Magnitude(theta);
    const bool sameKernel =
        sameEnvelope && orientationField[order[i - 1]] == theta && frequencyField[order[i - 1]] == frequency;
    if (!sameEnvelope) BuildGaborEnvelope(theta, envelope);
    if (!sameKernel) {
      BuildGaborKernel(theta, frequency, envelope, kernel.taps);
#if QUORIX_SSE2
      PairKernel(kernel.taps, kernel.paired);
#endif
    }
    const int32_t x0 = (b % bw) * B;
    const int32_t y0 = (b / bw) * B;
    BlockResponses(image, W, H, B, x0, y0, kernel, scratch.responses);
#if QUORIX_SSE2
    if (B == kVectorBlock) {
      BinarizeBlock16(scratch.responses, filtered, W, x0, y0);
      continue;
    }
#endif
    BinarizeBlock(scratch.responses, B, filtered, W, x0, y0);
  }
}

}  // namespace quorix::enhance
