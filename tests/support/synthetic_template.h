// Synthetic records for tests: a Template that passes every check, and the CRC seals a test needs
// after changing a record's body. Standard types only, so that tests of the public C++ API, whose
// names would clash with the engine's, can use them too.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quorix::test {

using TemplateBytes = std::array<uint8_t, 825>;

// A Template that passes every check: twelve entries with the given score and type, triples filled
// with a simple pattern, CRC over the body.
TemplateBytes MakeSyntheticTemplate(uint8_t score = 100, uint8_t type = 1);

// Recomputes a Template's CRC after a test changed its body.
void SealTemplate(TemplateBytes& bytes);

// Recomputes an FP code's CRC over its totalLength.
void SealFPCode(std::vector<uint8_t>& bytes);

}  // namespace quorix::test
