/*
 * Refuses a minutia set that a format cannot hold and reports only the first failure: a side
 * outside 1..maxSide, more than maxCount minutiae, then the first minutia outside the image.
 */
#include "formats/export_limits.h"

namespace quorix {

bool CheckExportable(const MinutiaSet& set, const char* formatName, int32_t maxCount, int32_t maxSide,
                     FormatProblem& problem) {
  if (set.width < 1 || set.height < 1 || set.width > maxSide || set.height > maxSide) {
    return Refuse(problem, FormatCannotHold, "image size %dx%d: %s takes sides of 1 to %d pixels", set.width,
                  set.height, formatName, maxSide);
  }
  if (set.count > maxCount) {
    return Refuse(problem, FormatCannotHold, "%d minutiae: %s holds at most %d", set.count, formatName, maxCount);
  }
  for (int32_t i = 0; i < set.count; ++i) {
    const RecordMinutia& m = set.minutiae[i];
    // Bounding by the image, which already lies within maxSide, also keeps every coordinate within
    // the format's range.
    if (m.x < 0 || m.x >= set.width || m.y < 0 || m.y >= set.height) {
      return Refuse(problem, FormatCannotHold, "minutia %d at (%d, %d) lies outside the %dx%d image", i, m.x, m.y,
                    set.width, set.height);
    }
  }
  return true;
}

}  // namespace quorix
