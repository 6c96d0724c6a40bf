// Identification against a gallery file (quorix identify PROBE --gallery G.db).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli.h"

namespace quorix::tool {

// Lists the best `top` (0: all) and the timings; the exit status.
int IdentifyInGalleryFile(const std::string& probePath, int ppi, const std::string& galleryPath, int16_t mode,
                          std::size_t top, int threads);

}  // namespace quorix::tool
