// Minutiae detection: a candidate is accepted only if the skeleton lets it walk traceLength (20)
// pixels along each of its ridges, one for an ending and three for a bifurcation. This is what
// rejects spurs, bridges and short segments: their walks run into another candidate or an end.
// Accepted minutiae and their direction points are labelled LabelClaimed, which stops the walks of
// candidates visited later, so the raster order decides which minutiae exist.
#include <cstdint>

#include "minutiae/extraction.h"

namespace quorix {
namespace {

constexpr int32_t kBifurcationBranches = 3;

int64_t LinearIndex(const MinutiaTable& table, Point at) { return int64_t{at.y} * table.width + at.x; }

}  // namespace

// The start pixel's own value is never examined; every later pixel but the last must be plain
// ridge. The walk never steps straight back, but takes any other set neighbour that comes first.
int32_t TraceRidge(const MinutiaTable& table, int64_t fromIndex, Point& at) {
  const uint8_t* image = table.image;
  const int32_t* offsets = table.neighbourOffset;
  int64_t previous = fromIndex;
  int64_t current = LinearIndex(table, at);
  int32_t steps = 1;
  for (;;) {
    int32_t n = 0;
    for (; n < 8; ++n) {
      const int64_t next = current + offsets[n];
      if (image[next] != LabelBackground && next != previous) break;
    }
    const bool moved = n < 8;
    if (moved) {
      ++steps;
      previous = current;
      current += offsets[n];
      at.x += NeighbourDx[n];
      at.y += NeighbourDy[n];
    }
    // (">=" rather than "==" only matters for a trace length below 2, which would otherwise never end.)
    if (steps >= table.traceLength) return table.traceLength;
    if (!moved || image[current] != LabelRidge) return 0;
  }
}

// The first neighbour (in the neighbour order) whose walk succeeds gives the direction point.
bool CheckEnding(MinutiaTable& table, Point candidate) {
  const int64_t index = LinearIndex(table, candidate);
  for (int32_t n = 0; n < 8; ++n) {
    if (table.image[index + table.neighbourOffset[n]] == LabelBackground) continue;
    Point end{candidate.x + NeighbourDx[n], candidate.y + NeighbourDy[n]};
    if (TraceRidge(table, index, end) == table.traceLength) {
      table.image[index] = LabelClaimed;
      return AddEnding(table, candidate, end);
    }
  }
  return true;
}

// The 8 neighbours are blanked so that each walk leaves along its own branch, and every one of
// them is put back at the end, after AddBifurcation: a direction point that is one of them thus
// ends with its saved value, not LabelClaimed.
bool CheckBifurcation(MinutiaTable& table, Point candidate) {
  uint8_t* image = table.image;
  const int64_t index = LinearIndex(table, candidate);
  uint8_t saved[8];
  for (int32_t n = 0; n < 8; ++n) {
    uint8_t& neighbour = image[index + table.neighbourOffset[n]];
    saved[n] = neighbour;
    neighbour = LabelBackground;
  }

  Point branchEnds[kBifurcationBranches];
  int32_t branchCount = 0;
  for (int32_t n = 0; n < 8 && branchCount < kBifurcationBranches; ++n) {
    if (saved[n] == LabelBackground) continue;
    uint8_t& neighbour = image[index + table.neighbourOffset[n]];
    neighbour = saved[n];
    Point end{candidate.x + NeighbourDx[n], candidate.y + NeighbourDy[n]};
    const int32_t walked = TraceRidge(table, index, end);
    neighbour = LabelBackground;
    if (walked == table.traceLength) branchEnds[branchCount++] = end;
  }

  bool recorded = true;
  if (branchCount == kBifurcationBranches) {
    image[index] = LabelClaimed;
    recorded = AddBifurcation(table, candidate, branchEnds);
  }
  for (int32_t n = 0; n < 8; ++n) image[index + table.neighbourOffset[n]] = saved[n];
  return recorded;
}

// One raster pass over the interior; labels written by earlier checks are seen by later pixels.
// A check only ever turns candidates into claimed pixels (or puts back what it found), so the
// value is read again when each candidate of a group comes up. A minutia that cannot be recorded
// ends the pass: a capture missing one of its minutiae must not pass for a whole one.
bool DetectMinutiae(MinutiaTable& table) {
  const int64_t w = table.width;
  bool failed = false;
  for (int32_t y = 1; y < table.height - 1 && !failed; ++y) {
    const uint8_t* row = table.image + y * w;
    VisitRow(
        table.width,
        [&]([[maybe_unused]] int32_t x) {
#if QUORIX_SSE2
          using namespace group16;
          return Bits(_mm_or_si128(Equal(row + x, LabelEndingCandidate), Equal(row + x, LabelBifurcationCandidate)));
#else
          return kWholeGroup;
#endif
        },
        [&](int32_t x) {
          const uint8_t value = row[x];
          if (failed) return false;
          if (value == LabelEndingCandidate) {
            failed = !CheckEnding(table, Point{x, y});
          } else if (value == LabelBifurcationCandidate) {
            failed = !CheckBifurcation(table, Point{x, y});
          }
          return false;
        });
  }
  return !failed;
}

}  // namespace quorix
