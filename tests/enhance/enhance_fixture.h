// Helpers of the enhancement tests: a working set that gives its buffers back, and small
// hand-drawn images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "enhance/stages.h"
#include "enhance/working_set.h"
#include "engine/engine.h"

namespace quorix::test {

// Allocates the buffers when built and releases them when destroyed; copying is deleted so that
// each allocation is released once.
struct ScopedWorkingSet {
  WorkingSet set{};
  ScopedWorkingSet(int32_t width, int32_t height, int16_t mode = 2) {
    // A failed allocation is recorded as a non-fatal test failure, and construction still
    // completes.
    EXPECT_TRUE(AllocateWorkingSet(set, mode, width, height, 16, SegmentationThresholdForMode(mode)));
  }
  ~ScopedWorkingSet() { ReleaseWorkingSet(set); }
  ScopedWorkingSet(const ScopedWorkingSet&) = delete;
  ScopedWorkingSet& operator=(const ScopedWorkingSet&) = delete;
  // Wraps the set's Gabor response and block order buffers for the fast Gabor filter.
  enhance::GaborScratch Gabor() const {
    const EnhanceScratch& s = set.scratch;
    return enhance::GaborScratch{s.gaborResponses, s.blockOrder};
  }
};

// A binary image drawn with '#' (255) and '.' (0), one string per row.
struct Drawing {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

inline Drawing Draw(const std::vector<std::string>& rows) {
  Drawing d;
  d.height = static_cast<int32_t>(rows.size());
  // The width is taken from the first row, so every row is expected to have that length.
  d.width = static_cast<int32_t>(rows.front().size());
  for (const std::string& row : rows) {
    for (char c : row) d.pixels.push_back(c == '#' ? 255 : 0);
  }
  return d;
}

// Reverses Draw, but any nonzero byte becomes '#'; for example, pixels {0, 255, 7, 0} at width 2
// give ".#" and "#.".
inline std::vector<std::string> Picture(const std::vector<uint8_t>& pixels, int32_t width) {
  std::vector<std::string> rows;
  for (size_t i = 0; i < pixels.size(); i += static_cast<size_t>(width)) {
    std::string row;
    for (int32_t x = 0; x < width; ++x) row += pixels[i + static_cast<size_t>(x)] != 0 ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

}  // namespace quorix::test
