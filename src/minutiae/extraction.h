// The extraction passes that ExtractMinutiae runs, in order, for the table's own use and for tests.
// Every pass works in place on the working image, and each pixel sees the changes made to the
// pixels visited before it: that order decides which minutiae exist.
#pragma once

#include <bit>
#include <cstdint>

#include "base/byte_fields.h"
#include "base/sse2.h"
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

#if QUORIX_SSE2
// 16 neighbouring pixels at once, for the raster passes: a group is tested as a whole and only its
// candidates are then visited one by one.
namespace group16 {

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Equal(const uint8_t* p, uint8_t value) {
  return _mm_cmpeq_epi8(Load(p), _mm_set1_epi8(static_cast<char>(value)));
}
inline __m128i Clear(const uint8_t* p) { return Equal(p, LabelBackground); }  // 0xFF where clear
inline uint32_t Bits(__m128i flags) { return static_cast<uint32_t>(_mm_movemask_epi8(flags)); }

// The set neighbours of each of the 16 pixels from `p` (all of them interior), as bytes 0..8.
inline __m128i NeighbourCounts(const uint8_t* p, int64_t width) {
  const uint8_t* above = p - width;
  const uint8_t* below = p + width;
  __m128i clear = _mm_add_epi8(Clear(above - 1), Clear(above));  // −1 per clear neighbour
  clear = _mm_add_epi8(clear, Clear(above + 1));
  clear = _mm_add_epi8(clear, Clear(p - 1));
  clear = _mm_add_epi8(clear, Clear(p + 1));
  clear = _mm_add_epi8(clear, Clear(below - 1));
  clear = _mm_add_epi8(clear, Clear(below));
  clear = _mm_add_epi8(clear, Clear(below + 1));
  return _mm_add_epi8(_mm_set1_epi8(8), clear);
}

inline __m128i CountIs(__m128i counts, int32_t n) {
  return _mm_cmpeq_epi8(counts, _mm_set1_epi8(static_cast<char>(n)));
}

}  // namespace group16
#endif

// Where a group test has no SSE2: every pixel of the group is a candidate.
constexpr uint32_t kWholeGroup = 0xFFFF;

// One interior row (columns 1 .. width − 2) in raster order. `test(x)` gives bits for the pixels
// x .. x + 15 as the image stands, covering at least every pixel `visit` would act on; `visit(x)`
// applies the pass's rule to one pixel and returns whether it changed the image, in which case the
// rest of the group is tested anew (a change may make or unmake candidates further along).
// Columns after the last whole group go to `visit` directly.
template <class Test, class Visit>
inline void VisitRow(int32_t width, Test test, Visit visit) {
  int32_t x = 1;
  for (; x + 16 <= width - 1; x += 16) {
    for (uint32_t bits = test(x); bits != 0;) {
      const int32_t i = std::countr_zero(bits);
      bits &= bits - 1;
      if (visit(x + i)) bits = test(x) & ~((2u << i) - 1);
    }
  }
  for (; x < width - 1; ++x) visit(x);
}

// The first column in [x, end) of `row` whose pixel is set, or `end`. The skeleton covers a few
// percent of the image, so the raster passes skip background eight pixels at a time.
inline int32_t NextSetColumn(const uint8_t* row, int32_t x, int32_t end) {
#if QUORIX_SSE2
  for (; x + 16 <= end; x += 16) {
    const uint32_t set = ~group16::Bits(group16::Clear(row + x)) & kWholeGroup;
    if (set != 0) return x + std::countr_zero(set);
  }
#endif
  for (; x + 8 <= end; x += 8) {
    const uint64_t word = ReadU64(row + x);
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
// False as soon as an accepted minutia cannot be appended (the pass stops there).
[[nodiscard]] bool DetectMinutiae(MinutiaTable& table);

// Walks along the ridge from `at` (a neighbour of the pixel at linear index `fromIndex`). Returns
// table.traceLength with `at` moved to the walk's end point, or 0 when the walk stops early.
int32_t TraceRidge(const MinutiaTable& table, int64_t fromIndex, Point& at);

// False when the candidate was accepted but cannot be appended; true otherwise, accepted or not.
[[nodiscard]] bool CheckEnding(MinutiaTable& table, Point candidate);
[[nodiscard]] bool CheckBifurcation(MinutiaTable& table, Point candidate);

// Append one record and label its direction point LabelClaimed. False when the array cannot grow
// (nothing appended, nothing labelled).
[[nodiscard]] bool AddEnding(MinutiaTable& table, Point at, Point directionPoint);
[[nodiscard]] bool AddBifurcation(MinutiaTable& table, Point at, const Point branchEnds[3]);

}  // namespace quorix
