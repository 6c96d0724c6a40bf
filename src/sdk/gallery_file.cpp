// The gallery file of the C API: a handle over one SQLite gallery file, with the text of its last
// failure, and the load of a file into an in-memory gallery.
#include <cstring>

#include "base/allocation.h"
#include "base/float_environment_guard.h"
#include "quorix/gallery.h"
#include "sdk/gallery_handles.h"
#include "sdk/gallery_status.h"
#include "store/sqlite_gallery.h"

namespace {

using quorix::sdk::GalleryStatus;

// Returns an empty view for a null pointer, because constructing std::string_view from null is
// undefined. The id is checked for null before it gets here, so in practice only the finger can
// take the empty branch.
std::string_view ViewOf(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

// Shared by create and open. It allocates the handle and lets `open` fill the handle's store. On
// any result other than StatusOk, it closes the store and releases the handle before returning the
// mapped status.
template <class Open>
quorix_status OpenHandle(quorix_gallery_file** file, Open open) {
  *file = quorix::AllocateArray<quorix_gallery_file>(1);
  if (*file == nullptr) return QUORIX_NO_MEMORY;
  const int16_t result = open((*file)->store);
  if (result != quorix::StatusOk) {
    // The store is closed before its handle is released, whatever point the open reached, so
    // nothing the store holds outlives the handle.
    quorix::store::CloseGalleryStore((*file)->store);
    quorix::ReleaseArray(*file);
    return GalleryStatus(result);
  }
  return QUORIX_OK;
}

// VisitStoredTemplates passes a single void* context, so the caller's C callback and its context
// travel together in this struct and VisitRow unpacks them.
struct ListWalk {
  int (*visit)(void* context, const quorix_gallery_file_row* row);
  void* context;
};

// Adapts the store's entry callback to the C API's row callback. It builds a
// quorix_gallery_file_row from the entry's views and fields and reports whether the caller wants
// to keep walking.
bool VisitRow(void* context, const quorix::store::StoredEntry& entry) {
  const auto& walk = *static_cast<const ListWalk*>(context);
  // SQLite's text columns end in a NUL, so the views' data can be handed on as C strings.
  const quorix_gallery_file_row row{entry.id.data(),     entry.finger.data(), entry.enrolledAt.data(), entry.quality,
                                    entry.templateBytes, entry.templateSize,  entry.captures};
  // A nonzero return from the caller's callback becomes true and zero becomes false;
  // VisitStoredTemplates decides what false does to the walk.
  return walk.visit(walk.context, &row) != 0;
}

}  // namespace

extern "C" {

// Once `file` is known to be non-null it is cleared, so a null path still leaves the caller
// holding null rather than an old value.
QUORIX_API quorix_status quorix_gallery_file_create(const char* path, quorix_gallery_file** file) {
  const quorix::FloatEnvironmentGuard guard;
  if (file == nullptr) return QUORIX_NULL_ARGUMENT;
  *file = nullptr;
  if (path == nullptr) return QUORIX_NULL_ARGUMENT;
  return OpenHandle(file,
                    [path](quorix::store::GalleryStore& s) { return quorix::store::CreateGalleryStore(s, path); });
}

// `read_only` is a C int: any nonzero value opens the file read-only, and 0 opens it for writing.
QUORIX_API quorix_status quorix_gallery_file_open(const char* path, int32_t read_only, quorix_gallery_file** file) {
  const quorix::FloatEnvironmentGuard guard;
  if (file == nullptr) return QUORIX_NULL_ARGUMENT;
  *file = nullptr;
  if (path == nullptr) return QUORIX_NULL_ARGUMENT;
  return OpenHandle(file, [path, read_only](quorix::store::GalleryStore& s) {
    return quorix::store::OpenGalleryStore(s, path, read_only != 0);
  });
}

// A null handle is ignored.
QUORIX_API void quorix_gallery_file_close(quorix_gallery_file* file) {
  if (file == nullptr) return;
  quorix::store::CloseGalleryStore(file->store);
  quorix::ReleaseArray(file);
}

// A null handle reads as an empty string rather than null, so the result can always be printed;
// otherwise the text is the store's message field.
QUORIX_API const char* quorix_gallery_file_message(const quorix_gallery_file* file) {
  return file != nullptr ? file->store.message : "";
}

// Every entry is validated before anything is allocated or written, so a single bad entry rejects
// the whole batch. The entries are then converted to StoredTemplate values and handed to the store
// in one PutStoredTemplates call.
QUORIX_API quorix_status quorix_gallery_file_add(quorix_gallery_file* file, const quorix_gallery_file_entry* entries,
                                                 size_t count) {
  const quorix::FloatEnvironmentGuard guard;
  // A null `entries` array is accepted only when count is 0.
  if (file == nullptr || (entries == nullptr && count > 0)) return QUORIX_NULL_ARGUMENT;
  for (size_t i = 0; i < count; ++i) {
    const quorix_gallery_file_entry& entry = entries[i];
    // The finger may be null and then becomes an empty view. The id and template_record may not be
    // null. fp_codes and fp_code_sizes are required only when fp_code_count is positive.
    if (entry.id == nullptr || entry.template_record == nullptr ||
        (entry.fp_code_count > 0 && (entry.fp_codes == nullptr || entry.fp_code_sizes == nullptr))) {
      return QUORIX_NULL_ARGUMENT;
    }
  }
  // One spare slot is requested, so count 0 still asks for a one-element array; count 3 asks for
  // 4.
  auto* stored = quorix::AllocateArray<quorix::store::StoredTemplate>(static_cast<int64_t>(count) + 1);
  if (stored == nullptr) return QUORIX_NO_MEMORY;
  for (size_t i = 0; i < count; ++i) {
    const quorix_gallery_file_entry& entry = entries[i];
    // The StoredTemplate values only view the caller's memory (ids, fingers, template bytes, code
    // arrays) and copy none of it, so those buffers must stay valid until PutStoredTemplates
    // returns.
    stored[i] = quorix::store::StoredTemplate{ViewOf(entry.id),
                                              ViewOf(entry.finger),
                                              entry.template_record,
                                              entry.template_size,
                                              entry.fp_codes,
                                              entry.fp_code_sizes,
                                              static_cast<int32_t>(entry.fp_code_count)};
  }
  const int16_t result = quorix::store::PutStoredTemplates(file->store, stored, static_cast<int64_t>(count));
  // The temporary array is released whatever PutStoredTemplates returned.
  quorix::ReleaseArray(stored);
  return GalleryStatus(result);
}

QUORIX_API quorix_status quorix_gallery_file_remove(quorix_gallery_file* file, const char* id) {
  const quorix::FloatEnvironmentGuard guard;
  if (file == nullptr || id == nullptr) return QUORIX_NULL_ARGUMENT;
  return GalleryStatus(quorix::store::RemoveStoredTemplate(file->store, id));
}

QUORIX_API quorix_status quorix_gallery_file_count(quorix_gallery_file* file, size_t* count) {
  const quorix::FloatEnvironmentGuard guard;
  if (file == nullptr || count == nullptr) return QUORIX_NULL_ARGUMENT;
  // `*count` is written only on success; on failure it keeps whatever the caller had there.
  int64_t stored = 0;
  const int16_t result = quorix::store::CountStoredTemplates(file->store, stored);
  if (result == quorix::StatusOk) *count = static_cast<size_t>(stored);
  return GalleryStatus(result);
}

// The caller's buffer must hold at least QUORIX_TEMPLATE_SIZE bytes. Capacity is checked before
// the store is touched, and ReadStoredTemplate writes into the buffer directly.
QUORIX_API quorix_status quorix_gallery_file_template(quorix_gallery_file* file, const char* id,
                                                      uint8_t* template_record, size_t capacity) {
  const quorix::FloatEnvironmentGuard guard;
  if (file == nullptr || id == nullptr || template_record == nullptr) return QUORIX_NULL_ARGUMENT;
  if (capacity < static_cast<size_t>(QUORIX_TEMPLATE_SIZE)) return QUORIX_BUFFER_TOO_SMALL;
  return GalleryStatus(quorix::store::ReadStoredTemplate(file->store, id, template_record));
}

QUORIX_API quorix_status quorix_gallery_file_list(quorix_gallery_file* file,
                                                  int (*visit)(void* context, const quorix_gallery_file_row* row),
                                                  void* context) {
  const quorix::FloatEnvironmentGuard guard;
  if (file == nullptr || visit == nullptr) return QUORIX_NULL_ARGUMENT;
  // `walk` lives on this stack frame, which outlasts the VisitStoredTemplates call that receives
  // its address.
  ListWalk walk{visit, context};
  return GalleryStatus(quorix::store::VisitStoredTemplates(file->store, VisitRow, &walk));
}

// Thread counts below 1 are raised to 1, so 0 or -4 both run with one thread.
QUORIX_API quorix_status quorix_gallery_load(quorix_gallery* gallery, quorix_gallery_file* file, int32_t threads,
                                             size_t* refused) {
  const quorix::FloatEnvironmentGuard guard;
  if (gallery == nullptr || file == nullptr || refused == nullptr) return QUORIX_NULL_ARGUMENT;
  int64_t left = 0;
  const int16_t result =
      quorix::store::LoadStoreIntoGallery(file->store, gallery->gallery, threads < 1 ? 1 : threads, left);
  *refused = static_cast<size_t>(left);
  return GalleryStatus(result);
}

// Two-call size protocol. `*length` is set to the stored record's size whenever the read succeeds,
// so a call with capacity 0 learns the size and a second call fetches the bytes. For a 120-byte
// record, capacity 100 gives length 120 and QUORIX_BUFFER_TOO_SMALL. Capacity 120 with a null
// record gives QUORIX_NULL_ARGUMENT. A 0-byte record succeeds even with a null record.
QUORIX_API quorix_status quorix_gallery_file_finger_record(quorix_gallery_file* file, const char* id, uint8_t* record,
                                                           size_t capacity, size_t* length) {
  const quorix::FloatEnvironmentGuard guard;
  if (file == nullptr || id == nullptr || length == nullptr) return QUORIX_NULL_ARGUMENT;
  *length = 0;
  uint8_t* stored = nullptr;
  int64_t size = 0;
  const int16_t result = quorix::store::ReadStoredFingerRecord(file->store, id, stored, size);
  if (result != quorix::StatusOk) return GalleryStatus(result);
  *length = static_cast<size_t>(size);
  quorix_status status = QUORIX_OK;
  if (capacity < *length) {
    status = QUORIX_BUFFER_TOO_SMALL;
  } else if (size > 0 && record == nullptr) {
    status = QUORIX_NULL_ARGUMENT;
  } else if (size > 0) {
    std::memcpy(record, stored, *length);
  }
  // The store's copy is released on every path after a successful read, including the too-small
  // and null-buffer outcomes.
  quorix::ReleaseArray(stored);
  return status;
}

// Unlike quorix_gallery_load, `threads` is passed on unchanged. Both counts are written whatever
// the load returned.
QUORIX_API quorix_status quorix_gallery_load_pair_records(quorix_gallery* gallery, quorix_gallery_file* file,
                                                          int32_t threads, size_t* refused, size_t* without_captures) {
  const quorix::FloatEnvironmentGuard guard;
  if (gallery == nullptr || file == nullptr || refused == nullptr || without_captures == nullptr) {
    return QUORIX_NULL_ARGUMENT;
  }
  quorix::store::CaptureLoadCounts counts;
  const int16_t result = quorix::store::LoadStoredCapturesIntoPairGallery(file->store, gallery->pairs, threads, counts);
  *refused = static_cast<size_t>(counts.refused);
  *without_captures = static_cast<size_t>(counts.withoutCaptures);
  return GalleryStatus(result);
}

}  // extern "C"
