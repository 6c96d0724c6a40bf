// Converting between a Template's bytes and the gallery's decoded record.
#include "gallery/gallery_record.h"

#include <cstring>

#include "base/byte_fields.h"
#include "base/crc32.h"

namespace quorix::gallery {

// The Template is filled into the record only when every check passes, so a failing status leaves
// the caller's record exactly as it was.
int16_t MakeGalleryRecord(const uint8_t* templateBytes, GalleryRecord& record) {
  const int16_t status = CheckTemplate(templateBytes, kReaderCodes);
  if (status == StatusOk) FillGalleryRecord(templateBytes, record);
  return status;
}

void FillGalleryRecord(const uint8_t* templateBytes, GalleryRecord& record) {
  DecodedTemplate decoded;
  DecodeTemplate(templateBytes, decoded);
  // Zeroing the whole record first also clears the padding bytes that no field below writes.
  std::memset(&record, 0, sizeof(record));
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    record.type[e] = decoded.type[e];
    // The score is read straight from each entry's first byte, which is where WriteGalleryTemplate
    // puts it back, so a record round-trips byte for byte.
    record.score[e] = templateBytes[kRecordHeaderSize + e * kTemplateEntrySize];
    for (int32_t r = 0; r < kTripleCount; ++r) {
      const TemplateTriple& triple = decoded.triples[e][r];
      record.relations[e][r][0] = triple.distance;
      record.relations[e][r][1] = triple.angleAtOwner;
      record.relations[e][r][2] = triple.angleAtTarget;
    }
  }
  record.reserved = templateBytes[kTemplateReservedOffset];
}

// Each entry is laid out as its score byte, its type byte, then its triples from offset 2, each
// holding three 16-bit values; the header fields follow.
void WriteGalleryTemplate(const GalleryRecord& record, uint8_t* templateBytes) {
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    uint8_t* entry = templateBytes + kRecordHeaderSize + e * kTemplateEntrySize;
    entry[0] = record.score[e];
    entry[1] = record.type[e];
    for (int32_t r = 0; r < kTripleCount; ++r) {
      uint8_t* triple = entry + 2 + r * kTemplateTripleSize;
      WriteI16(triple, record.relations[e][r][0]);
      WriteI16(triple + 2, record.relations[e][r][1]);
      WriteI16(triple + 4, record.relations[e][r][2]);
    }
  }
  templateBytes[kRecordKindOffset] = kRecordKind;
  WriteU16(templateBytes + kRecordLengthOffset, static_cast<uint16_t>(kTemplateBodySize));
  templateBytes[kTemplateReservedOffset] = record.reserved;
  templateBytes[kTemplateEntryCountOffset] = static_cast<uint8_t>(kTemplateEntryCount);
  // The CRC covers only the body after the header, so it must be computed after every entry byte
  // above has been written.
  WriteU32(templateBytes + kRecordCrcOffset, Crc32(templateBytes + kRecordHeaderSize, kTemplateBodySize, kCrcStart));
}

void DecodeGalleryRecord(const GalleryRecord& record, DecodedTemplate& decoded) {
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    decoded.type[e] = record.type[e];
    for (int32_t r = 0; r < kTripleCount; ++r) {
      decoded.triples[e][r] =
          TemplateTriple{record.relations[e][r][0], record.relations[e][r][1], record.relations[e][r][2]};
    }
  }
}

// Integer division truncates, so a true mean of 10.9 is reported as 10.
int16_t GalleryRecordQuality(const GalleryRecord& record) {
  int32_t sum = 0;
  for (uint8_t score : record.score) sum += score;
  return static_cast<int16_t>(sum / kTemplateEntryCount);
}

}  // namespace quorix::gallery
