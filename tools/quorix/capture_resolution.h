// --dpi N: captures of a sensor of another resolution, resampled to the library's 500 ppi as they
// are read. At 500 (the default) an image is used exactly as decoded.
#pragma once

#include <string>

#include "cli.h"
#include "image_io.h"
#include "record_formats.h"

namespace quorix::tool {

// The --dpi value of the commands that process images (kDpiOption, 500 when absent); false after
// reporting a bad value.
bool ReadSensorDpiOption(const Command& command, const Arguments& arguments, int& ppi);

// LoadGreyImage, then the image resampled from `ppi` to 500 ppi (a notice says so).
bool LoadCapture(const std::string& path, int ppi, LoadedImage& loaded, std::string& error);

}  // namespace quorix::tool
