/*
 * Reference versions of the skeleton passes: each is a plain raster loop over the interior pixels
 * that edits the image in place. Because the edits are in place, a change at one pixel is seen by
 * every pixel visited after it. The two helpers treat any nonzero byte as set, whatever its label.
 * PlainDetectMinutiae reads the labels the other passes leave and hands each candidate to the
 * library's checks.
 */
#include "plain_passes.h"

#include "minutiae/extraction.h"

namespace quorix::test {
namespace {

// Any nonzero label counts as set, so edge ends and candidates still count as neighbours.
bool Set(const uint8_t* image, int32_t width, int32_t x, int32_t y) { return image[y * width + x] != 0; }

// Counts the set pixels among the eight around (x, y). No bounds are checked, so the caller must
// keep (x, y) at least one pixel inside the image.
int32_t Neighbours(const uint8_t* image, int32_t width, int32_t x, int32_t y) {
  int32_t count = 0;
  for (int32_t dy = -1; dy <= 1; ++dy) {
    for (int32_t dx = -1; dx <= 1; ++dx) count += (dx != 0 || dy != 0) && Set(image, width, x + dx, y + dy) ? 1 : 0;
  }
  return count;
}

// The scan of one line from its edge: past background and edge ends to the first other pixel,
// labelled an edge end when it has one set neighbour.
void ScanLine(uint8_t* image, int32_t width, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t steps) {
  // Steps at most `steps` pixels by (dx, dy). Background and existing edge ends are skipped, so a
  // later scan passes over ends that an earlier side marked.
  for (int32_t i = 0; i < steps; ++i, x += dx, y += dy) {
    uint8_t& pixel = image[y * width + x];
    if (pixel == LabelBackground || pixel == LabelEdgeEnd) continue;
    // The scan stops at this pixel whatever its count, so the rest of the line is never looked at.
    if (Neighbours(image, width, x, y) == 1) pixel = LabelEdgeEnd;
    return;
  }
}

}  // namespace

// Example: with north and east set and no diagonals, edges is 2 and neither opposite pair is set,
// so the pixel is cleared.
void PlainRemoveCorners(uint8_t* image, int32_t width, int32_t height) {
  for (int32_t y = 1; y < height - 1; ++y) {
    for (int32_t x = 1; x < width - 1; ++x) {
      if (!Set(image, width, x, y)) continue;
      if (Set(image, width, x - 1, y - 1) || Set(image, width, x + 1, y - 1) || Set(image, width, x - 1, y + 1) ||
          Set(image, width, x + 1, y + 1)) {
        continue;
      }
      const bool n = Set(image, width, x, y - 1), e = Set(image, width, x + 1, y);
      const bool s = Set(image, width, x, y + 1), w = Set(image, width, x - 1, y);
      const int32_t edges = n + e + s + w;
      // Two opposite edges (a straight line) keep the pixel, and so do four (a crossing).
      if (edges == 3 || (edges == 2 && !(n && s) && !(e && w))) image[y * width + x] = LabelBackground;
    }
  }
}

void PlainRemoveFourNeighbourPixels(uint8_t* image, int32_t width, int32_t height) {
  for (int32_t y = 1; y < height - 1; ++y) {
    for (int32_t x = 1; x < width - 1; ++x) {
      // A pixel cleared earlier lowers the count of the neighbours visited after it, so of two
      // adjacent four-neighbour pixels only the first goes.
      if (Set(image, width, x, y) && Neighbours(image, width, x, y) == 4) image[y * width + x] = LabelBackground;
    }
  }
}

void PlainMarkEdgeEnds(uint8_t* image, int32_t width, int32_t height) {
  // The order is rows from the left, rows from the right, columns from the top, columns from the
  // bottom. Each scan spans the interior from one side to the other.
  for (int32_t y = 1; y < height - 1; ++y) ScanLine(image, width, 1, y, 1, 0, width - 2);
  for (int32_t y = 1; y < height - 1; ++y) ScanLine(image, width, width - 2, y, -1, 0, width - 2);
  for (int32_t x = 1; x < width - 1; ++x) ScanLine(image, width, x, 1, 0, 1, height - 2);
  for (int32_t x = 1; x < width - 1; ++x) ScanLine(image, width, x, height - 2, 0, -1, height - 2);
}

void PlainMarkCandidates(uint8_t* image, int32_t width, int32_t height) {
  for (int32_t y = 1; y < height - 1; ++y) {
    for (int32_t x = 1; x < width - 1; ++x) {
      uint8_t& pixel = image[y * width + x];
      // Only plain ridge pixels are relabelled, so edge ends never become candidates.
      if (pixel != LabelRidge) continue;
      const int32_t n = Neighbours(image, width, x, y);
      if (n == 1) pixel = LabelEndingCandidate;
      if (n == 3) pixel = LabelBifurcationCandidate;
    }
  }
  // Each pair is two {dx, dy} edge neighbours, tried in the order east-north, north-west,
  // west-south, east-south.
  const int32_t pairs[4][2][2] = {{{1, 0}, {0, -1}}, {{0, -1}, {-1, 0}}, {{-1, 0}, {0, 1}}, {{1, 0}, {0, 1}}};
  for (int32_t y = 1; y < height - 1; ++y) {
    for (int32_t x = 1; x < width - 1; ++x) {
      if (image[y * width + x] != LabelBifurcationCandidate) continue;
      for (const auto& pair : pairs) {
        uint8_t& first = image[(y + pair[0][1]) * width + x + pair[0][0]];
        uint8_t& second = image[(y + pair[1][1]) * width + x + pair[1][0]];
        if (first == LabelBifurcationCandidate && second == LabelBifurcationCandidate) {
          first = LabelRidge;
          second = LabelRidge;
          // Only the first qualifying pair is reset, and the centre stays a candidate.
          break;
        }
      }
    }
  }
}

bool PlainDetectMinutiae(MinutiaTable& table) {
  bool recorded = true;
  for (int32_t y = 1; y < table.height - 1; ++y) {
    for (int32_t x = 1; x < table.width - 1; ++x) {
      const uint8_t value = table.image[y * table.width + x];
      // The &= does not short-circuit, so every candidate is still checked after a failure.
      if (value == LabelEndingCandidate) recorded &= CheckEnding(table, Point{x, y});
      if (value == LabelBifurcationCandidate) recorded &= CheckBifurcation(table, Point{x, y});
    }
  }
  return recorded;
}

}  // namespace quorix::test
