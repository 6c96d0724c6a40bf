// The block frequency field: an estimate per foreground block, then the failed estimates filled
// from their neighbours with Gaussian weights, then a 7 × 7 mean over foreground blocks.

#include "base/exact_math.h"
#include "enhance/stages.h"

namespace quorix::enhance {
namespace {

constexpr int32_t kWindowRadius = 3;  // 7 × 7 blocks, for the fill and the smoothing
constexpr int32_t kWindowSide = 2 * kWindowRadius + 1;
constexpr double kWeightSpread = 162.0;

}  // namespace

void BuildFrequencyWeights(double* weights) {
  for (int32_t dy = -kWindowRadius; dy <= kWindowRadius; ++dy) {
    for (int32_t dx = -kWindowRadius; dx <= kWindowRadius; ++dx) {
      const double distance2 = static_cast<double>(dx * dx + dy * dy);
      weights[(dy + kWindowRadius) * kWindowSide + dx + kWindowRadius] = math::Exp(distance2 / kWeightSpread * -1.0);
    }
  }
  // The normalisation looks redundant (only ratios enter the fill), but it moves the last bits of
  // the weighted mean, and so the truncated fill values: it stays, summed in storage order.
  double total = 0.0;
  for (int32_t i = 0; i < kWindowSide * kWindowSide; ++i) total += weights[i];
  for (int32_t i = 0; i < kWindowSide * kWindowSide; ++i) weights[i] /= total;
}

void FillInvalidFrequencies(int32_t* frequencyField, int32_t bw, int32_t bh, const uint8_t* blockMask) {
  double weights[kWindowSide * kWindowSide];
  BuildFrequencyWeights(weights);
  // In place by rows: a block filled earlier is a valid neighbour for the blocks after it.
  for (int32_t by = 0; by < bh; ++by) {
    for (int32_t bx = 0; bx < bw; ++bx) {
      const int32_t b = by * bw + bx;
      if (blockMask[b] != 1 || frequencyField[b] >= 0) continue;
      double sum = 0.0;
      double weight = 0.0;
      for (int32_t dy = -kWindowRadius; dy <= kWindowRadius; ++dy) {
        const int32_t ny = by + dy;
        if (ny < 0 || ny >= bh) continue;
        for (int32_t dx = -kWindowRadius; dx <= kWindowRadius; ++dx) {
          const int32_t nx = bx + dx;
          if (nx < 0 || nx >= bw) continue;
          const int32_t n = ny * bw + nx;
          if (blockMask[n] == 0 || frequencyField[n] < 0) continue;
          const double w = weights[(dy + kWindowRadius) * kWindowSide + dx + kWindowRadius];
          sum += static_cast<double>(frequencyField[n]) * w;
          weight += w;
        }
      }
      if (weight != 0.0) frequencyField[b] = static_cast<int32_t>(sum / weight);
    }
  }
}

void SmoothFrequencyField(int32_t* frequencyField, int32_t bw, int32_t bh, const uint8_t* blockMask, int32_t* copy) {
  const int32_t n = bw * bh;
  for (int32_t i = 0; i < n; ++i) copy[i] = frequencyField[i];
  for (int32_t by = 0; by < bh; ++by) {
    const int32_t yBegin = by - kWindowRadius < 0 ? 0 : by - kWindowRadius;
    const int32_t yEnd = by + kWindowRadius >= bh ? bh - 1 : by + kWindowRadius;
    for (int32_t bx = 0; bx < bw; ++bx) {
      const int32_t xBegin = bx - kWindowRadius < 0 ? 0 : bx - kWindowRadius;
      const int32_t xEnd = bx + kWindowRadius >= bw ? bw - 1 : bx + kWindowRadius;
      int32_t sum = 0;
      int32_t count = 0;
      for (int32_t ny = yBegin; ny <= yEnd; ++ny) {
        for (int32_t nx = xBegin; nx <= xEnd; ++nx) {
          if (blockMask[ny * bw + nx] == 0) continue;
          sum += copy[ny * bw + nx];  // −1 entries included
          ++count;
        }
      }
      frequencyField[by * bw + bx] = count == 0 ? kNoFrequency : sum / count;
    }
  }
}

void ComputeFrequencyField(const uint8_t* image, int32_t W, int32_t H, int32_t B, const int32_t* orientationField,
                           int32_t* frequencyField, const uint8_t* blockMask, int32_t* smoothingCopy,
                           int32_t* blockOrder) {
  EstimateFrequencies(image, W, H, B, orientationField, frequencyField, blockMask, blockOrder);
  FillInvalidFrequencies(frequencyField, W / B, H / B, blockMask);
  SmoothFrequencyField(frequencyField, W / B, H / B, blockMask, smoothingCopy);
}

}  // namespace quorix::enhance
