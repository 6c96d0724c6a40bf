// Creating, resetting and releasing the engine. The engine owns every buffer it references and
// releases nothing one by one: a reset, a re-initialisation or unloading releases it all.
#include "engine/engine.h"

#include "base/allocation.h"

namespace quorix {

double SegmentationThresholdForMode(int16_t mode) {
  switch (mode) {
    case 1: return 5.0;
    case 4: return 7.0;
    default:  // 2 (the load mode), 3 and every unlisted value
      return 3.0;
  }
}

void InitEngine(Engine& engine, int16_t mode) {
  ReleaseEngine(engine);
  engine.status = StatusOk;
  engine.mode = mode;
  engine.blockSize = kBlockSize;
  engine.width = 0;
  engine.height = 0;
  engine.segmentationThreshold = SegmentationThresholdForMode(mode);
}

void ReleaseEngine(Engine& engine) {
  ReleaseArray(engine.imageBuffer);
  for (int16_t i = 0; i < engine.captureCount; ++i) {
    ReleaseCaptureNodes(engine.captures[i]);
    if (engine.tables[i] != nullptr) ReleaseMinutiaTable(*engine.tables[i]);
    ReleaseArray(engine.tables[i]);
  }
  ReleaseArray(engine.tables);
  ReleaseArray(engine.captures);
  if (engine.builder != nullptr) ClearTemplateBuilder(*engine.builder);
  ReleaseArray(engine.builder);
  ReleaseWorkingSet(engine.workingSet);
  ReleaseCaptureIndex(engine.identifyIndex);
  engine.captureCount = 0;
  engine.currentCapture = -1;
  engine.currentMinutiae = nullptr;
  engine.currentMinutiaCount = 0;
  engine.enrollmentInProgress = false;
  engine.currentCaptureReady = false;
}

bool ResetForImage(Engine& engine, int32_t width, int32_t height) {
  ReleaseEngine(engine);
  engine.status = StatusNoMemory;
  // The enhancement holds both sides as 16-bit values: refuse what it cannot hold before
  // anything is obtained or the image is read.
  if (width < 1 || width > kMaxImageSide || height < 1 || height > kMaxImageSide) return false;
  engine.width = width;
  engine.height = height;
  engine.imageBuffer = AllocateArray<uint8_t>(int64_t{width} * height);
  if (engine.imageBuffer == nullptr) return false;
  engine.builder = AllocateArray<TemplateBuilder>(1);
  if (engine.builder == nullptr) return false;
  InitTemplateBuilder(*engine.builder);
  engine.status = StatusOk;
  return true;
}

}  // namespace quorix
