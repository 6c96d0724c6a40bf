// Edge trimming: each side of the image loses the band from its edge to two lines past the densest
// of its 12 outermost lines. Afterwards the three outermost rows and columns are background, which
// lets every later pass read the 8 neighbours of a skeleton pixel without bounds checks.
#include <cstdint>

#include "minutiae/extraction.h"

namespace quorix {
namespace {

constexpr int32_t kExaminedLines = 12;  // lines counted per side, from the edge inward
constexpr int32_t kExtraLines = 2;      // cleared past the densest line

// One side, described by where its line i starts and how to step along it and across lines.
struct Side {
  int64_t firstLineStart;  // linear index of line 0's first pixel
  int64_t lineStep;        // from line i to line i + 1
  int64_t pixelStep;       // along a line
  int32_t lineLength;
};

int32_t DensestLine(const uint8_t* image, const Side& side) {
  int32_t counts[kExaminedLines] = {};
  for (int32_t i = 0; i < kExaminedLines; ++i) {
    const uint8_t* pixel = image + side.firstLineStart + i * side.lineStep;
    int32_t count = 0;
    for (int32_t j = 0; j < side.lineLength; ++j) count += pixel[j * side.pixelStep] != 0;
    counts[i] = count;
  }
  int32_t densest = 0;  // a tie goes to the line nearer the edge
  for (int32_t i = 1; i < kExaminedLines; ++i) {
    if (counts[i] > counts[densest]) densest = i;
  }
  return densest;
}

void ClearLines(uint8_t* image, const Side& side, int32_t lineCount) {
  for (int32_t i = 0; i < lineCount; ++i) {
    uint8_t* pixel = image + side.firstLineStart + i * side.lineStep;
    for (int32_t j = 0; j < side.lineLength; ++j) pixel[j * side.pixelStep] = LabelBackground;
  }
}

void TrimSide(uint8_t* image, const Side& side) { ClearLines(image, side, DensestLine(image, side) + kExtraLines + 1); }

}  // namespace

// Sides in the order left, right, top, bottom; each counts on the image the earlier ones trimmed.
void TrimEdges(uint8_t* image, int32_t width, int32_t height) {
  const int64_t w = width;
  const int64_t lastRow = (int64_t{height} - 1) * w;
  TrimSide(image, Side{0, 1, w, height});
  TrimSide(image, Side{w - 1, -1, w, height});
  TrimSide(image, Side{0, w, 1, width});
  TrimSide(image, Side{lastRow, -w, 1, width});
}

}  // namespace quorix
