// Obtains and returns the enhancement's buffers for one capture: the four buffers the stages
// hand to each other, then every scratch buffer, so that no stage ever allocates.
#include "enhance/working_set.h"

#include "enhance/stages.h"
#include "base/allocation.h"

namespace quorix {

// Every pointer is cleared before the first allocation, so ReleaseWorkingSet can be called after
// any outcome, success or a failure at any step.
bool AllocateWorkingSet(WorkingSet& set, int16_t mode, int32_t width, int32_t height, int16_t blockSize,
                        double segmentationThreshold) {
  set.mode = mode;
  set.width = static_cast<int16_t>(width);
  set.height = static_cast<int16_t>(height);
  set.blockSize = blockSize;
  set.segmentationThreshold = segmentationThreshold;
  // Nothing is held yet: after a failure ReleaseWorkingSet must release exactly what was obtained.
  set.orientationField = nullptr;
  set.frequencyField = nullptr;
  set.blockMask = nullptr;
  set.filteredImage = nullptr;
  set.scratch = EnhanceScratch{};

  // Computed from the stored int16 copies, so the buffers match the sizes the stages later read
  // back from the set.
  const int32_t area = int32_t{set.width} * set.height;
  const int32_t blockArea = int32_t{set.blockSize} * set.blockSize;
  // Whole blocks over the area; for example 256 × 360 with blockSize 16 gives 92160 / 256 = 360. A
  // block size of 0 gives a count of 0.
  set.blockCount = blockArea > 0 ? area / blockArea : 0;
  const int64_t count = set.blockCount;
  // Each failure returns at once, and the buffers obtained before it stay in the set for
  // ReleaseWorkingSet.
  if ((set.orientationField = AllocateArray<int32_t>(count)) == nullptr) return false;
  if ((set.frequencyField = AllocateArray<int32_t>(count)) == nullptr) return false;
  if ((set.blockMask = AllocateArray<uint8_t>(count)) == nullptr) return false;
  if ((set.filteredImage = AllocateArray<uint8_t>(area)) == nullptr) return false;

  EnhanceScratch& s = set.scratch;
  if ((s.blockCos2 = AllocateArray<double>(count)) == nullptr) return false;
  if ((s.blockSin2 = AllocateArray<double>(count)) == nullptr) return false;
  if ((s.frequencyCopy = AllocateArray<int32_t>(count)) == nullptr) return false;
  if ((s.blockOrder = AllocateArray<int32_t>(count)) == nullptr) return false;
  // One block's worth only: GaborBinarize reuses it for each block in turn.
  if ((s.gaborResponses = AllocateArray<int32_t>(blockArea)) == nullptr) return false;
  const auto planeWords = static_cast<int64_t>(enhance::PeelPlaneWords(set.width, set.height));
  if ((s.peelPlanes = AllocateArray<uint64_t>(planeWords)) == nullptr) return false;
  return true;
}

// Releases the same ten buffers AllocateWorkingSet obtains; a new buffer needs a line in both.
void ReleaseWorkingSet(WorkingSet& set) {
  ReleaseArray(set.orientationField);
  ReleaseArray(set.frequencyField);
  ReleaseArray(set.blockMask);
  ReleaseArray(set.filteredImage);
  EnhanceScratch& s = set.scratch;
  ReleaseArray(s.blockCos2);
  ReleaseArray(s.blockSin2);
  ReleaseArray(s.frequencyCopy);
  ReleaseArray(s.blockOrder);
  ReleaseArray(s.gaborResponses);
  ReleaseArray(s.peelPlanes);
}

}  // namespace quorix
