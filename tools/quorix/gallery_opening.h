// Opening a gallery file for a command, with the reason on standard error when it cannot be.
#pragma once

#include <string>

#include "quorix/gallery.hpp"

namespace quorix::tool {

// False after reporting (as "quorix: PATH: ...") why the file cannot be opened.
bool OpenGalleryFile(const std::string& path, bool readOnly, GalleryFile& file);

}  // namespace quorix::tool
