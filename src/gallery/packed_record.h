// One enrolled Template as the gallery holds it in memory: every relation in one 32-bit word, so a
// million Templates take 556 MB instead of the 820 MB of full records, and a load obtains and
// touches that much less fresh memory. The values the engine writes for a print fit: distances
// are in pixels (below 16384 for any image up to 11 585 pixels a side) and both angles lie in
// 1..360. A Template may carry any 16-bit values its CRC covers, though (a huge image, a hand-made
// record), and those are kept exactly: such a record is marked wide and points to a full
// GalleryRecord of its own, which scoring and writing then use.
#pragma once

#include <cstdint>
#include <cstring>

#include "gallery/gallery_record.h"

namespace quorix::gallery {

// A relation word: distance in bits 18..31, angle at owner in bits 9..17, angle at target in 0..8.
constexpr int32_t kPackedDistanceShift = 18;
constexpr int32_t kPackedAngleShift = 9;
constexpr uint32_t kPackedAngleMask = 0x1FF;

struct PackedRecord {
  // Per row its eleven relation words, in Template order (a wide record: the first two words hold
  // the address of its full record instead).
  uint32_t relations[kTemplateEntryCount][kTripleCount];
  uint8_t type[kTemplateEntryCount];
  uint8_t score[kTemplateEntryCount];  // not used for matching; kept to give the Template back
  uint8_t reserved;                    // header byte 7, kept likewise
  uint8_t wide;                        // 1: some value does not fit a word; see WideRecordOf
  uint8_t padding[2];
};
static_assert(sizeof(PackedRecord) == 556, "a packed gallery record is 556 bytes");

// Checks a Template as MakeGalleryRecord does and packs it. A Template whose values do not all fit
// gives a record marked wide with no full record yet (AttachWideRecord gives it one); anything it
// held before is dropped without being released. 0 or the check's status (record untouched).
int16_t MakePackedRecord(const uint8_t* templateBytes, PackedRecord& record);

// For a record marked wide: allocates its full record from the same Template. 0 or -1 (nothing held).
int16_t AttachWideRecord(PackedRecord& record, const uint8_t* templateBytes);

// Releases a wide record's full record (nothing for a packed one); the record is then packed and empty.
void ReleasePackedRecord(PackedRecord& record);

// A wide record keeps its full record's address in its first relation words (memcpy: the words are
// only 4-byte aligned).
static_assert(sizeof(GalleryRecord*) <= sizeof(PackedRecord::relations[0]), "an address fits the first row");
inline GalleryRecord* StoredAddress(const PackedRecord& record) {
  GalleryRecord* full = nullptr;
  std::memcpy(&full, record.relations, sizeof(full));
  return full;
}

// The full record of a wide record, or null for a packed one. Inline: every search asks it of
// every record.
inline const GalleryRecord* WideRecordOf(const PackedRecord& record) {
  return record.wide != 0 ? StoredAddress(record) : nullptr;
}

// The 825 Template bytes the record came from.
void WriteGalleryTemplate(const PackedRecord& record, uint8_t* templateBytes);

// The record's values as the Template reader decodes them.
void DecodePackedRecord(const PackedRecord& record, DecodedTemplate& decoded);

// A relation word's values.
inline int32_t PackedDistance(uint32_t word) { return static_cast<int32_t>(word >> kPackedDistanceShift); }
inline int32_t PackedAtOwner(uint32_t word) {
  return static_cast<int32_t>((word >> kPackedAngleShift) & kPackedAngleMask);
}
inline int32_t PackedAtTarget(uint32_t word) { return static_cast<int32_t>(word & kPackedAngleMask); }
inline TemplateTriple PackedTriple(uint32_t word) {
  return TemplateTriple{static_cast<int16_t>(PackedDistance(word)), static_cast<int16_t>(PackedAtOwner(word)),
                        static_cast<int16_t>(PackedAtTarget(word))};
}

}  // namespace quorix::gallery
