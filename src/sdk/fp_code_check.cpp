// An FP code checked as the FP code reader checks it, its header read out, and its minutia records
// decoded for display.
#include <algorithm>
#include <cstring>

#include "base/byte_fields.h"
#include "base/crc32.h"
#include "base/record_layout.h"
#include "quorix/quorix.h"

// The public probe limit and the record layout's limit must be equal, or the build fails here.
static_assert(quorix::kFPCodeProbeMaxMinutiae == QUORIX_FP_CODE_PROBE_MAX_MINUTIAE, "one probe limit everywhere");

namespace {

using namespace quorix;

constexpr std::size_t kHeaderBytes = kRecordHeaderSize;
constexpr std::size_t kMinutiaBytes = kFPCodeMinutiaSize;

}  // namespace

extern "C" {

QUORIX_API quorix_status quorix_fp_code_check(const uint8_t* fp_code, size_t size, quorix_fp_code_info* info) {
  if (fp_code == nullptr) return QUORIX_NULL_ARGUMENT;
  // info is zeroed first, so the early return on a short buffer leaves every field defined.
  if (info != nullptr) std::memset(info, 0, sizeof *info);
  if (size < kHeaderBytes) return QUORIX_TRUNCATED;
  const uint8_t kind = fp_code[kRecordKindOffset];
  const uint16_t totalLength = ReadU16(fp_code + kRecordLengthOffset);
  const int16_t count = ReadI16(fp_code + kFPCodeCountOffset);
  const uint32_t storedCrc = ReadU32(fp_code + kRecordCrcOffset);
  // The CRC is computed only when the stated length covers the header and lies within the buffer.
  // Otherwise computedCrc is 0, and a later length check returns before the CRC comparison is
  // reached.
  const bool lengthFits = totalLength >= kHeaderBytes && totalLength <= size;
  const uint32_t computedCrc =
      lengthFits ? Crc32(fp_code + kFPCodeCrcStartOffset, totalLength - kFPCodeCrcStartOffset, kCrcStart) : 0;
  // info is filled before any verdict, so a refused code still shows its kind, its stated length
  // and count, and both CRCs.
  if (info != nullptr) *info = quorix_fp_code_info{storedCrc, computedCrc, kind, totalLength, count};
  // The checks run in this order: kind, length below the header, truncation, CRC, then count. The
  // status names the first failure in that order.
  if (kind != kRecordKind) return QUORIX_BAD_KIND;
  if (totalLength < kHeaderBytes) return QUORIX_BAD_COUNT;
  if (totalLength > size) return QUORIX_TRUNCATED;
  if (computedCrc != storedCrc) return QUORIX_BAD_CRC;
  // The count must be non-negative and its records must fit within totalLength. For example, 10
  // minutiae need kHeaderBytes + 10 x kMinutiaBytes bytes.
  if (count < 0 || kHeaderBytes + kMinutiaBytes * static_cast<std::size_t>(count) > totalLength) {
    return QUORIX_BAD_COUNT;
  }
  // A well-formed code holding more minutiae than the probe limit is refused with
  // QUORIX_NOT_A_FINGER.
  if (count > kFPCodeProbeMaxMinutiae) return QUORIX_NOT_A_FINGER;
  return QUORIX_OK;
}

QUORIX_API quorix_status quorix_fp_code_minutiae(const uint8_t* fp_code, size_t size, quorix_minutia* minutiae,
                                                 size_t capacity, size_t* count) {
  if (fp_code == nullptr || count == nullptr || (minutiae == nullptr && capacity > 0)) return QUORIX_NULL_ARGUMENT;
  if (size < kHeaderBytes) return QUORIX_TRUNCATED;
  // Decoding stops at the buffer's end or at the stated length, whichever comes first. Kind and
  // CRC are not checked, so a damaged code still shows its records.
  const std::size_t available = std::min<std::size_t>(size, ReadU16(fp_code + kRecordLengthOffset));
  const std::size_t fitting = available > kHeaderBytes ? (available - kHeaderBytes) / kMinutiaBytes : 0;
  const int16_t asked = ReadI16(fp_code + kFPCodeCountOffset);
  // The stated count is capped by the whole records that fit. A zero or negative stated count
  // shows none.
  const std::size_t shown = asked > 0 ? std::min<std::size_t>(fitting, static_cast<std::size_t>(asked)) : 0;
  *count = shown;
  if (shown > capacity) return QUORIX_BUFFER_TOO_SMALL;
  for (std::size_t i = 0; i < shown; ++i) {
    const uint8_t* record = fp_code + kHeaderBytes + kMinutiaBytes * i;
    // Each record is read as int16 fields at offsets 0, 2, 4 and 6: x, y, then the direction pair.
    // No type is read, so every minutia is unknown.
    minutiae[i] = quorix_minutia{ReadI16(record), ReadI16(record + 2), QUORIX_MINUTIA_UNKNOWN, ReadI16(record + 4),
                                 ReadI16(record + 6)};
  }
  return QUORIX_OK;
}

}  // extern "C"
