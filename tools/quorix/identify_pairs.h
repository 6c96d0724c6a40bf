// Identification with the pair matcher (quorix identify PROBE DIR --matcher pairs): the probe, an
// image, an FP code or a finger record, against the finger records (*.qfr) of a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorix::tool {

// Lists the best `top` (0: all) by similarity; the exit status.
int IdentifyPairsInFolder(const std::string& probePath, const std::string& dir, int16_t mode, std::size_t top,
                          int threads);

}  // namespace quorix::tool
