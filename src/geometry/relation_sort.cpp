// Ordering a node's relations by distance exactly as the exchange sort leaves them. The exchange
// sort is not stable, and stored Templates depend on the order it gives equal distances, so the fast
// form reproduces its permutation: sort by (distance, entry order), then reorder each run of equal
// distances the way the exchange sort's passes move them.
//
// Why the runs can be reordered on their own: pass i of the exchange sort carries a "holder" along
// the strictly decreasing records of the suffix, each record taking the previous holder's place, and
// puts the suffix minimum (its first occurrence) at i. For a distance v, look only at the relations
// with a distance <= v, in their current order: G (distance v) and L (below v). While any L remains,
// every pass removes one L. If the first of them is an L, the G order is untouched; if it is a G,
// that G is the holder that the first L after it displaces, so it moves to just behind the G's that
// stood before that L. Writing the G's as runs R0 L R1 L ... L Rc (c = number of L), pass t turns
// the leading run R into rotate-left-by-one(R) followed by Rt; after the c passes the G's leave in
// the order reached. The relations above v never enter this.
#include <cstring>
#include <utility>

#include "geometry/relations_internal.h"

namespace quorix {
namespace {

constexpr int32_t kRankSortLimit = 256;  // longer lists (captures of over 257 minutiae) take the long form
constexpr int32_t kRadixBits = 5;
constexpr int32_t kRadix = 1 << kRadixBits;  // lists spanning 1024 distances or more take the long form

// How many of the first `smaller` sorted relations (those below the run's distance) stood before
// entry `entry`.
inline int32_t SmallerBefore(const int32_t* entries, int32_t smaller, int32_t entry) {
  int32_t before = 0;
  for (int32_t r = 0; r < smaller; ++r) before += entries[r] < entry ? 1 : 0;
  return before;
}

// Rotates values[0..count) left by `steps` (count >= 1).
void RotateLeft(int32_t* values, int32_t count, int32_t steps) {
  steps %= count;
  for (int32_t s = 0; s < steps; ++s) {
    const int32_t first = values[0];
    for (int32_t k = 1; k < count; ++k) values[k - 1] = values[k];
    values[count - 1] = first;
  }
}

// A run of three or more: the passes over the leading run R, as positions within the run.
void OrderLongRun(Relation* run, int32_t* entries, int32_t smaller, int32_t size) {
  int32_t order[kRankSortLimit];
  int32_t length = 0;
  int32_t passes = 0;
  for (int32_t g = 0; g < size; ++g) {
    const int32_t below = SmallerBefore(entries - smaller, smaller, entries[g]);
    if (length > 0) RotateLeft(order, length, below - passes);
    passes = below;
    order[length++] = g;
  }
  RotateLeft(order, length, smaller - passes);
  Relation relations[kRankSortLimit];
  int32_t held[kRankSortLimit];
  for (int32_t g = 0; g < size; ++g) {
    relations[g] = run[order[g]];
    held[g] = entries[order[g]];
  }
  std::memcpy(run, relations, sizeof(Relation) * static_cast<size_t>(size));
  std::memcpy(entries, held, sizeof(int32_t) * static_cast<size_t>(size));
}

}  // namespace

void CountingPass(const uint32_t* from, uint32_t* to, int32_t count, int32_t shift, int32_t digitBits) {
  constexpr int32_t kMostDigits = 256;
  const int32_t digits = 1 << digitBits;
  const uint32_t mask = static_cast<uint32_t>(digits - 1);
  int32_t start[kMostDigits] = {};
  for (int32_t k = 0; k < count; ++k) ++start[(from[k] >> shift) & mask];
  int32_t sum = 0;
  for (int32_t digit = 0; digit < digits; ++digit) {
    const int32_t size = start[digit];
    start[digit] = sum;
    sum += size;
  }
  for (int32_t k = 0; k < count; ++k) to[start[(from[k] >> shift) & mask]++] = from[k];
}

void OrderEqualRuns(Relation* sorted, int32_t* entries, int32_t count) {
  if (count > kRankSortLimit) return;
  for (int32_t start = 0; start + 1 < count;) {
    int32_t end = start + 1;
    while (end < count && sorted[end].distance == sorted[start].distance) ++end;
    if (end - start == 2) {
      // The pair ends exchanged when an odd number of smaller relations stood after its second.
      const int32_t after = start - SmallerBefore(entries, start, entries[start + 1]);
      if ((after & 1) != 0) {
        const Relation held = sorted[start];
        sorted[start] = sorted[start + 1];
        sorted[start + 1] = held;
        std::swap(entries[start], entries[start + 1]);
      }
    } else if (end - start > 2) {
      OrderLongRun(sorted + start, entries + start, start, end - start);
    }
    start = end;
  }
}

void OrderEqualRunByTarget(MinutiaNode& node, int32_t start) {
  Relation* relations = node.relations;
  int32_t end = start + 1;
  while (end < node.relationCount && relations[end].distance == relations[start].distance) ++end;
  // Target addresses follow target order, which is entry order: they rank the entries.
  int32_t entries[kRankSortLimit];
  const auto rank = [&](int32_t r) { return static_cast<int32_t>(relations[r].target - relations[0].target); };
  if (end - start == 2) {
    const MinutiaNode* second = relations[start + 1].target;
    int32_t after = 0;
    for (int32_t r = 0; r < start; ++r) after += relations[r].target > second ? 1 : 0;
    if ((after & 1) != 0) std::swap(relations[start], relations[start + 1]);
    return;
  }
  for (int32_t r = 0; r < end; ++r) entries[r] = rank(r);
  OrderLongRun(relations + start, entries + start, start, end - start);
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

void SortRelationsFast(MinutiaNode& node, const RelationSortRoom& room) {
  const int32_t count = node.relationCount;
  if (count < 2) return;
  Relation* relations = node.relations;
  int32_t lowest = relations[0].distance;
  int32_t highest = lowest;
  for (int32_t k = 1; k < count; ++k) {
    lowest = relations[k].distance < lowest ? relations[k].distance : lowest;
    highest = relations[k].distance > highest ? relations[k].distance : highest;
  }
  if (count > kRankSortLimit || highest - lowest >= kRadix * kRadix) {
    if (room.capacity >= count) {
      SortLongRelations(node, room);
    } else {
      SortRelations(node);
    }
    return;
  }
  // Distance then entry order, by two stable counting passes over the distance's digits.
  uint32_t keys[kRankSortLimit];
  uint32_t passed[kRankSortLimit];
  for (int32_t k = 0; k < count; ++k) {
    keys[k] = (static_cast<uint32_t>(relations[k].distance - lowest) << 16) | static_cast<uint32_t>(k);
  }
  CountingPass(keys, passed, count, 16, kRadixBits);
  CountingPass(passed, keys, count, 16 + kRadixBits, kRadixBits);
  int32_t order[kRankSortLimit];
  Relation sorted[kRankSortLimit];
  for (int32_t r = 0; r < count; ++r) {
    order[r] = static_cast<int32_t>(keys[r] & 0xFFFFu);
    sorted[r] = relations[order[r]];
  }
  OrderEqualRuns(sorted, order, count);
  std::memcpy(relations, sorted, sizeof(Relation) * static_cast<size_t>(count));
}

}  // namespace quorix
