// An in-memory gallery for a test, released on leaving scope.
#pragma once

#include "gallery/gallery.h"

namespace quorix::test {

struct GalleryHolder {
  gallery::Gallery gallery{};
  GalleryHolder() { gallery::InitGallery(gallery); }
  ~GalleryHolder() { gallery::ReleaseGallery(gallery); }
};

}  // namespace quorix::test
