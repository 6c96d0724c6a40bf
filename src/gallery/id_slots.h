// An open-addressing table from string ids to entry numbers (the pair gallery's; the Template
// gallery keeps hash bits in its slots for its million-entry loads): linear probing over a
// power-of-two number of slots, each holding an entry number + 1 (0: empty).
// Removal shifts the following entries of a run back, so the table never holds tombstones. The
// table keeps no ids itself: `idOf(entry)` gives the id of an entry from its owner's storage.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/allocation.h"

namespace quorix::gallery {

// FNV-1a, 64-bit (Fowler, Noll, Vo), then MurmurHash3's 64-bit finalizer (Appleby) so that the
// low bits, which pick the slot, depend on every byte: ids often differ only in their last digits.
inline uint64_t IdHash(std::string_view id) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : id) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ull;
  hash ^= hash >> 33;
  return hash;
}

struct IdSlots {
  int32_t* slots = nullptr;  // entry number + 1, 0 for an empty slot
  int64_t slotCount = 0;     // a power of two (0 before the first rebuild)
};

// The slot holding `id`, or the empty slot where it would go (slotCount > 0).
template <class IdOf>
int64_t SlotOf(const IdSlots& table, std::string_view id, const IdOf& idOf) {
  const int64_t mask = table.slotCount - 1;
  int64_t slot = static_cast<int64_t>(IdHash(id) & static_cast<uint64_t>(mask));
  while (table.slots[slot] != 0 && idOf(table.slots[slot] - 1) != id) slot = (slot + 1) & mask;
  return slot;
}

// Rebuilds the table with `slotCount` slots over entries 0..entries-1. false (table unchanged)
// when memory runs out.
template <class IdOf>
bool RebuildIdSlots(IdSlots& table, int64_t slotCount, int32_t entries, const IdOf& idOf) {
  int32_t* slots = AllocateArray<int32_t>(slotCount);
  if (slots == nullptr) return false;
  std::memset(slots, 0, sizeof(int32_t) * static_cast<size_t>(slotCount));
  ReleaseArray(table.slots);
  table.slots = slots;
  table.slotCount = slotCount;
  for (int32_t i = 0; i < entries; ++i) table.slots[SlotOf(table, idOf(i), idOf)] = i + 1;
  return true;
}

// Empties `slot`, then moves back every later entry of its run that may sit at or before it.
template <class IdOf>
void VacateIdSlot(IdSlots& table, int64_t slot, const IdOf& idOf) {
  const int64_t mask = table.slotCount - 1;
  table.slots[slot] = 0;
  for (int64_t next = (slot + 1) & mask; table.slots[next] != 0; next = (next + 1) & mask) {
    const int32_t entry = table.slots[next];
    const int64_t home = static_cast<int64_t>(IdHash(idOf(entry - 1)) & static_cast<uint64_t>(mask));
    // The entry may move to `slot` when its home does not lie cyclically in (slot, next].
    const bool homeBetween = slot <= next ? (home > slot && home <= next) : (home > slot || home <= next);
    if (homeBetween) continue;
    table.slots[slot] = entry;
    table.slots[next] = 0;
    slot = next;
  }
}

}  // namespace quorix::gallery
