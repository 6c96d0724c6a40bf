// The engine: all state behind the ten exports. The C exports work on one process-wide instance;
// any number of instances can live side by side, since nothing else in the library is mutable.
#pragma once

#include <cstdint>

#include "engine/capture_judgement.h"
#include "enhance/working_set.h"
#include "geometry/relations.h"
#include "base/status.h"
#include "minutiae/minutia_table.h"
#include "template/capture_index.h"
#include "template/template_builder.h"

namespace quorix {

constexpr int16_t kLoadMode = 2;
constexpr int16_t kBlockSize = 16;
constexpr int32_t kMaxImageSide = 32767;

struct Engine {
  int16_t status;
  int16_t mode;
  int16_t blockSize;
  int32_t width;
  int32_t height;
  double segmentationThreshold;
  uint8_t* imageBuffer;   // the working image: stretched, enhanced, then labelled by extraction
  MinutiaTable** tables;  // one per capture since the last reset
  Capture* captures;      // parallel to tables
  int16_t captureCount;
  // The newest counted capture, as an index into `captures` (an index survives the array's
  // growth, a reference would not); -1 when there is none.
  int16_t currentCapture;
  Minutia* currentMinutiae;
  int16_t currentMinutiaCount;
  TemplateBuilder* builder;

  // Per engine rather than process-wide, so that instances share nothing.
  WorkingSet workingSet;
  int32_t enrollmentStreak;  // consecutive enrollment captures whose stage result was 1
  // True from a CreateTemplate that started an enrollment until anything else resets or clears.
  bool enrollmentInProgress;
  // True when the export that made the current capture finished it (relations built, stage run);
  // IdentifyFind scores nothing else.
  bool currentCaptureReady;
  // The identification capture's relations, indexed once by IdentifyInit so that every IdentifyFind
  // looks its Template's relations up instead of building the builder's table; released with the
  // capture. No block when not built.
  CaptureIndex identifyIndex;
  // What the enhancement saw of the newest capture made from an image (capture feedback).
  CaptureMeasures lastMeasures;
  // True when the newest capture made from an image failed for finding more minutiae than its
  // export could use, rather than for want of memory.
  bool lastCaptureOverLimit;
};

// The segmentation divisor of a processing mode.
double SegmentationThresholdForMode(int16_t mode);

// Releases whatever the engine holds and sets it up for `mode`.
void InitEngine(Engine& engine, int16_t mode);

// Releases every buffer, capture and the builder; status, mode, sizes and threshold stay.
void ReleaseEngine(Engine& engine);

// Releases everything, then obtains the working image and a fresh builder for an image of this
// size. False, with the no-memory status in engine.status, when memory runs out or a side lies
// outside 1..32767 (refused before anything is obtained).
[[nodiscard]] bool ResetForImage(Engine& engine, int32_t width, int32_t height);

}  // namespace quorix
