// Building the probe's bit-set layout (probe_index.h). Everything lives in one allocation; a probe
// whose layout would be unreasonably large (far beyond real prints) is left to the capture index.
#include "gallery/probe_index.h"

#include <algorithm>
#include <cstring>

#include "base/allocation.h"
#include "gallery/block_carving.h"
#include "template/builder_internal.h"

namespace quorix::gallery {
namespace {

// Upper bound on a group's angle rows per side; the span includes twice the tolerance, so wide
// tolerances alone can reject a probe.
constexpr int32_t kMaxAngleSpan = 1024;               // relative angles lie in 1..360
constexpr int64_t kMaxIndexBytes = int64_t{1} << 26;  // 64 MiB
constexpr int32_t kWordBits = 64;

// What one group will hold, measured before anything is allocated.
struct GroupPlan {
  uint8_t rowType;  // a row type the group serves (0: the types no node has)
  int64_t relations = 0;
  int32_t minDistance = INT32_MAX;
  int32_t maxDistance = INT32_MIN;
  int32_t minAngle[2] = {INT32_MAX, INT32_MAX};
  int32_t maxAngle[2] = {INT32_MIN, INT32_MIN};
  int32_t members = 0;
  // Starts above any real need so the minimum over members gives the group's fewest; it stays
  // kNeverCorresponds only for a group with no members.
  int16_t needed = kNeverCorresponds;
};

// The fewest relations of an 11-relation row that must find a relation of a node with
// `relationCount` relations for the two to correspond.
int16_t NeededMatches(int16_t relationCount) {
  // Tries counts upward from 0, so the first that Corresponds accepts is the fewest; if even all
  // kTripleCount fail, the node can never correspond.
  for (int32_t matched = 0; matched <= kTripleCount; ++matched) {
    if (Corresponds(matched, static_cast<int16_t>(kTripleCount), relationCount)) return static_cast<int16_t>(matched);
  }
  return kNeverCorresponds;
}

// An Unknown node belongs to every group; a typed node only to its own type's group, never to the
// group for types no node has.
bool IsMember(uint8_t nodeType, uint8_t rowType, bool typesOfNoNode) {
  if (nodeType == MinutiaUnknown) return true;
  return !typesOfNoNode && nodeType == rowType;
}

}  // namespace

int16_t BuildProbeIndex(ProbeIndex& index, const Capture& capture, const Tolerances& tolerances) {
  index = ProbeIndex{};
  std::memset(index.groupOfType, -1, sizeof(index.groupOfType));
  const int32_t n = capture.nodeCount;
  index.nodeCount = n;
  index.tolerances = tolerances;
  // Node count and tolerances are stored before this return because scoring reads the tolerances
  // even of a probe that is not indexed.
  if (n > kMaxIndexedNodes) return kProbeNotIndexable;

  // One group per node type that is not Unknown, and one for every other row type when some nodes
  // are Unknown (they correspond to rows of any type).
  GroupPlan plans[kMaxProbeGroups];
  int32_t planCount = 0;
  bool anyUnknown = false;
  for (int32_t s = 0; s < n; ++s) {
    const uint8_t type = capture.nodes[s].minutia->type;
    if (type == MinutiaUnknown) {
      anyUnknown = true;
      continue;
    }
    bool known = false;
    for (int32_t g = 0; g < planCount && !known; ++g) known = plans[g].rowType == type;
    if (known) continue;
    // One slot stays free for the Unknown group, so a probe with kMaxProbeGroups distinct known
    // types is not indexable.
    if (planCount == kMaxProbeGroups - 1) return kProbeNotIndexable;
    plans[planCount++].rowType = type;
  }
  const int32_t typedGroups = planCount;
  // The Unknown group comes last, which is why g >= typedGroups marks it in the loops below.
  if (anyUnknown) plans[planCount++].rowType = MinutiaUnknown;
  const bool anyTolerance = tolerances.distance >= 0 && tolerances.angleAtOwner >= 0 && tolerances.angleAtTarget >= 0;
  if (!anyTolerance) return kProbeIndexed;  // nothing can correspond: every row type stays at -1

  for (int32_t g = 0; g < planCount; ++g) {
    GroupPlan& plan = plans[g];
    const bool typesOfNoNode = g >= typedGroups;
    for (int32_t s = 0; s < n; ++s) {
      const MinutiaNode& node = capture.nodes[s];
      const int16_t needed = NeededMatches(node.relationCount);
      if (!IsMember(node.minutia->type, plan.rowType, typesOfNoNode) || needed == kNeverCorresponds) continue;
      ++plan.members;
      plan.needed = std::min(plan.needed, needed);
      for (int32_t k = 0; k < node.relationCount; ++k) {
        const Relation& r = node.relations[k];
        ++plan.relations;
        plan.minDistance = std::min<int32_t>(plan.minDistance, r.distance);
        plan.maxDistance = std::max<int32_t>(plan.maxDistance, r.distance);
        plan.minAngle[0] = std::min<int32_t>(plan.minAngle[0], r.angleAtOwner);
        plan.maxAngle[0] = std::max<int32_t>(plan.maxAngle[0], r.angleAtOwner);
        plan.minAngle[1] = std::min<int32_t>(plan.minAngle[1], r.angleAtTarget);
        plan.maxAngle[1] = std::max<int32_t>(plan.maxAngle[1], r.angleAtTarget);
      }
    }
  }
  const int32_t angleTolerance[2] = {tolerances.angleAtOwner, tolerances.angleAtTarget};
  // These sizes must follow the same order and counts as the Carve calls below, or the carving
  // would run past the block.
  size_t bytes = CarvedBytes<uint8_t>(n) + CarvedBytes<int16_t>(n);
  for (int32_t g = 0; g < planCount; ++g) {
    const GroupPlan& plan = plans[g];
    if (plan.relations == 0) continue;
    // Example: a group of 130 relations needs 3 words per bit set, the last holding 2 bits.
    const int64_t words = (plan.relations + kWordBits - 1) / kWordBits;
    bytes +=
        CarvedBytes<int32_t>(int64_t{plan.maxDistance} - plan.minDistance + 2) + CarvedBytes<int16_t>(plan.relations);
    for (int32_t side = 0; side < 2; ++side) {
      // Rows run from the smallest angle minus the tolerance to the largest plus it. Example:
      // angles 10..50 with tolerance 5 give 51 rows, origin 5.
      const int64_t span = int64_t{plan.maxAngle[side]} - plan.minAngle[side] + 2 * int64_t{angleTolerance[side]} + 1;
      if (span > kMaxAngleSpan) return kProbeNotIndexable;
      bytes += CarvedBytes<uint64_t>(span * words);
    }
    if (static_cast<int64_t>(bytes) > kMaxIndexBytes) return kProbeNotIndexable;
  }

  index.block = static_cast<uint8_t*>(AllocateBytes(bytes));
  if (index.block == nullptr) return -1;
  // Zeroing gives empty bit sets, zero distance counts and no group bits on any node, which the
  // counting and OR steps below rely on.
  std::memset(index.block, 0, bytes);
  uint8_t* cursor = index.block;
  index.nodeGroups = Carve<uint8_t>(cursor, n);
  index.needed = Carve<int16_t>(cursor, n);
  for (int32_t s = 0; s < n; ++s) index.needed[s] = NeededMatches(capture.nodes[s].relationCount);

  for (int32_t p = 0; p < planCount; ++p) {
    const GroupPlan& plan = plans[p];
    // A group without relations gets no slot and its row types keep -1 unless the Unknown group
    // takes them, so g can be smaller than p.
    if (plan.relations == 0) continue;
    const int32_t g = index.groupCount++;
    ProbeGroup& group = index.groups[g];
    group.relationCount = static_cast<int32_t>(plan.relations);
    group.wordCount = (group.relationCount + kWordBits - 1) / kWordBits;
    group.distanceOrigin = plan.minDistance;
    group.distanceSpan = plan.maxDistance - plan.minDistance + 1;
    group.needed = plan.needed;
    group.memberCount = plan.members;
    group.firstAtDistance = Carve<int32_t>(cursor, int64_t{group.distanceSpan} + 1);
    group.owner = Carve<int16_t>(cursor, group.relationCount);
    for (int32_t side = 0; side < 2; ++side) {
      // Lowering the origin by the tolerance makes row 0 the smallest query angle that can still
      // hit a relation.
      group.angleOrigin[side] = plan.minAngle[side] - angleTolerance[side];
      group.angleSpan[side] = plan.maxAngle[side] - plan.minAngle[side] + 2 * angleTolerance[side] + 1;
      group.angleSets[side] = Carve<uint64_t>(cursor, int64_t{group.angleSpan[side]} * group.wordCount);
    }
    if (p < typedGroups) {
      index.groupOfType[plan.rowType] = static_cast<int8_t>(g);
    } else {
      // The Unknown group takes every row type still at -1, including types whose typed group was
      // skipped; typed groups come first, so theirs are already set.
      for (int32_t t = 0; t < 256; ++t) {
        if (index.groupOfType[t] == -1) index.groupOfType[t] = static_cast<int8_t>(g);
      }
    }
    const bool typesOfNoNode = p >= typedGroups;
    // A counting sort by distance: count per distance, then turn counts into starts.
    int32_t* start = group.firstAtDistance;
    for (int32_t s = 0; s < n; ++s) {
      const MinutiaNode& node = capture.nodes[s];
      if (!IsMember(node.minutia->type, plan.rowType, typesOfNoNode) || index.needed[s] == kNeverCorresponds) continue;
      index.nodeGroups[s] = static_cast<uint8_t>(index.nodeGroups[s] | (1u << g));
      // Counts go one slot above the distance's offset, so after the prefix sum start[d] counts
      // the shorter relations. Example: distances 3,3,5 from origin 3 give counts [0,2,0,1],
      // starts [0,2,2,3].
      for (int32_t k = 0; k < node.relationCount; ++k) ++start[node.relations[k].distance - group.distanceOrigin + 1];
    }
    for (int32_t d = 1; d <= group.distanceSpan; ++d) start[d] += start[d - 1];
    for (int32_t s = 0; s < n; ++s) {
      // Membership is read back from the bit just set, so the scatter visits exactly the nodes the
      // count pass counted.
      if ((index.nodeGroups[s] & (1u << g)) == 0) continue;
      const MinutiaNode& node = capture.nodes[s];
      for (int32_t k = 0; k < node.relationCount; ++k) {
        const Relation& r = node.relations[k];
        const int32_t at = start[r.distance - group.distanceOrigin]++;
        group.owner[at] = static_cast<int16_t>(s);
        const int32_t angles[2] = {r.angleAtOwner, r.angleAtTarget};
        const uint64_t bit = uint64_t{1} << (at % kWordBits);
        for (int32_t side = 0; side < 2; ++side) {
          const int32_t from = angles[side] - angleTolerance[side] - group.angleOrigin[side];
          uint64_t* sets = group.angleSets[side] + at / kWordBits;
          // Sets the relation's bit in the 2 x tolerance + 1 rows around its angle, so any query
          // angle within the tolerance finds it in its own row.
          for (int32_t a = from; a <= from + 2 * angleTolerance[side]; ++a) sets[int64_t{a} * group.wordCount] |= bit;
        }
      }
    }
    // The scatter moved every start to the end of its distance: shift them back.
    for (int32_t d = group.distanceSpan; d > 0; --d) start[d] = start[d - 1];
    // Example continued: the scatter leaves [2,2,3,3], and the shift restores [0,2,2,3].
    start[0] = 0;
  }
  return kProbeIndexed;
}

void ReleaseProbeIndex(ProbeIndex& index) {
  ReleaseArray(index.block);
  index = ProbeIndex{};
}

}  // namespace quorix::gallery
