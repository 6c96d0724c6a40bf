/*
 * Translates the gallery's and the store's own int16 result codes into C API statuses. Each named
 * gallery or store code gets its own quorix_status. Any other value is cast through unchanged, so
 * the remaining codes must already carry the C API's numbering.
 */
#include "sdk/gallery_status.h"

#include "gallery/gallery_search.h"
#include "store/sqlite_gallery.h"

namespace quorix::sdk {

quorix_status GalleryStatus(int16_t result) {
  switch (result) {
    case gallery::kGalleryDuplicateId: return QUORIX_DUPLICATE_ID;
    case gallery::kGalleryUnknownId: return QUORIX_UNKNOWN_ID;
    case gallery::kGalleryBadId: return QUORIX_BAD_ID;
    case gallery::kGalleryFull: return QUORIX_GALLERY_FULL;
    case gallery::kGalleryNoProbe: return QUORIX_NO_PROBE;
    case store::kStoreFailed: return QUORIX_STORAGE_FAILED;
    case store::kStoreNotAGallery: return QUORIX_NOT_A_GALLERY;
    case store::kStoreWrongSize: return QUORIX_WRONG_SIZE;
    case store::kStoreExists: return QUORIX_FILE_EXISTS;
    case store::kStoreMissing: return QUORIX_FILE_MISSING;
    case store::kStoreTruncated: return QUORIX_TRUNCATED;
    default: return static_cast<quorix_status>(result);  // the library's own: 0, -1, -3, -4, -5
  }
}

}  // namespace quorix::sdk
