// Minutiae sets for the pair matcher's tests: a plausible print made from a seed, moved and
// turned copies of it, and FP codes of them.
#pragma once

#include <cstdint>
#include <vector>

#include "match/prepared_record.h"

namespace quorix::test {

// `count` minutiae at least 12 pixels apart in a 300 x 360 area, directions spread over the turn.
std::vector<match::PointMinutia> SeededMinutiae(uint32_t seed, int32_t count);

// The set turned by `degrees` about (150, 180), then moved by (dx, dy). Positions and direction
// points are rounded to whole pixels, as an extractor would give them.
std::vector<match::PointMinutia> Moved(const std::vector<match::PointMinutia>& minutiae, double degrees, int32_t dx,
                                       int32_t dy);

// The FP code of a set (kind 1, CRC sealed).
std::vector<uint8_t> FPCodeOf(const std::vector<match::PointMinutia>& minutiae);

// A prepared record that releases itself.
struct ScopedRecord {
  match::PreparedRecord record;
  ScopedRecord() = default;
  ~ScopedRecord() { match::ReleasePreparedRecord(record); }
  ScopedRecord(const ScopedRecord&) = delete;
  ScopedRecord& operator=(const ScopedRecord&) = delete;
};

}  // namespace quorix::test
