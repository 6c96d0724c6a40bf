// The probe of an identification, read from a file: an image, or an FP code (also one converted
// from a standard minutiae record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image_io.h"

namespace quorix::tool {

struct Probe {
  bool isImage = false;
  LoadedImage image;
  std::vector<uint8_t> fpCode;
  std::size_t minutiae = 0;  // of an FP code (an image's are known once it is processed)
};

// Reads the probe; false after reporting what is wrong with it.
// An image is resampled from `ppi` to 500 ppi.
bool LoadProbe(const std::string& path, int ppi, Probe& probe);

}  // namespace quorix::tool
