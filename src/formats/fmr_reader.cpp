// Reading order: header, then every view (its count and extended data length decide where the next
// one starts), then the minutiae of the view asked for. Nothing is read before the bytes
// holding it are known to lie inside the record.
#include "formats/fmr_reader.h"

#include <cstring>

#include "formats/big_endian_fields.h"
#include "formats/record_resolution.h"

namespace quorix {

namespace {

// Of the four two-bit type codes, only 3 is refused.
constexpr int32_t kReservedType = 3;
constexpr uint8_t kMaxQuality = 100;

// Where the view data begins and what the record length field holds, once the short or long form
// is settled.
struct Header {
  int64_t size;     // header bytes
  uint32_t length;  // the record length field
};

bool ReadHeader(const FmrLayout& layout, const uint8_t* bytes, int64_t size, Header& header, FormatProblem& problem) {
  header.size = FmrHeaderSize(layout);
  if (size < header.size) {
    return Refuse(problem, FormatBadRecord, "truncated %s record: %lld bytes, its header alone has %lld", layout.name,
                  static_cast<long long>(size), static_cast<long long>(header.size));
  }
  if (std::memcmp(bytes, kFmrMagic, sizeof kFmrMagic) != 0) {
    return Refuse(problem, FormatBadRecord, "format identifier is not \"FMR\": not a finger minutiae record");
  }
  if (std::memcmp(bytes + 4, kFmrVersion, sizeof kFmrVersion) != 0) {
    return Refuse(problem, FormatBadRecord, "version is not \" 20\": not a 2004/2005 finger minutiae record");
  }
  // ISO: the length is at 8..11 and the header is 8+4+12 = 24 bytes. ANSI short form: the length
  // is at 8..9, then the 4-byte product identifier follows, and the header is 26 bytes.
  if (layout.lengthFieldSize == 4) {
    header.length = ReadU32BE(bytes + kFmrLengthOffset);
  } else {
    header.length = ReadU16BE(bytes + kFmrLengthOffset);
    if (header.length == 0) {  // the long form: the length follows in 4 bytes
      // The long form moves the product identifier and the fixed tail 4 bytes on, so the ANSI
      // header grows to 30 bytes and is checked again before the wider length is read.
      header.size += kFmrLongLengthSize;
      if (size < header.size) {
        return Refuse(problem, FormatBadRecord, "truncated %s record: %lld bytes, its header alone has %lld",
                      layout.name, static_cast<long long>(size), static_cast<long long>(header.size));
      }
      header.length = ReadU32BE(bytes + kFmrLengthOffset + 2);
    }
  }
  // The length must equal the bytes given exactly, so trailing bytes are refused as well as
  // missing ones.
  if (header.length != static_cast<uint64_t>(size)) {
    return Refuse(problem, FormatBadRecord, "record length field says %lu bytes, the record has %lld",
                  static_cast<unsigned long>(header.length), static_cast<long long>(size));
  }
  return true;
}

// The offset just past view `index`, which starts at `offset`; false when it runs past the end.
bool SkipView(const uint8_t* bytes, int64_t size, int32_t index, int64_t offset, int64_t& next,
              FormatProblem& problem) {
  if (offset + kFmrViewHeaderSize > size) {
    return Refuse(problem, FormatBadRecord, "finger view %d: its header lies beyond the record's %lld bytes", index,
                  static_cast<long long>(size));
  }
  // The count is the fourth byte of the view header, so a view holds at most 255 minutiae of 6
  // bytes each.
  const int32_t count = bytes[offset + 3];
  const int64_t minutiaeEnd = offset + kFmrViewHeaderSize + int64_t{kFmrMinutiaSize} * count;
  // Example: a count of 10 at offset 24 gives minutiaeEnd 88, and the 2-byte extended data length
  // must lie within the record, so the size must be at least 90.
  if (minutiaeEnd + kFmrExtendedLengthSize > size) {
    return Refuse(problem, FormatBadRecord,
                  "number of minutiae of finger view %d is %d, which needs %lld bytes; the record has %lld", index,
                  count, static_cast<long long>(minutiaeEnd + kFmrExtendedLengthSize), static_cast<long long>(size));
  }
  const int64_t extended = ReadU16BE(bytes + minutiaeEnd);
  next = minutiaeEnd + kFmrExtendedLengthSize + extended;
  if (next > size) {
    return Refuse(problem, FormatBadRecord,
                  "extended data length of finger view %d is %lld bytes, past the end of the record's %lld", index,
                  static_cast<long long>(extended), static_cast<long long>(size));
  }
  return true;
}

bool ReadMinutiae(const FmrLayout& layout, const uint8_t* view, int32_t index, const FmrFacts& facts, MinutiaSet& set,
                  FormatProblem& problem) {
  // The view's minutiae already lie inside the record, because every view passed SkipView before
  // this is called.
  const int32_t count = view[3];
  if (count == 0) return Refuse(problem, FormatBadRecord, "number of minutiae of finger view %d is 0", index);
  if (!AllocateMinutiaSet(set, count)) return Refuse(problem, FormatNoMemory, "out of memory");
  const uint8_t* p = view + kFmrViewHeaderSize;
  for (int32_t i = 0; i < count; ++i, p += kFmrMinutiaSize) {
    // Example: first bytes 0x41 0x2C give type 1 (the top two bits) and x 300 (the lower 14 bits).
    const int32_t type = p[0] >> 6;
    const int32_t x = ReadU16BE(p) & kFmrMaxCoordinate;
    const int32_t y = ReadU16BE(p + 2) & kFmrMaxCoordinate;
    const int32_t angle = p[4];
    if (type == kReservedType) return Refuse(problem, FormatBadRecord, "minutia %d: type 3 is not a minutia type", i);
    if (x >= facts.recordWidth) {
      return Refuse(problem, FormatBadRecord, "minutia %d: x %d lies outside the image width %d", i, x,
                    facts.recordWidth);
    }
    if (y >= facts.recordHeight) {
      return Refuse(problem, FormatBadRecord, "minutia %d: y %d lies outside the image height %d", i, y,
                    facts.recordHeight);
    }
    // A code of anglesPerTurn or more lies past a full turn; with 256 codes per turn, no byte
    // value reaches it.
    if (angle >= layout.anglesPerTurn) {
      return Refuse(problem, FormatBadRecord, "minutia %d: angle %d is beyond the largest, %d", i, angle,
                    layout.anglesPerTurn - 1);
    }
    RecordMinutia& m = set.minutiae[i];
    // Rounding may carry the last column onto the scaled width; it stays inside.
    m.x = To500Ppi(x, facts.pixelsPerCmX);
    m.y = To500Ppi(y, facts.pixelsPerCmY);
    if (m.x >= set.width) m.x = set.width - 1;
    if (m.y >= set.height) m.y = set.height - 1;
    // The stored angle becomes an absolute direction point: the scaled position plus the offset
    // that DirectionForCode gives.
    const DirectionOffset direction = DirectionForCode(angle, layout.anglesPerTurn);
    m.dirX = m.x + direction.dx;
    m.dirY = m.y + direction.dy;
    m.ridgeType = static_cast<uint8_t>(type);
    m.quality = p[5] > kMaxQuality ? kMaxQuality : p[5];  // beyond the scale: taken as its top
  }
  return true;
}

}  // namespace

bool ReadFmr(const FmrLayout& layout, const uint8_t* bytes, int64_t size, int32_t view, MinutiaSet& set,
             FmrFacts& facts, FormatProblem& problem) {
  // Releasing and zeroing first means that any refusal below leaves no minutiae and no facts from
  // an earlier call.
  ReleaseMinutiaSet(set);
  facts = FmrFacts{};
  Header header{};
  if (!ReadHeader(layout, bytes, size, header, problem)) return false;
  // The fixed tail ends the header in either form, so reading it back from the header's end finds
  // it after the short or the long length alike.
  const uint8_t* fixed = bytes + header.size - kFmrFixedHeadTail;
  facts.recordWidth = ReadU16BE(fixed + 2);
  facts.recordHeight = ReadU16BE(fixed + 4);
  facts.pixelsPerCmX = ReadU16BE(fixed + 6);
  facts.pixelsPerCmY = ReadU16BE(fixed + 8);
  facts.viewCount = fixed[10];
  if (facts.recordWidth == 0 || facts.recordHeight == 0) {
    return Refuse(problem, FormatBadRecord, "image size %dx%d: a side is 0", facts.recordWidth, facts.recordHeight);
  }
  if (facts.pixelsPerCmX == 0 || facts.pixelsPerCmY == 0) {
    return Refuse(problem, FormatBadRecord, "resolution %dx%d pixels per cm: a direction is 0", facts.pixelsPerCmX,
                  facts.pixelsPerCmY);
  }
  if (facts.viewCount == 0) return Refuse(problem, FormatBadRecord, "number of finger views is 0");
  if (view < 0 || view >= facts.viewCount) {
    return Refuse(problem, FormatBadRecord, "finger view %d asked for; the record has %d (numbered from 0)", view,
                  facts.viewCount);
  }
  // Every view is walked, not only up to the one asked for: a record whose views do not fit its
  // bytes is damaged, whichever view is read.
  int64_t offset = header.size;
  int64_t chosen = 0;
  for (int32_t index = 0; index < facts.viewCount; ++index) {
    // Taken before the skip, chosen is the start of the view asked for, and the range check above
    // makes sure it gets set.
    if (index == view) chosen = offset;
    // offset is both the start, passed by value, and the out parameter, so each call moves it on
    // to the next view.
    if (!SkipView(bytes, size, index, offset, offset, problem)) return false;
  }
  // The finger position is the first byte of the view header.
  facts.fingerPosition = bytes[chosen];
  set.width = To500Ppi(facts.recordWidth, facts.pixelsPerCmX);
  set.height = To500Ppi(facts.recordHeight, facts.pixelsPerCmY);
  // Whatever the scaling gives, each side is kept at least 1, the smallest side CheckExportable
  // accepts.
  if (set.width < 1) set.width = 1;
  if (set.height < 1) set.height = 1;
  // ReadMinutiae may fail after it has allocated, so the array is released here and a refused read
  // holds no minutiae.
  if (!ReadMinutiae(layout, bytes + chosen, view, facts, set, problem)) {
    ReleaseMinutiaSet(set);
    return false;
  }
  return true;
}

}  // namespace quorix
