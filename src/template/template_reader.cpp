// Reading a caller's Template: the checks, then the decoding of its twelve entries, then loading
// them into the builder as column 0 of a fresh correspondence table.
#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "template/builder_internal.h"

namespace quorix {
namespace {

constexpr int32_t kTypeOffset = 1;     // within an entry, after the score byte
constexpr int32_t kTriplesOffset = 2;  // within an entry, after score and type
constexpr int32_t kTripleSize = 6;

}  // namespace

void DecodeTemplate(const uint8_t* templateBytes, DecodedTemplate& decoded) {
  // Always 12 entries of 68 bytes from offset 9; the score byte takes no part in matching.
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    const uint8_t* entry = templateBytes + kRecordHeaderSize + e * kTemplateEntrySize;
    decoded.type[e] = entry[kTypeOffset];
    for (int32_t r = 0; r < kTripleCount; ++r) {
      const uint8_t* triple = entry + kTriplesOffset + r * kTripleSize;
      decoded.triples[e][r] = TemplateTriple{ReadI16(triple), ReadI16(triple + 2), ReadI16(triple + 4)};
    }
  }
}

int16_t ReadTemplate(TemplateBuilder& builder, const uint8_t* templateBytes) {
  const int16_t status = CheckTemplate(templateBytes, kReaderCodes);
  if (status != StatusOk) return status;
  DecodedTemplate decoded;
  DecodeTemplate(templateBytes, decoded);
  return LoadTemplate(builder, decoded) ? StatusOk : StatusNoMemory;
}

}  // namespace quorix
