// A probe object: one image processed once (the classic IdentifyInit) and scored against any number
// of Templates (IdentifyFind). Its engine does nothing else, so a probe always scores its own image.
#include "base/float_environment_guard.h"
#include "engine/export_sequences.h"
#include "sdk/arguments.h"
#include "sdk/handles.h"

extern "C" {

// The probe gets an engine of its own in the same mode as `engine`; the given engine is read for
// its mode only.
QUORIX_API quorix_status quorix_probe_create(const quorix_engine* engine, quorix_probe** probe) {
  return quorix::sdk::CreateHandleBeside(engine, probe);
}

QUORIX_API void quorix_probe_destroy(quorix_probe* probe) { quorix::sdk::DestroyHandle(probe); }

QUORIX_API quorix_status quorix_probe_prepare(quorix_probe* probe, const uint8_t* pixels, int32_t width,
                                              int32_t height) {
  const quorix::FloatEnvironmentGuard guard;
  if (probe == nullptr) return QUORIX_NULL_ARGUMENT;
  // Cleared before any check, so a failed prepare leaves the probe unprepared. Later score calls
  // then return QUORIX_NO_PROBE rather than scoring an earlier image.
  probe->prepared = false;
  const quorix_status checked = quorix::sdk::CheckImage(pixels, width, height);
  if (checked != QUORIX_OK) return checked;
  const int16_t result = quorix::IdentifyInit(probe->engine, pixels, width, height);
  // Negative IdentifyInit results pass through as statuses, and any non-negative result counts as
  // success.
  if (result < 0) return static_cast<quorix_status>(result);
  probe->prepared = true;
  return QUORIX_OK;
}

QUORIX_API quorix_status quorix_probe_score(quorix_probe* probe, const uint8_t* template_record, size_t template_size,
                                            int32_t* score) {
  const quorix::FloatEnvironmentGuard guard;
  if (probe == nullptr || score == nullptr) return QUORIX_NULL_ARGUMENT;
  // Scoring is refused until a prepare has succeeded.
  if (!probe->prepared) return QUORIX_NO_PROBE;
  const quorix_status checked = quorix::sdk::CheckTemplateBuffer(template_record, template_size);
  if (checked != QUORIX_OK) return checked;
  return quorix::sdk::ScoreResult(quorix::IdentifyFind(probe->engine, template_record), score);
}

QUORIX_API quorix_status quorix_probe_minutiae(const quorix_probe* probe, quorix_minutia* minutiae, size_t capacity,
                                               size_t* count) {
  if (probe == nullptr || count == nullptr || (minutiae == nullptr && capacity > 0)) return QUORIX_NULL_ARGUMENT;
  // The same unprepared state reads as QUORIX_NO_CAPTURE here, not QUORIX_NO_PROBE as in scoring.
  if (!probe->prepared) return QUORIX_NO_CAPTURE;
  return quorix::sdk::CopyCurrentMinutiae(probe->engine, minutiae, capacity, count);
}

}  // extern "C"
