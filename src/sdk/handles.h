// The three objects of the C API. Each owns one engine of its own, so nothing is shared between
// objects and nothing is process-wide: an enrollment or a probe never sees what another object's
// operations did, which is what makes identification scores independent of the calls in between.
#pragma once

#include <cstdint>

#include "base/allocation.h"
#include "base/record_layout.h"
#include "engine/engine.h"
#include "quorix/quorix.h"

struct quorix_engine {
  quorix::Engine engine;
  bool captureCounted;    // the last operation left a capture of its own
  bool captureFromImage;  // ... made from an image, so the working image holds its skeleton
};

struct quorix_enrollment {
  quorix::Engine engine;
  int16_t counter;  // the classic enrollment counter: 0 starts a new enrollment
  int32_t run;      // consolidating captures in a row, ending with the newest
  int32_t brokenBy;
  bool complete;
  bool captureCounted;
  uint8_t templateRecord[quorix::kTemplateSize];  // the Template of the newest consolidating capture
};

struct quorix_probe {
  quorix::Engine engine;
  bool prepared;  // the last prepare succeeded: the engine's current capture is the probe
};

namespace quorix::sdk {

// Allocates one zeroed object through the library's allocation layer and sets up its engine.
template <class Handle>
Handle* CreateHandle(int16_t mode) {
  Handle* handle = AllocateArray<Handle>(1);
  if (handle == nullptr) return nullptr;
  *handle = Handle{};
  InitEngine(handle->engine, mode);
  return handle;
}

// An enrollment or probe in the engine's mode, with an engine of its own: `*handle` null on failure.
template <class Handle>
quorix_status CreateHandleBeside(const quorix_engine* engine, Handle** handle) {
  if (handle == nullptr) return QUORIX_NULL_ARGUMENT;
  *handle = nullptr;
  if (engine == nullptr) return QUORIX_NULL_ARGUMENT;
  *handle = CreateHandle<Handle>(engine->engine.mode);
  return *handle == nullptr ? QUORIX_NO_MEMORY : QUORIX_OK;
}

template <class Handle>
void DestroyHandle(Handle* handle) {
  if (handle == nullptr) return;
  ReleaseEngine(handle->engine);
  ReleaseArray(handle);
}

}  // namespace quorix::sdk
