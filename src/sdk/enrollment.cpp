// An enrollment object: the classic enrollment protocol (a counter, three consolidating captures in
// a row) on an engine of its own, with the run of consolidations made visible to the caller.
#include <cstring>

#include "base/float_environment_guard.h"
#include "engine/export_sequences.h"
#include "sdk/arguments.h"
#include "sdk/handles.h"

namespace {

void ForgetCaptures(quorix_enrollment& enrollment) {
  quorix::InitEngine(enrollment.engine, enrollment.engine.mode);
  enrollment.counter = 0;
  enrollment.run = 0;
  enrollment.brokenBy = 0;
  enrollment.complete = false;
  enrollment.captureCounted = false;
}

}  // namespace

extern "C" {

QUORIX_API quorix_status quorix_enrollment_create(const quorix_engine* engine, quorix_enrollment** enrollment) {
  return quorix::sdk::CreateHandleBeside(engine, enrollment);
}

QUORIX_API void quorix_enrollment_destroy(quorix_enrollment* enrollment) { quorix::sdk::DestroyHandle(enrollment); }

QUORIX_API void quorix_enrollment_restart(quorix_enrollment* enrollment) {
  if (enrollment != nullptr) ForgetCaptures(*enrollment);
}

QUORIX_API quorix_status quorix_enrollment_add(quorix_enrollment* enrollment, const uint8_t* pixels, int32_t width,
                                               int32_t height, quorix_enrollment_step* step) {
  const quorix::FloatEnvironmentGuard guard;
  if (enrollment == nullptr || step == nullptr) return QUORIX_NULL_ARGUMENT;
  const quorix_status checked = quorix::sdk::CheckImage(pixels, width, height);
  if (checked != QUORIX_OK) return checked;
  quorix::Engine& engine = enrollment->engine;
  const bool continuing = enrollment->counter != 0;
  // The classic export processes every capture at the first one's size whatever it is given, which
  // reads a differently sized image wrongly; refuse it instead.
  if (continuing && (width != engine.width || height != engine.height)) return QUORIX_SIZE_MISMATCH;
  const int16_t before = continuing ? engine.captureCount : 0;
  const int16_t answer =
      quorix::CreateTemplate(engine, pixels, width, height, enrollment->templateRecord, &enrollment->counter);
  if (answer < 0) {  // the first capture's reset failed: nothing was counted
    enrollment->captureCounted = false;
    return static_cast<quorix_status>(answer);
  }
  enrollment->captureCounted = engine.captureCount > before;
  // The builder's stage result stays in the engine's status: 1 when this capture consolidated.
  const bool consolidated = engine.status == 1;
  if (consolidated) {
    ++enrollment->run;
  } else {
    if (enrollment->run > 0) enrollment->brokenBy = enrollment->counter;
    enrollment->run = 0;
  }
  if (answer == 1) enrollment->complete = true;
  *step = quorix_enrollment_step{enrollment->counter, enrollment->complete ? 1 : 0, consolidated ? 1 : 0,
                                 enrollment->run, enrollment->brokenBy};
  return engine.status < 0 ? static_cast<quorix_status>(engine.status) : QUORIX_OK;
}

QUORIX_API quorix_status quorix_enrollment_template(const quorix_enrollment* enrollment, uint8_t* template_record,
                                                    size_t capacity) {
  if (enrollment == nullptr || template_record == nullptr) return QUORIX_NULL_ARGUMENT;
  if (!enrollment->complete) return QUORIX_INCOMPLETE;
  if (capacity < sizeof enrollment->templateRecord) return QUORIX_BUFFER_TOO_SMALL;
  std::memcpy(template_record, enrollment->templateRecord, sizeof enrollment->templateRecord);
  return QUORIX_OK;
}

QUORIX_API quorix_status quorix_enrollment_minutiae(const quorix_enrollment* enrollment, quorix_minutia* minutiae,
                                                    size_t capacity, size_t* count) {
  if (enrollment == nullptr || count == nullptr || (minutiae == nullptr && capacity > 0)) return QUORIX_NULL_ARGUMENT;
  if (!enrollment->captureCounted) return QUORIX_NO_CAPTURE;
  return quorix::sdk::CopyCurrentMinutiae(enrollment->engine, minutiae, capacity, count);
}

}  // extern "C"
