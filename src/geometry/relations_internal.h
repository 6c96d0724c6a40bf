// The steps of relation building, for the geometry subsystem and its tests. Everything else uses
// BuildCaptureNodes and ReleaseCaptureNodes from relations.h.
#pragma once

#include <cstdint>

#include "geometry/relations.h"

namespace quorix {

// Builds and sorts the relations of every node of `capture`, whose nodes already refer to their
// minutiae and have no relations. Each pair is computed once for both its ends, and the lists are
// ordered by SortRelationsFast. False when a relation array cannot be had (the failing node and
// every later one keep no relations; the nodes before it are complete).
[[nodiscard]] bool BuildRelations(Capture& capture);

// Gives `node` an empty relation array with room for `count` relations (none when count is 0).
// False when it cannot be had (the node is left without relations).
[[nodiscard]] bool ReserveRelations(MinutiaNode& node, int16_t count);

// Appends one relation into the room that ReserveRelations made.
void AddRelation(MinutiaNode& node, int16_t distance, int16_t angleAtOwner, int16_t angleAtTarget, MinutiaNode* target);

// Orders the node's relations by distance (signed 16-bit, ascending) with the exchange sort whose
// treatment of equal distances every stored relation order depends on.
void SortRelations(MinutiaNode& node);

// One stable counting pass over the `digitBits`-bit digit (at most 8) of each key at bit `shift`.
void CountingPass(const uint32_t* from, uint32_t* to, int32_t count, int32_t shift, int32_t digitBits);

// Reorders each run of equal distances in `sorted` (a node's relations ordered by distance, then
// entry) the way the exchange sort leaves it. entries[r] ranks sorted[r] by entry order (the entry
// index, or anything ordered like it) and is reordered alongside. Lists longer than 256 are left as
// they are (they take SortLongRelations).
void OrderEqualRuns(Relation* sorted, int32_t* entries, int32_t count);

// The same for the one run of equal distances that begins at `start` in a node's list ordered by
// distance, then target, whose entries were added in target order (as BuildRelations adds them).
void OrderEqualRunByTarget(MinutiaNode& node, int32_t start);

// Working room for ordering lists longer than the fast sort keeps on the stack: one block, sized
// for lists of up to `capacity` relations (SortRoomBytes of it), from the allocation layer.
struct RelationSortRoom {
  void* block;
  int32_t capacity;
};

// False when the block cannot be had (the room is then empty). A capacity of 0 needs no block.
[[nodiscard]] bool ReserveSortRoom(RelationSortRoom& room, int32_t capacity);
void ReleaseSortRoom(RelationSortRoom& room);
int64_t SortRoomBytes(int32_t capacity);

// The exchange sort's result for a list of any length in O(n log n); `room` holds at least the
// node's relationCount (long_relation_sort.cpp explains the order).
void SortLongRelations(MinutiaNode& node, const RelationSortRoom& room);

// The exchange sort's exact result, reached by ranking and reordering runs of equal distances
// (relation_sort.cpp explains why that is the same permutation). Lists longer than 256 or spanning
// 1024 distances or more take SortLongRelations when `room` is large enough, else the exchange sort.
void SortRelationsFast(MinutiaNode& node, const RelationSortRoom& room);

}  // namespace quorix
