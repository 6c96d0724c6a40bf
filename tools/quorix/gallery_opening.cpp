/*
 * Opens a gallery file through the library, and on failure reports the library's status message,
 * with a hint to make one when the file is missing.
 */
#include "gallery_opening.h"

#include <utility>

#include "cli.h"
#include "records.h"

namespace quorix::tool {

bool OpenGalleryFile(const std::string& path, bool readOnly, GalleryFile& file) {
  Result<GalleryFile> opened = GalleryFile::Open(path, readOnly);
  if (!opened.ok()) {
    ReportError(path, std::string(StatusMessage(opened.status)) +
                          (opened.status == Status::FileMissing ? " (make one with 'quorix gallery create')" : ""));
    return false;
  }
  file = std::move(opened.value);
  return true;
}

}  // namespace quorix::tool
