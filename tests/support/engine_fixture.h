// Test helpers around engines and records: an engine that releases itself, with the synthetic
// records and the shared prints as ready-to-use images that engine tests use beside it.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "support/synthetic_template.h"
#include "support/test_data.h"

namespace quorix::test {

// An engine set up in `mode`, released when the test ends.
struct ScopedEngine {
  Engine engine{};
  explicit ScopedEngine(int16_t mode = kLoadMode) { InitEngine(engine, mode); }
  ~ScopedEngine() { ReleaseEngine(engine); }
  ScopedEngine(const ScopedEngine&) = delete;
  ScopedEngine& operator=(const ScopedEngine&) = delete;
};

}  // namespace quorix::test
