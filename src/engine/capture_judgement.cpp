// The verdict reads the measures in order of what a user must fix first: a missing finger, then a
// finger placed so that little of it is seen, then a print that yields too few minutiae.
#include "engine/capture_judgement.h"

namespace quorix {

CaptureMeasures MeasureCapture(const WorkingSet& set) {
  CaptureMeasures measures{set.blockCount, 0, 0};
  for (int32_t b = 0; b < set.blockCount; ++b) {
    if (set.blockMask[b] == 0) continue;
    ++measures.foregroundBlocks;
    if (set.frequencyField[b] >= 0) ++measures.frequencyBlocks;
  }
  return measures;
}

CaptureJudgement JudgeCapture(const CaptureMeasures& measures, int32_t minutiae) {
  const int64_t blocks = measures.blocks > 0 ? measures.blocks : 1;
  // Shares in whole percent of the image's blocks; the ridged blocks are what shows a print.
  const int64_t ridged = int64_t{measures.frequencyBlocks} * 100 / blocks;
  const int64_t foreground = int64_t{measures.foregroundBlocks} * 100 / blocks;
  if (ridged < kNoPrintPercent || minutiae == 0) return CaptureJudgement::NoFingerprint;
  if (foreground < kLittlePrintPercent) return CaptureJudgement::TooLittleForeground;
  if (minutiae < kFewestReliableMinutiae) return CaptureJudgement::TooFewMinutiae;
  return CaptureJudgement::Good;
}

}  // namespace quorix
