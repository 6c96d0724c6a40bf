// The steps of relation building, for the geometry subsystem and its tests. Everything else uses
// BuildCaptureNodes and ReleaseCaptureNodes from relations.h.
#pragma once

#include <cstdint>

#include "geometry/relations.h"

namespace quorix {

// Builds and sorts the relations of every node of `capture`, whose nodes already refer to their
// minutiae and have no relations. 0, or -1 when a relation array cannot be had (the failing node
// and every later one keep no relations).
int16_t BuildRelations(Capture& capture);

// Gives `node` an empty relation array with room for `count` relations (none when count is 0).
// 0, or -1 when it cannot be had (the node is left without relations).
int16_t ReserveRelations(MinutiaNode& node, int16_t count);

// Appends one relation into the room that ReserveRelations made.
void AddRelation(MinutiaNode& node, int16_t distance, int16_t angleAtOwner, int16_t angleAtTarget,
                 MinutiaNode* target);

// Orders the node's relations by distance (signed 16-bit, ascending) with the exchange sort whose
// treatment of equal distances every stored relation order depends on.
void SortRelations(MinutiaNode& node);

}  // namespace quorix
