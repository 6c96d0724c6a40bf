// The in-memory gallery of the C API: Templates under ids, probes laid out for whole-gallery
// searches, and the ranked results with copies of their ids (the gallery may change afterwards).
#include <cstring>

#include "base/allocation.h"
#include "base/float_environment_guard.h"
#include "gallery/gallery_search.h"
#include "quorix/gallery.h"
#include "sdk/arguments.h"
#include "sdk/gallery_handles.h"
#include "sdk/gallery_status.h"
#include "sdk/handles.h"
#include "sdk/pair_handles.h"

// MakeResults allocates the three arrays and quorix_gallery_results_destroy releases them. Each id
// is copied, so results stay valid after the gallery changes.
struct quorix_gallery_results {
  size_t count;
  int32_t* scores;    // [count]
  // idOffsets[r] is the position in ids where rank r's id begins.
  size_t* idOffsets;  // [count] into ids
  char* ids;          // every id, each NUL-terminated
};

namespace {

using quorix::sdk::GalleryStatus;

// The id as the gallery takes it, or an empty view (refused as a bad id) when it is too long.
std::string_view IdOf(const char* id) {
  // strnlen reads at most QUORIX_GALLERY_MAX_ID + 1 bytes, so an overlong id is not scanned past
  // that point. A length of MAX + 1 marks the id as too long.
  const size_t length = strnlen(id, QUORIX_GALLERY_MAX_ID + 1);
  return length > QUORIX_GALLERY_MAX_ID ? std::string_view() : std::string_view(id, length);
}

// The results of a search, with a copy of each id (idOf(record) gives it).
template <class IdOf>
quorix_gallery_results* MakeResults(const IdOf& idOf, const quorix::gallery::GalleryMatch* matches, int32_t found) {
  // The block is zeroed before any array is allocated, so destroying a half-built result finds
  // null in the arrays that were never allocated.
  auto* results = quorix::AllocateArray<quorix_gallery_results>(1);
  if (results == nullptr) return nullptr;
  *results = quorix_gallery_results{};
  size_t idBytes = 1;  // never an empty block
  // Each id takes its bytes plus a terminator. For example, ids "a" and "bc" give 1 + 2 + 3 = 6
  // bytes.
  for (int32_t r = 0; r < found; ++r) idBytes += idOf(matches[r].record).size() + 1;
  // found + 1 keeps both arrays non-empty even when no record matched.
  results->scores = quorix::AllocateArray<int32_t>(found + 1);
  results->idOffsets = quorix::AllocateArray<size_t>(found + 1);
  results->ids = quorix::AllocateArray<char>(static_cast<int64_t>(idBytes));
  if (results->scores == nullptr || results->idOffsets == nullptr || results->ids == nullptr) {
    // A failure in any one of the three allocations releases the whole result and reports it as
    // null.
    quorix_gallery_results_destroy(results);
    return nullptr;
  }
  size_t at = 0;
  for (int32_t r = 0; r < found; ++r) {
    const std::string_view id = idOf(matches[r].record);
    results->scores[r] = matches[r].score;
    results->idOffsets[r] = at;
    // Ids are packed back to back with their terminators. With "a" and "bc" the offsets are 0 and
    // 2.
    std::memcpy(results->ids + at, id.data(), id.size());
    results->ids[at + id.size()] = '\0';
    at += id.size() + 1;
  }
  // count is set only once every entry is filled.
  results->count = static_cast<size_t>(found);
  return results;
}

// Runs a search for the best min(top_k, count) into new results: find(keep, matches, found) gives
// a gallery status, idOf(record) each match's id.
template <class Find, class IdOf>
quorix_status Search(int32_t count, size_t top_k, const Find& find, const IdOf& idOf,
                     quorix_gallery_results** results) {
  // keep is the smaller of top_k and the record count. For example, top_k 10 over 4 records keeps
  // 4, and top_k 0 keeps 0.
  const auto keep = static_cast<int32_t>(top_k < static_cast<size_t>(count) ? top_k : static_cast<size_t>(count));
  // keep + 1 keeps the array non-empty for an empty gallery or a top_k of 0.
  auto* matches = quorix::AllocateArray<quorix::gallery::GalleryMatch>(keep + 1);
  if (matches == nullptr) return QUORIX_NO_MEMORY;
  int32_t found = 0;
  const int16_t status = find(keep, matches, found);
  // Results are built only when the search succeeded. Otherwise *results keeps the null that the
  // entry points stored.
  if (status == quorix::StatusOk) *results = MakeResults(idOf, matches, found);
  // The match array is released on every path once its scores and ids have been copied.
  quorix::ReleaseArray(matches);
  // A successful search whose results could not be allocated reports QUORIX_NO_MEMORY, not
  // success.
  if (status == quorix::StatusOk && *results == nullptr) return QUORIX_NO_MEMORY;
  // Any other gallery status is converted to its public status.
  return GalleryStatus(status);
}

}  // namespace

extern "C" {

QUORIX_API quorix_status quorix_gallery_create(quorix_gallery** gallery) {
  const quorix::FloatEnvironmentGuard guard;
  if (gallery == nullptr) return QUORIX_NULL_ARGUMENT;
  *gallery = quorix::AllocateArray<quorix_gallery>(1);
  if (*gallery == nullptr) return QUORIX_NO_MEMORY;
  // Templates and pair records live in two separate galleries inside one object. They are created
  // and released together.
  quorix::gallery::InitGallery((*gallery)->gallery);
  quorix::gallery::InitPairGallery((*gallery)->pairs);
  return QUORIX_OK;
}

QUORIX_API void quorix_gallery_destroy(quorix_gallery* gallery) {
  if (gallery == nullptr) return;
  quorix::gallery::ReleaseGallery(gallery->gallery);
  quorix::gallery::ReleasePairGallery(gallery->pairs);
  quorix::ReleaseArray(gallery);
}

QUORIX_API quorix_status quorix_gallery_add(quorix_gallery* gallery, const char* id, const uint8_t* template_record,
                                            size_t template_size) {
  const quorix::FloatEnvironmentGuard guard;
  if (gallery == nullptr || id == nullptr) return QUORIX_NULL_ARGUMENT;
  const quorix_status checked = quorix::sdk::CheckTemplateBuffer(template_record, template_size);
  if (checked != QUORIX_OK) return checked;
  // IdOf turns a too-long id into an empty view, and the gallery refuses that as a bad id.
  return GalleryStatus(quorix::gallery::AddToGallery(gallery->gallery, IdOf(id), template_record));
}

QUORIX_API quorix_status quorix_gallery_remove(quorix_gallery* gallery, const char* id) {
  const quorix::FloatEnvironmentGuard guard;
  if (gallery == nullptr || id == nullptr) return QUORIX_NULL_ARGUMENT;
  return GalleryStatus(quorix::gallery::RemoveFromGallery(gallery->gallery, IdOf(id)));
}

QUORIX_API size_t quorix_gallery_count(const quorix_gallery* gallery) {
  return gallery != nullptr ? static_cast<size_t>(gallery->gallery.count) : 0;
}

QUORIX_API quorix_status quorix_gallery_template(const quorix_gallery* gallery, const char* id,
                                                 uint8_t* template_record, size_t capacity) {
  const quorix::FloatEnvironmentGuard guard;
  if (gallery == nullptr || id == nullptr || template_record == nullptr) return QUORIX_NULL_ARGUMENT;
  // A missing id is reported before the buffer size, so QUORIX_UNKNOWN_ID takes precedence over
  // QUORIX_BUFFER_TOO_SMALL.
  const int32_t index = quorix::gallery::FindInGallery(gallery->gallery, IdOf(id));
  if (index < 0) return QUORIX_UNKNOWN_ID;
  // The buffer must hold a whole Template. A larger one is accepted and only its first
  // QUORIX_TEMPLATE_SIZE bytes are written.
  if (capacity < static_cast<size_t>(QUORIX_TEMPLATE_SIZE)) return QUORIX_BUFFER_TOO_SMALL;
  quorix::gallery::WriteGalleryTemplate(gallery->gallery.records[index], template_record);
  return QUORIX_OK;
}

QUORIX_API quorix_status quorix_gallery_probe_create(const quorix_engine* engine, quorix_gallery_probe** probe) {
  const quorix::FloatEnvironmentGuard guard;
  if (probe == nullptr) return QUORIX_NULL_ARGUMENT;
  *probe = nullptr;
  // *probe is already null, so a null engine leaves the caller nothing to destroy.
  if (engine == nullptr) return QUORIX_NULL_ARGUMENT;
  *probe = quorix::AllocateArray<quorix_gallery_probe>(1);
  if (*probe == nullptr) return QUORIX_NO_MEMORY;
  // Only the engine's mode is passed, as a value. The probe therefore keeps no link to the engine
  // object.
  quorix::gallery::InitGalleryProbe((*probe)->probe, engine->engine.mode);
  return QUORIX_OK;
}

QUORIX_API void quorix_gallery_probe_destroy(quorix_gallery_probe* probe) {
  if (probe == nullptr) return;
  quorix::gallery::ReleaseGalleryProbe(probe->probe);
  quorix::ReleaseArray(probe);
}

QUORIX_API quorix_status quorix_gallery_probe_prepare(quorix_gallery_probe* probe, const uint8_t* pixels, int32_t width,
                                                      int32_t height) {
  const quorix::FloatEnvironmentGuard guard;
  if (probe == nullptr) return QUORIX_NULL_ARGUMENT;
  // The image is checked here before the probe is prepared.
  const quorix_status checked = quorix::sdk::CheckImage(pixels, width, height);
  if (checked != QUORIX_OK) return checked;
  return GalleryStatus(quorix::gallery::PrepareImageProbe(probe->probe, pixels, width, height));
}

QUORIX_API quorix_status quorix_gallery_probe_prepare_fp_code(quorix_gallery_probe* probe, const uint8_t* fp_code,
                                                              size_t fp_code_size) {
  const quorix::FloatEnvironmentGuard guard;
  if (probe == nullptr) return QUORIX_NULL_ARGUMENT;
  // Refused as quorix_verify_fp_code refuses it: the reader alone would call a negative count a
  // failed allocation and a code too crowded to score a bad count, and leave the probe empty.
  const quorix_status checked = quorix_fp_code_check(fp_code, fp_code_size, nullptr);
  if (checked != QUORIX_OK) {
    // A refused FP code also drops any probe prepared earlier, so a later search cannot use a
    // stale probe.
    quorix::gallery::DropPreparedProbe(probe->probe);
    return checked;
  }
  return GalleryStatus(quorix::gallery::PrepareFPCodeProbe(probe->probe, fp_code));
}

QUORIX_API quorix_status quorix_gallery_identify(const quorix_gallery* gallery, const quorix_gallery_probe* probe,
                                                 size_t top_k, int32_t threads, quorix_gallery_results** results) {
  const quorix::FloatEnvironmentGuard guard;
  if (results == nullptr) return QUORIX_NULL_ARGUMENT;
  *results = nullptr;
  if (gallery == nullptr || probe == nullptr) return QUORIX_NULL_ARGUMENT;
  const quorix::gallery::Gallery& g = gallery->gallery;
  return Search(
      g.count, top_k,
      [&](int32_t keep, quorix::gallery::GalleryMatch* matches, int32_t& found) {
        // A thread count below 1 is raised to 1.
        return quorix::gallery::IdentifyInGallery(g, probe->probe, keep, threads < 1 ? 1 : threads, matches, found);
      },
      [&g](int32_t record) { return quorix::gallery::GalleryId(g, record); }, results);
}

QUORIX_API quorix_status quorix_gallery_add_pair_record(quorix_gallery* gallery, const char* id, const uint8_t* record,
                                                        size_t size) {
  const quorix::FloatEnvironmentGuard guard;
  if (gallery == nullptr || id == nullptr || record == nullptr) return QUORIX_NULL_ARGUMENT;
  const std::string_view checkedId = IdOf(id);
  // The id is judged before the duplicate search and the record preparation. A bad or repeated id
  // therefore costs no preparation.
  if (!quorix::gallery::ValidGalleryId(checkedId)) return QUORIX_BAD_ID;
  if (quorix::gallery::FindInPairGallery(gallery->pairs, checkedId) >= 0) return QUORIX_DUPLICATE_ID;
  quorix::match::RecordSet set;
  const quorix::match::PrepareStatus prepared =
      quorix::match::PrepareRecordSet(record, quorix::sdk::PairRecordSize(size), set);
  if (prepared != quorix::match::PrepareStatus::Ok) return quorix::sdk::PairPrepareStatus(prepared);
  const int16_t added = quorix::gallery::AddToPairGallery(gallery->pairs, checkedId, set);
  // The set is released after every add, on success and on failure alike.
  quorix::match::ReleaseRecordSet(set);  // empty when the gallery took it
  return GalleryStatus(added);
}

QUORIX_API quorix_status quorix_gallery_remove_pair_record(quorix_gallery* gallery, const char* id) {
  if (gallery == nullptr || id == nullptr) return QUORIX_NULL_ARGUMENT;
  // A too-long id becomes an empty view, which the pair gallery is given to remove.
  return GalleryStatus(quorix::gallery::RemoveFromPairGallery(gallery->pairs, IdOf(id)));
}

QUORIX_API size_t quorix_gallery_pair_count(const quorix_gallery* gallery) {
  return gallery != nullptr ? static_cast<size_t>(gallery->pairs.count) : 0;
}

QUORIX_API quorix_status quorix_gallery_identify_pairs(const quorix_gallery* gallery, const quorix_pair_print* probe,
                                                       size_t top_k, int32_t threads,
                                                       quorix_gallery_results** results) {
  const quorix::FloatEnvironmentGuard guard;
  if (results == nullptr) return QUORIX_NULL_ARGUMENT;
  *results = nullptr;
  if (gallery == nullptr || probe == nullptr) return QUORIX_NULL_ARGUMENT;
  const quorix::gallery::PairGallery& pairs = gallery->pairs;
  return Search(
      pairs.count, top_k,
      [&](int32_t keep, quorix::gallery::GalleryMatch* matches, int32_t& found) {
        // The probe's records are searched with the same keep rule and the same thread floor as
        // the Template search.
        return quorix::gallery::IdentifyInPairGallery(pairs, probe->records, keep, threads < 1 ? 1 : threads, matches,
                                                      found);
      },
      [&pairs](int32_t record) { return quorix::gallery::PairGalleryId(pairs, record); }, results);
}

// A null results pointer is ignored. Otherwise each array is released, then the block itself.
QUORIX_API void quorix_gallery_results_destroy(quorix_gallery_results* results) {
  if (results == nullptr) return;
  quorix::ReleaseArray(results->scores);
  quorix::ReleaseArray(results->idOffsets);
  quorix::ReleaseArray(results->ids);
  quorix::ReleaseArray(results);
}

QUORIX_API size_t quorix_gallery_results_count(const quorix_gallery_results* results) {
  return results != nullptr ? results->count : 0;
}

QUORIX_API const char* quorix_gallery_results_id(const quorix_gallery_results* results, size_t rank) {
  if (results == nullptr || rank >= results->count) return nullptr;
  // The pointer is into the results' own copy and stays valid until
  // quorix_gallery_results_destroy. An out-of-range rank gives null.
  return results->ids + results->idOffsets[rank];
}

QUORIX_API int32_t quorix_gallery_results_score(const quorix_gallery_results* results, size_t rank) {
  // -1 marks a null result set or a rank past the end.
  if (results == nullptr || rank >= results->count) return -1;
  return results->scores[rank];
}

}  // extern "C"
