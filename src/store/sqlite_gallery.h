// The gallery on disk: one SQLite file holds every enrolled Template with its id, finger label,
// quality and time of enrollment (and a table for the captures' FP codes). This is storage, not
// matching: a search loads the file into an in-memory gallery (gallery/gallery.h) and searches
// that. Every change is one transaction in WAL mode, so readers never block the one writer, a
// change is all there or not at all after a crash, and a Template is checked before it is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gallery/gallery.h"
#include "gallery/pair_gallery.h"

struct sqlite3;

namespace quorix::store {

// Results beside the library's statuses and the gallery's (duplicate and unknown ids, bad ids).
constexpr int16_t kStoreFailed = -30;       // SQLite refused (the message says what it said)
constexpr int16_t kStoreNotAGallery = -31;  // the file is no gallery, or one of a newer layout
constexpr int16_t kStoreWrongSize = -32;    // a Template that is not 825 bytes
constexpr int16_t kStoreExists = -33;       // creating over a file that is already there
constexpr int16_t kStoreMissing = -34;      // opening a file that is not there
constexpr int16_t kStoreTruncated = -35;    // an FP code shorter than its header says

constexpr size_t kStoreMessageSize = 512;

struct GalleryStore {
  sqlite3* db;
  char message[kStoreMessageSize];  // the last failure in words ("" when none)
};

// One Template to store. Its FP codes (the captures it was enrolled from) are optional.
struct StoredTemplate {
  std::string_view id;
  std::string_view finger;  // a label of the caller's choosing ("" for none)
  const uint8_t* templateBytes;
  size_t templateSize;  // must be 825
  const uint8_t* const* fpCodes;
  const size_t* fpCodeSizes;
  int32_t fpCodeCount;
};

// A stored Template as a listing sees it (the views last until the next row).
struct StoredEntry {
  std::string_view id;
  std::string_view finger;
  std::string_view enrolledAt;  // UTC, "YYYY-MM-DDTHH:MM:SSZ"
  int32_t quality;
  const uint8_t* templateBytes;
  size_t templateSize;
  int32_t captures;  // FP codes of the enrollment captures stored with it
};

// Called for each stored entry in insertion order; false stops the walk.
using StoredEntryVisitor = bool (*)(void* context, const StoredEntry& entry);
// Called every `kProgressStep` Templates of a long change with the number stored so far.
using StoreProgress = void (*)(void* context, int64_t done);
constexpr int64_t kProgressStep = 1000;

void InitGalleryStore(GalleryStore& store);
// A new, empty gallery file; kStoreExists when the path is taken.
int16_t CreateGalleryStore(GalleryStore& store, const char* path);
// An existing gallery file; kStoreMissing, kStoreNotAGallery.
int16_t OpenGalleryStore(GalleryStore& store, const char* path, bool readOnly);
void CloseGalleryStore(GalleryStore& store);

// Stores the Templates in one transaction: all of them, or (on any failure) none. Each is checked
// first: a bad id, a wrong size, a damaged Template (-5, -4, -3), an FP code the pair matcher
// would refuse (-5, -4, -3, kStoreTruncated; or more than 64 of them: -4) or an id already stored
// refuses the whole change, and the message names the id.
int16_t PutStoredTemplates(GalleryStore& store, const StoredTemplate* entries, int64_t count,
                           StoreProgress progress = nullptr, void* context = nullptr);

// Removes the Template with this id (and its FP codes): 0 or kGalleryUnknownId.
int16_t RemoveStoredTemplate(GalleryStore& store, std::string_view id);

int16_t CountStoredTemplates(GalleryStore& store, int64_t& count);

// Walks every stored entry in insertion order (a read transaction: one consistent state).
int16_t VisitStoredTemplates(GalleryStore& store, StoredEntryVisitor visitor, void* context);

// The Template stored under `id` into `templateBytes` (825 bytes): 0, kGalleryUnknownId or
// kStoreWrongSize.
int16_t ReadStoredTemplate(GalleryStore& store, std::string_view id, uint8_t* templateBytes);

// The FP codes stored with the Template of `id`, in capture order, as one finger record in a
// buffer of the allocation layer (`record`, the caller's to release; null with `length` 0 when the
// Template was stored without captures): 0, kGalleryUnknownId, -1, kStoreFailed, or the status of
// the first stored FP code that no longer checks (-5, -4, -3, kStoreTruncated; the message names
// the id).
int16_t ReadStoredFingerRecord(GalleryStore& store, std::string_view id, uint8_t*& record, int64_t& length);

// Adds every stored Template to `gallery` (which may hold others already), checked and decoded on
// `threads` workers. A stored row that is damaged (changed behind the library's back) is left out
// and counted in `refused`, and the message names the first; an id the gallery holds already
// refuses the row the same way. On failure (-1, kStoreFailed) the gallery is as it was.
int16_t LoadStoreIntoGallery(GalleryStore& store, gallery::Gallery& gallery, int32_t threads, int64_t& refused);

// What a load of finger records left out.
struct CaptureLoadCounts {
  int64_t refused = 0;          // damaged FP codes, or ids the pair gallery holds already
  int64_t withoutCaptures = 0;  // enrollees stored without the FP codes of their captures
};

// Adds a finger record for every enrollee stored with its captures' FP codes to `pairs`, under the
// enrollee's id, prepared for the pair matcher on `threads` workers, in the order stored. An
// enrollee whose FP codes fail the pair matcher's checks (changed behind the library's back) is
// left out and counted, the message naming the first; so is an id `pairs` holds already. On
// failure (-1, kStoreFailed, kGalleryFull) `pairs` is as it was.
int16_t LoadStoredCapturesIntoPairGallery(GalleryStore& store, gallery::PairGallery& pairs, int32_t threads,
                                          CaptureLoadCounts& counts);

}  // namespace quorix::store
