// The gallery's storage: records, the id arena and the id table (linear probing; removal shifts
// the following entries of a run back, so the table never holds tombstones).
#include "gallery/gallery.h"

#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <atomic>

#include "base/allocation.h"
#include "gallery/id_slots.h"
#include "gallery/parallel_runs.h"

namespace quorix::gallery {
namespace {

constexpr int64_t kFirstSlots = 16;
constexpr int32_t kFirstCapacity = 16;

uint32_t HashId(std::string_view id) { return static_cast<uint32_t>(IdHash(id)); }

uint64_t SlotEntry(uint32_t hash, int32_t index) { return (uint64_t{hash} << 32) | static_cast<uint32_t>(index + 1); }
int32_t EntryIndex(uint64_t entry) { return static_cast<int32_t>(entry & 0xFFFFFFFFu) - 1; }
uint32_t EntryHash(uint64_t entry) { return static_cast<uint32_t>(entry >> 32); }
// The slot an entry would take in an empty table (slot counts never exceed 2^32).
int64_t HomeSlot(const Gallery& gallery, uint32_t hash) {
  return static_cast<int64_t>(hash & static_cast<uint64_t>(gallery.slotCount - 1));
}

// The slot holding `id` (whose hash is `hash`), or the empty slot where it would go.
int64_t SlotOf(const Gallery& gallery, std::string_view id, uint32_t hash) {
  const int64_t mask = gallery.slotCount - 1;
  int64_t slot = HomeSlot(gallery, hash);
  for (uint64_t entry = gallery.slots[slot]; entry != 0; entry = gallery.slots[slot]) {
    if (EntryHash(entry) == hash && GalleryId(gallery, EntryIndex(entry)) == id) break;
    slot = (slot + 1) & mask;
  }
  return slot;
}

int64_t SlotOf(const Gallery& gallery, std::string_view id) { return SlotOf(gallery, id, HashId(id)); }

// Large arrays are asked for in huge pages where the system offers them: filling a million records
// then takes a few hundred page faults instead of two hundred thousand. Only advice; the
// contents do not change.
void AdviseHugePages(void* block, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

// Rebuilds the id table with `slotCount` slots. false (table unchanged) when memory runs out.
bool Rehash(Gallery& gallery, int64_t slotCount) {
  uint64_t* slots = AllocateArray<uint64_t>(slotCount);
  if (slots == nullptr) return false;
  AdviseHugePages(slots, sizeof(uint64_t) * static_cast<size_t>(slotCount));
  std::memset(slots, 0, sizeof(uint64_t) * static_cast<size_t>(slotCount));
  uint64_t* old = gallery.slots;
  const int64_t oldCount = gallery.slotCount;
  gallery.slots = slots;
  gallery.slotCount = slotCount;
  // Every id is distinct, so each entry goes to the first empty slot from its home.
  for (int64_t s = 0; s < oldCount; ++s) {
    if (old[s] == 0) continue;
    int64_t slot = HomeSlot(gallery, EntryHash(old[s]));
    while (slots[slot] != 0) slot = (slot + 1) & (slotCount - 1);
    slots[slot] = old[s];
  }
  ReleaseArray(old);
  return true;
}

// Room for `count` records in the three per-record arrays. A failure leaves arrays that grew
// larger than needed, which is harmless: capacity only says what all three hold.
bool GrowRecords(Gallery& gallery, int64_t count) {
  if (count <= gallery.capacity) return true;
  if (!ResizeArray(gallery.records, count)) return false;
  AdviseHugePages(gallery.records, static_cast<size_t>(count) * sizeof(PackedRecord));
  if (!ResizeArray(gallery.idOffsets, count)) return false;
  AdviseHugePages(gallery.idOffsets, static_cast<size_t>(count) * sizeof(int64_t));
  if (!ResizeArray(gallery.idLengths, count)) return false;
  AdviseHugePages(gallery.idLengths, static_cast<size_t>(count) * sizeof(uint16_t));
  gallery.capacity = static_cast<int32_t>(count);
  return true;
}

// Drops the bytes of removed ids, keeping every id's contents (and so the table) as it is.
bool CompactIds(Gallery& gallery) {
  char* bytes = AllocateArray<char>(gallery.idBytesCapacity);
  if (bytes == nullptr) return false;
  int64_t used = 0;
  for (int32_t i = 0; i < gallery.count; ++i) {
    std::memcpy(bytes + used, gallery.idBytes + gallery.idOffsets[i], gallery.idLengths[i]);
    gallery.idOffsets[i] = used;
    used += gallery.idLengths[i];
  }
  ReleaseArray(gallery.idBytes);
  gallery.idBytes = bytes;
  gallery.idBytesUsed = used;
  gallery.idBytesDead = 0;
  return true;
}

// Room for `length` more id bytes. false (nothing changed that matters) when memory runs out.
bool RoomForId(Gallery& gallery, int64_t length) {
  if (gallery.idBytesUsed + length <= gallery.idBytesCapacity) return true;
  if (gallery.idBytesDead > gallery.idBytesUsed / 2 && CompactIds(gallery) &&
      gallery.idBytesUsed + length <= gallery.idBytesCapacity) {
    return true;
  }
  int64_t capacity = gallery.idBytesCapacity > 0 ? gallery.idBytesCapacity : 256;
  while (capacity < gallery.idBytesUsed + length) capacity *= 2;
  if (!ResizeArray(gallery.idBytes, capacity)) return false;
  AdviseHugePages(gallery.idBytes, static_cast<size_t>(capacity));
  gallery.idBytesCapacity = capacity;
  return true;
}

// The first step of a batch: each Template checked and decoded by a worker into its own record.
struct Batch {
  Gallery* gallery;
  const std::string_view* ids;
  const uint8_t* const* templates;
  int16_t* statuses;
  // Records of the batch marked wide, almost always none: only then do the steps after the workers
  // read the records again (a pass over a batch's records on one thread costs a miss per record).
  std::atomic<int32_t> wide;
};

constexpr int64_t kCheckRun = 256;

void CheckRun(void* context, int32_t, int64_t first, int64_t end) {
  Batch& batch = *static_cast<Batch*>(context);
  for (int64_t i = first; i < end; ++i) {
    PackedRecord& record = batch.gallery->records[batch.gallery->count + i];
    batch.statuses[i] = ValidGalleryId(batch.ids[i]) ? MakePackedRecord(batch.templates[i], record) : kGalleryBadId;
    if (batch.statuses[i] == StatusOk && record.wide != 0) batch.wide.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace

bool ValidGalleryId(std::string_view id) {
  return !id.empty() && id.size() <= kMaxIdLength && id.find('\0') == std::string_view::npos;
}

void InitGallery(Gallery& gallery) { gallery = Gallery{}; }

void ReleaseGallery(Gallery& gallery) {
  if (gallery.wideCount > 0) {
    for (int32_t i = 0; i < gallery.count; ++i) ReleasePackedRecord(gallery.records[i]);
  }
  ReleaseArray(gallery.records);
  ReleaseArray(gallery.idOffsets);
  ReleaseArray(gallery.idLengths);
  ReleaseArray(gallery.idBytes);
  ReleaseArray(gallery.slots);
  gallery = Gallery{};
}

int16_t ReserveGallery(Gallery& gallery, int32_t count) {
  if (count > kMaxGalleryCount) return kGalleryFull;
  if (!GrowRecords(gallery, count)) return StatusNoMemory;
  int64_t slots = gallery.slotCount > 0 ? gallery.slotCount : kFirstSlots;
  while (slots < 2 * int64_t{count}) slots *= 2;
  if (slots != gallery.slotCount && !Rehash(gallery, slots)) return StatusNoMemory;
  return StatusOk;
}

int16_t AddToGallery(Gallery& gallery, std::string_view id, const uint8_t* templateBytes) {
  int16_t status = StatusOk;
  const int16_t taken = AddManyToGallery(gallery, &id, &templateBytes, 1, 1, &status);
  return taken != StatusOk ? taken : status;
}

int16_t AddManyToGallery(Gallery& gallery, const std::string_view* ids, const uint8_t* const* templates, int32_t n,
                         int32_t threads, int16_t* statuses) {
  if (n <= 0) return StatusOk;
  if (n > kMaxGalleryCount - gallery.count) return kGalleryFull;
  // Every step that can fail comes first: after it, nothing is left that a failure would undo.
  const int64_t needed = int64_t{gallery.count} + n;
  if (needed > gallery.capacity) {
    int64_t capacity = gallery.capacity == 0 ? kFirstCapacity : int64_t{gallery.capacity} * 2;
    capacity = std::clamp<int64_t>(capacity, needed, kMaxGalleryCount);
    if (!GrowRecords(gallery, capacity)) return StatusNoMemory;
  }
  int64_t slots = gallery.slotCount > 0 ? gallery.slotCount : kFirstSlots;
  while (slots < 2 * needed) slots *= 2;
  if (slots != gallery.slotCount && !Rehash(gallery, slots)) return StatusNoMemory;
  int64_t idBytes = 0;
  for (int32_t i = 0; i < n; ++i) idBytes += ValidGalleryId(ids[i]) ? static_cast<int64_t>(ids[i].size()) : 0;
  if (!RoomForId(gallery, idBytes)) return StatusNoMemory;

  // The checks and decoding, into the free records after the gallery's last, on the workers.
  Batch batch{&gallery, ids, templates, statuses, {0}};
  RunInParallel(threads, n, kCheckRun, CheckRun, &batch);
  PackedRecord* added = gallery.records + gallery.count;
  const bool anyWide = batch.wide.load(std::memory_order_relaxed) > 0;
  // Wide records get their full form now, in order, so that a failure can still undo the batch.
  for (int32_t i = 0; anyWide && i < n; ++i) {
    if (statuses[i] != StatusOk || added[i].wide == 0) continue;
    if (AttachWideRecord(added[i], templates[i]) == StatusOk) continue;
    for (int32_t k = 0; k < i; ++k) {
      if (statuses[k] == StatusOk) ReleasePackedRecord(added[k]);
    }
    return StatusNoMemory;
  }

  // Then in order: duplicates (also within the batch), ids, and the records moved up into any gap.
  int32_t next = gallery.count;
  for (int32_t i = 0; i < n; ++i) {
    if (statuses[i] == kGalleryBadId) continue;
    const std::string_view id = ids[i];
    const uint32_t hash = HashId(id);
    const int64_t slot = SlotOf(gallery, id, hash);
    if (gallery.slots[slot] != 0) {
      if (anyWide && statuses[i] == StatusOk) ReleasePackedRecord(added[i]);
      statuses[i] = kGalleryDuplicateId;
      continue;
    }
    if (statuses[i] != StatusOk) continue;
    if (next != gallery.count + i) gallery.records[next] = added[i];
    if (anyWide) gallery.wideCount += gallery.records[next].wide;
    gallery.idOffsets[next] = gallery.idBytesUsed;
    gallery.idLengths[next] = static_cast<uint16_t>(id.size());
    std::memcpy(gallery.idBytes + gallery.idBytesUsed, id.data(), id.size());
    gallery.idBytesUsed += static_cast<int64_t>(id.size());
    gallery.slots[slot] = SlotEntry(hash, next);
    ++next;
  }
  gallery.count = next;
  return StatusOk;
}

int16_t RemoveFromGallery(Gallery& gallery, std::string_view id) {
  if (gallery.count == 0) return kGalleryUnknownId;
  const int64_t mask = gallery.slotCount - 1;
  int64_t slot = SlotOf(gallery, id);
  if (gallery.slots[slot] == 0) return kGalleryUnknownId;
  const int32_t index = EntryIndex(gallery.slots[slot]);
  gallery.idBytesDead += gallery.idLengths[index];
  gallery.wideCount -= gallery.records[index].wide;
  ReleasePackedRecord(gallery.records[index]);

  // Empty the slot, then move back every later entry of the run that may sit at or before it.
  gallery.slots[slot] = 0;
  for (int64_t next = (slot + 1) & mask; gallery.slots[next] != 0; next = (next + 1) & mask) {
    const uint64_t entry = gallery.slots[next];
    const int64_t home = HomeSlot(gallery, EntryHash(entry));
    // The entry may move to `slot` when its home does not lie cyclically in (slot, next].
    const bool homeBetween = slot <= next ? (home > slot && home <= next) : (home > slot || home <= next);
    if (homeBetween) continue;
    gallery.slots[slot] = entry;
    gallery.slots[next] = 0;
    slot = next;
  }

  // The last record fills the gap.
  const int32_t last = gallery.count - 1;
  if (index != last) {
    const std::string_view lastId = GalleryId(gallery, last);
    const uint32_t lastHash = HashId(lastId);
    gallery.slots[SlotOf(gallery, lastId, lastHash)] = SlotEntry(lastHash, index);
    gallery.records[index] = gallery.records[last];
    gallery.idOffsets[index] = gallery.idOffsets[last];
    gallery.idLengths[index] = gallery.idLengths[last];
  }
  gallery.count = last;
  if (gallery.count == 0) {
    gallery.idBytesUsed = 0;
    gallery.idBytesDead = 0;
  }
  return StatusOk;
}

int32_t FindInGallery(const Gallery& gallery, std::string_view id) {
  if (gallery.count == 0) return -1;
  return EntryIndex(gallery.slots[SlotOf(gallery, id)]);
}

std::string_view GalleryId(const Gallery& gallery, int32_t index) {
  return std::string_view(gallery.idBytes + gallery.idOffsets[index], gallery.idLengths[index]);
}

double GalleryBytesPerTemplate(const Gallery& gallery) {
  if (gallery.count == 0) return 0.0;
  const double bytes = static_cast<double>(gallery.capacity) *
                           static_cast<double>(sizeof(PackedRecord) + sizeof(int64_t) + sizeof(uint16_t)) +
                       static_cast<double>(gallery.wideCount) * static_cast<double>(sizeof(GalleryRecord)) +
                       static_cast<double>(gallery.idBytesCapacity) +
                       static_cast<double>(gallery.slotCount) * static_cast<double>(sizeof(uint64_t));
  return bytes / gallery.count;
}

}  // namespace quorix::gallery
