// The plain comparison: votes over every cell edge, roots, growth along edge pairs tested one by
// one, shared area counted by full scans. Each comparison owns its working memory; the slacks, the
// growth's order and the support count are the product's own (match/pairing_steps.h).
#include "match/reference_pair_matcher.h"

#include <cstddef>
#include <vector>

#include "match/pairing_steps.h"
#include "match/vector_angle.h"

namespace quorix::test {

using match::AngleGap;
using match::CountSupport;
using match::EdgeError;
using match::kAngleCells;
using match::kAngleCellWidth;
using match::kAngleSlack;
using match::kLengthCells;
using match::kLengthCellWidth;
using match::kLengthSlack;
using match::kLengthStretchShare;
using match::kNeighbourCount;
using match::kPlaceSlack;
using match::kPlaceStretchShare;
using match::kRootCount;
using match::kRotationSlack;
using match::kSharedReach;
using match::LengthTolerance;
using match::PairEdge;
using match::Pairing;
using match::PairMinutia;
using match::PopStep;
using match::PreparedRecord;
using match::PushStep;
using match::Step;
using match::Turn;
using match::TurnVector;
using match::VectorLength;

namespace {

// The working memory the product keeps in its MatchScratch.
struct ReferenceScratch {
  std::vector<int16_t> probePartner;
  std::vector<int16_t> candidatePartner;
  std::vector<Step> heap;
};

// Whether two edges are alike: both angles within kAngleSlack, the lengths within
// LengthTolerance of the longer one (tested without a division: gap - slack <= L / share exactly
// when (gap - slack) x share <= L).
inline bool EdgesAlike(const PairEdge& a, const PairEdge& b) {
  if (AngleGap(a.atOwner, b.atOwner) > kAngleSlack || AngleGap(a.atTarget, b.atTarget) > kAngleSlack) return false;
  const int32_t longer = a.length > b.length ? a.length : b.length;
  const int32_t lengthGap = a.length > b.length ? a.length - b.length : b.length - a.length;
  return (lengthGap - kLengthSlack) * kLengthStretchShare <= longer;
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
    for (int32_t k = probe.cellStart[cell]; k < probe.cellStart[cell + 1]; ++k) {
      const PairEdge& pe = probe.edges[probe.cellEdges[k]];
      if (!EdgesAlike(pe, ce)) continue;
      ++votes[pe.owner * m + ce.owner];
      ++votes[pe.target * m + ce.target];
    }
  }
}

struct Root {
  int32_t votes;
  uint16_t probe;
  uint16_t candidate;
};

// The best-voted pairs, most votes first (ties: lower probe, then lower candidate number).
int32_t ChooseRoots(const uint16_t* votes, int32_t n, int32_t m, Root* roots) {
  int32_t count = 0;
  for (int32_t p = 0; p < n; ++p) {
    for (int32_t c = 0; c < m; ++c) {
      const int32_t v = votes[p * m + c];
      if (v < 2) continue;  // one alike edge is not yet evidence
      if (count == kRootCount && v <= roots[count - 1].votes) continue;
      int32_t at = count < kRootCount ? count++ : count - 1;
      while (at > 0 && roots[at - 1].votes < v) {
        roots[at] = roots[at - 1];
        --at;
      }
      roots[at] = Root{v, static_cast<uint16_t>(p), static_cast<uint16_t>(c)};
    }
  }
  return count;
}

// Whether the probe minutia p lands near the candidate minutia c once the root's turn and shift are
// applied.
bool InPlace(const PreparedRecord& probe, const PreparedRecord& candidate, const Root& root, uint8_t turn, int32_t p,
             int32_t c) {
  const PairMinutia& p0 = probe.minutiae[root.probe];
  const PairMinutia& c0 = candidate.minutiae[root.candidate];
  const int64_t dx = int64_t{probe.minutiae[p].x} - p0.x, dy = int64_t{probe.minutiae[p].y} - p0.y;
  int64_t tx = 0, ty = 0;
  TurnVector(dx, dy, turn, tx, ty);
  const int64_t gx = c0.x + tx - candidate.minutiae[c].x, gy = c0.y + ty - candidate.minutiae[c].y;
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
int32_t Grow(const PreparedRecord& probe, const PreparedRecord& candidate, const Root& root,
             ReferenceScratch& scratch) {
  for (int32_t p = 0; p < probe.minutiaCount; ++p) scratch.probePartner[p] = -1;
  for (int32_t c = 0; c < candidate.minutiaCount; ++c) scratch.candidatePartner[c] = -1;
  const uint8_t rootTurn = Turn(probe, candidate, root.probe, root.candidate);
  int64_t size = 0;
  PushStep(scratch.heap.data(), size, Step{0, root.probe, root.candidate});
  int32_t pairs = 0;
  while (size > 0) {
    const Step step = PopStep(scratch.heap.data(), size);
    if (scratch.probePartner[step.probe] >= 0 || scratch.candidatePartner[step.candidate] >= 0) continue;
    scratch.probePartner[step.probe] = static_cast<int16_t>(step.candidate);
    scratch.candidatePartner[step.candidate] = static_cast<int16_t>(step.probe);
    ++pairs;
    for (int32_t a = probe.edgeStart[step.probe]; a < probe.edgeStart[step.probe + 1]; ++a) {
      const PairEdge& pe = probe.edges[a];
      if (scratch.probePartner[pe.target] >= 0) continue;
      for (int32_t b = candidate.edgeStart[step.candidate]; b < candidate.edgeStart[step.candidate + 1]; ++b) {
        const PairEdge& ce = candidate.edges[b];
        if (scratch.candidatePartner[ce.target] >= 0) continue;
        if (!EdgesAlike(pe, ce)) continue;
        if (AngleGap(Turn(probe, candidate, pe.target, ce.target), rootTurn) > kRotationSlack) continue;
        if (!InPlace(probe, candidate, root, rootTurn, pe.target, ce.target)) continue;
        PushStep(scratch.heap.data(), size, Step{EdgeError(pe, ce), pe.target, ce.target});
      }
    }
  }
  return pairs;
}

// Counts the minutiae of each record that have a minutia of the other within kSharedReach once the
// root's turn and shift lay the probe over the candidate.
void CountShared(const PreparedRecord& probe, const PreparedRecord& candidate, const Root& root,
                 ReferenceScratch& scratch, Pairing& pairing) {
  const uint8_t turn = Turn(probe, candidate, root.probe, root.candidate);
  const PairMinutia& p0 = probe.minutiae[root.probe];
  const PairMinutia& c0 = candidate.minutiae[root.candidate];
  int16_t* candidateHit = scratch.candidatePartner.data();  // free again once the pairing is counted
  for (int32_t c = 0; c < candidate.minutiaCount; ++c) candidateHit[c] = 0;
  int32_t probeShared = 0;
  for (int32_t p = 0; p < probe.minutiaCount; ++p) {
    int64_t tx = 0, ty = 0;
    TurnVector(int64_t{probe.minutiae[p].x} - p0.x, int64_t{probe.minutiae[p].y} - p0.y, turn, tx, ty);
    const int64_t x = c0.x + tx, y = c0.y + ty;
    bool hit = false;
    for (int32_t c = 0; c < candidate.minutiaCount; ++c) {
      const int64_t gx = x - candidate.minutiae[c].x, gy = y - candidate.minutiae[c].y;
      if (gx * gx + gy * gy <= kSharedReach * kSharedReach) {
        hit = true;
        candidateHit[c] = 1;
      }
    }
    probeShared += hit ? 1 : 0;
  }
  int32_t candidateShared = 0;
  for (int32_t c = 0; c < candidate.minutiaCount; ++c) candidateShared += candidateHit[c];
  pairing.probeShared = probeShared;
  pairing.candidateShared = candidateShared;
}

}  // namespace

Pairing ReferencePairing(const PreparedRecord& probe, const PreparedRecord& candidate) {
  Pairing pairing{0, 0, probe.minutiaCount, candidate.minutiaCount};
  const int32_t n = probe.minutiaCount, m = candidate.minutiaCount;
  if (n == 0 || m == 0) return pairing;
  std::vector<uint16_t> votes(static_cast<std::size_t>(n) * static_cast<std::size_t>(m));
  ReferenceScratch scratch;
  scratch.probePartner.resize(static_cast<std::size_t>(n > m ? n : m));
  scratch.candidatePartner.resize(static_cast<std::size_t>(n > m ? n : m));
  scratch.heap.resize(static_cast<std::size_t>(n) * kNeighbourCount * kNeighbourCount + 1);
  Vote(probe, candidate, votes.data());
  Root roots[kRootCount];
  const int32_t rootCount = ChooseRoots(votes.data(), n, m, roots);
  int32_t best = -1;
  for (int32_t r = 0; r < rootCount; ++r) {
    const int32_t pairs = Grow(probe, candidate, roots[r], scratch);
    if (pairs < 2) continue;
    const int32_t support = CountSupport(probe, candidate, scratch.probePartner.data(), EdgesAlike);
    if (support > pairing.support || (support == pairing.support && pairs > pairing.pairs)) {
      pairing.pairs = pairs;
      pairing.support = support;
      best = r;
    }
  }
  if (best >= 0) CountShared(probe, candidate, roots[best], scratch, pairing);
  return pairing;
}

}  // namespace quorix::test
