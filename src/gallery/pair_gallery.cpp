// The pair gallery's storage and its search. Entries are scored all at once into one array (the
// workers take runs of entries from a shared counter), then ranked by (similarity, id), which is
// one order whatever the split: a comparison costs tens of microseconds, so keeping every score
// costs nothing that matters and makes the answer plainly independent of the threads.
#include "gallery/pair_gallery.h"

#include <algorithm>
#include <cstring>

#include "base/allocation.h"
#include "gallery/parallel_runs.h"

namespace quorix::gallery {
namespace {

// The first id table has 16 slots and the first entry array has room for 16 entries.
constexpr int64_t kFirstSlots = 16;
constexpr int32_t kFirstCapacity = 16;
// Runs are short because each comparison is costly, so small runs spread the entries evenly across
// workers.
constexpr int64_t kRunLength = 16;  // entries a worker takes at a time
constexpr int32_t kMaxThreads = 256;

// IdsOf lets the id table read ids from the gallery's own entries, since the table stores only
// entry numbers.
struct IdsOf {
  const PairGallery* gallery;
  std::string_view operator()(int32_t index) const { return PairGalleryId(*gallery, index); }
};

// The scratch and outOfMemory arrays are indexed by worker and scores by entry, so no two threads
// ever write the same element.
struct Search {
  const PairGallery* gallery;
  const match::RecordSet* probe;
  match::MatchScratch* scratch;  // one per worker
  bool* outOfMemory;             // one per worker
  int16_t* scores;               // per entry
};

// A failed comparison only marks its worker and the loop carries on; IdentifyInPairGallery then
// throws away the whole result.
void ScoreRun(void* context, int32_t worker, int64_t first, int64_t end) {
  const Search& search = *static_cast<const Search*>(context);
  for (int64_t i = first; i < end; ++i) {
    int32_t similarity = 0;
    if (!match::CompareRecordSets(*search.probe, search.gallery->entries[i].set, search.scratch[worker], similarity)) {
      search.outOfMemory[worker] = true;
    }
    search.scores[i] = static_cast<int16_t>(similarity);
  }
}

}  // namespace

void InitPairGallery(PairGallery& gallery) { gallery = PairGallery{}; }

// Each entry owns its record set and its copy of the id; the gallery is then reset so it can be
// used again.
void ReleasePairGallery(PairGallery& gallery) {
  for (int32_t i = 0; i < gallery.count; ++i) {
    match::ReleaseRecordSet(gallery.entries[i].set);
    ReleaseArray(gallery.entries[i].id);
  }
  ReleaseArray(gallery.entries);
  ReleaseArray(gallery.table.slots);
  gallery = PairGallery{};
}

int16_t AddToPairGallery(PairGallery& gallery, std::string_view id, match::RecordSet& set) {
  if (!ValidGalleryId(id)) return kGalleryBadId;
  // The table has no slots before the first entry is added, so the duplicate check is only made
  // once the gallery has entries.
  if (gallery.count > 0 && gallery.table.slots[SlotOf(gallery.table, id, IdsOf{&gallery})] != 0) {
    return kGalleryDuplicateId;
  }
  if (gallery.count >= kMaxGalleryCount) return kGalleryFull;
  // Every step that can fail comes first.
  if (gallery.count == gallery.capacity) {
    // Capacity doubles (16, 32, 64, ...) and is capped at kMaxGalleryCount.
    const int64_t capacity =
        std::min<int64_t>(gallery.capacity == 0 ? kFirstCapacity : int64_t{gallery.capacity} * 2, kMaxGalleryCount);
    if (!ResizeArray(gallery.entries, capacity)) return StatusNoMemory;
    gallery.capacity = static_cast<int32_t>(capacity);
  }
  // The table keeps at least twice as many slots as entries. For example, adding a ninth entry to
  // a 16-slot table needs 18 slots, so the table is rebuilt with 32.
  int64_t slots = gallery.table.slotCount > 0 ? gallery.table.slotCount : kFirstSlots;
  while (slots < 2 * (int64_t{gallery.count} + 1)) slots *= 2;
  // If the rebuild fails, the table is left unchanged, and the grown entry array still holds the
  // same count, so the gallery stays consistent.
  if (slots != gallery.table.slotCount && !RebuildIdSlots(gallery.table, slots, gallery.count, IdsOf{&gallery})) {
    return StatusNoMemory;
  }
  // The id is copied without a terminator; idLength gives its end.
  char* copy = AllocateArray<char>(static_cast<int64_t>(id.size()));
  if (copy == nullptr) return StatusNoMemory;
  std::memcpy(copy, id.data(), id.size());
  PairEntry& entry = gallery.entries[gallery.count];
  entry.set = set;
  entry.id = copy;
  entry.idLength = static_cast<int32_t>(id.size());
  // The gallery now owns the set, and the caller's set is left empty.
  set = match::RecordSet{};
  // The new id is not in the table yet, so the probe stops at an empty slot.
  gallery.table.slots[SlotOf(gallery.table, id, IdsOf{&gallery})] = gallery.count + 1;
  ++gallery.count;
  return StatusOk;
}

int16_t RemoveFromPairGallery(PairGallery& gallery, std::string_view id) {
  if (gallery.count == 0) return kGalleryUnknownId;
  // A gallery with no entries may have no slots at all, so the early return above also guards this
  // lookup.
  const int64_t slot = SlotOf(gallery.table, id, IdsOf{&gallery});
  if (gallery.table.slots[slot] == 0) return kGalleryUnknownId;
  const int32_t index = gallery.table.slots[slot] - 1;
  // The removed entry's slot is vacated first, so the probing below never reads the id that is
  // released next.
  VacateIdSlot(gallery.table, slot, IdsOf{&gallery});
  match::ReleaseRecordSet(gallery.entries[index].set);
  ReleaseArray(gallery.entries[index].id);
  // The last entry fills the gap.
  const int32_t last = gallery.count - 1;
  if (index != last) {
    // The last entry's slot is re-pointed before its data moves. For example, removing index 2 of
    // 5 moves entry 4 into place 2, and its slot then holds 3.
    gallery.table.slots[SlotOf(gallery.table, PairGalleryId(gallery, last), IdsOf{&gallery})] = index + 1;
    gallery.entries[index] = gallery.entries[last];
  }
  gallery.count = last;
  return StatusOk;
}

int32_t FindInPairGallery(const PairGallery& gallery, std::string_view id) {
  if (gallery.count == 0) return -1;
  // An empty slot holds 0, so an unknown id gives -1.
  return gallery.table.slots[SlotOf(gallery.table, id, IdsOf{&gallery})] - 1;
}

std::string_view PairGalleryId(const PairGallery& gallery, int32_t index) {
  const PairEntry& entry = gallery.entries[index];
  return std::string_view(entry.id, static_cast<size_t>(entry.idLength));
}

int16_t IdentifyInPairGallery(const PairGallery& gallery, const match::RecordSet& probe, int32_t topK, int32_t threads,
                              GalleryMatch* matches, int32_t& found) {
  found = 0;
  const int32_t keep = std::min(topK, gallery.count);
  if (keep <= 0) return StatusOk;
  // For example, 40 entries make 3 runs, so asking for 8 threads uses only 3 workers; the count is
  // always kept between 1 and 256.
  const int64_t runs = (int64_t{gallery.count} + kRunLength - 1) / kRunLength;
  const auto workers = static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(threads, runs), 1, kMaxThreads));
  auto* scratch = AllocateArray<match::MatchScratch>(workers);
  bool* outOfMemory = AllocateArray<bool>(workers);
  int16_t* scores = AllocateArray<int16_t>(gallery.count);
  int32_t* order = AllocateArray<int32_t>(gallery.count);
  int16_t status = StatusNoMemory;
  if (scratch != nullptr && outOfMemory != nullptr && scores != nullptr && order != nullptr) {
    for (int32_t w = 0; w < workers; ++w) {
      scratch[w] = match::MatchScratch{};
      outOfMemory[w] = false;
    }
    Search search{&gallery, &probe, scratch, outOfMemory, scores};
    RunInParallel(workers, gallery.count, kRunLength, ScoreRun, &search);
    for (int32_t w = 0; w < workers; ++w) match::ReleaseMatchScratch(scratch[w]);
    // If any worker ran out of memory, the status stays StatusNoMemory and found stays 0.
    if (std::find(outOfMemory, outOfMemory + workers, true) == outOfMemory + workers) {
      for (int32_t i = 0; i < gallery.count; ++i) order[i] = i;
      // Only the best `keep` entries are ordered; ties go to the smaller id in byte order, so the
      // ranking does not depend on how runs were split among workers.
      std::partial_sort(order, order + keep, order + gallery.count, [&](int32_t a, int32_t b) {
        if (scores[a] != scores[b]) return scores[a] > scores[b];
        return PairGalleryId(gallery, a) < PairGalleryId(gallery, b);
      });
      for (int32_t r = 0; r < keep; ++r) matches[r] = GalleryMatch{order[r], scores[order[r]]};
      found = keep;
      status = StatusOk;
    }
  }
  ReleaseArray(order);
  ReleaseArray(scores);
  ReleaseArray(outOfMemory);
  ReleaseArray(scratch);
  return status;
}

}  // namespace quorix::gallery
