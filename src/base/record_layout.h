// The layout both byte records share: a 9-byte header (CRC-32, kind byte, 16-bit length, a 16-bit
// count or reserved byte plus entry count), little-endian fields, and the sizes of their parts.
// The Template's CRC covers its body (from byte 9); the FP code's covers everything from byte 4.
#pragma once

#include <cstdint>

namespace quorix {

constexpr int32_t kRecordHeaderSize = 9;
constexpr int32_t kRecordCrcOffset = 0;      // where the stored CRC sits in both records
constexpr int32_t kRecordKindOffset = 4;     // the kind byte
constexpr int32_t kRecordLengthOffset = 5;   // Template: body length; FP code: total length
constexpr uint8_t kRecordKind = 1;           // the only kind either record has
constexpr uint32_t kCrcStart = 0xFFFFFFFFu;  // every checksum of the library starts here

// Template: header, then twelve entries of a type byte, a pad byte and eleven 6-byte triples.
constexpr int32_t kTemplateReservedOffset = 7;
constexpr int32_t kTemplateEntryCountOffset = 8;
constexpr int32_t kTemplateEntryCount = 12;
constexpr int32_t kTemplateEntrySize = 68;
constexpr int32_t kTemplateTripleSize = 6;
constexpr int32_t kTemplateBodySize = kTemplateEntryCount * kTemplateEntrySize;  // 816
constexpr int32_t kTemplateSize = kRecordHeaderSize + kTemplateBodySize;         // 825
constexpr int32_t kTemplateCrcStartOffset = kRecordHeaderSize;                   // the CRC covers the body

// FP code: header (count at byte 7), then 8 bytes per minutia: x, y, dirX, dirY as int16.
constexpr int32_t kFPCodeCountOffset = 7;
constexpr int32_t kFPCodeMinutiaSize = 8;
constexpr int32_t kFPCodeCrcStartOffset = 4;  // the CRC covers bytes 4..end
constexpr int32_t kFPCodeMaxMinutiae = 8190;  // the largest count whose length fits 16 bits

// The most minutiae an FP code may hold to be scored as a probe. FP code minutiae carry no type and
// so may correspond to either type, and a score counts only the Template rows reached, never the
// probe minutiae left over: a code crowded with minutiae reaches rows by sheer number. Random codes
// on a 130- to 150-pixel square have scored 25 against some enrolled real Templates from 96 minutiae
// on (about one try in 15 000 at 96, one in 3 000 at 110; 120 minutiae have scored 58), while real
// prints give at most 81 (both shared sets, every mode): the limit sits between the two, where they
// nearly meet. Every path that scores an FP code refuses a larger one as a bad count; CreateFPCode
// still writes whatever it finds.
constexpr int32_t kFPCodeProbeMaxMinutiae = 96;

}  // namespace quorix
