// The writer always uses the short length form: one view of at most 255 minutiae stays far below
// the 65535 bytes where ANSI would need the long one.
#include "formats/fmr_writer.h"

#include <cstring>

#include "formats/big_endian_fields.h"
#include "formats/export_limits.h"
#include "formats/record_resolution.h"

namespace quorix {

int64_t FmrRecordSize(const FmrLayout& layout, int32_t count) {
  return FmrHeaderSize(layout) + kFmrViewHeaderSize + int64_t{kFmrMinutiaSize} * count + kFmrExtendedLengthSize;
}

bool WriteFmr(const FmrLayout& layout, const MinutiaSet& set, const FmrWriteOptions& options, uint8_t* out,
              int64_t capacity, FormatProblem& problem) {
  if (!CheckExportable(set, layout.name, kFmrMaxMinutiae, kFmrMaxCoordinate + 1, problem)) return false;
  if (options.dpi < kMinRecordDpi || options.dpi > kMaxRecordDpi) {
    return Refuse(problem, FormatCannotHold, "resolution %d ppi: give %d to %d", options.dpi, kMinRecordDpi,
                  kMaxRecordDpi);
  }
  const int64_t size = FmrRecordSize(layout, set.count);
  if (capacity < size) {
    return Refuse(problem, FormatNoRoom, "output room %lld bytes: the record needs %lld",
                  static_cast<long long>(capacity), static_cast<long long>(size));
  }
  std::memset(out, 0, static_cast<size_t>(size));
  std::memcpy(out, kFmrMagic, sizeof kFmrMagic);
  std::memcpy(out + 4, kFmrVersion, sizeof kFmrVersion);
  uint8_t* p = out + kFmrLengthOffset;
  if (layout.lengthFieldSize == 4) {
    WriteU32BE(p, static_cast<uint32_t>(size));
  } else {
    WriteU16BE(p, static_cast<uint16_t>(size));
  }
  p += layout.lengthFieldSize + layout.productIdSize + 2;  // product identifier and equipment stay 0
  WriteU16BE(p, static_cast<uint16_t>(set.width));
  WriteU16BE(p + 2, static_cast<uint16_t>(set.height));
  WriteU16BE(p + 4, static_cast<uint16_t>(PixelsPerCm(options.dpi)));
  WriteU16BE(p + 6, static_cast<uint16_t>(PixelsPerCm(options.dpi)));
  p[8] = 1;  // one finger view; the reserved byte stays 0
  p += 10;
  p[0] = options.fingerPosition;
  p[1] = static_cast<uint8_t>(options.impressionType & 0x0F);  // view number 0 in the high nibble
  p[2] = kQualityNotReported;
  p[3] = static_cast<uint8_t>(set.count);
  p += kFmrViewHeaderSize;
  for (int32_t i = 0; i < set.count; ++i, p += kFmrMinutiaSize) {
    const RecordMinutia& m = set.minutiae[i];
    WriteU16BE(p, static_cast<uint16_t>((m.ridgeType << 14) | m.x));
    WriteU16BE(p + 2, static_cast<uint16_t>(m.y));
    p[4] = static_cast<uint8_t>(AngleCode(int64_t{m.dirX} - m.x, int64_t{m.dirY} - m.y, layout.anglesPerTurn));
    p[5] = m.quality;
  }
  // The extended data length after the minutiae stays 0.
  return true;
}

}  // namespace quorix
