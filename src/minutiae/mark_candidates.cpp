// Candidate marking: every plain skeleton end becomes an ending candidate and every branch point a
// bifurcation candidate; then clusters of bifurcation candidates are thinned so that a junction
// drawn as an L of three candidates keeps only its corner. The ridge walks validate them later.
#include <cstdint>

#include "minutiae/extraction.h"

namespace quorix {
namespace {

constexpr int32_t kEndingNeighbourCount = 1;
constexpr int32_t kBifurcationNeighbourCount = 3;

// Pass 1: relabelling keeps every pixel set, so the counts (and the pass order) are unaffected.
void MarkEndsAndBranchPoints(uint8_t* image, int32_t width, int32_t height) {
  const int64_t w = width;
  for (int32_t y = 1; y < height - 1; ++y) {
    uint8_t* row = image + y * w;
    VisitRow(
        width,
        [&]([[maybe_unused]] int32_t x) {
#if QUORIX_SSE2
          using namespace group16;
          const uint8_t* p = row + x;
          const __m128i counts = NeighbourCounts(p, w);
          const __m128i endOrBranch =
              _mm_or_si128(CountIs(counts, kEndingNeighbourCount), CountIs(counts, kBifurcationNeighbourCount));
          return Bits(_mm_and_si128(Equal(p, LabelRidge), endOrBranch));
#else
          return kWholeGroup;
#endif
        },
        [&](int32_t x) {
          if (row[x] != LabelRidge) return false;
          const int32_t neighbours = CountNeighbours(row, x, width);
          if (neighbours == kEndingNeighbourCount) {
            row[x] = LabelEndingCandidate;
          } else if (neighbours == kBifurcationNeighbourCount) {
            row[x] = LabelBifurcationCandidate;
          }
          return false;  // no other pixel's rule changes
        });
  }
}

// Pass 2: at a bifurcation candidate, the first pair of perpendicular edge neighbours (east-north,
// north-west, west-south, east-south) that are both candidates is demoted to plain ridge. A demoted
// neighbour is no longer a candidate when the pass reaches it, so the raster order matters.
void ThinBifurcationClusters(uint8_t* image, int32_t width, int32_t height) {
  const int64_t w = width;
  const int64_t east = 1;
  const int64_t west = -1;
  const int64_t north = -w;
  const int64_t south = w;
  const int64_t pairs[4][2] = {{east, north}, {north, west}, {west, south}, {east, south}};
  for (int32_t y = 1; y < height - 1; ++y) {
    uint8_t* row = image + y * w;
    VisitRow(
        width,
        [&]([[maybe_unused]] int32_t x) {
#if QUORIX_SSE2
          return group16::Bits(group16::Equal(row + x, LabelBifurcationCandidate));
#else
          return kWholeGroup;
#endif
        },
        [&](int32_t x) {
          // A demotion only ever takes candidates away, which this test sees when it comes to them.
          if (row[x] != LabelBifurcationCandidate) return false;
          for (const auto& pair : pairs) {
            uint8_t& first = row[x + pair[0]];
            uint8_t& second = row[x + pair[1]];
            if (first == LabelBifurcationCandidate && second == LabelBifurcationCandidate) {
              first = LabelRidge;
              second = LabelRidge;
              break;
            }
          }
          return false;
        });
  }
}

}  // namespace

void MarkCandidates(uint8_t* image, int32_t width, int32_t height) {
  MarkEndsAndBranchPoints(image, width, height);
  ThinBifurcationClusters(image, width, height);
}

}  // namespace quorix
