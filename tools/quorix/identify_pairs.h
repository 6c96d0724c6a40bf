// Identification with the pair matcher (quorix identify PROBE DIR --matcher pairs): the probe, an
// image, an FP code or a finger record, against the finger records (*.qfr) of a folder, or against
// those a gallery file keeps (--gallery G.db: the FP codes of each enrollee's captures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorix::tool {

// Lists the best `top` (0: all) by similarity; the exit status.
int IdentifyPairsInFolder(const std::string& probePath, int ppi, const std::string& dir, int16_t mode, std::size_t top,
                          int threads);
int IdentifyPairsInGalleryFile(const std::string& probePath, int ppi, const std::string& galleryPath, int16_t mode,
                               std::size_t top, int threads);

}  // namespace quorix::tool
