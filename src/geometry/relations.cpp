// Relation lists: every node of a capture gets its distance and two relative angles to every other
// node, in target order, then sorted by distance. Enrollment and matching compare only these.
#include "geometry/relations.h"

#include "geometry/integer_geometry.h"
#include "geometry/relations_internal.h"
#include "interface/allocation.h"
#include "interface/truncation.h"

namespace quorix {

int16_t BuildCaptureNodes(Capture& capture, Minutia* minutiae, int16_t count) {
  for (int16_t i = 0; i < count; ++i) capture.nodes[i] = MinutiaNode{&minutiae[i], nullptr, 0};
  capture.nodeCount = count;
  return BuildRelations(capture);
}

int16_t BuildRelations(Capture& capture) {
  const int16_t n = capture.nodeCount;
  for (int16_t i = 0; i < n; ++i) {
    MinutiaNode& owner = capture.nodes[i];
    // One array of n - 1 per node instead of one extension per relation: same contents and order.
    if (ReserveRelations(owner, static_cast<int16_t>(n - 1)) != 0) return -1;
    const Minutia& p = *owner.minutia;
    for (int16_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const Minutia& q = *capture.nodes[j].minutia;
      // Each pair is computed from both ends; the lists of i and j must agree value for value.
      AddRelation(owner, Low16(MinutiaDistance(p, q)), Low16(RelativeAngle(p, q)), Low16(RelativeAngle(q, p)),
                  &capture.nodes[j]);
    }
    SortRelations(owner);
  }
  return 0;
}

int16_t ReserveRelations(MinutiaNode& node, int16_t count) {
  node.relationCount = 0;
  if (count <= 0) return 0;
  node.relations = AllocateArray<Relation>(count);
  return node.relations != nullptr ? 0 : -1;
}

void AddRelation(MinutiaNode& node, int16_t distance, int16_t angleAtOwner, int16_t angleAtTarget,
                 MinutiaNode* target) {
  node.relations[node.relationCount] = Relation{distance, angleAtOwner, angleAtTarget, target};
  ++node.relationCount;
}

void SortRelations(MinutiaNode& node) {
  Relation* relations = node.relations;
  const int16_t count = node.relationCount;
  // Not a stable sort, and it must not become one: equal distances end in the order this exact
  // exchange pattern leaves them, and Templates and scores depend on that order.
  for (int32_t i = 0; i + 1 < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      if (relations[i].distance > relations[j].distance) {
        const Relation held = relations[i];
        relations[i] = relations[j];
        relations[j] = held;
      }
    }
  }
}

void ReleaseCaptureNodes(Capture& capture) {
  if (capture.nodes != nullptr) {
    for (int16_t i = 0; i < capture.nodeCount; ++i) ReleaseArray(capture.nodes[i].relations);
  }
  ReleaseArray(capture.nodes);
  capture.nodeCount = 0;
}

}  // namespace quorix
