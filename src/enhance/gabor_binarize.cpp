// Gabor filtering of every foreground block with a kernel tuned to the block's orientation and
// frequency, binarized against the block's mean response: 255 where the response exceeds it,
// 0 elsewhere, on background blocks and outside the block grid.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "enhance/stages.h"

namespace quorix::enhance {
namespace {

constexpr uint8_t kRidge = 255;
constexpr int32_t kGaborHigh = kGaborLow + kGaborTaps - 1;  // 4: taps reach 5 left/up, 4 right/down
constexpr int32_t kFrequencyKeys = kGaborMaxFrequency - kGaborMinFrequency + 1;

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

#if defined(__SSE2__)
constexpr int32_t kVectorBlock = 16;

// The same for a 16-pixel block with SSE2: two horizontal taps per pmaddwd, on pixels widened to
// 16 bits interleaved with their right neighbour. Pixels (0..255) and coefficients (|k| ≤ 1024)
// fit int16 and a pair's sum int32, so the result is the exact integer sum.
void InteriorResponses16(const uint8_t* image, int32_t W, int32_t x0, int32_t y0, const int32_t* kernel,
                         int32_t* responses) {
  __m128i pairs[kGaborKernelSize / 2];
  for (int32_t i = 0; i < kGaborKernelSize / 2; ++i) {
    const uint32_t low = static_cast<uint16_t>(kernel[2 * i]);
    const uint32_t high = static_cast<uint16_t>(kernel[2 * i + 1]);
    pairs[i] = _mm_set1_epi32(static_cast<int32_t>(low | (high << 16)));
  }
  const __m128i zero = _mm_setzero_si128();
  for (int32_t y = 0; y < kVectorBlock; ++y) {
    __m128i sum0 = zero;  // pixels 0..3
    __m128i sum1 = zero;  // 4..7
    __m128i sum2 = zero;  // 8..11
    __m128i sum3 = zero;  // 12..15
    for (int32_t ky = 0; ky < kGaborTaps; ++ky) {
      const uint8_t* row = image + (y0 + y + ky + kGaborLow) * W + x0 + kGaborLow;
      for (int32_t kx = 0; kx < kGaborTaps; kx += 2) {
        const __m128i pair = pairs[(ky * kGaborTaps + kx) / 2];
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + kx));
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + kx + 1));
        const __m128i first = _mm_unpacklo_epi8(left, right);  // p[x], p[x + 1] for x = 0..7
        const __m128i second = _mm_unpackhi_epi8(left, right);
        sum0 = _mm_add_epi32(sum0, _mm_madd_epi16(_mm_unpacklo_epi8(first, zero), pair));
        sum1 = _mm_add_epi32(sum1, _mm_madd_epi16(_mm_unpackhi_epi8(first, zero), pair));
        sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_unpacklo_epi8(second, zero), pair));
        sum3 = _mm_add_epi32(sum3, _mm_madd_epi16(_mm_unpackhi_epi8(second, zero), pair));
      }
    }
    __m128i* out = reinterpret_cast<__m128i*>(responses + y * kVectorBlock);
    _mm_storeu_si128(out, sum0);
    _mm_storeu_si128(out + 1, sum1);
    _mm_storeu_si128(out + 2, sum2);
    _mm_storeu_si128(out + 3, sum3);
  }
}
#endif

// The kernel of (θ, f), built the first time the pair occurs in this call, from the envelope of
// θ, built the first time θ occurs (an envelope never holds a negative value before it is built).
const int32_t* KernelFor(int32_t theta, int32_t frequency, const GaborScratch& scratch, int32_t& used, int32_t* spare) {
  if (theta < -90 || theta > 90 || frequency < kGaborMinFrequency || frequency > kGaborMaxFrequency) {
    BuildGaborKernel(theta, frequency, spare);
    return spare;
  }
  int32_t& slot = scratch.kernelSlots[(theta + 90) * kFrequencyKeys + (frequency - kGaborMinFrequency)];
  if (slot < 0) {
    double* envelope = scratch.envelopes + (theta + 90) * kGaborKernelSize;
    if (envelope[0] < 0.0) BuildGaborEnvelope(theta, envelope);
    slot = used++;
    BuildGaborKernel(theta, frequency, envelope, scratch.kernels + slot * kGaborKernelSize);
  }
  return scratch.kernels + slot * kGaborKernelSize;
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
  for (int32_t i = 0; i < kGaborKeyCount; ++i) scratch.kernelSlots[i] = -1;
  for (int32_t i = 0; i < kGaborEnvelopeCount; i += kGaborKernelSize) scratch.envelopes[i] = -1.0;
  int32_t used = 0;
  int32_t spare[kGaborKernelSize];
  const int32_t bw = W / B;
  const int32_t bh = H / B;
  for (int32_t by = 0; by < bh; ++by) {
    const int32_t y0 = by * B;
    const bool rowsInside = y0 + kGaborLow >= 0 && y0 + B - 1 + kGaborHigh < H;
    for (int32_t bx = 0; bx < bw; ++bx) {
      const int32_t b = by * bw + bx;
      if (blockMask[b] == 0) continue;
      const int32_t x0 = bx * B;
      const int32_t* kernel = KernelFor(orientationField[b], frequencyField[b], scratch, used, spare);
      if (rowsInside && x0 + kGaborLow >= 0 && x0 + B - 1 + kGaborHigh < W) {
#if defined(__SSE2__)
        if (B == kVectorBlock) {
          InteriorResponses16(image, W, x0, y0, kernel, scratch.responses);
        } else {
          InteriorResponses(image, W, x0, y0, B, kernel, scratch.responses);
        }
#else
        InteriorResponses(image, W, x0, y0, B, kernel, scratch.responses);
#endif
      } else {
        for (int32_t y = 0; y < B; ++y) {
          for (int32_t x = 0; x < B; ++x) {
            scratch.responses[y * B + x] = ClippedResponse(image, W, H, x0 + x, y0 + y, kernel);
          }
        }
      }
      BinarizeBlock(scratch.responses, B, filtered, W, x0, y0);
    }
  }
}

}  // namespace quorix::enhance
