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
    const int64_t rowStart = y * w;
    const uint8_t* row = image + rowStart;
    const int32_t end = width - 1;
    for (int32_t x = NextSetColumn(row, 1, end); x < end; x = NextSetColumn(row, x + 1, end)) {
      const int64_t index = rowStart + x;
      if (image[index] != LabelRidge) continue;
      const int32_t neighbours = CountNeighbours(image, index, width);
      if (neighbours == kEndingNeighbourCount) {
        image[index] = LabelEndingCandidate;
      } else if (neighbours == kBifurcationNeighbourCount) {
        image[index] = LabelBifurcationCandidate;
      }
    }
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
    const int64_t rowStart = y * w;
    const uint8_t* row = image + rowStart;
    const int32_t end = width - 1;
    for (int32_t x = NextSetColumn(row, 1, end); x < end; x = NextSetColumn(row, x + 1, end)) {
      const int64_t index = rowStart + x;
      if (image[index] != LabelBifurcationCandidate) continue;
      for (const auto& pair : pairs) {
        uint8_t& first = image[index + pair[0]];
        uint8_t& second = image[index + pair[1]];
        if (first == LabelBifurcationCandidate && second == LabelBifurcationCandidate) {
          first = LabelRidge;
          second = LabelRidge;
          break;
        }
      }
    }
  }
}

}  // namespace

void MarkCandidates(uint8_t* image, int32_t width, int32_t height) {
  MarkEndsAndBranchPoints(image, width, height);
  ThinBifurcationClusters(image, width, height);
}

}  // namespace quorix
