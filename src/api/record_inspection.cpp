// The engine-free part of the C++ API: the Template inspectors, and Templates and FP codes taken
// apart field by field for display, with the checks the readers make in the order they make them.
#include <algorithm>
#include <cmath>

#include "engine/export_sequences.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "quorix.hpp"
#include "template/template_format.h"

namespace quorix {

namespace {

// Sizes as the unsigned type the spans count in.
constexpr std::size_t kHeaderBytes = kRecordHeaderSize;
constexpr std::size_t kMinutiaBytes = kFPCodeMinutiaSize;
constexpr std::size_t kTripleBytes = kTemplateTripleSize;
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// A negative inspector return is read as a Status code and the value is left as default-built;
// zero or more becomes the value. For example, 0 gives a value of 0, not an error.
Result<int> InspectorResult(int16_t value) {
  Result<int> result;
  if (value < 0) {
    result.status = static_cast<Status>(value);
  } else {
    result.value = value;
  }
  return result;
}

// Byte 0 is the score and byte 1 the type. Relation r starts at offset 2 + kTripleBytes·r and
// holds three little-endian 16-bit fields at +0, +2 and +4.
TemplateEntry DecodeEntry(const uint8_t* entry) {
  TemplateEntry decoded;
  decoded.score = entry[0];
  decoded.type = static_cast<MinutiaType>(entry[1]);
  for (std::size_t r = 0; r < decoded.relations.size(); ++r) {
    const uint8_t* triple = entry + 2 + kTripleBytes * r;
    decoded.relations[r] = TemplateRelation{ReadI16(triple), ReadI16(triple + 2), ReadI16(triple + 4)};
  }
  return decoded;
}

}  // namespace

const char* StatusMessage(Status status) {
  switch (status) {
    case Status::Ok: return "success";
    case Status::NoMemory: return "out of memory";
    case Status::BadCrc: return "the checksum does not match the contents";
    case Status::BadCount: return "the entry or minutia count is wrong";
    case Status::BadKind: return "the kind byte is not 1: not a Template or FP code";
    case Status::BadSize: return "a size is out of range or the record is truncated";
  }
  // Any value outside the six listed enumerators falls through to this text.
  return "unknown status";
}

double DirectionDegrees(const MinutiaPoint& minutia) {
  // The direction runs from the minutia's point toward (dirX, dirY). A zero-length vector has no
  // angle and reports 0.
  const int32_t dx = minutia.dirX - minutia.x;
  const int32_t dy = minutia.dirY - minutia.y;
  if (dx == 0 && dy == 0) return 0.0;
  // Screen y grows downward: negate it so that angles turn counter-clockwise as seen.
  double degrees = std::atan2(-static_cast<double>(dy), static_cast<double>(dx)) * kDegreesPerRadian;
  // Moves atan2's (−180, 180] onto [0, 360). For example, dx = 0 and dy = 5 gives −90, which
  // becomes 270.
  if (degrees < 0.0) degrees += 360.0;
  // A tiny negative angle plus 360 can round to exactly 360.0, so that value is folded to 0 to
  // keep the result below 360.
  return degrees >= 360.0 ? 0.0 : degrees;
}

const char* Version() { return kVersionText; }

Result<int> TemplateLength(std::span<const uint8_t> templ) {
  // The checked readers take a raw pointer, so a span shorter than a full record is refused here
  // before they read past it.
  if (templ.size() < kTemplateRecordSize) return Result<int>{Status::BadSize, 0};
  return InspectorResult(CheckedTemplateLength(templ.data()));
}

Result<int> TemplateQuality(std::span<const uint8_t> templ) {
  if (templ.size() < kTemplateRecordSize) return Result<int>{Status::BadSize, 0};
  return InspectorResult(CheckedTemplateQuality(templ.data()));
}

Result<TemplateInfo> InspectTemplate(std::span<const uint8_t> templ) {
  Result<TemplateInfo> result;
  TemplateInfo& info = result.value;
  info.size = templ.size();
  if (templ.size() < kHeaderBytes) {
    result.status = Status::BadSize;
    return result;
  }
  const uint8_t* bytes = templ.data();
  info.storedCrc = ReadU32(bytes);
  info.kind = bytes[4];
  info.bodyLength = ReadU16(bytes + 5);
  info.reserved = bytes[7];
  info.entryCount = bytes[8];
  info.kindOk = info.kind == kRecordKind;
  info.entryCountOk = info.entryCount == kTemplateEntryCount;
  // The CRC is computed only when the declared body lies inside the span. Otherwise computedCrc
  // keeps its default and checksumOk is false through the size test.
  if (kHeaderBytes + info.bodyLength <= templ.size()) {
    info.computedCrc = Crc32(bytes + kHeaderBytes, info.bodyLength, kCrcStart);
  }
  // The matching reader takes only a full body, so a CRC over a shorter one does not pass.
  info.checksumOk = info.bodyLength == kTemplateBodySize && kHeaderBytes + info.bodyLength <= templ.size() &&
                    info.computedCrc == info.storedCrc;
  for (std::size_t e = 0; e < static_cast<std::size_t>(kTemplateEntryCount); ++e) {
    const std::size_t offset = kHeaderBytes + kTemplateEntrySize * e;
    // Entries are decoded while whole ones fit, and a partial trailing entry is dropped. A
    // truncated record still shows its leading entries.
    if (offset + kTemplateEntrySize > templ.size()) break;
    info.entries.push_back(DecodeEntry(bytes + offset));
  }
  // Under a full record, length and quality carry the BadSize code, and the checked readers are
  // never called.
  if (templ.size() < kTemplateRecordSize) {
    info.length = info.quality = static_cast<int>(Status::BadSize);
    result.status = Status::BadSize;
    return result;
  }
  info.length = CheckedTemplateLength(bytes);
  info.quality = CheckedTemplateQuality(bytes);
  // Only one status is reported, with the kind checked first, then the entry count, then the
  // checksum.
  if (!info.kindOk) {
    result.status = Status::BadKind;
  } else if (!info.entryCountOk) {
    result.status = Status::BadCount;
  } else if (!info.checksumOk) {
    result.status = Status::BadCrc;
  }
  return result;
}

Result<FPCodeInfo> InspectFPCode(std::span<const uint8_t> fpCode) {
  Result<FPCodeInfo> result;
  FPCodeInfo& info = result.value;
  info.size = fpCode.size();
  if (fpCode.size() < kHeaderBytes) {
    result.status = Status::BadSize;
    return result;
  }
  const uint8_t* bytes = fpCode.data();
  info.storedCrc = ReadU32(bytes);
  info.kind = bytes[4];
  info.totalLength = ReadU16(bytes + 5);
  info.minutiaCount = ReadI16(bytes + 7);
  info.kindOk = info.kind == kRecordKind;
  const bool lengthFits = info.totalLength >= kHeaderBytes && info.totalLength <= fpCode.size();
  // The FP code checksum covers totalLength − 4 bytes from the kind byte onward, so the stored CRC
  // excludes itself. A Template's checksum covers only its body.
  if (lengthFits) info.computedCrc = Crc32(bytes + 4, info.totalLength - 4, kCrcStart);
  info.checksumOk = lengthFits && info.computedCrc == info.storedCrc;
  // The count is valid only when the header plus minutiaCount records fit inside totalLength. A
  // negative count fails here.
  info.countOk = info.minutiaCount >= 0 && info.totalLength >= kHeaderBytes &&
                 kHeaderBytes + kMinutiaBytes * static_cast<std::size_t>(info.minutiaCount) <= info.totalLength;
  // Records are shown as far as the count asks and the bytes and totalLength allow.
  if (info.minutiaCount > 0) {
    const std::size_t available = std::min<std::size_t>(fpCode.size(), info.totalLength);
    // For example, if the available bytes leave room for three records and the count says five,
    // three are shown. If the count says two, two are shown.
    const std::size_t fitting = available > kHeaderBytes ? (available - kHeaderBytes) / kMinutiaBytes : 0;
    const std::size_t shown = std::min<std::size_t>(fitting, static_cast<std::size_t>(info.minutiaCount));
    for (std::size_t i = 0; i < shown; ++i) {
      const uint8_t* record = bytes + kHeaderBytes + kMinutiaBytes * i;
      info.minutiae.push_back(MinutiaPoint{ReadI16(record), ReadI16(record + 2), MinutiaType::Unknown,
                                           ReadI16(record + 4), ReadI16(record + 6)});
    }
  }
  // The checks run in order: kind, a totalLength shorter than the header, a totalLength past the
  // span, the checksum, then the count. The first failure wins, so a truncated record reports
  // BadSize before BadCrc.
  if (!info.kindOk) {
    result.status = Status::BadKind;
  } else if (info.totalLength < kHeaderBytes) {
    result.status = Status::BadCount;
  } else if (info.totalLength > fpCode.size()) {
    result.status = Status::BadSize;
  } else if (!info.checksumOk) {
    result.status = Status::BadCrc;
  } else if (!info.countOk) {
    result.status = Status::BadCount;
  }
  return result;
}

}  // namespace quorix
