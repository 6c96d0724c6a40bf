// The gallery objects of the C API: an in-memory gallery, a probe laid out for searching one, and
// a handle on a gallery file.
#pragma once

#include "gallery/gallery_probe.h"
#include "gallery/gallery.h"
#include "gallery/pair_gallery.h"
#include "quorix/gallery.h"
#include "store/sqlite_gallery.h"

struct quorix_gallery {
  quorix::gallery::Gallery gallery;
  quorix::gallery::PairGallery pairs;  // prints for the pair matcher, under ids of their own
};

struct quorix_gallery_probe {
  quorix::gallery::GalleryProbe probe;
};

struct quorix_gallery_file {
  quorix::store::GalleryStore store;
};
