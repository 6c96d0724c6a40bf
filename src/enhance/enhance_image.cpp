// The enhancement sequence: contrast stretch (and inversion in mode 3), one filter pass in mode 2
// and two in every other mode, then thinning into the working image.
#include <cstring>

#include "enhance/enhance.h"
#include "enhance/stages.h"

namespace quorix {
namespace {

constexpr int16_t kSinglePassMode = 2;
constexpr int16_t kInvertingMode = 3;
constexpr int32_t kHigh = 255;
constexpr int32_t kLow = 0;

}  // namespace

namespace enhance {

void FilterPass(WorkingSet& set, const uint8_t* working) {
  const int32_t W = set.width;
  const int32_t H = set.height;
  const int32_t B = set.blockSize;
  EnhanceScratch& s = set.scratch;
  ComputeOrientationField(working, W, H, B, set.orientationField, set.blockMask, s.blockCos2, s.blockSin2);
  ComputeFrequencyField(working, W, H, B, set.orientationField, set.frequencyField, set.blockMask, s.frequencyCopy,
                        s.blockOrder);
  SegmentForeground(working, W, H, B, set.blockMask, set.segmentationThreshold);
  GaborBinarize(working, set.filteredImage, set.orientationField, set.frequencyField, set.blockMask, B, W, H,
                GaborScratch{s.gaborResponses, s.blockOrder});
}

}  // namespace enhance

void EnhanceImage(WorkingSet& set, const uint8_t* input, uint8_t* working) {
  const int32_t W = set.width;
  const int32_t H = set.height;
  const int32_t area = W * H;
  if (area <= 0) return;
  if (set.blockSize < 1) {  // no block grid: nothing is a ridge
    std::memset(working, 0, static_cast<size_t>(area));
    return;
  }
  // A flat image is not stretched; its copy then makes every block background.
  std::memcpy(working, input, static_cast<size_t>(area));
  enhance::StretchContrast(input, working, area, kHigh, kLow);
  if (set.mode == kInvertingMode) enhance::InvertImage(working, area);

  enhance::FilterPass(set, working);
  if (set.mode != kSinglePassMode) {
    // The second pass re-estimates every field from the first pass's binary image.
    std::memcpy(working, set.filteredImage, static_cast<size_t>(area));
    enhance::FilterPass(set, working);
  }
  const EnhanceScratch& s = set.scratch;
  // The working image is free again: it takes the thinned image directly.
  enhance::ThinRidges(set.filteredImage, W, H, working, s.peelPlanes);
}

}  // namespace quorix
