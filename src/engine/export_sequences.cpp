// What each export does, step by step. An export that stops early returns engine.status.
#include "engine/export_sequences.h"

#include "engine/capture_pipeline.h"
#include "engine/enrollment_streak.h"
#include "engine/fp_code.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "template/template_format.h"

namespace quorix {

int16_t CreateFPCode(Engine& engine, const uint8_t* image, int32_t width, int32_t height, uint8_t* fpCode) {
  if (!ResetForImage(engine, width, height)) return engine.status;
  // A capture the record cannot hold ends in -1 whatever follows: refused before its relations.
  if (ProcessCapture(engine, image, StageNone, kFPCodeMaxMinutiae) != 0) return engine.status;
  return WriteFPCode(engine, fpCode);
}

int16_t CreateTemplate(Engine& engine, const uint8_t* image, int32_t width, int32_t height, uint8_t* templateOut,
                       int16_t* counter) {
  // A nonzero counter continues an enrollment only if one is in progress; otherwise the earlier
  // captures are gone, and the capture starts a new enrollment as if the counter were 0.
  if (*counter == 0 || !engine.enrollmentInProgress) {
    if (!ResetForImage(engine, width, height)) return engine.status;
    engine.enrollmentInProgress = true;
  }
  *counter = Low16(int32_t{*counter} + 1);
  const int16_t result = ProcessCapture(engine, image, StageEnroll);
  // Every completing capture rewrites the caller's buffer, also when the answer is still 0.
  if (result == kStageTemplateWritten) CopyTemplate(*engine.builder, templateOut);
  return AnswerEnrollmentCapture(engine.enrollmentStreak, result);
}

int16_t GetLengthTemplate(Engine& engine, const uint8_t* templateBytes) {
  const int16_t result = CheckedTemplateLength(templateBytes);
  if (result < 0) engine.status = result;
  return result;
}

int16_t GetQualityTemplate(Engine& engine, const uint8_t* templateBytes) {
  const int16_t result = CheckedTemplateQuality(templateBytes);
  if (result < 0) engine.status = result;
  return result;
}

int16_t IdentifyFind(Engine& engine, const uint8_t* templateBytes) {
  // Only a capture that its export completed can be scored; anything else (nothing since load, a
  // failed reset, a capture whose relations or stage failed) is refused before the builder is touched.
  if (!HasReadyCapture(engine)) {
    engine.status = StatusNoMemory;
    return engine.status;
  }
  ClearTemplateBuilder(*engine.builder);
  engine.enrollmentInProgress = false;
  const Capture& capture = engine.captures[engine.currentCapture];
  if (engine.identifyIndex.block != nullptr) {
    // The same checks and score as loading the Template and running the matching stage.
    engine.status = ScoreTemplateOnIndex(*engine.builder, engine.identifyIndex, capture, templateBytes);
    return engine.status;
  }
  if (!LoadTemplateIntoBuilder(engine, templateBytes)) return engine.status;
  engine.status = RunBuilderStage(*engine.builder, engine.captures[engine.currentCapture], StageMatch);
  return engine.status;
}

int16_t IdentifyInit(Engine& engine, const uint8_t* image, int32_t width, int32_t height) {
  if (!ResetForImage(engine, width, height)) return engine.status;
  if (ProcessCapture(engine, image, StageNone) != 0) return engine.status;
  // The index is part of the identification capture: when it cannot be had, neither can the capture.
  const Capture& capture = engine.captures[engine.currentCapture];
  if (!BuildCaptureIndex(engine.identifyIndex, capture)) {
    engine.currentCaptureReady = false;
    engine.status = StatusNoMemory;
  }
  return engine.status;
}

int16_t InitQuorix(Engine& engine, int16_t mode) {
  InitEngine(engine, mode);
  return StatusOk;
}

int16_t Verify(Engine& engine, const uint8_t* image, int32_t width, int32_t height, const uint8_t* templateBytes) {
  if (!ResetForImage(engine, width, height)) return engine.status;
  if (!LoadTemplateIntoBuilder(engine, templateBytes)) return engine.status;
  return ProcessCapture(engine, image, StageMatch);
}

int16_t VerifyFPCode(Engine& engine, const uint8_t* fpCode, int32_t width, int32_t height,
                     const uint8_t* templateBytes) {
  if (!ResetForImage(engine, width, height)) return engine.status;
  if (!LoadTemplateIntoBuilder(engine, templateBytes)) return engine.status;
  engine.status = ReadFPCode(engine, fpCode);
  return engine.status;
}

}  // namespace quorix
