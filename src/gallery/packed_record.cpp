// Packing a Template's relations into words, and the wide form for the values that do not fit.
#include "gallery/packed_record.h"

#include <cstring>

#include "base/allocation.h"
#include "base/byte_fields.h"

namespace quorix::gallery {
namespace {

void StoreAddress(PackedRecord& record, GalleryRecord* full) { std::memcpy(record.relations, &full, sizeof(full)); }

}  // namespace

int16_t MakePackedRecord(const uint8_t* templateBytes, PackedRecord& record) {
  const int16_t status = CheckTemplate(templateBytes, kReaderCodes);
  if (status != StatusOk) return status;
  // Packed straight from the bytes: a load of a million Templates would spend as long again on
  // decoding each one into three 16-bit values first.
  uint32_t outside = 0;  // a bit set: some value does not fit its field (a negative one never does)
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    const uint8_t* entry = templateBytes + kRecordHeaderSize + e * kTemplateEntrySize;
    record.score[e] = entry[0];
    record.type[e] = entry[1];
    for (int32_t r = 0; r < kTripleCount; ++r) {
      const uint8_t* triple = entry + 2 + r * kTemplateTripleSize;
      const uint32_t distance = ReadU16(triple);
      const uint32_t atOwner = ReadU16(triple + 2);
      const uint32_t atTarget = ReadU16(triple + 4);
      outside |= distance >> (32 - kPackedDistanceShift) | atOwner >> kPackedAngleShift | atTarget >> kPackedAngleShift;
      record.relations[e][r] = distance << kPackedDistanceShift | atOwner << kPackedAngleShift | atTarget;
    }
  }
  record.reserved = templateBytes[kTemplateReservedOffset];
  record.wide = outside != 0 ? 1 : 0;
  record.padding[0] = 0;
  record.padding[1] = 0;
  if (outside != 0) StoreAddress(record, nullptr);
  return StatusOk;
}

int16_t AttachWideRecord(PackedRecord& record, const uint8_t* templateBytes) {
  auto* full = AllocateArray<GalleryRecord>(1);
  if (full == nullptr) return StatusNoMemory;
  FillGalleryRecord(templateBytes, *full);  // checked already by MakePackedRecord
  StoreAddress(record, full);
  return StatusOk;
}

void ReleasePackedRecord(PackedRecord& record) {
  if (record.wide == 0) return;
  GalleryRecord* full = StoredAddress(record);
  ReleaseArray(full);
  std::memset(&record, 0, sizeof(record));
}

void WriteGalleryTemplate(const PackedRecord& record, uint8_t* templateBytes) {
  if (const GalleryRecord* full = WideRecordOf(record)) {
    WriteGalleryTemplate(*full, templateBytes);
    return;
  }
  GalleryRecord full;
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    for (int32_t r = 0; r < kTripleCount; ++r) {
      const TemplateTriple triple = PackedTriple(record.relations[e][r]);
      full.relations[e][r][0] = triple.distance;
      full.relations[e][r][1] = triple.angleAtOwner;
      full.relations[e][r][2] = triple.angleAtTarget;
    }
  }
  std::memcpy(full.type, record.type, sizeof(full.type));
  std::memcpy(full.score, record.score, sizeof(full.score));
  full.reserved = record.reserved;
  WriteGalleryTemplate(full, templateBytes);
}

void DecodePackedRecord(const PackedRecord& record, DecodedTemplate& decoded) {
  if (const GalleryRecord* full = WideRecordOf(record)) {
    DecodeGalleryRecord(*full, decoded);
    return;
  }
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    decoded.type[e] = record.type[e];
    for (int32_t r = 0; r < kTripleCount; ++r) decoded.triples[e][r] = PackedTriple(record.relations[e][r]);
  }
}

}  // namespace quorix::gallery
