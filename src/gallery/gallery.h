// The in-memory gallery: enrolled Templates under string ids, held as packed records (one array,
// scanned front to back by searches; a wide record's full form is allocated beside it) with their
// ids in one byte arena and an open-addressing table from id to record. Adding checks the Template
// once; removing moves the last record into the gap, so records have no fixed order (results order
// equal scores by id, never by position). A gallery is used like a standard container: searches
// may run at the same time on any threads, but a change (add, remove) must not overlap anything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gallery/packed_record.h"

namespace quorix::gallery {

// Results of the gallery's own checks, beside the library's statuses (0, -1, -3, -4, -5).
constexpr int16_t kGalleryDuplicateId = -20;  // the id is already in the gallery
constexpr int16_t kGalleryUnknownId = -21;    // no Template has this id
constexpr int16_t kGalleryBadId = -22;        // empty, longer than kMaxIdLength, or holds a zero byte
constexpr int16_t kGalleryFull = -23;         // kMaxGalleryCount Templates already

constexpr size_t kMaxIdLength = 1024;
constexpr int32_t kMaxGalleryCount = INT32_MAX / 4;

struct Gallery {
  PackedRecord* records;  // [count], capacity `capacity`
  int64_t* idOffsets;     // per record: where its id starts in idBytes
  uint16_t* idLengths;    // per record
  int32_t count;
  int32_t capacity;
  int32_t wideCount;  // records marked wide, each owning a full record
  char* idBytes;      // every id once, back to back (ids of removed records stay until a compaction)
  int64_t idBytesUsed;
  int64_t idBytesCapacity;
  int64_t idBytesDead;  // bytes of removed ids still in idBytes
  // Open addressing: the low 32 bits of the id's hash above, record index + 1 below; 0 for an empty
  // slot. The hash bits settle most probes and every rehash without reading an id.
  uint64_t* slots;
  int64_t slotCount;  // a power of two, at least twice count (0 before the first add)
};

// Not empty, at most kMaxIdLength bytes, no zero byte.
bool ValidGalleryId(std::string_view id);

void InitGallery(Gallery& gallery);
void ReleaseGallery(Gallery& gallery);

// Adds a Template under `id`: 0, kGalleryBadId, kGalleryDuplicateId, a Template check's status
// (-5, -4, -3, as Verify reports it), kGalleryFull or -1. The gallery is unchanged on any failure.
int16_t AddToGallery(Gallery& gallery, std::string_view id, const uint8_t* templateBytes);

// Adds n Templates at once, as n AddToGallery calls in order would (a repeated id: the later one
// is the duplicate), with the checks and decoding shared out over `threads` workers. Each one's
// result goes to statuses[i]. Returns 0; or -1 or kGalleryFull when the batch cannot be taken at
// all, and then nothing is added (`statuses` may have been written).
int16_t AddManyToGallery(Gallery& gallery, const std::string_view* ids, const uint8_t* const* templates, int32_t n,
                         int32_t threads, int16_t* statuses);

// Makes room for `count` Templates in all (a bulk load's single growth). 0 or -1.
int16_t ReserveGallery(Gallery& gallery, int32_t count);

// Removes the Template with this id: 0 or kGalleryUnknownId. Never allocates.
int16_t RemoveFromGallery(Gallery& gallery, std::string_view id);

// The record index holding `id`, or -1.
int32_t FindInGallery(const Gallery& gallery, std::string_view id);

// The id of record `index` (valid until the gallery next changes).
std::string_view GalleryId(const Gallery& gallery, int32_t index);

// Bytes the gallery holds per Template, ids and table included, averaged (for the figures).
double GalleryBytesPerTemplate(const Gallery& gallery);

}  // namespace quorix::gallery
