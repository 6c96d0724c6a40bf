// The checks every reader makes on a caller's Template, and the two inspectors built on them.
// The three readers share one order of tests but not their codes: the length inspector reports
// the kind and count failures exchanged; the codes are part of its export's results, which never change.
#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "template/builder_internal.h"

namespace quorix {

int16_t CheckTemplate(const uint8_t* templateBytes, const TemplateCheckCodes& codes) {
  if (templateBytes[kRecordKindOffset] != kRecordKind) return codes.badKind;
  if (templateBytes[kTemplateEntryCountOffset] != kTemplateEntryCount) return codes.badCount;
  const uint16_t bodyLength = ReadU16(templateBytes + kRecordLengthOffset);
  // A Template is never longer than 825 bytes: a longer claimed body is refused before any byte
  // of it is read.
  if (bodyLength > kTemplateBodySize) return StatusBadCrc;
  if (codes.requireFullBody && bodyLength != kTemplateBodySize) return StatusBadCrc;
  const uint32_t crc = Crc32(templateBytes + kRecordHeaderSize, bodyLength, kCrcStart);
  if (crc != ReadU32(templateBytes + kRecordCrcOffset)) return StatusBadCrc;
  return StatusOk;
}

int16_t CheckedTemplateLength(const uint8_t* templateBytes) {
  const int16_t status = CheckTemplate(templateBytes, kLengthInspectorCodes);
  if (status != StatusOk) return status;
  return Low16(int32_t{ReadI16(templateBytes + kRecordLengthOffset)} + kRecordHeaderSize);
}

int16_t CheckedTemplateQuality(const uint8_t* templateBytes) {
  const int16_t status = CheckTemplate(templateBytes, kQualityInspectorCodes);
  if (status != StatusOk) return status;
  int32_t sum = 0;  // at most 12 x 255: no 16-bit wrap
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) sum += templateBytes[kRecordHeaderSize + e * kTemplateEntrySize];
  return static_cast<int16_t>(sum / kTemplateEntryCount);
}

}  // namespace quorix
