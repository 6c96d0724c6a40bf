// One image becomes one capture: enhance into the working image, extract the minutiae, relate
// them, hand the capture to the builder. A capture is counted once its node array exists; a failure
// before that releases its table at once, a failure after it leaves it for the next reset.
#include "engine/capture_pipeline.h"
#include "engine/capture_judgement.h"

#include "enhance/enhance.h"
#include "base/allocation.h"
#include "template/template_format.h"

namespace quorix {

namespace {

int16_t Fail(Engine& engine) {
  engine.status = StatusNoMemory;
  return engine.status;
}

}  // namespace

bool GrowCaptureArrays(Engine& engine) {
  const int16_t k = engine.captureCount;
  // The capture count is 16 bits.
  if (k == INT16_MAX || !ResizeArray(engine.tables, int64_t{k} + 1)) {
    Fail(engine);
    return false;
  }
  engine.tables[k] = nullptr;
  if (!ResizeArray(engine.captures, int64_t{k} + 1)) {
    Fail(engine);
    return false;
  }
  engine.captures[k] = Capture{nullptr, 0};
  return true;
}

void DiscardUncountedCapture(Engine& engine) {
  MinutiaTable*& table = engine.tables[engine.captureCount];
  if (table != nullptr) ReleaseMinutiaTable(*table);
  ReleaseArray(table);
  engine.captures[engine.captureCount] = Capture{nullptr, 0};
}

int16_t FinishCapture(Engine& engine, Stage stage) {
  const int16_t k = engine.captureCount;
  MinutiaTable& table = *engine.tables[k];
  Capture& capture = engine.captures[k];
  // Counts are 16 bits from here on: a capture that cannot be counted is refused, not wrapped (an
  // export's own, lower limit was kept during the extraction).
  if (table.count > INT16_MAX) {
    DiscardUncountedCapture(engine);
    return Fail(engine);
  }
  const auto count = static_cast<int16_t>(table.count);
  capture.nodes = AllocateArray<MinutiaNode>(count);
  if (capture.nodes == nullptr) {
    DiscardUncountedCapture(engine);
    return Fail(engine);
  }
  capture.nodeCount = count;
  engine.currentMinutiae = table.minutiae;
  engine.currentMinutiaCount = count;
  engine.currentCapture = k;
  engine.captureCount = static_cast<int16_t>(k + 1);
  engine.currentCaptureReady = false;
  if (!BuildCaptureNodes(capture, table.minutiae, count)) return Fail(engine);
  engine.status = RunBuilderStage(*engine.builder, capture, stage);
  engine.currentCaptureReady = engine.status >= 0;
  return engine.status;
}

int16_t ProcessCapture(Engine& engine, const uint8_t* image, Stage stage, int32_t countLimit) {
  engine.lastCaptureOverLimit = false;
  if (!GrowCaptureArrays(engine)) return engine.status;

  WorkingSet& set = engine.workingSet;
  if (!AllocateWorkingSet(set, engine.mode, engine.width, engine.height, engine.blockSize,
                          engine.segmentationThreshold)) {
    ReleaseWorkingSet(set);
    return Fail(engine);
  }
  EnhanceImage(set, image, engine.imageBuffer);
  engine.lastMeasures = MeasureCapture(set);
  ReleaseWorkingSet(set);

  MinutiaTable*& table = engine.tables[engine.captureCount];
  table = AllocateArray<MinutiaTable>(1);
  if (table == nullptr) return Fail(engine);
  *table = MinutiaTable{};
  if (!InitMinutiaTable(*table, engine.imageBuffer, engine.width, engine.height, kTraceLength)) {
    DiscardUncountedCapture(engine);
    return Fail(engine);
  }
  // A capture past the export's limit fails as soon as the extraction reaches it, not after it.
  table->countLimit = countLimit;
  if (!ExtractMinutiae(*table)) {
    engine.lastCaptureOverLimit = table->count >= countLimit;
    DiscardUncountedCapture(engine);
    return Fail(engine);
  }
  return FinishCapture(engine, stage);
}

bool LoadTemplateIntoBuilder(Engine& engine, const uint8_t* templateBytes) {
  engine.status = ReadTemplate(*engine.builder, templateBytes);
  return engine.status == StatusOk;
}

bool HasReadyCapture(const Engine& engine) {
  return engine.currentCaptureReady && engine.builder != nullptr && engine.currentCapture >= 0 &&
         engine.currentCapture < engine.captureCount;
}

}  // namespace quorix
