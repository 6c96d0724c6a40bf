// The per-capture buffers of the enhancement stages: the per-block fields, the filtered image and
// every scratch buffer a stage needs. All are obtained at once by AllocateWorkingSet, so no stage
// allocates and none can fail halfway; ReleaseWorkingSet gives them all back before extraction.
#pragma once

#include <cstdint>

namespace quorix {

// Scratch space of the stages, sized from the image (owned, released by ReleaseWorkingSet).
struct EnhanceScratch {
  double* blockCos2;        // orientation: doubled-angle vectors per block (blockCount)
  double* blockSin2;        //   "
  int32_t* frequencyCopy;   // frequency smoothing reads the field as it was (blockCount)
  int32_t* blockOrder;      // frequency and Gabor: foreground blocks grouped by orientation (blockCount)
  int32_t* gaborResponses;  // one block's filter responses (blockSize²)
  uint64_t* peelPlanes;     // thinning: the peeled image as bits, frozen and next (PeelPlaneWords)
};

struct WorkingSet {
  int16_t mode;
  int16_t width;
  int16_t height;
  int16_t blockSize;
  double segmentationThreshold;
  int32_t blockCount;  // (width * height) / blockSize², not columns * rows
  int32_t* orientationField;
  int32_t* frequencyField;
  uint8_t* blockMask;
  uint8_t* filteredImage;
  EnhanceScratch scratch;
};

// Stores the sizes and obtains the buffers in order (orientation, frequency, mask, filtered image,
// then the scratch). False at the first failure; what was obtained stays for ReleaseWorkingSet.
[[nodiscard]] bool AllocateWorkingSet(WorkingSet& set, int16_t mode, int32_t width, int32_t height, int16_t blockSize,
                                      double segmentationThreshold);

// Releases whatever the working set holds and clears every reference.
void ReleaseWorkingSet(WorkingSet& set);

}  // namespace quorix
