// Scoring an image or a stored FP code against a Template on an engine object.
#include "base/float_environment_guard.h"
#include "engine/export_sequences.h"
#include "sdk/arguments.h"
#include "sdk/handles.h"

namespace {

// The FP code path never touches the working image, so the reset needs only a valid size.
constexpr int32_t kFPCodeResetSide = 1;

}  // namespace

extern "C" {

QUORIX_API quorix_status quorix_verify(quorix_engine* handle, const uint8_t* pixels, int32_t width, int32_t height,
                                       const uint8_t* template_record, size_t template_size, int32_t* score) {
  const quorix::FloatEnvironmentGuard guard;
  if (handle == nullptr || score == nullptr) return QUORIX_NULL_ARGUMENT;
  handle->captureCounted = false;
  quorix_status checked = quorix::sdk::CheckImage(pixels, width, height);
  if (checked == QUORIX_OK) checked = quorix::sdk::CheckTemplateBuffer(template_record, template_size);
  if (checked != QUORIX_OK) return checked;
  quorix::Engine& engine = handle->engine;
  const int16_t result = quorix::Verify(engine, pixels, width, height, template_record);
  handle->captureCounted = engine.captureCount > 0;
  handle->captureFromImage = true;
  return quorix::sdk::ScoreResult(result, score);
}

QUORIX_API quorix_status quorix_verify_fp_code(quorix_engine* handle, const uint8_t* fp_code, size_t fp_code_size,
                                               const uint8_t* template_record, size_t template_size, int32_t* score) {
  const quorix::FloatEnvironmentGuard guard;
  if (handle == nullptr || score == nullptr) return QUORIX_NULL_ARGUMENT;
  handle->captureCounted = false;
  // The record checks come first here: the reader would answer a negative count with a failed
  // allocation, where the record is what is wrong.
  quorix_status checked = quorix_fp_code_check(fp_code, fp_code_size, nullptr);
  if (checked == QUORIX_OK) checked = quorix::sdk::CheckTemplateBuffer(template_record, template_size);
  if (checked != QUORIX_OK) return checked;
  quorix::Engine& engine = handle->engine;
  const int16_t result = quorix::VerifyFPCode(engine, fp_code, kFPCodeResetSide, kFPCodeResetSide, template_record);
  handle->captureCounted = engine.captureCount > 0;
  handle->captureFromImage = false;
  return quorix::sdk::ScoreResult(result, score);
}

}  // extern "C"
