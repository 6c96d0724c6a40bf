// Prints prepared for the pair matcher (finger records or single FP codes) under string ids, kept
// beside a gallery's Templates for deployments that enroll with the pair matcher. Each entry is
// prepared once when it is added; a search compares the prepared probe with every entry and ranks
// them by similarity, equal similarities by id (byte order), the same for any thread count.
// Used like Gallery: searches may overlap each other, a change must not overlap anything.
#pragma once

#include <cstdint>
#include <string_view>

#include "gallery/gallery_search.h"
#include "gallery/id_slots.h"
#include "match/record_set.h"

namespace quorix::gallery {

struct PairEntry {
  match::RecordSet set;
  char* id;  // idLength bytes, no terminator
  int32_t idLength;
};

struct PairGallery {
  PairEntry* entries = nullptr;  // [count], room for capacity
  int32_t count = 0;
  int32_t capacity = 0;
  IdSlots table;  // id to entry; at least twice count slots (none before the first add)
};

void InitPairGallery(PairGallery& gallery);
void ReleasePairGallery(PairGallery& gallery);

// Takes a prepared set under `id`: 0 (the gallery owns the set from then on), kGalleryBadId,
// kGalleryDuplicateId, kGalleryFull or -1; on failure the gallery is unchanged and the set is
// still the caller's.
int16_t AddToPairGallery(PairGallery& gallery, std::string_view id, match::RecordSet& set);

// Removes (and releases) the entry of this id: 0 or kGalleryUnknownId. Never allocates.
int16_t RemoveFromPairGallery(PairGallery& gallery, std::string_view id);

// The entry index holding `id`, or -1.
int32_t FindInPairGallery(const PairGallery& gallery, std::string_view id);

std::string_view PairGalleryId(const PairGallery& gallery, int32_t index);

// The best min(topK, count) entries for the probe into `matches` (room for topK), their number in
// `found`, compared on `threads` workers. 0, or -1 when memory runs out (nothing found then).
int16_t IdentifyInPairGallery(const PairGallery& gallery, const match::RecordSet& probe, int32_t topK, int32_t threads,
                              GalleryMatch* matches, int32_t& found);

}  // namespace quorix::gallery
