// A capture's minutiae as nodes, each with its relations (distance and two relative angles) to
// every other minutia of the same capture, sorted by distance. Enrollment and matching compare
// these lists; positions are never compared.
#pragma once

#include <cstdint>

#include "base/minutia.h"

namespace quorix {

struct MinutiaNode;

struct Relation {
  int16_t distance;
  int16_t angleAtOwner;   // 1..360: where the target lies, seen from the owner's direction
  int16_t angleAtTarget;  // 1..360: where the owner lies, seen from the target's direction
  MinutiaNode* target;    // not owned; none for relations read from a Template
};

struct MinutiaNode {
  Minutia* minutia;     // not owned: a record of the capture's MinutiaTable, which never moves
  Relation* relations;  // owned
  int16_t relationCount;
};

struct Capture {
  MinutiaNode* nodes;  // owned
  int16_t nodeCount;
};

// Node i of `capture` (whose node array holds `count` nodes) refers to minutiae[i]; then every
// node gets its sorted relations to all others. False when memory runs out (nodes after the
// failing one keep empty relation arrays; everything is released with the capture).
[[nodiscard]] bool BuildCaptureNodes(Capture& capture, Minutia* minutiae, int16_t count);

// Releases every node's relation array and the node array; the capture is left empty.
void ReleaseCaptureNodes(Capture& capture);

}  // namespace quorix
