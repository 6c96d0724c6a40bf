// Test helpers around engines and records: an engine that releases itself, a well-formed synthetic
// Template, and the shared prints as ready-to-use images.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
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

using TemplateBytes = std::array<uint8_t, 825>;

// A Template that passes every check: twelve entries with the given score and type, triples filled
// with a simple pattern, CRC over the body.
TemplateBytes MakeSyntheticTemplate(uint8_t score = 100, uint8_t type = 1);

// Recomputes a Template's CRC after a test changed its body.
void SealTemplate(TemplateBytes& bytes);

// Recomputes an FP code's CRC over its totalLength.
void SealFPCode(std::vector<uint8_t>& bytes);

}  // namespace quorix::test
