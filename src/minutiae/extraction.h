// The extraction passes that ExtractMinutiae runs, in order, for the table's own use and for tests.
// Every pass works in place on the working image, and each pixel sees the changes made to the
// pixels visited before it: that order decides which minutiae exist.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "minutiae/minutia_table.h"

namespace quorix {

// Labels of the working image. It arrives holding only 0 and 255; "set" means any value but 0.
constexpr uint8_t LabelBackground = 0;
constexpr uint8_t LabelRidge = 255;
constexpr uint8_t LabelEdgeEnd = 127;               // first skeleton end met looking in from an edge
constexpr uint8_t LabelEndingCandidate = 128;       // exactly one set neighbour
constexpr uint8_t LabelBifurcationCandidate = 129;  // exactly three set neighbours
constexpr uint8_t LabelClaimed = 200;               // a recorded minutia or its direction point

// The neighbour order of every pass: east first, turning clockwise on screen (y grows downward).
// Wherever several neighbours qualify, the first in this order wins.
constexpr int32_t NeighbourDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int32_t NeighbourDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// Below this many pixels in either direction an image has no skeleton to speak of (the enhancement
// leaves it all 0) and the edge bands would not fit: such images yield no minutiae.
constexpr int32_t kMinimumExtractionSide = 16;

struct Point {
  int32_t x;
  int32_t y;
};

// The number of set pixels among the 8 neighbours of the pixel at `index`.
inline int32_t CountNeighbours(const uint8_t* image, int64_t index, int32_t width) {
  const uint8_t* above = image + index - width;
  const uint8_t* row = image + index;
  const uint8_t* below = image + index + width;
  return (above[-1] != 0) + (above[0] != 0) + (above[1] != 0) + (row[-1] != 0) + (row[1] != 0) + (below[-1] != 0) +
         (below[0] != 0) + (below[1] != 0);
}

// The first column in [x, end) of `row` whose pixel is set, or `end`. The skeleton covers a few
// percent of the image, so the raster passes skip background eight pixels at a time.
inline int32_t NextSetColumn(const uint8_t* row, int32_t x, int32_t end) {
  static_assert(std::endian::native == std::endian::little, "the lowest byte of a word is its first pixel");
  for (; x + 8 <= end; x += 8) {
    uint64_t word;
    std::memcpy(&word, row + x, sizeof word);
    if (word != 0) return x + std::countr_zero(word) / 8;
  }
  while (x < end && row[x] == LabelBackground) ++x;
  return x;
}

// Step 1: clears a band of 3..14 lines along each edge (left, right, top, bottom), reaching two
// lines past the densest of the 12 outermost lines of that side.
void TrimEdges(uint8_t* image, int32_t width, int32_t height);

// Step 2: one raster pass removing corner pixels where the skeleton is still two pixels thick.
void RemoveCorners(uint8_t* image, int32_t width, int32_t height);

// Step 3: one raster pass removing set pixels with exactly four set neighbours.
void RemoveFourNeighbourPixels(uint8_t* image, int32_t width, int32_t height);

// Step 4: labels LabelEdgeEnd on ends first met from the left, right, top and bottom.
void MarkEdgeEnds(uint8_t* image, int32_t width, int32_t height);

// Step 5: labels ending and bifurcation candidates, then thins clusters of bifurcation candidates.
void MarkCandidates(uint8_t* image, int32_t width, int32_t height);

// Step 6: validates every candidate by ridge walks, in raster order, and appends the accepted ones.
void DetectMinutiae(MinutiaTable& table);

// Walks along the ridge from `at` (a neighbour of the pixel at linear index `fromIndex`). Returns
// table.traceLength with `at` moved to the walk's end point, or 0 when the walk stops early.
int32_t TraceRidge(const MinutiaTable& table, int64_t fromIndex, Point& at);

void CheckEnding(MinutiaTable& table, Point candidate);
void CheckBifurcation(MinutiaTable& table, Point candidate);

// Append one record and label its direction point LabelClaimed. 1, or -1 when the array cannot
// grow (nothing appended, nothing labelled).
int32_t AddEnding(MinutiaTable& table, Point at, Point directionPoint);
int32_t AddBifurcation(MinutiaTable& table, Point at, const Point branchEnds[3]);

}  // namespace quorix
