// The rules a pairing grows by, shared by the comparison and the plain form its tests hold it to:
// the slacks, the error that orders the growth, the growth's heap, and the support count. Heap order
// and every tie are broken by minutia numbers, so the pairing is the same on every platform.
#pragma once

#include <cstdint>

#include "match/prepared_record.h"
#include "match/vector_angle.h"

namespace quorix::match {

constexpr int32_t kErrorScale = 64;     // each of the three gaps weighs up to this much
constexpr int32_t kRotationSlack = 24;  // a pair may turn this much against its root (about 34 degrees)
// A pair must also lie where the root's turn and shift put it, within a slack that grows with the
// distance from the root (the skin stretches more over a longer stretch).
constexpr int32_t kPlaceSlack = 8;         // pixels
constexpr int32_t kPlaceStretchShare = 8;  // plus one pixel per this many pixels from the root
// A minutia lies in the shared area when the other print has a minutia this close to it.
constexpr int64_t kSharedReach = 40;  // pixels

// One possible pair waiting in the growth's heap: the smaller the error, the sooner it is taken.
struct Step {
  int32_t error;
  uint16_t probe;
  uint16_t candidate;
};

// The gaps of two alike edges, each scaled to its tolerance, summed: the lower, the more alike.
inline int32_t EdgeError(const PairEdge& a, const PairEdge& b) {
  const int32_t lengthGap = a.length > b.length ? a.length - b.length : b.length - a.length;
  const int32_t tolerance = LengthTolerance(a.length > b.length ? a.length : b.length);
  return lengthGap * kErrorScale / tolerance +
         (AngleGap(a.atOwner, b.atOwner) + AngleGap(a.atTarget, b.atTarget)) * kErrorScale / kAngleSlack;
}

inline bool Before(const Step& a, const Step& b) {
  if (a.error != b.error) return a.error < b.error;
  if (a.probe != b.probe) return a.probe < b.probe;
  return a.candidate < b.candidate;
}

inline void PushStep(Step* heap, int64_t& size, Step step) {
  int64_t at = size++;
  while (at > 0) {
    const int64_t parent = (at - 1) / 2;
    if (!Before(step, heap[parent])) break;
    heap[at] = heap[parent];
    at = parent;
  }
  heap[at] = step;
}

inline Step PopStep(Step* heap, int64_t& size) {
  const Step top = heap[0];
  const Step last = heap[--size];
  int64_t at = 0;
  for (;;) {
    int64_t child = 2 * at + 1;
    if (child >= size) break;
    if (child + 1 < size && Before(heap[child + 1], heap[child])) ++child;
    if (!Before(heap[child], last)) break;
    heap[at] = heap[child];
    at = child;
  }
  heap[at] = last;
  return top;
}

// The turn that takes the probe minutia p's direction to the candidate minutia c's.
inline uint8_t Turn(const PreparedRecord& probe, const PreparedRecord& candidate, int32_t p, int32_t c) {
  return static_cast<uint8_t>(candidate.minutiae[c].direction - probe.minutiae[p].direction);
}

// Edges between paired minutiae whose partners are joined by an edge the test `alike` accepts in the
// candidate; probePartner[p] is p's partner, -1 where p is not paired.
template <typename Alike>
int32_t CountSupport(const PreparedRecord& probe, const PreparedRecord& candidate, const int16_t* probePartner,
                     Alike alike) {
  int32_t support = 0;
  for (int32_t p = 0; p < probe.minutiaCount; ++p) {
    const int32_t c = probePartner[p];
    if (c < 0) continue;
    for (int32_t a = probe.edgeStart[p]; a < probe.edgeStart[p + 1]; ++a) {
      const PairEdge& pe = probe.edges[a];
      const int32_t partner = probePartner[pe.target];
      if (partner < 0) continue;
      for (int32_t b = candidate.edgeStart[c]; b < candidate.edgeStart[c + 1]; ++b) {
        const PairEdge& ce = candidate.edges[b];
        if (ce.target != partner) continue;
        if (alike(pe, ce)) ++support;
        break;
      }
    }
  }
  return support;
}

}  // namespace quorix::match
