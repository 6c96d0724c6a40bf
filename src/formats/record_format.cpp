// Detection never decides by a file name: records are often renamed, and the two finger minutiae
// records share their magic and version, so the length field is what tells them apart.
#include "formats/record_format.h"

#include <cstring>

#include "base/byte_fields.h"
#include "base/record_layout.h"
#include "formats/big_endian_fields.h"
#include "formats/fmr_layout.h"

namespace quorix {

namespace {

bool LooksLikeXyt(const uint8_t* bytes, int64_t size) {
  bool digit = false;
  for (int64_t i = 0; i < size; ++i) {
    const uint8_t c = bytes[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '-') {
      return false;
    }
  }
  return digit;
}

RecordFormat FmrKind(const uint8_t* bytes, int64_t size) {
  if (size >= kFmrLengthOffset + 4 && ReadU32BE(bytes + kFmrLengthOffset) == static_cast<uint64_t>(size)) {
    return RecordFormat::Iso19794_2;
  }
  if (size >= kFmrLengthOffset + 2 && ReadU16BE(bytes + kFmrLengthOffset) == size) return RecordFormat::Ansi378;
  if (size >= kFmrLengthOffset + 6 && ReadU16BE(bytes + kFmrLengthOffset) == 0 &&
      ReadU32BE(bytes + kFmrLengthOffset + 2) == static_cast<uint64_t>(size)) {
    return RecordFormat::Ansi378;
  }
  // A length that matches neither: the reader of the likelier form says what is wrong.
  if (size >= kFmrLengthOffset + 2 && ReadU16BE(bytes + kFmrLengthOffset) == 0) return RecordFormat::Iso19794_2;
  return RecordFormat::Ansi378;
}

}  // namespace

RecordFormat DetectRecordFormat(const uint8_t* bytes, int64_t size) {
  if (size >= static_cast<int64_t>(sizeof kFmrMagic) && std::memcmp(bytes, kFmrMagic, sizeof kFmrMagic) == 0) {
    return FmrKind(bytes, size);
  }
  if (size >= kRecordHeaderSize && bytes[kRecordKindOffset] == kRecordKind &&
      ReadU16(bytes + kRecordLengthOffset) == size && (size - kRecordHeaderSize) % kFPCodeMinutiaSize == 0) {
    return RecordFormat::FPCode;
  }
  if (LooksLikeXyt(bytes, size)) return RecordFormat::Xyt;
  return RecordFormat::Unknown;
}

}  // namespace quorix
