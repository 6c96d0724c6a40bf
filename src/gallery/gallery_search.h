// Identification over a gallery: the best k records for one prepared probe, highest score first and
// equal scores by id (byte order), the same for any number of threads.
#pragma once

#include <cstdint>

#include "gallery/gallery.h"
#include "gallery/gallery_probe.h"

namespace quorix::gallery {

struct GalleryMatch {
  int32_t record;  // index into the gallery (its id: GalleryId)
  int16_t score;
};

constexpr int16_t kGalleryNoProbe = -24;  // the probe was never prepared successfully

// Fills `matches` (room for topK) with the best min(topK, count) records and sets `found` to their
// number. `threads` workers share the gallery (the calling thread is one of them; if the system
// refuses more, fewer do the same work). 0, kGalleryNoProbe, or -1 when memory runs out (nothing
// found then). topK < 1 finds nothing.
int16_t IdentifyInGallery(const Gallery& gallery, const GalleryProbe& probe, int32_t topK, int32_t threads,
                          GalleryMatch* matches, int32_t& found);

// Every record's exact score, by record index, into `scores` (room for gallery.count). Same
// statuses as IdentifyInGallery.
int16_t ScoreGallery(const Gallery& gallery, const GalleryProbe& probe, int32_t threads, int16_t* scores);

}  // namespace quorix::gallery
