// The gallery's storage: records, the id arena and the id table (linear probing; removal shifts
// the following entries of a run back, so the table never holds tombstones).
#include "gallery/gallery.h"

#include <cstring>

#include "base/allocation.h"

namespace quorix::gallery {
namespace {

constexpr int64_t kFirstSlots = 16;
constexpr int32_t kFirstCapacity = 16;

uint64_t HashId(std::string_view id) {
  // FNV-1a, 64-bit (Fowler, Noll, Vo), then MurmurHash3's 64-bit finalizer (Appleby) so that the
  // low bits, which pick the slot, depend on every byte: ids often differ only in their last digits.
  uint64_t hash = 14695981039346656037ull;
  for (const char c : id) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ull;
  hash ^= hash >> 33;
  return hash;
}

bool ValidId(std::string_view id) {
  return !id.empty() && id.size() <= kMaxIdLength && id.find('\0') == std::string_view::npos;
}

// The slot holding `id`, or the empty slot where it would go.
int64_t SlotOf(const Gallery& gallery, std::string_view id) {
  const int64_t mask = gallery.slotCount - 1;
  int64_t slot = static_cast<int64_t>(HashId(id) & static_cast<uint64_t>(mask));
  while (gallery.slots[slot] != 0 && GalleryId(gallery, gallery.slots[slot] - 1) != id) slot = (slot + 1) & mask;
  return slot;
}

// Rebuilds the id table with `slotCount` slots. false (table unchanged) when memory runs out.
bool Rehash(Gallery& gallery, int64_t slotCount) {
  int32_t* slots = AllocateArray<int32_t>(slotCount);
  if (slots == nullptr) return false;
  std::memset(slots, 0, sizeof(int32_t) * static_cast<size_t>(slotCount));
  ReleaseArray(gallery.slots);
  gallery.slots = slots;
  gallery.slotCount = slotCount;
  for (int32_t i = 0; i < gallery.count; ++i) gallery.slots[SlotOf(gallery, GalleryId(gallery, i))] = i + 1;
  return true;
}

// Room for `count` records in the three per-record arrays. A failure leaves arrays that grew
// larger than needed, which is harmless: capacity only says what all three hold.
bool GrowRecords(Gallery& gallery, int64_t count) {
  if (count <= gallery.capacity) return true;
  if (!ResizeArray(gallery.records, count)) return false;
  if (!ResizeArray(gallery.idOffsets, count)) return false;
  if (!ResizeArray(gallery.idLengths, count)) return false;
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
  gallery.idBytesCapacity = capacity;
  return true;
}

}  // namespace

void InitGallery(Gallery& gallery) { gallery = Gallery{}; }

void ReleaseGallery(Gallery& gallery) {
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
  if (!ValidId(id)) return kGalleryBadId;
  if (FindInGallery(gallery, id) >= 0) return kGalleryDuplicateId;
  GalleryRecord record;
  const int16_t status = MakeGalleryRecord(templateBytes, record);
  if (status != StatusOk) return status;
  if (gallery.count == kMaxGalleryCount) return kGalleryFull;
  // Every step that can fail comes before the first change a failure would have to undo.
  if (gallery.count == gallery.capacity) {
    const int64_t grown = gallery.capacity == 0 ? kFirstCapacity : int64_t{gallery.capacity} * 2;
    if (!GrowRecords(gallery, grown < kMaxGalleryCount ? grown : kMaxGalleryCount)) return StatusNoMemory;
  }
  if (2 * (int64_t{gallery.count} + 1) > gallery.slotCount &&
      !Rehash(gallery, gallery.slotCount > 0 ? gallery.slotCount * 2 : kFirstSlots)) {
    return StatusNoMemory;
  }
  if (!RoomForId(gallery, static_cast<int64_t>(id.size()))) return StatusNoMemory;

  const int32_t index = gallery.count;
  gallery.records[index] = record;
  gallery.idOffsets[index] = gallery.idBytesUsed;
  gallery.idLengths[index] = static_cast<uint16_t>(id.size());
  std::memcpy(gallery.idBytes + gallery.idBytesUsed, id.data(), id.size());
  gallery.idBytesUsed += static_cast<int64_t>(id.size());
  gallery.count = index + 1;
  gallery.slots[SlotOf(gallery, id)] = index + 1;
  return StatusOk;
}

int16_t RemoveFromGallery(Gallery& gallery, std::string_view id) {
  if (gallery.count == 0) return kGalleryUnknownId;
  const int64_t mask = gallery.slotCount - 1;
  int64_t slot = SlotOf(gallery, id);
  if (gallery.slots[slot] == 0) return kGalleryUnknownId;
  const int32_t index = gallery.slots[slot] - 1;
  gallery.idBytesDead += gallery.idLengths[index];

  // Empty the slot, then move back every later entry of the run that may sit at or before it.
  gallery.slots[slot] = 0;
  for (int64_t next = (slot + 1) & mask; gallery.slots[next] != 0; next = (next + 1) & mask) {
    const int32_t entry = gallery.slots[next];
    const int64_t home =
        static_cast<int64_t>(HashId(GalleryId(gallery, entry - 1)) & static_cast<uint64_t>(mask));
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
    gallery.slots[SlotOf(gallery, GalleryId(gallery, last))] = index + 1;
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
  const int32_t entry = gallery.slots[SlotOf(gallery, id)];
  return entry - 1;
}

std::string_view GalleryId(const Gallery& gallery, int32_t index) {
  return std::string_view(gallery.idBytes + gallery.idOffsets[index], gallery.idLengths[index]);
}

double GalleryBytesPerTemplate(const Gallery& gallery) {
  if (gallery.count == 0) return 0.0;
  const double bytes = static_cast<double>(gallery.capacity) *
                           static_cast<double>(sizeof(GalleryRecord) + sizeof(int64_t) + sizeof(uint16_t)) +
                       static_cast<double>(gallery.idBytesCapacity) +
                       static_cast<double>(gallery.slotCount) * static_cast<double>(sizeof(int32_t));
  return bytes / gallery.count;
}

}  // namespace quorix::gallery
