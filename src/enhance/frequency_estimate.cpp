// Ridge frequency of one block: an oriented window of 32 × 16 samples across and along the ridges
// is averaged along the ridges into a signature whose mean crossings give the ridge period. The
// geometry is integer: rotation by the cosine table scaled by 1024, divisions truncating.
#include "enhance/stages.h"

namespace quorix::enhance {
namespace {

constexpr int32_t kSignatureWidth = 16;  // samples along the ridges (N)
constexpr int32_t kRotationScale = 1024;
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

void EstimateFrequencies(const uint8_t* image, int32_t W, int32_t H, int32_t B, const int32_t* orientationField,
                         int32_t* frequencyField, const uint8_t* blockMask) {
  const int32_t bw = W / B;
  const int32_t bh = H / B;
  for (int32_t by = 0; by < bh; ++by) {
    for (int32_t bx = 0; bx < bw; ++bx) {
      const int32_t b = by * bw + bx;
      if (blockMask[b] != 1) continue;
      frequencyField[b] = EstimateBlockFrequency(image, W, H, bx * B, by * B, B, orientationField[b]);
    }
  }
}

}  // namespace quorix::enhance
