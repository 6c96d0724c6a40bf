// An identification probe laid out for scoring a whole gallery. Scoring asks, for each relation of
// a Template row, "which probe nodes have a relation within the tolerances of it?" (132 questions
// per Template). Here each question costs a few word operations: the probe's relations are sorted
// by distance, so the distance window is a run of bit positions, and for every possible angle value
// a bit set marks the relations whose angle at owner (and, in a second table, at target) lies within
// the tolerance; the hits are the set bits of two rows ANDed over that run. Relations are grouped by
// the row type their owners can correspond to, so a row only looks at nodes of its own type.
#pragma once

#include <cstdint>

#include "geometry/relations.h"
#include "template/capture_index.h"

namespace quorix::gallery {

constexpr int32_t kMaxProbeGroups = 4;       // distinct minutia types of one probe, plus one
constexpr int16_t kNeverCorresponds = 1000;  // "needed" of a node no count can make correspond
constexpr int32_t kMaxIndexedNodes = 1024;   // larger probes are scored through the capture index

// The relations whose owners may correspond to a row of some types, in distance order.
struct ProbeGroup {
  int32_t relationCount;
  int32_t wordCount;         // 64-bit words of one bit set (one bit per relation)
  int32_t distanceOrigin;    // smallest distance in the group
  int32_t distanceSpan;      // largest - smallest + 1
  int32_t* firstAtDistance;  // [distanceSpan + 1]: the first relation whose distance is >= origin + i
  int32_t angleOrigin[2];    // smallest query angle that can hit (at owner, at target)
  int32_t angleSpan[2];
  uint64_t* angleSets[2];  // [angleSpan][wordCount]: relations within the tolerance of each angle
  int16_t* owner;          // [relationCount]: the node each relation belongs to
  int16_t needed;          // fewest matched relations with which any member can correspond
  int32_t memberCount;     // nodes with relations in the group
};

struct ProbeIndex {
  int32_t nodeCount;
  Tolerances tolerances;
  int8_t groupOfType[256];  // per row type: its group, or -1 when no node may correspond to it
  int32_t groupCount;
  ProbeGroup groups[kMaxProbeGroups];
  uint8_t* nodeGroups;  // [nodeCount]: bit g set when the node is a member of group g
  int16_t* needed;      // [nodeCount]: fewest matched relations for the node to correspond to a row
  uint8_t* block;       // the one allocation everything above lives in (owned)
};

constexpr int16_t kProbeIndexed = 0;
constexpr int16_t kProbeNotIndexable = 1;  // too large or too far-spread: use the capture index

// Lays out the capture's relations. kProbeIndexed, kProbeNotIndexable (nothing held), or -1 when
// memory runs out (nothing held).
int16_t BuildProbeIndex(ProbeIndex& index, const Capture& capture, const Tolerances& tolerances);
void ReleaseProbeIndex(ProbeIndex& index);

}  // namespace quorix::gallery
