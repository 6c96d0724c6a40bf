// Root voting, growth and support counting. Heap order and every tie are broken by minutia
// numbers, so the pairing, and the score, are the same on every platform and for either thread.
#include "match/pair_matcher.h"

#include <algorithm>

#include "base/allocation.h"
#include "match/pairing_steps.h"
#include "match/vector_angle.h"

namespace quorix::match {

namespace {

// Whether two edges are alike: both angles within kAngleSlack, the lengths within
// LengthTolerance of the longer one (tested without a division: gap - slack <= L / share exactly
// when (gap - slack) x share <= L).
// The tests are combined with & rather than &&: about one edge pair in six passes, and a branch
// per test would be mispredicted far more often than the few instructions it could save.
inline bool AnglesAlike(const PairEdge& a, const PairEdge& b) {
  const bool owner = AnglesWithin(a.atOwner, b.atOwner, kAngleSlack);
  const bool target = AnglesWithin(a.atTarget, b.atTarget, kAngleSlack);
  return owner & target;
}

inline bool EdgesAlike(const PairEdge& a, const PairEdge& b) {
  const int32_t longer = a.length > b.length ? a.length : b.length;
  const int32_t lengthGap = a.length > b.length ? a.length - b.length : b.length - a.length;
  return AnglesAlike(a, b) & ((lengthGap - kLengthSlack) * kLengthStretchShare <= longer);
}

// The lengths an edge alike to one of `length` may have: [ShortestAlike, LongestAlike]. The
// shorter side is the length less its tolerance; the longer side solves (b - L - slack) x share <= b
// for b. Both bounds grow with the length, and an owner's edges come nearest first, so the alike
// edges of one owner pair are found by a window that only moves forward.
inline int32_t ShortestAlike(int32_t length) { return length - LengthTolerance(length); }
inline int32_t LongestAlike(int32_t length) {
  return (length + kLengthSlack) * kLengthStretchShare / (kLengthStretchShare - 1);
}

bool Reserve(MatchScratch& scratch, int32_t n, int32_t m) {
  const int64_t votes = int64_t{n} * m;
  if (votes > scratch.voteCapacity) {
    if (!ResizeArray(scratch.votes, votes)) return false;
    scratch.voteCapacity = votes;
  }
  const int32_t partners = n > m ? n : m;
  if (partners > scratch.partnerCapacity) {
    if (!ResizeArray(scratch.probePartner, partners) || !ResizeArray(scratch.candidatePartner, partners)) return false;
    scratch.partnerCapacity = partners;
  }
  // Each paired probe minutia pushes at most one step per edge pair: n x K x K, plus the root.
  const int64_t steps = int64_t{n} * kNeighbourCount * kNeighbourCount + 1;
  if (steps > scratch.heapCapacity) {
    if (!ResizeArray(scratch.heap, steps)) return false;
    scratch.heapCapacity = steps;
  }
  return true;
}

// The candidate's edges are looked up in the probe's index: in a search the probe stays the same
// while the candidates change, so the probe's index stays in the cache. Alike is symmetric, so the
// votes are those of the other way round.
void Vote(const PreparedRecord& probe, const PreparedRecord& candidate, uint16_t* votes) {
  const int32_t m = candidate.minutiaCount;
  for (int64_t v = 0; v < int64_t{probe.minutiaCount} * m; ++v) votes[v] = 0;
  for (int32_t e = 0; e < candidate.edgeCount; ++e) {
    const PairEdge& ce = candidate.edges[e];
    const int32_t length = ce.length / kLengthCellWidth;
    const int32_t cell =
        ((length < kLengthCells ? length : kLengthCells - 1) * kAngleCells + ce.atOwner / kAngleCellWidth) *
            kAngleCells +
        ce.atTarget / kAngleCellWidth;
    // Every edge of the cell adds its verdict, 0 or 1: no branch to mispredict.
    for (int32_t k = probe.cellStart[cell]; k < probe.cellStart[cell + 1]; ++k) {
      const PairEdge& pe = probe.edges[probe.cellEdges[k]];
      const auto alike = static_cast<uint16_t>(EdgesAlike(pe, ce));
      votes[pe.owner * m + ce.owner] = static_cast<uint16_t>(votes[pe.owner * m + ce.owner] + alike);
      votes[pe.target * m + ce.target] = static_cast<uint16_t>(votes[pe.target * m + ce.target] + alike);
    }
  }
}

struct Root {
  int32_t votes;
  uint16_t probe;
  uint16_t candidate;
};

// The best-voted pairs, most votes first (ties: lower probe, then lower candidate number). One
// comparison per count against the lowest that still gets in: once the list is full it is rarely
// passed, so the branch is well predicted.
int32_t ChooseRoots(const uint16_t* votes, int32_t n, int32_t m, Root* roots) {
  const int64_t total = int64_t{n} * m;
  int32_t count = 0;
  int32_t floor = 1;  // one alike edge is not yet evidence
  for (int64_t i = 0; i < total; ++i) {
    const int32_t v = votes[i];
    if (v <= floor) continue;
    int32_t at = count < kRootCount ? count++ : count - 1;
    while (at > 0 && roots[at - 1].votes < v) {
      roots[at] = roots[at - 1];
      --at;
    }
    roots[at] = Root{v, static_cast<uint16_t>(i / m), static_cast<uint16_t>(i % m)};
    if (count == kRootCount) floor = roots[kRootCount - 1].votes;
  }
  return count;
}

// A root's turn and shift, looked up once per growth.
struct RootFrame {
  int64_t probeX, probeY;          // the root's probe minutia
  int64_t candidateX, candidateY;  // and its candidate minutia
  int64_t cosine, sine;            // of the turn, as TurnVector takes them
  uint8_t turn;
};

RootFrame FrameOf(const PreparedRecord& probe, const PreparedRecord& candidate, const Root& root) {
  const PairMinutia& p0 = probe.minutiae[root.probe];
  const PairMinutia& c0 = candidate.minutiae[root.candidate];
  const auto turn = static_cast<uint8_t>(c0.direction - p0.direction);
  return RootFrame{p0.x, p0.y, c0.x, c0.y, CosineOf(turn), SineOf(turn), turn};
}

// Whether the probe minutia p lands near the candidate minutia c once the root's turn and shift are
// applied.
bool InPlace(const PreparedRecord& probe, const PreparedRecord& candidate, const RootFrame& frame, int32_t p,
             int32_t c) {
  const int64_t dx = probe.minutiae[p].x - frame.probeX, dy = probe.minutiae[p].y - frame.probeY;
  int64_t tx = 0, ty = 0;
  TurnVectorBy(dx, dy, frame.cosine, frame.sine, tx, ty);
  const int64_t gx = frame.candidateX + tx - candidate.minutiae[c].x,
                gy = frame.candidateY + ty - candidate.minutiae[c].y;
  const int64_t gap = gx * gx + gy * gy;
  // The distance from the root lies between max(|dx|, |dy|) and |dx| + |dy|: most pairs are decided
  // by these bounds, and the root is taken only between them.
  const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  const int64_t least = kPlaceSlack + (ax > ay ? ax : ay) / kPlaceStretchShare;
  if (gap <= least * least) return true;
  const int64_t most = kPlaceSlack + (ax + ay) / kPlaceStretchShare + 1;
  if (gap > most * most) return false;
  const int64_t slack = kPlaceSlack + VectorLength(dx, dy) / kPlaceStretchShare;
  return gap <= slack * slack;
}

// Grows one pairing from the root; returns the number of pairs. Partners are left in the scratch.
int32_t Grow(const PreparedRecord& probe, const PreparedRecord& candidate, const Root& root, MatchScratch& scratch) {
  for (int32_t p = 0; p < probe.minutiaCount; ++p) scratch.probePartner[p] = -1;
  for (int32_t c = 0; c < candidate.minutiaCount; ++c) scratch.candidatePartner[c] = -1;
  const RootFrame frame = FrameOf(probe, candidate, root);
  int64_t size = 0;
  PushStep(scratch.heap, size, Step{0, root.probe, root.candidate});
  int32_t pairs = 0;
  while (size > 0) {
    const Step step = PopStep(scratch.heap, size);
    if (scratch.probePartner[step.probe] >= 0 || scratch.candidatePartner[step.candidate] >= 0) continue;
    scratch.probePartner[step.probe] = static_cast<int16_t>(step.candidate);
    scratch.candidatePartner[step.candidate] = static_cast<int16_t>(step.probe);
    ++pairs;
    // The order of the pushes does not matter: the heap's order is total.
    const int32_t candidateEnd = candidate.edgeStart[step.candidate + 1];
    int32_t first = candidate.edgeStart[step.candidate];
    for (int32_t a = probe.edgeStart[step.probe]; a < probe.edgeStart[step.probe + 1]; ++a) {
      const PairEdge& pe = probe.edges[a];
      if (scratch.probePartner[pe.target] >= 0) continue;
      const int32_t shortest = ShortestAlike(pe.length), longest = LongestAlike(pe.length);
      while (first < candidateEnd && candidate.edges[first].length < shortest) ++first;
      for (int32_t b = first; b < candidateEnd && candidate.edges[b].length <= longest; ++b) {
        const PairEdge& ce = candidate.edges[b];
        if (!AnglesAlike(pe, ce)) continue;
        if (scratch.candidatePartner[ce.target] >= 0) continue;
        if (!AnglesWithin(Turn(probe, candidate, pe.target, ce.target), frame.turn, kRotationSlack)) continue;
        if (!InPlace(probe, candidate, frame, pe.target, ce.target)) continue;
        PushStep(scratch.heap, size, Step{EdgeError(pe, ce), pe.target, ce.target});
      }
    }
  }
  return pairs;
}

// Counts the minutiae of each record that have a minutia of the other within kSharedReach once the
// root's turn and shift lay the probe over the candidate.
void CountShared(const PreparedRecord& probe, const PreparedRecord& candidate, const Root& root, MatchScratch& scratch,
                 Pairing& pairing) {
  const RootFrame frame = FrameOf(probe, candidate, root);
  int16_t* candidateHit = scratch.candidatePartner;  // free again once the pairing is counted
  for (int32_t c = 0; c < candidate.minutiaCount; ++c) candidateHit[c] = 0;
  int32_t probeShared = 0;
  for (int32_t p = 0; p < probe.minutiaCount; ++p) {
    int64_t tx = 0, ty = 0;
    TurnVectorBy(probe.minutiae[p].x - frame.probeX, probe.minutiae[p].y - frame.probeY, frame.cosine, frame.sine, tx,
                 ty);
    const int64_t x = frame.candidateX + tx, y = frame.candidateY + ty;
    bool hit = false;
    for (int32_t c = 0; c < candidate.minutiaCount; ++c) {
      // Without branches: a gap beyond the reach on either axis is clamped just past it, which
      // keeps it out of reach and its square small.
      const int64_t gx = std::clamp<int64_t>(x - candidate.minutiae[c].x, -kSharedReach - 1, kSharedReach + 1);
      const int64_t gy = std::clamp<int64_t>(y - candidate.minutiae[c].y, -kSharedReach - 1, kSharedReach + 1);
      const bool near = gx * gx + gy * gy <= kSharedReach * kSharedReach;
      hit |= near;
      candidateHit[c] = static_cast<int16_t>(candidateHit[c] | static_cast<int16_t>(near));
    }
    probeShared += hit ? 1 : 0;
  }
  int32_t candidateShared = 0;
  for (int32_t c = 0; c < candidate.minutiaCount; ++c) candidateShared += candidateHit[c];
  pairing.probeShared = probeShared;
  pairing.candidateShared = candidateShared;
}

}  // namespace

void ReleaseMatchScratch(MatchScratch& scratch) {
  ReleaseArray(scratch.votes);
  ReleaseArray(scratch.probePartner);
  ReleaseArray(scratch.candidatePartner);
  ReleaseArray(scratch.heap);
  scratch = MatchScratch{};
}

bool PairRecords(const PreparedRecord& probe, const PreparedRecord& candidate, MatchScratch& scratch,
                 Pairing& pairing) {
  pairing = Pairing{0, 0, probe.minutiaCount, candidate.minutiaCount};
  const int32_t n = probe.minutiaCount, m = candidate.minutiaCount;
  if (n == 0 || m == 0) return true;
  if (!Reserve(scratch, n, m)) return false;
  Vote(probe, candidate, scratch.votes);
  Root roots[kRootCount];
  const int32_t rootCount = ChooseRoots(scratch.votes, n, m, roots);
  int32_t best = -1;
  for (int32_t r = 0; r < rootCount; ++r) {
    const int32_t pairs = Grow(probe, candidate, roots[r], scratch);
    if (pairs < 2) continue;
    const int32_t support = CountSupport(probe, candidate, scratch.probePartner, EdgesAlike);
    if (support > pairing.support || (support == pairing.support && pairs > pairing.pairs)) {
      pairing.pairs = pairs;
      pairing.support = support;
      best = r;
    }
  }
  if (best >= 0) CountShared(probe, candidate, roots[best], scratch, pairing);
  return true;
}

}  // namespace quorix::match
