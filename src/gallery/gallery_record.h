// One enrolled Template in full: checked once, then held decoded in the order scoring reads it, so
// that no search ever takes its CRC or decodes its bytes again. The record keeps every byte the
// Template's body and reserved header byte carried, so the original 825 bytes can be given back
// exactly. A gallery holds its Templates packed (packed_record.h) and keeps this form only for the
// rare Template whose values do not fit the packed words.
#pragma once

#include <cstdint>

#include "base/record_layout.h"
#include "template/builder_internal.h"

namespace quorix::gallery {

struct GalleryRecord {
  // Per row (Template entry) its eleven relations: distance, angle at owner, angle at target, in
  // Template order. Scoring reads one row's 66 bytes front to back.
  int16_t relations[kTemplateEntryCount][kTripleCount][3];
  uint8_t type[kTemplateEntryCount];
  uint8_t score[kTemplateEntryCount];  // not used for matching; kept to give the Template back
  uint8_t reserved;                    // header byte 7, ignored by every reader, kept likewise
  uint8_t padding[3];
};
static_assert(sizeof(GalleryRecord) == 820, "a gallery record is 820 bytes");

// Checks a Template as the readers behind Verify and IdentifyFind do (their codes: -5, -4, -3) and
// fills the record. 0 or the first failing check's status; the record is untouched on failure.
int16_t MakeGalleryRecord(const uint8_t* templateBytes, GalleryRecord& record);

// Fills the record from a Template already checked (MakeGalleryRecord without its check).
void FillGalleryRecord(const uint8_t* templateBytes, GalleryRecord& record);

// The 825 Template bytes the record came from.
void WriteGalleryTemplate(const GalleryRecord& record, uint8_t* templateBytes);

// The record's values as the Template reader decodes them.
void DecodeGalleryRecord(const GalleryRecord& record, DecodedTemplate& decoded);

// GetQualityTemplate's value for the record: the mean score, truncated.
int16_t GalleryRecordQuality(const GalleryRecord& record);

}  // namespace quorix::gallery
