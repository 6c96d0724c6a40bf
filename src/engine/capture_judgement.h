// Capture feedback: what the enhancement saw of a capture (its blocks, the foreground ones, and
// those with a ridge frequency) and, with the minutiae found, a verdict a user can act on.
#pragma once

#include <cstdint>

#include "enhance/working_set.h"

namespace quorix {

struct CaptureMeasures {
  int32_t blocks;            // blocks of the image
  int32_t foregroundBlocks;  // kept as print by the segmentation
  int32_t frequencyBlocks;   // foreground blocks with a measured ridge frequency
};

// The engine's own verdict; the APIs give it to users by its value (quorix_capture_report's
// verdict, quorix::CaptureVerdict), which a check in the SDK keeps equal.
enum class CaptureJudgement : int32_t {
  Good = 0,
  NoFingerprint = 1,        // hardly any ridges: an empty sensor, a smudge
  TooLittleForeground = 2,  // a print, but only a small part of the image
  TooFewMinutiae = 3,       // enough print, but too few reliable minutiae to match on
};

// The foreground share below which a capture holds no print, and below which it holds too little.
constexpr int32_t kNoPrintPercent = 5;
constexpr int32_t kLittlePrintPercent = 20;
constexpr int32_t kFewestReliableMinutiae = 8;

// Counts the blocks of a working set after the enhancement, before it is released.
CaptureMeasures MeasureCapture(const WorkingSet& set);

CaptureJudgement JudgeCapture(const CaptureMeasures& measures, int32_t minutiae);

}  // namespace quorix
