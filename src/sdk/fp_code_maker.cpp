// An image's FP code into a buffer of known capacity. The classic export writes without knowing the
// buffer's size; here the capture is made first, so its length is known before a byte is written.
#include "base/float_environment_guard.h"
#include "base/record_layout.h"
#include "engine/capture_pipeline.h"
#include "engine/fp_code.h"
#include "sdk/arguments.h"
#include "sdk/handles.h"

extern "C" QUORIX_API quorix_status quorix_fp_code(quorix_engine* handle, const uint8_t* pixels, int32_t width,
                                                   int32_t height, uint8_t* fp_code, size_t capacity, size_t* length) {
  const quorix::FloatEnvironmentGuard guard;
  if (handle == nullptr || length == nullptr || (fp_code == nullptr && capacity > 0)) return QUORIX_NULL_ARGUMENT;
  handle->captureCounted = false;
  const quorix_status checked = quorix::sdk::CheckImage(pixels, width, height);
  if (checked != QUORIX_OK) return checked;
  quorix::Engine& engine = handle->engine;
  // The steps of the classic CreateFPCode, with the capacity test before the writing.
  if (!quorix::ResetForImage(engine, width, height)) return static_cast<quorix_status>(engine.status);
  // A capture the record cannot hold is refused as soon as the extraction finds one minutia too many.
  const int16_t processed = quorix::ProcessCapture(engine, pixels, quorix::StageNone, quorix::kFPCodeMaxMinutiae);
  handle->captureCounted = engine.captureCount > 0;
  handle->captureFromImage = true;
  if (processed != 0) {
    return engine.lastCaptureOverLimit ? QUORIX_CAPTURE_TOO_LARGE : static_cast<quorix_status>(engine.status);
  }
  const int16_t count = engine.captures[engine.currentCapture].nodeCount;
  const std::size_t needed = static_cast<std::size_t>(quorix::kRecordHeaderSize) +
                             static_cast<std::size_t>(quorix::kFPCodeMinutiaSize) * static_cast<std::size_t>(count);
  *length = needed;
  if (needed > capacity) return QUORIX_BUFFER_TOO_SMALL;
  quorix::WriteFPCode(engine, fp_code);
  return QUORIX_OK;
}
