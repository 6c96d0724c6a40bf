// quorix/gallery.hpp: the gallery of quorix/gallery.h for C++ (header-only, over the C API; C++17).
// Included by quorix/quorix.hpp. As there, results carry a Status and nothing is thrown for a
// library failure; the wrapper's own containers may throw std::bad_alloc.
#ifndef QUORIX_GALLERY_HPP
#define QUORIX_GALLERY_HPP

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quorix/gallery.h"
#include "quorix/match.hpp"
#include "quorix/quorix.hpp"

namespace quorix {

namespace detail {

struct GalleryDeleter {
  void operator()(quorix_gallery* gallery) const noexcept { quorix_gallery_destroy(gallery); }
};
struct GalleryProbeDeleter {
  void operator()(quorix_gallery_probe* probe) const noexcept { quorix_gallery_probe_destroy(probe); }
};
struct GalleryFileDeleter {
  void operator()(quorix_gallery_file* file) const noexcept { quorix_gallery_file_close(file); }
};
struct GalleryResultsDeleter {
  void operator()(quorix_gallery_results* results) const noexcept { quorix_gallery_results_destroy(results); }
};

}  // namespace detail

// One candidate of a search.
struct GalleryMatch {
  std::string id;
  int score = 0;  // the classic score, 0..100 (for prints: the pair matcher's similarity)
};

// What a load of finger records from a gallery file left out.
struct PairRecordsLoaded {
  std::size_t refused = 0;          // damaged stored FP codes, or ids held already (the file's message names the first)
  std::size_t withoutCaptures = 0;  // enrollees stored without their captures' FP codes
};

// A probe for gallery searches: an image processed once, or an FP code, in the engine's mode.
class GalleryProbe {
 public:
  explicit GalleryProbe(const FingerprintEngine& engine) {
    quorix_gallery_probe* probe = nullptr;
    created_ = detail::AsStatus(quorix_gallery_probe_create(engine.handle(), &probe));
    handle_.reset(probe);
  }
  bool valid() const noexcept { return handle_ != nullptr; }

  Status Prepare(ImageView image) {
    if (handle_ == nullptr) return created_;
    if (!detail::PixelsFit(image)) return Status::Truncated;
    return detail::AsStatus(
        quorix_gallery_probe_prepare(handle_.get(), image.pixels.data(), image.width, image.height));
  }
  Status PrepareFPCode(ByteView fpCode) {
    if (handle_ == nullptr) return created_;
    return detail::AsStatus(quorix_gallery_probe_prepare_fp_code(handle_.get(), fpCode.data(), fpCode.size()));
  }

  const quorix_gallery_probe* handle() const noexcept { return handle_.get(); }

 private:
  std::unique_ptr<quorix_gallery_probe, detail::GalleryProbeDeleter> handle_;
  Status created_ = Status::Ok;
};

// One Template for a gallery file.
struct GalleryFileEntry {
  std::string id;
  std::string finger;                         // a label of the caller's choosing
  std::vector<uint8_t> templ;                 // 825 bytes
  std::vector<std::vector<uint8_t>> fpCodes;  // the captures it was enrolled from (optional)
};

// One stored Template as a listing shows it.
struct GalleryFileRow {
  std::string id;
  std::string finger;
  std::string enrolledAt;  // UTC, "YYYY-MM-DDTHH:MM:SSZ"
  int quality = 0;
  std::vector<uint8_t> templ;
  int captures = 0;  // FP codes of enrollment captures kept with it (for the pair matcher)
};

// The gallery on disk: one SQLite file. Each change is one transaction.
class GalleryFile {
 public:
  GalleryFile() = default;
  static Result<GalleryFile> Create(const std::string& path) {
    quorix_gallery_file* file = nullptr;
    const Status status = detail::AsStatus(quorix_gallery_file_create(path.c_str(), &file));
    return Result<GalleryFile>{status, GalleryFile(file)};
  }
  static Result<GalleryFile> Open(const std::string& path, bool readOnly = false) {
    quorix_gallery_file* file = nullptr;
    const Status status = detail::AsStatus(quorix_gallery_file_open(path.c_str(), readOnly ? 1 : 0, &file));
    return Result<GalleryFile>{status, GalleryFile(file)};
  }
  bool valid() const noexcept { return handle_ != nullptr; }

  // The last failure in words: which id, which check, what SQLite said.
  std::string message() const { return quorix_gallery_file_message(handle_.get()); }

  // Stores all the entries in one transaction, or none of them.
  Status Add(const std::vector<GalleryFileEntry>& entries) {
    std::vector<quorix_gallery_file_entry> raw(entries.size());
    std::vector<std::vector<const uint8_t*>> codes(entries.size());
    std::vector<std::vector<std::size_t>> sizes(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      for (const auto& code : entries[i].fpCodes) {
        codes[i].push_back(code.data());
        sizes[i].push_back(code.size());
      }
      raw[i] = quorix_gallery_file_entry{entries[i].id.c_str(),   entries[i].finger.c_str(), entries[i].templ.data(),
                                         entries[i].templ.size(), codes[i].data(),           sizes[i].data(),
                                         codes[i].size()};
    }
    return detail::AsStatus(quorix_gallery_file_add(handle_.get(), raw.data(), raw.size()));
  }
  Status Remove(const std::string& id) {
    return detail::AsStatus(quorix_gallery_file_remove(handle_.get(), id.c_str()));
  }
  Result<std::size_t> Count() {
    std::size_t count = 0;
    const Status status = detail::AsStatus(quorix_gallery_file_count(handle_.get(), &count));
    return Result<std::size_t>{status, count};
  }
  Result<TemplateRecord> Template(const std::string& id) {
    Result<TemplateRecord> result;
    result.status = detail::AsStatus(
        quorix_gallery_file_template(handle_.get(), id.c_str(), result.value.data(), result.value.size()));
    return result;
  }
  // The FP codes stored with the Template of `id`, as one finger record (empty when it was stored
  // without captures).
  Result<std::vector<uint8_t>> FingerRecord(const std::string& id) {
    Result<std::vector<uint8_t>> result;
    std::size_t length = 0;
    quorix_status status = quorix_gallery_file_finger_record(handle_.get(), id.c_str(), nullptr, 0, &length);
    if (status == QUORIX_BUFFER_TOO_SMALL) {
      result.value.resize(length);
      status = quorix_gallery_file_finger_record(handle_.get(), id.c_str(), result.value.data(), length, &length);
    }
    result.status = detail::AsStatus(status);
    if (!result.ok()) result.value.clear();
    return result;
  }
  // Every stored Template, in the order stored.
  Result<std::vector<GalleryFileRow>> List() {
    Result<std::vector<GalleryFileRow>> result;
    result.status = detail::AsStatus(quorix_gallery_file_list(
        handle_.get(),
        [](void* context, const quorix_gallery_file_row* row) {
          static_cast<std::vector<GalleryFileRow>*>(context)->push_back(GalleryFileRow{
              row->id, row->finger, row->enrolled_at, row->quality,
              std::vector<uint8_t>(row->template_record, row->template_record + row->template_size), row->captures});
          return 1;
        },
        &result.value));
    return result;
  }

  quorix_gallery_file* handle() const noexcept { return handle_.get(); }

 private:
  explicit GalleryFile(quorix_gallery_file* file) : handle_(file) {}
  std::unique_ptr<quorix_gallery_file, detail::GalleryFileDeleter> handle_;
};

// Templates (and prints for the pair matcher) in memory under string ids, searched 1:N.
class Gallery {
 public:
  Gallery() {
    quorix_gallery* gallery = nullptr;
    created_ = detail::AsStatus(quorix_gallery_create(&gallery));
    handle_.reset(gallery);
  }
  bool valid() const noexcept { return handle_ != nullptr; }

  // Checked once here (the classic checks and codes); refused ids and Templates leave it unchanged.
  Status Add(const std::string& id, ByteView templ) {
    if (handle_ == nullptr) return created_;
    return detail::AsStatus(quorix_gallery_add(handle_.get(), id.c_str(), templ.data(), templ.size()));
  }
  Status Remove(const std::string& id) {
    if (handle_ == nullptr) return created_;
    return detail::AsStatus(quorix_gallery_remove(handle_.get(), id.c_str()));
  }
  std::size_t size() const noexcept { return quorix_gallery_count(handle_.get()); }
  Result<TemplateRecord> Template(const std::string& id) const {
    Result<TemplateRecord> result;
    result.status =
        detail::AsStatus(quorix_gallery_template(handle_.get(), id.c_str(), result.value.data(), result.value.size()));
    return result;
  }

  // Adds every Template of a gallery file; the value is the number of stored rows left out (damaged
  // behind the library's back, or ids held already; the file's message names the first).
  Result<std::size_t> Load(GalleryFile& file, int threads = 1) {
    std::size_t refused = 0;
    const Status status = detail::AsStatus(quorix_gallery_load(handle_.get(), file.handle(), threads, &refused));
    return Result<std::size_t>{status, refused};
  }

  // Adds the finger record of every enrollee the file holds with its captures' FP codes, as prints
  // for the pair matcher under the enrollees' ids (see quorix_gallery_load_pair_records).
  Result<PairRecordsLoaded> LoadPairRecords(GalleryFile& file, int threads = 1) {
    Result<PairRecordsLoaded> result;
    result.status = detail::AsStatus(quorix_gallery_load_pair_records(
        handle_.get(), file.handle(), threads, &result.value.refused, &result.value.withoutCaptures));
    return result;
  }

  // The best topK, highest score first and equal scores by id; the same for any thread count.
  Result<std::vector<GalleryMatch>> Identify(const GalleryProbe& probe, std::size_t topK, int threads = 1) const {
    Result<std::vector<GalleryMatch>> result;
    quorix_gallery_results* raw = nullptr;
    result.status = detail::AsStatus(quorix_gallery_identify(handle_.get(), probe.handle(), topK, threads, &raw));
    return Collect(std::move(result), raw);
  }

  // Prints for the pair matcher (finger records or FP codes), under ids of their own.
  Status AddPairRecord(const std::string& id, ByteView record) {
    if (handle_ == nullptr) return created_;
    static const uint8_t kNothing = 0;  // an empty view reads as truncated, not as missing
    return detail::AsStatus(quorix_gallery_add_pair_record(
        handle_.get(), id.c_str(), record.data() != nullptr ? record.data() : &kNothing, record.size()));
  }
  Status RemovePairRecord(const std::string& id) {
    if (handle_ == nullptr) return created_;
    return detail::AsStatus(quorix_gallery_remove_pair_record(handle_.get(), id.c_str()));
  }
  std::size_t pairSize() const noexcept { return quorix_gallery_pair_count(handle_.get()); }

  // The best topK prints by pair-matcher similarity, highest first and equal ones by id.
  Result<std::vector<GalleryMatch>> IdentifyPairs(const PreparedPrint& probe, std::size_t topK, int threads = 1) const {
    Result<std::vector<GalleryMatch>> result;
    quorix_gallery_results* raw = nullptr;
    result.status = detail::AsStatus(quorix_gallery_identify_pairs(handle_.get(), probe.get(), topK, threads, &raw));
    return Collect(std::move(result), raw);
  }

  quorix_gallery* handle() const noexcept { return handle_.get(); }

 private:
  static Result<std::vector<GalleryMatch>> Collect(Result<std::vector<GalleryMatch>> result,
                                                   quorix_gallery_results* raw) {
    const std::unique_ptr<quorix_gallery_results, detail::GalleryResultsDeleter> results(raw);
    const std::size_t count = quorix_gallery_results_count(raw);
    for (std::size_t r = 0; r < count; ++r) {
      result.value.push_back(GalleryMatch{quorix_gallery_results_id(raw, r), quorix_gallery_results_score(raw, r)});
    }
    return result;
  }

  std::unique_ptr<quorix_gallery, detail::GalleryDeleter> handle_;
  Status created_ = Status::Ok;
};

}  // namespace quorix

#endif  // QUORIX_GALLERY_HPP
