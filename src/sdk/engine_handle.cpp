// Creating, re-moding and releasing an engine object.
#include "sdk/arguments.h"
#include "sdk/handles.h"

using quorix::sdk::ModeIsKnown;

extern "C" {

QUORIX_API quorix_status quorix_engine_create(int32_t mode, quorix_engine** engine) {
  if (engine == nullptr) return QUORIX_NULL_ARGUMENT;
  *engine = nullptr;
  // *engine is already null here, so a refused mode leaves the caller nothing to destroy.
  if (!ModeIsKnown(mode)) return QUORIX_BAD_MODE;
  *engine = quorix::sdk::CreateHandle<quorix_engine>(static_cast<int16_t>(mode));
  // CreateHandle returning null is reported as a failed allocation.
  return *engine == nullptr ? QUORIX_NO_MEMORY : QUORIX_OK;
}

QUORIX_API void quorix_engine_destroy(quorix_engine* engine) { quorix::sdk::DestroyHandle(engine); }

QUORIX_API quorix_status quorix_engine_set_mode(quorix_engine* engine, int32_t mode) {
  if (engine == nullptr) return QUORIX_NULL_ARGUMENT;
  if (!ModeIsKnown(mode)) return QUORIX_BAD_MODE;
  quorix::InitEngine(engine->engine, static_cast<int16_t>(mode));
  // Both flags are cleared after InitEngine, so the capture views answer QUORIX_NO_CAPTURE until
  // the next capture.
  engine->captureCounted = false;
  engine->captureFromImage = false;
  return QUORIX_OK;
}

QUORIX_API int32_t quorix_engine_mode(const quorix_engine* engine) {
  // A null handle reads as mode 0, which ModeIsKnown never accepts.
  return engine == nullptr ? 0 : engine->engine.mode;
}

}  // extern "C"
