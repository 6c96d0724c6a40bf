/*
 * Reads and writes the FP code: a header with a checksum at its start, a kind byte, a total length
 * and a signed minutia count, then one fixed-size record per minutia holding x, y, dirX and dirY
 * as signed 16-bit values. Reading checks size, kind, length, count and checksum in that order
 * before any minutia is decoded. It then takes the image size from the caller, since the code
 * stores none, and refuses any minutia outside it. Writing checks the set first, so a refusal
 * writes nothing, then fills the minutia records, the header fields and, last, the checksum.
 */
#include "formats/fp_code_minutiae.h"

#include "base/byte_fields.h"
#include "base/crc32.h"
#include "base/integer_width.h"
#include "base/record_layout.h"
#include "formats/export_limits.h"

namespace quorix {

namespace {

constexpr int32_t kFPCodeMaxSide = 32767;

bool FitsInt16(int32_t value) { return value >= INT16_MIN && value <= INT16_MAX; }

}  // namespace

int64_t FPCodeSize(int32_t count) { return kRecordHeaderSize + int64_t{kFPCodeMinutiaSize} * count; }

bool ReadFPCodeMinutiae(const uint8_t* bytes, int64_t size, int32_t width, int32_t height, MinutiaSet& set,
                        FormatProblem& problem) {
  ReleaseMinutiaSet(set);
  if (size < kRecordHeaderSize) {
    return Refuse(problem, FormatBadRecord, "truncated FP code: %lld bytes, its header alone has 9",
                  static_cast<long long>(size));
  }
  if (bytes[kRecordKindOffset] != kRecordKind) {
    return Refuse(problem, FormatBadRecord, "kind byte is %d: not an FP code", bytes[kRecordKindOffset]);
  }
  const uint16_t totalLength = ReadU16(bytes + kRecordLengthOffset);
  // The length field is 16 bits, so a record of more than 65535 bytes never matches and is refused
  // here.
  if (totalLength != size) {
    return Refuse(problem, FormatBadRecord, "total length field says %u bytes, the record has %lld", totalLength,
                  static_cast<long long>(size));
  }
  const int16_t count = ReadI16(bytes + kFPCodeCountOffset);
  // The count is read signed; requiring FPCodeSize(count) to equal the size refuses negative
  // counts, trailing bytes and short records alike.
  if (count < 0 || FPCodeSize(count) != size) {
    return Refuse(problem, FormatBadRecord, "minutia count %d does not fill the record's %lld bytes", count,
                  static_cast<long long>(size));
  }
  // The checksum runs only once the length is known to equal the buffer size, so its span stays
  // within the bytes given.
  const uint32_t computed = Crc32(bytes + kFPCodeCrcStartOffset, totalLength - kFPCodeCrcStartOffset, kCrcStart);
  if (computed != ReadU32(bytes)) {
    return Refuse(problem, FormatBadRecord, "checksum 0x%08X does not match the contents (0x%08X)", ReadU32(bytes),
                  computed);
  }
  // As in the other formats: a record without minutiae has nothing to convert or match.
  if (count == 0) return Refuse(problem, FormatBadRecord, "minutia count is 0: no minutiae to read");
  // The caller's image size is checked only after the record itself, so a damaged code is reported
  // as damaged first.
  if (width < 1 || height < 1 || width > kFPCodeMaxSide || height > kFPCodeMaxSide) {
    return Refuse(problem, FormatBadRecord, "image size %dx%d: an FP code stores none, give sides of 1 to %d", width,
                  height, kFPCodeMaxSide);
  }
  if (!AllocateMinutiaSet(set, count)) return Refuse(problem, FormatNoMemory, "out of memory");
  set.width = width;
  set.height = height;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* record = bytes + kRecordHeaderSize + kFPCodeMinutiaSize * i;
    RecordMinutia& m = set.minutiae[i];
    m = RecordMinutia{ReadI16(record),     ReadI16(record + 2), ReadI16(record + 4),
                      ReadI16(record + 6), RidgeOther,          kQualityNotReported};
    if (m.x < 0 || m.x >= width || m.y < 0 || m.y >= height) {
      ReleaseMinutiaSet(set);
      return Refuse(problem, FormatBadRecord, "minutia %d at (%d, %d) lies outside the %dx%d image", i, m.x, m.y, width,
                    height);
    }
  }
  return true;
}

bool WriteFPCodeMinutiae(const MinutiaSet& set, uint8_t* out, int64_t capacity, FormatProblem& problem) {
  if (!CheckExportable(set, "an FP code", kFPCodeMaxMinutiae, kFPCodeMaxSide, problem)) return false;
  for (int32_t i = 0; i < set.count; ++i) {
    const RecordMinutia& m = set.minutiae[i];
    // CheckExportable bounds the positions by the image but not the direction points, which may
    // lie outside it, so those are checked here before any byte is written.
    if (!FitsInt16(m.dirX) || !FitsInt16(m.dirY)) {
      return Refuse(problem, FormatCannotHold, "minutia %d: direction point (%d, %d) does not fit 16 bits", i, m.dirX,
                    m.dirY);
    }
  }
  const int64_t size = FPCodeSize(set.count);
  if (capacity < size) {
    return Refuse(problem, FormatNoRoom, "output room %lld bytes: the FP code needs %lld",
                  static_cast<long long>(capacity), static_cast<long long>(size));
  }
  for (int32_t i = 0; i < set.count; ++i) {
    const RecordMinutia& m = set.minutiae[i];
    uint8_t* record = out + kRecordHeaderSize + kFPCodeMinutiaSize * i;
    WriteI16(record, Low16(m.x));
    WriteI16(record + 2, Low16(m.y));
    WriteI16(record + 4, Low16(m.dirX));
    WriteI16(record + 6, Low16(m.dirY));
  }
  out[kRecordKindOffset] = kRecordKind;
  WriteU16(out + kRecordLengthOffset, static_cast<uint16_t>(size));
  WriteU16(out + kFPCodeCountOffset, static_cast<uint16_t>(set.count));
  // The checksum is computed last, after every field it may cover has been written.
  WriteU32(out, Crc32(out + kFPCodeCrcStartOffset, static_cast<int32_t>(size - kFPCodeCrcStartOffset), kCrcStart));
  return true;
}

}  // namespace quorix
