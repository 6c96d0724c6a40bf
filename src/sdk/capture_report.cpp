// Capture feedback on an engine object: the measures its newest image capture left and the verdict.
#include "engine/capture_judgement.h"
#include "quorix/match.h"
#include "sdk/handles.h"

// The public verdict codes are the engine's CaptureJudgement values, so the report below casts the
// judgement without a table. If either enumeration changes without the other, the build fails
// here.
static_assert(QUORIX_CAPTURE_GOOD == static_cast<int32_t>(quorix::CaptureJudgement::Good) &&
              QUORIX_CAPTURE_NO_FINGERPRINT == static_cast<int32_t>(quorix::CaptureJudgement::NoFingerprint) &&
              QUORIX_CAPTURE_TOO_LITTLE_FOREGROUND ==
                  static_cast<int32_t>(quorix::CaptureJudgement::TooLittleForeground) &&
              QUORIX_CAPTURE_TOO_FEW_MINUTIAE == static_cast<int32_t>(quorix::CaptureJudgement::TooFewMinutiae));

extern "C" {

QUORIX_API quorix_status quorix_capture_report_of(const quorix_engine* handle, quorix_capture_report* report) {
  if (handle == nullptr || report == nullptr) return QUORIX_NULL_ARGUMENT;
  // Both flags must be set. A counted capture that did not come from an image is refused in the
  // same way as no capture at all.
  if (!handle->captureCounted || !handle->captureFromImage) return QUORIX_NO_CAPTURE;
  const quorix::Engine& engine = handle->engine;
  const quorix::CaptureMeasures& measures = engine.lastMeasures;
  // The verdict is not stored. It is judged afresh on each call from the stored measures and the
  // current minutia count.
  const int32_t minutiae = engine.currentMinutiaCount;
  *report = quorix_capture_report{static_cast<int32_t>(quorix::JudgeCapture(measures, minutiae)), measures.blocks,
                                  measures.foregroundBlocks, measures.frequencyBlocks, minutiae};
  return QUORIX_OK;
}

QUORIX_API const char* quorix_capture_verdict_message(int32_t verdict) {
  switch (verdict) {
    case QUORIX_CAPTURE_GOOD: return "good";
    case QUORIX_CAPTURE_NO_FINGERPRINT: return "no fingerprint found";
    case QUORIX_CAPTURE_TOO_LITTLE_FOREGROUND: return "too little of the finger on the sensor";
    case QUORIX_CAPTURE_TOO_FEW_MINUTIAE: return "too few reliable minutiae";
  }
  // Values outside the four known verdicts fall out of the switch, which has no default, and reach
  // this text. Every returned string is a literal that the caller must not free.
  return "unknown verdict";
}

}  // extern "C"
