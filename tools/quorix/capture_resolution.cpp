/*
 * Reads the --dpi option into a resolution and loads images taken at it. LoadCapture resamples to
 * 500 ppi only when that resolution differs from kNativePpi, so ReadSensorDpiOption's result is
 * what a caller passes on.
 */
#include "capture_resolution.h"

#include "quorix.hpp"

namespace quorix::tool {

bool ReadSensorDpiOption(const Command& command, const Arguments& arguments, int& ppi) {
  // The default is stored before anything can fail, so after a false return `ppi` still holds
  // kNativePpi.
  ppi = kNativePpi;
  const std::string* text = arguments.Value("--dpi");
  if (text == nullptr) return true;
  int64_t value = 0;
  if (!ParseInteger(*text, QUORIX_LOWEST_PPI, QUORIX_HIGHEST_PPI, value)) {
    UsageError(command, "--dpi takes a resolution from 200 to 2000 pixels per inch, not '" + *text + "'");
    return false;
  }
  ppi = static_cast<int>(value);
  return true;
}

bool LoadCapture(const std::string& path, int ppi, LoadedImage& loaded, std::string& error) {
  if (!LoadGreyImage(path, loaded, error)) return false;
  if (ppi == kNativePpi) return true;
  Result<GreyImage> resampled = ResampleTo500Ppi(loaded.image.view(), ppi);
  if (!resampled.ok()) {
    error = std::string("cannot resample it from ") + std::to_string(ppi) + " ppi: " + StatusMessage(resampled.status);
    return false;
  }
  // The decoded size is taken before the move, since the notice names both the old and the new
  // dimensions.
  const std::string size = std::to_string(loaded.image.width) + " x " + std::to_string(loaded.image.height);
  loaded.image = std::move(resampled.value);
  const std::string note = "resampled from " + std::to_string(ppi) + " ppi (" + size + ") to 500 ppi (" +
                           std::to_string(loaded.image.width) + " x " + std::to_string(loaded.image.height) + ")";
  // A notice already set by LoadGreyImage is kept, and this one is joined to it with "; ".
  loaded.notice = loaded.notice.empty() ? note : loaded.notice + "; " + note;
  return true;
}

}  // namespace quorix::tool
