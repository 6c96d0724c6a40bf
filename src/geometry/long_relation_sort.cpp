// The exchange sort's order for relation lists of any length in O(n log n), so that relation
// building stays quadratic in the minutiae count even for FP codes of thousands of minutiae.
//
// The order is the one relation_sort.cpp derives for short lists: sort by (distance, entry), then
// for each run of equal distance v, with `smaller` relations below v and below[g] of them standing
// before the run's g-th relation in entry order, the exchange sort leaves the run as
//   S = [0]; for g = 1 .. size-1: S = rotate-left(S, below[g] - below[g-1]), append g;
//   S = rotate-left(S, smaller - below[size-1]).
// For short lists the rotations are done as written. Here they are undone backwards instead, like
// the Josephus problem: the last appended relation sits just before the list's logical start, so
// walking g downwards from the final rotation names each relation's slot in turn, and an order
// statistic tree over the slots still free (a Fenwick tree, P. M. Fenwick, "A new data structure
// for cumulative frequency tables", Software: Practice and Experience 24(3), 1994) finds that slot
// in O(log size). below[g] comes from a second Fenwick tree over entry indices holding the
// relations already passed.
#include <cstring>

#include "base/allocation.h"
#include "geometry/relations_internal.h"

namespace quorix {
namespace {

constexpr int32_t kDigitBits = 8;
constexpr int32_t kDigits = 1 << kDigitBits;

// The room carved into its arrays; `sorted` comes first for its alignment.
struct Carved {
  Relation* sorted;  // the relations by (distance, entry)
  uint32_t* keys;    // distance above the lowest << 16 | entry
  uint32_t* passed;  // the other buffer of the counting passes
  int32_t* entries;  // entry index of sorted[r]
  int32_t* passedTree;
  int32_t* below;
  int32_t* slotTree;
  int32_t* order;  // slot of a run -> position within the run of the relation that ends there
};

constexpr int64_t BytesPerRelation() {
  return static_cast<int64_t>(sizeof(Relation) + 2 * sizeof(uint32_t) + 6 * sizeof(int32_t));
}

Carved Carve(const RelationSortRoom& room) {
  const auto c = static_cast<size_t>(room.capacity);
  Carved carved{};
  carved.sorted = static_cast<Relation*>(room.block);
  carved.keys = reinterpret_cast<uint32_t*>(carved.sorted + c);
  carved.passed = carved.keys + c;
  carved.entries = reinterpret_cast<int32_t*>(carved.passed + c);
  carved.passedTree = carved.entries + c;    // c + 1 cells
  carved.below = carved.passedTree + c + 1;  // c cells
  carved.slotTree = carved.below + c;        // c + 1 cells
  carved.order = carved.slotTree + c + 1;    // c cells
  return carved;
}

// Fenwick tree over positions 0 .. size-1, cells 1 .. size.
void TreeAdd(int32_t* tree, int32_t size, int32_t position, int32_t delta) {
  for (int32_t i = position + 1; i <= size; i += i & -i) tree[i] += delta;
}

// How many counted positions lie below `position`.
int32_t TreeCountBelow(const int32_t* tree, int32_t position) {
  int32_t sum = 0;
  for (int32_t i = position; i > 0; i -= i & -i) sum += tree[i];
  return sum;
}

// The position of the counted one with `rank` counted ones below it (rank < the total).
int32_t TreeFind(const int32_t* tree, int32_t size, int32_t rank) {
  int32_t step = 1;
  while (step * 2 <= size) step *= 2;
  int32_t at = 0;
  for (; step > 0; step >>= 1) {
    if (at + step <= size && tree[at + step] <= rank) {
      at += step;
      rank -= tree[at];
    }
  }
  return at;
}

// Every position of 0 .. size-1 counted once.
void TreeFill(int32_t* tree, int32_t size) {
  for (int32_t i = 1; i <= size; ++i) tree[i] = i & -i;
}

// order[slot] for a run of `size` >= 3 relations (see the top of this file).
void OrderRun(const int32_t* below, int32_t size, int32_t smaller, int32_t* slotTree, int32_t* order) {
  TreeFill(slotTree, size);
  int32_t length = size;
  int32_t first = (size - (smaller - below[size - 1]) % size) % size;
  for (int32_t g = size - 1;; --g) {
    const int32_t rank = (first + length - 1) % length;
    const int32_t slot = TreeFind(slotTree, size, rank);
    order[slot] = g;
    TreeAdd(slotTree, size, slot, -1);
    --length;
    if (g == 0) break;
    first = rank % length;
    const int32_t steps = (below[g] - below[g - 1]) % length;
    first = (first - steps + length) % length;
  }
}

}  // namespace

bool ReserveSortRoom(RelationSortRoom& room, int32_t capacity) {
  room = RelationSortRoom{};
  if (capacity <= 0) return true;
  room.block = AllocateBytes(static_cast<size_t>(BytesPerRelation() * capacity + 2 * sizeof(int32_t)));
  if (room.block == nullptr) return false;
  room.capacity = capacity;
  return true;
}

void ReleaseSortRoom(RelationSortRoom& room) {
  ReleaseBytes(room.block);
  room = RelationSortRoom{};
}

int64_t SortRoomBytes(int32_t capacity) {
  return capacity <= 0 ? 0 : BytesPerRelation() * capacity + 2 * static_cast<int64_t>(sizeof(int32_t));
}

void SortLongRelations(MinutiaNode& node, const RelationSortRoom& room) {
  const int32_t count = node.relationCount;
  if (count < 2) return;
  Relation* relations = node.relations;
  const Carved c = Carve(room);
  int32_t lowest = relations[0].distance;
  int32_t highest = lowest;
  for (int32_t k = 1; k < count; ++k) {
    lowest = relations[k].distance < lowest ? relations[k].distance : lowest;
    highest = relations[k].distance > highest ? relations[k].distance : highest;
  }
  // Distance, then entry order, by stable counting passes over the distance's bytes.
  for (int32_t k = 0; k < count; ++k) {
    c.keys[k] = (static_cast<uint32_t>(relations[k].distance - lowest) << 16) | static_cast<uint32_t>(k);
  }
  const uint32_t* keys = c.passed;
  CountingPass(c.keys, c.passed, count, 16, kDigitBits);
  if (highest - lowest >= kDigits) {
    CountingPass(c.passed, c.keys, count, 16 + kDigitBits, kDigitBits);
    keys = c.keys;
  }
  for (int32_t r = 0; r < count; ++r) {
    c.entries[r] = static_cast<int32_t>(keys[r] & 0xFFFFu);
    c.sorted[r] = relations[c.entries[r]];
  }

  std::memset(c.passedTree, 0, sizeof(int32_t) * static_cast<size_t>(count + 1));
  int32_t counted = 0;  // sorted[0 .. counted) are in passedTree
  for (int32_t start = 0; start < count;) {
    int32_t end = start + 1;
    while (end < count && c.sorted[end].distance == c.sorted[start].distance) ++end;
    const int32_t size = end - start;
    if (size == 1) {
      relations[start] = c.sorted[start];
      start = end;
      continue;
    }
    for (; counted < start; ++counted) TreeAdd(c.passedTree, count, c.entries[counted], 1);
    for (int32_t g = 0; g < size; ++g) c.below[g] = TreeCountBelow(c.passedTree, c.entries[start + g]);
    if (size == 2) {
      // The pair ends exchanged when an odd number of smaller relations stood after its second.
      const bool exchanged = ((start - c.below[1]) & 1) != 0;
      relations[start] = c.sorted[start + (exchanged ? 1 : 0)];
      relations[start + 1] = c.sorted[start + (exchanged ? 0 : 1)];
    } else {
      OrderRun(c.below, size, start, c.slotTree, c.order);
      for (int32_t slot = 0; slot < size; ++slot) relations[start + slot] = c.sorted[start + c.order[slot]];
    }
    start = end;
  }
}

}  // namespace quorix
