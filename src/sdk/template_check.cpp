// A Template checked as the matcher checks it, and taken apart field by field for display.
#include <cstring>

#include "base/byte_fields.h"
#include "base/crc32.h"
#include "base/record_layout.h"
#include "quorix/quorix.h"
#include "template/template_format.h"

namespace {

using namespace quorix;

// Local names for the shared layout sizes; kRecordBytes is the whole Template length that the
// verdict below demands.
constexpr std::size_t kHeaderBytes = kRecordHeaderSize;
constexpr std::size_t kEntryBytes = kTemplateEntrySize;
constexpr std::size_t kRecordBytes = kTemplateSize;

// Reads a score byte, a type byte, then QUORIX_TEMPLATE_RELATIONS triples of 16-bit fields; the
// caller ensures kEntryBytes are readable.
quorix_template_entry DecodeEntry(const uint8_t* entry) {
  quorix_template_entry decoded{};
  decoded.score = entry[0];
  decoded.type = entry[1];
  for (int r = 0; r < QUORIX_TEMPLATE_RELATIONS; ++r) {
    const uint8_t* triple = entry + 2 + kTemplateTripleSize * r;
    decoded.relations[r] = quorix_template_relation{ReadI16(triple), ReadI16(triple + 2), ReadI16(triple + 4)};
  }
  return decoded;
}

void ReadFields(const uint8_t* bytes, std::size_t size, quorix_template_info& info) {
  info.stored_crc = ReadU32(bytes + kRecordCrcOffset);
  info.kind = bytes[kRecordKindOffset];
  info.body_length = ReadU16(bytes + kRecordLengthOffset);
  info.reserved = bytes[kTemplateReservedOffset];
  info.entry_count = bytes[kTemplateEntryCountOffset];
  // The body length comes from the record itself, so the CRC is computed only when header plus
  // body fits in size; otherwise computed_crc stays 0.
  if (kHeaderBytes + info.body_length <= size) {
    info.computed_crc = Crc32(bytes + kHeaderBytes, info.body_length, kCrcStart);
  }
  for (int e = 0; e < QUORIX_TEMPLATE_ENTRIES; ++e) {
    const std::size_t offset = kHeaderBytes + kEntryBytes * static_cast<std::size_t>(e);
    // A partial entry stops decoding. With a buffer one byte short of two whole entries,
    // entries_read is 1.
    if (offset + kEntryBytes > size) break;
    info.entries[e] = DecodeEntry(bytes + offset);
    info.entries_read = e + 1;
  }
  // The checked length and quality need the whole record; a short buffer gets QUORIX_TRUNCATED in
  // both.
  if (size >= kRecordBytes) {
    info.length = CheckedTemplateLength(bytes);
    info.quality = CheckedTemplateQuality(bytes);
  } else {
    info.length = info.quality = QUORIX_TRUNCATED;
  }
}

}  // namespace

// info is filled as far as the bytes allow even when the verdict fails, so a damaged record can
// still be shown; the return value is the verdict alone.
extern "C" QUORIX_API quorix_status quorix_template_check(const uint8_t* template_record, size_t size,
                                                          quorix_template_info* info) {
  if (template_record == nullptr) return QUORIX_NULL_ARGUMENT;
  if (info != nullptr) {
    // Fields the buffer cannot supply read as 0, and a buffer shorter than the header leaves info
    // all zero.
    std::memset(info, 0, sizeof *info);
    if (size >= kHeaderBytes) ReadFields(template_record, size, *info);
  }
  if (size < kRecordBytes) return QUORIX_TRUNCATED;
  // The matcher's reader: kind, entry count, then the CRC over exactly a whole body.
  if (template_record[kRecordKindOffset] != kRecordKind) return QUORIX_BAD_KIND;
  if (template_record[kTemplateEntryCountOffset] != kTemplateEntryCount) return QUORIX_BAD_COUNT;
  const uint16_t bodyLength = ReadU16(template_record + kRecordLengthOffset);
  // A wrong body length is reported as QUORIX_BAD_CRC, like a mismatch, and is tested first, so
  // the CRC runs only over the expected length.
  if (bodyLength != kTemplateBodySize ||
      Crc32(template_record + kHeaderBytes, bodyLength, kCrcStart) != ReadU32(template_record + kRecordCrcOffset)) {
    return QUORIX_BAD_CRC;
  }
  return QUORIX_OK;
}
