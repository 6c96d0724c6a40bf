// The MinutiaTable's lifecycle and its append rule.
#include "minutiae/minutia_table.h"

#include "base/allocation.h"
#include "minutiae/extraction.h"

namespace quorix {

bool InitMinutiaTable(MinutiaTable& table, uint8_t* image, int32_t width, int32_t height, int32_t traceLength) {
  table.image = image;
  table.width = width;
  table.height = height;
  table.traceLength = traceLength;
  table.capacity = kMinutiaInitialCapacity;
  table.count = 0;
  table.countLimit = INT16_MAX;
  table.minutiae = AllocateArray<Minutia>(table.capacity);
  if (table.minutiae == nullptr) return false;
  for (int32_t n = 0; n < 8; ++n) table.neighbourOffset[n] = NeighbourDy[n] * width + NeighbourDx[n];
  return true;
}

void ReleaseMinutiaTable(MinutiaTable& table) {
  ReleaseArray(table.minutiae);
  table.capacity = 0;
  table.count = 0;
}

// Growing may move the array. That only happens while the extraction runs, before any node of the
// capture refers to the records; afterwards nothing is appended and the records stay in place.
bool AppendMinutia(MinutiaTable& table, const Minutia& minutia) {
  if (table.count >= table.countLimit) return false;
  if (table.count == table.capacity) {
    if (!ResizeArray(table.minutiae, int64_t{table.capacity} + kMinutiaGrowth)) return false;
    table.capacity += kMinutiaGrowth;
  }
  table.minutiae[table.count++] = minutia;
  return true;
}

}  // namespace quorix
