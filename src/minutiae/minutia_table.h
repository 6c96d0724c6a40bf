// The MinutiaTable, a capture's extractor and the owner of its Minutia array. What other subsystems may call:
// initialise a table over a skeleton, run the extraction, append, release.
#pragma once

#include <cstdint>

#include "base/minutia.h"

namespace quorix {

constexpr int32_t kMinutiaInitialCapacity = 400;
constexpr int32_t kMinutiaGrowth = 100;
constexpr int32_t kTraceLength = 20;

struct MinutiaTable {
  int32_t width;
  int32_t height;
  uint8_t* image;  // the engine's working image, labelled in place; not owned
  int32_t traceLength;
  Minutia* minutiae;  // owned
  int32_t capacity;
  int32_t count;
  // The most minutiae the capture may have: one more fails the extraction at once, as nothing the
  // caller asked for could be made of it (an FP code holds at most 8190, a capture's count is 16 bits).
  int32_t countLimit;
  // Linear steps to the 8 neighbours (east first, turning clockwise on screen), from `width`.
  // Kept per table rather than process-wide: every extraction uses the offsets of its own image.
  int32_t neighbourOffset[8];
};

// Stores the image and sizes, obtains 400 records; the count limit is the 16-bit count's. False when
// the array cannot be had (the table must then not be used for extraction).
[[nodiscard]] bool InitMinutiaTable(MinutiaTable& table, uint8_t* image, int32_t width, int32_t height,
                                    int32_t traceLength);

// Runs the whole extraction over the table's image. False when an accepted minutia cannot be
// appended (no memory, or past the count limit): the capture is then not whole and must fail.
[[nodiscard]] bool ExtractMinutiae(MinutiaTable& table);

// Releases the array; the table is left empty (no array, capacity 0, count 0).
void ReleaseMinutiaTable(MinutiaTable& table);

// Appends one record, growing the array by 100 when full. False when it cannot grow or the table
// already holds countLimit records (nothing appended, table unchanged).
[[nodiscard]] bool AppendMinutia(MinutiaTable& table, const Minutia& minutia);

}  // namespace quorix
