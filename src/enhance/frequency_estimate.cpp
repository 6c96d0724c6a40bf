// Ridge frequency of one block: an oriented window of 32 × 16 samples across and along the ridges
// is averaged along the ridges into a signature whose mean crossings give the ridge period. The
// geometry is integer: rotation by the cosine table scaled by 1024, divisions truncating.
#include <algorithm>

#include "base/sse2.h"
#include "enhance/stages.h"

namespace quorix::enhance {
namespace {

constexpr int32_t kSignatureWidth = 16;  // samples along the ridges (N)
constexpr int32_t kRotationScale = 1024;
constexpr int32_t kRotationShift = 10;
static_assert(1 << kRotationShift == kRotationScale);
constexpr int32_t kCrossingScale = 512;  // two crossings per period, periods per 1024 pixels
constexpr int32_t kMinFrequency = 41;
constexpr int32_t kMaxFrequency = 341;

}  // namespace

// clang-format off
const int32_t kCosineTable[91] = {
    1024, 1023, 1023, 1022, 1021, 1020, 1018, 1016, 1014, 1011,  // 0..9°
    1008, 1005, 1001,  997,  993,  989,  984,  979,  973,  968,  // 10..19°
     962,  955,  949,  942,  935,  928,  920,  912,  904,  895,  // 20..29°
     886,  877,  868,  858,  848,  838,  828,  817,  806,  795,  // 30..39°
     784,  772,  760,  748,  736,  724,  711,  698,  685,  671,  // 40..49°
     658,  644,  630,  616,  601,  587,  572,  557,  542,  527,  // 50..59°
     512,  496,  480,  464,  448,  432,  416,  400,  383,  366,  // 60..69°
     350,  333,  316,  299,  282,  265,  247,  230,  212,  195,  // 70..79°
     177,  160,  142,  124,  107,   89,   71,   53,   35,   17,  // 80..89°
       0  // 90°
};
// clang-format on

Rotation RotationOf(int32_t theta) {
  const int32_t sign = theta < 0 ? -1 : 1;
  const int32_t magnitude = theta < 0 ? -theta : theta;
  return Rotation{kCosineTable[magnitude], sign * kCosineTable[90 - magnitude]};
}

int32_t FrequencyFromSignature(const int32_t* signature) {
  int32_t total = 0;
  for (int32_t i = 0; i < kSignatureLength; ++i) total += signature[i];
  const int32_t mean = total / kSignatureLength;

  // Alternate between a sample at or above the mean and one at or below it, starting on the side
  // opposite to the first sample (a first sample equal to the mean is itself a crossing).
  int32_t side = signature[0] <= mean ? 1 : -1;
  int32_t target = side * mean;
  int32_t count = 0;
  int32_t last = 0;
  for (int32_t i = 0; i < kSignatureLength; ++i) {
    if (side * signature[i] >= target) {
      ++count;
      last = i;
      side = -side;
      target = -target;
    }
  }
  if (last == 0) return kNoFrequency;
  const int32_t value = count * kCrossingScale / last;
  return value >= kMinFrequency && value <= kMaxFrequency ? value : kNoFrequency;
}

void SampleSignature(const uint8_t* image, int32_t W, int32_t H, int32_t x0, int32_t y0, int32_t B, int32_t theta,
                     int32_t* signature) {
  const Rotation r = RotationOf(theta);
  const int32_t cx = x0 + B / 2;
  const int32_t cy = y0 + B / 2;
  for (int32_t i = 0; i < kSignatureLength; ++i) {
    const int32_t across = i - kSignatureLength / 2;
    int32_t sum = 0;
    for (int32_t h = -kSignatureWidth / 2; h < kSignatureWidth / 2; ++h) {
      const int32_t x = cx + (h * r.cosine + across * r.sine) / kRotationScale;
      const int32_t y = cy + (-across * r.cosine + h * r.sine) / kRotationScale;
      if (x >= 0 && x < W && y >= 0 && y < H) sum += image[y * W + x];  // outside adds 0
    }
    signature[i] = sum / kSignatureWidth;
  }
}

int32_t EstimateBlockFrequency(const uint8_t* image, int32_t W, int32_t H, int32_t x0, int32_t y0, int32_t B,
                               int32_t theta) {
  int32_t signature[kSignatureLength];
  SampleSignature(image, W, H, x0, y0, B, theta, signature);
  return FrequencyFromSignature(signature);
}

namespace {

constexpr int32_t kWindowSamples = kSignatureLength * kSignatureWidth;

// The window of one orientation, shared by every block of that orientation: each sample's step
// from the block centre (the same truncating arithmetic as SampleSignature) and how far they reach.
struct Window {
  alignas(16) int32_t offsets[kWindowSamples];  // dy · W + dx, by i then h
  alignas(16) int32_t steps[kWindowSamples];    // dx in the low 16 bits, dy in the high 16
  int32_t left, right, up, down;                // the extreme dx and dy
};

// A step from the centre truncates toward zero; it grows or shrinks steadily with i and with h,
// so the extremes lie at the window's four corners.
void WindowExtent(const Rotation& r, Window& window) {
  window.left = window.right = window.up = window.down = 0;
  for (const int32_t across : {-kSignatureLength / 2, kSignatureLength / 2 - 1}) {
    for (const int32_t h : {-kSignatureWidth / 2, kSignatureWidth / 2 - 1}) {
      const int32_t dx = (h * r.cosine + across * r.sine) / kRotationScale;
      const int32_t dy = (-across * r.cosine + h * r.sine) / kRotationScale;
      window.left = dx < window.left ? dx : window.left;
      window.right = dx > window.right ? dx : window.right;
      window.up = dy < window.up ? dy : window.up;
      window.down = dy > window.down ? dy : window.down;
    }
  }
}

#if QUORIX_SSE2
// n / 1024 truncated toward zero, four at a time: negative numerators are raised by 1023 first.
inline __m128i TruncatingDivide(__m128i n) {
  const __m128i raise = _mm_and_si128(_mm_srai_epi32(n, 31), _mm_set1_epi32(kRotationScale - 1));
  return _mm_srai_epi32(_mm_add_epi32(n, raise), kRotationShift);
}

// Four samples at a time; dy · W + dx comes from pmaddwd on (dx, dy) against (1, W), both 16-bit
// (|dx|, |dy| ≤ 24 and W ≤ 32767).
void BuildWindow(int32_t theta, int32_t W, Window& window) {
  const Rotation r = RotationOf(theta);
  WindowExtent(r, window);
  alignas(16) int32_t alongCos[kSignatureWidth];
  alignas(16) int32_t alongSin[kSignatureWidth];
  for (int32_t j = 0; j < kSignatureWidth; ++j) {
    alongCos[j] = (j - kSignatureWidth / 2) * r.cosine;
    alongSin[j] = (j - kSignatureWidth / 2) * r.sine;
  }
  const __m128i rowStep = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(W) << 16) | 1u));
  const __m128i low16 = _mm_set1_epi32(0xFFFF);
  __m128i* out = reinterpret_cast<__m128i*>(window.offsets);
  __m128i* steps = reinterpret_cast<__m128i*>(window.steps);
  for (int32_t i = 0; i < kSignatureLength; ++i) {
    const int32_t across = i - kSignatureLength / 2;
    const __m128i acrossX = _mm_set1_epi32(across * r.sine);
    const __m128i acrossY = _mm_set1_epi32(-across * r.cosine);
    for (int32_t j = 0; j < kSignatureWidth; j += 4) {
      const __m128i cosines = _mm_load_si128(reinterpret_cast<const __m128i*>(alongCos + j));
      const __m128i sines = _mm_load_si128(reinterpret_cast<const __m128i*>(alongSin + j));
      const __m128i dx = TruncatingDivide(_mm_add_epi32(cosines, acrossX));
      const __m128i dy = TruncatingDivide(_mm_add_epi32(acrossY, sines));
      const __m128i pairs = _mm_or_si128(_mm_and_si128(dx, low16), _mm_slli_epi32(dy, 16));
      _mm_store_si128(steps++, pairs);
      _mm_store_si128(out++, _mm_madd_epi16(pairs, rowStep));
    }
  }
}
#else
int32_t PackStep(int32_t dx, int32_t dy) {
  return static_cast<int32_t>((static_cast<uint32_t>(dx) & 0xFFFFu) | (static_cast<uint32_t>(dy) << 16));
}

void BuildWindow(int32_t theta, int32_t W, Window& window) {
  const Rotation r = RotationOf(theta);
  WindowExtent(r, window);
  int32_t* offset = window.offsets;
  int32_t* step = window.steps;
  for (int32_t i = 0; i < kSignatureLength; ++i) {
    const int32_t across = i - kSignatureLength / 2;
    for (int32_t h = -kSignatureWidth / 2; h < kSignatureWidth / 2; ++h) {
      const int32_t dx = (h * r.cosine + across * r.sine) / kRotationScale;
      const int32_t dy = (-across * r.cosine + h * r.sine) / kRotationScale;
      *offset++ = dy * W + dx;
      *step++ = PackStep(dx, dy);
    }
  }
}
#endif

}  // namespace

void EstimateFrequencies(const uint8_t* image, int32_t W, int32_t H, int32_t B, const int32_t* orientationField,
                         int32_t* frequencyField, const uint8_t* blockMask, int32_t* order) {
  const int32_t bw = W / B;
  const int32_t bh = H / B;
  // Each block's estimate is its own, so the blocks go grouped by orientation: one window each.
  int32_t count = 0;
  for (int32_t b = 0; b < bw * bh; ++b) {
    if (blockMask[b] == 1) order[count++] = b;
  }
  std::sort(order, order + count, [&](int32_t a, int32_t b) { return orientationField[a] < orientationField[b]; });
  Window window;
  for (int32_t n = 0; n < count; ++n) {
    const int32_t b = order[n];
    const int32_t theta = orientationField[b];
    if (n == 0 || orientationField[order[n - 1]] != theta) BuildWindow(theta, W, window);
    const int32_t cx = (b % bw) * B + B / 2;
    const int32_t cy = (b / bw) * B + B / 2;
    int32_t signature[kSignatureLength];
    if (cx + window.left >= 0 && cx + window.right < W && cy + window.up >= 0 && cy + window.down < H) {
      // Every sample inside the image: no test per sample.
      const uint8_t* centre = image + cy * W + cx;
      const int32_t* offset = window.offsets;
      for (int32_t i = 0; i < kSignatureLength; ++i, offset += kSignatureWidth) {
        int32_t sum = 0;
        for (int32_t h = 0; h < kSignatureWidth; ++h) sum += centre[offset[h]];
        signature[i] = sum / kSignatureWidth;
      }
    } else {
      // Near the image edge: each sample tested, those outside adding 0.
      const int32_t* step = window.steps;
      for (int32_t i = 0; i < kSignatureLength; ++i, step += kSignatureWidth) {
        int32_t sum = 0;
        for (int32_t h = 0; h < kSignatureWidth; ++h) {
          const int32_t x = cx + static_cast<int16_t>(step[h] & 0xFFFF);
          const int32_t y = cy + (step[h] >> 16);
          if (x >= 0 && x < W && y >= 0 && y < H) sum += image[y * W + x];
        }
        signature[i] = sum / kSignatureWidth;
      }
    }
    frequencyField[b] = FrequencyFromSignature(signature);
  }
}

}  // namespace quorix::enhance
