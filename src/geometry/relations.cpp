// Relation lists: every node of a capture gets its distance and two relative angles to every other
// node, in target order, then sorted by distance. Enrollment and matching compare only these.
#include "geometry/relations.h"

#include <algorithm>
#include <cstring>

#include "geometry/integer_geometry.h"
#include "geometry/integer_geometry_internal.h"
#include "geometry/relations_internal.h"
#include "base/allocation.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"

namespace quorix {
namespace {

// Owner i's relations to every other node in target order, each pair computed from this end.
void FillOwnerRow(Capture& capture, int16_t i) {
  MinutiaNode& owner = capture.nodes[i];
  const Minutia& p = *owner.minutia;
  for (int16_t j = 0; j < capture.nodeCount; ++j) {
    if (j == i) continue;
    const Minutia& q = *capture.nodes[j].minutia;
    AddRelation(owner, Low16(MinutiaDistance(p, q)), Low16(RelativeAngle(p, q)), Low16(RelativeAngle(q, p)),
                &capture.nodes[j]);
  }
}

struct PairValues {
  int16_t distance;
  int16_t atFirst;   // the angle at the first minutia towards the second
  int16_t atSecond;  // the angle at the second towards the first
};

inline PairValues ComputePair(const Minutia& first, const Minutia& second, bool narrow) {
  if (narrow) {
    const PairGeometry pair = NarrowPairGeometry(first, second);
    return PairValues{Low16(pair.distance), Low16(pair.atFirst), Low16(pair.atSecond)};
  }
  return PairValues{Low16(MinutiaDistance(first, second)), Low16(RelativeAngle(first, second)),
                    Low16(RelativeAngle(second, first))};
}

// True when all x coordinates (positions and direction points) lie within 32767 of each other, and
// all y coordinates too, as they do for every image: the pair geometry then fits 32-bit arithmetic.
bool HasNarrowSpan(const Capture& capture) {
  if (capture.nodeCount == 0) return true;
  const Minutia& m = *capture.nodes[0].minutia;
  int64_t lowX = m.x, highX = m.x, lowY = m.y, highY = m.y;
  for (int32_t i = 0; i < capture.nodeCount; ++i) {
    const Minutia& n = *capture.nodes[i].minutia;
    lowX = std::min<int64_t>({lowX, n.x, n.dirX});
    highX = std::max<int64_t>({highX, n.x, n.dirX});
    lowY = std::min<int64_t>({lowY, n.y, n.dirY});
    highY = std::max<int64_t>({highY, n.y, n.dirY});
  }
  return highX - lowX <= kNarrowSpan && highY - lowY <= kNarrowSpan;
}

// Captures of up to 64 minutiae sort all their pairs at once, by counting, on the stack.
constexpr int32_t kPairSortLimit = 64;
constexpr int32_t kPairCapacity = kPairSortLimit * (kPairSortLimit - 1) / 2;
constexpr int32_t kDistanceSpan = 1024;   // distances a capture-wide count covers
constexpr int32_t kTargetBits = 6;        // a sorted pair is first << 6 | second
constexpr int32_t kStackSortLimit = 256;  // longest list SortRelationsFast orders on the stack
constexpr int32_t kPairTile = 64;         // nodes per side of a tile of pairs

// Every pair's values once, all pairs ordered by distance with a counting sort (pairs in (first,
// second) order within a distance), and each node's list filled by walking that order: node i meets
// its equal distances in target order, which is the order of its entries. The runs of equal
// distances a node receives are then put into the exchange sort's order. False, with nothing
// written, when the distances span too far.
bool BuildFromSortedPairs(Capture& capture) {
  const int32_t n = capture.nodeCount;
  PairValues pairs[kPairCapacity];
  int32_t pairCount = 0;
  if (HasNarrowSpan(capture)) {
    // Columns with one entry of padding for the two-pair steps.
    int32_t x[kPairSortLimit + 1] = {};
    int32_t y[kPairSortLimit + 1] = {};
    int32_t ux[kPairSortLimit + 1] = {};
    int32_t uy[kPairSortLimit + 1] = {};
    for (int32_t i = 0; i < n; ++i) {
      const Minutia& m = *capture.nodes[i].minutia;
      x[i] = m.x;
      y[i] = m.y;
      ux[i] = m.dirX - m.x;
      uy[i] = m.dirY - m.y;
    }
    const NarrowPoints points{x, y, ux, uy, n};
    PairGeometry row[kPairSortLimit];
    for (int32_t i = 0; i < n; ++i) {
      NarrowRowGeometry(points, i, row);
      for (int32_t j = i + 1; j < n; ++j) {
        const PairGeometry& pair = row[j - i - 1];
        pairs[pairCount++] = PairValues{Low16(pair.distance), Low16(pair.atFirst), Low16(pair.atSecond)};
      }
    }
  } else {
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = i + 1; j < n; ++j) {
        pairs[pairCount++] = ComputePair(*capture.nodes[i].minutia, *capture.nodes[j].minutia, false);
      }
    }
  }
  int32_t lowest = INT16_MAX;
  int32_t highest = INT16_MIN;
  for (int32_t k = 0; k < pairCount; ++k) {
    lowest = pairs[k].distance < lowest ? pairs[k].distance : lowest;
    highest = pairs[k].distance > highest ? pairs[k].distance : highest;
  }
  if (pairCount == 0) return true;
  if (highest - lowest >= kDistanceSpan) return false;

  uint16_t start[kDistanceSpan + 1];
  std::memset(start, 0, sizeof(start));
  for (int32_t k = 0; k < pairCount; ++k) ++start[pairs[k].distance - lowest + 1];
  for (int32_t d = 1; d <= highest - lowest; ++d) start[d] = static_cast<uint16_t>(start[d] + start[d - 1]);
  uint16_t pairNodes[kPairCapacity];  // first << 6 | second
  uint16_t sorted[kPairCapacity];     // pair indices by distance
  for (int32_t i = 0, k = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j, ++k) {
      pairNodes[k] = static_cast<uint16_t>((i << kTargetBits) | j);
      sorted[start[pairs[k].distance - lowest]++] = static_cast<uint16_t>(k);
    }
  }

  // While filling, a node that receives a second relation of the distance it received last has a
  // run of equal distances: the run is noted once, as owner << 6 | first position.
  MinutiaNode* nodes = capture.nodes;
  int32_t filled[kPairSortLimit] = {};
  uint16_t runs[kPairCapacity];
  int32_t runCount = 0;
  const auto place = [&](int32_t owner, const Relation& relation) {
    const int32_t at = filled[owner]++;
    Relation* relations = nodes[owner].relations;
    relations[at] = relation;
    if (at > 0 && relations[at - 1].distance == relation.distance &&
        (at < 2 || relations[at - 2].distance != relation.distance)) {
      runs[runCount++] = static_cast<uint16_t>((owner << kTargetBits) | (at - 1));
    }
  };
  for (int32_t k = 0; k < pairCount; ++k) {
    const int32_t i = pairNodes[sorted[k]] >> kTargetBits;
    const int32_t j = pairNodes[sorted[k]] & ((1 << kTargetBits) - 1);
    const PairValues& pair = pairs[sorted[k]];
    place(i, Relation{pair.distance, pair.atFirst, pair.atSecond, &nodes[j]});
    place(j, Relation{pair.distance, pair.atSecond, pair.atFirst, &nodes[i]});
  }
  for (int32_t i = 0; i < n; ++i) nodes[i].relationCount = static_cast<int16_t>(n - 1);
  for (int32_t r = 0; r < runCount; ++r) {
    OrderEqualRunByTarget(nodes[runs[r] >> kTargetBits], runs[r] & ((1 << kTargetBits) - 1));
  }
  return true;
}

}  // namespace

bool BuildCaptureNodes(Capture& capture, Minutia* minutiae, int16_t count) {
  for (int16_t i = 0; i < count; ++i) capture.nodes[i] = MinutiaNode{&minutiae[i], nullptr, 0};
  capture.nodeCount = count;
  return BuildRelations(capture);
}

bool BuildRelations(Capture& capture) {
  const int16_t n = capture.nodeCount;
  // Every array first, in node order. Should one fail, the nodes before it are completed as if built
  // one after another, and the failing node and all later ones keep no relations.
  for (int16_t i = 0; i < n; ++i) {
    if (ReserveRelations(capture.nodes[i], static_cast<int16_t>(n - 1))) continue;
    for (int16_t done = 0; done < i; ++done) {
      FillOwnerRow(capture, done);
      SortRelations(capture.nodes[done]);
    }
    return false;
  }
  if (n <= kPairSortLimit && BuildFromSortedPairs(capture)) return true;
  // Lists too long for the stack-sized sort share one working block, so that relation building
  // stays quadratic in the count and needs the relations plus one list's room, no more.
  RelationSortRoom room{};
  if (n - 1 > kStackSortLimit && !ReserveSortRoom(room, n - 1)) return false;
  // Each pair once: its distance is the same from both ends and its two angles trade places. The
  // pairs go tile by tile, so that the writes into the second node's list (one per list) stay within
  // a few cache lines of each other for large captures.
  const bool narrow = HasNarrowSpan(capture);
  for (int32_t firstTile = 0; firstTile < n; firstTile += kPairTile) {
    const int32_t firstEnd = std::min<int32_t>(firstTile + kPairTile, n);
    for (int32_t secondTile = firstTile; secondTile < n; secondTile += kPairTile) {
      const int32_t secondEnd = std::min<int32_t>(secondTile + kPairTile, n);
      for (int32_t i = firstTile; i < firstEnd; ++i) {
        MinutiaNode& first = capture.nodes[i];
        for (int32_t j = std::max(secondTile, i + 1); j < secondEnd; ++j) {
          MinutiaNode& second = capture.nodes[j];
          const PairValues pair = ComputePair(*first.minutia, *second.minutia, narrow);
          first.relations[j - 1] = Relation{pair.distance, pair.atFirst, pair.atSecond, &second};
          second.relations[i] = Relation{pair.distance, pair.atSecond, pair.atFirst, &first};
        }
      }
    }
  }
  for (int16_t i = 0; i < n; ++i) {
    capture.nodes[i].relationCount = static_cast<int16_t>(n - 1);
    SortRelationsFast(capture.nodes[i], room);
  }
  ReleaseSortRoom(room);
  return true;
}

bool ReserveRelations(MinutiaNode& node, int16_t count) {
  node.relationCount = 0;
  if (count <= 0) return true;
  node.relations = AllocateArray<Relation>(count);
  return node.relations != nullptr;
}

void AddRelation(MinutiaNode& node, int16_t distance, int16_t angleAtOwner, int16_t angleAtTarget,
                 MinutiaNode* target) {
  node.relations[node.relationCount] = Relation{distance, angleAtOwner, angleAtTarget, target};
  ++node.relationCount;
}

void ReleaseCaptureNodes(Capture& capture) {
  if (capture.nodes != nullptr) {
    for (int16_t i = 0; i < capture.nodeCount; ++i) ReleaseArray(capture.nodes[i].relations);
  }
  ReleaseArray(capture.nodes);
  capture.nodeCount = 0;
}

}  // namespace quorix
