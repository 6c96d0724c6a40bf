// Arbitrary bytes as a gallery file on disk, as a host program meets a file someone else wrote or
// damaged: opened read-only and then for writing through the public C API, counted, listed, each
// listed Template fetched by id, loaded into an in-memory gallery that holds one Template already,
// and (when writable) changed once. Only the public headers are used.
//
// Promises: every call answers with a status of the enum, never a crash or a leak; a file that is
// not opened gives no handle; a load that fails leaves the gallery as it was, and one that succeeds
// adds exactly the listed rows it did not refuse, each a Template that passes the check; a change
// to a writable file is all there or not at all.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "quorix/gallery.h"
#include "quorix/quorix.h"

namespace {

constexpr const char* kResidentId = "resident";  // in the gallery before the load
constexpr const char* kAddedId = "added by the fuzzer";

std::string galleryPath;
std::vector<uint8_t> soundTemplate;

void RemoveGalleryFiles() {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((galleryPath + suffix).c_str());
}

int KeepId(void* context, const quorix_gallery_file_row* row) {
  quorix::fuzz::Require(row != nullptr && row->id != nullptr && row->finger != nullptr && row->enrolled_at != nullptr &&
                            (row->template_record != nullptr || row->template_size == 0),
                        "a listed row has its fields");
  static_cast<std::vector<std::string>*>(context)->emplace_back(row->id);
  return 1;
}

// The listed rows' ids; false when the listing failed.
bool ListIds(quorix_gallery_file* file, std::vector<std::string>& ids) {
  const quorix_status listed = quorix_gallery_file_list(file, KeepId, &ids);
  quorix::fuzz::RequireStatus(listed, "quorix_gallery_file_list gives a status");
  if (listed != QUORIX_OK) return false;
  // No promise ties the count to the listing: in a damaged file SQLite's count and its walk of the
  // rows read different pages and may disagree.
  size_t count = 0;
  quorix::fuzz::RequireStatus(quorix_gallery_file_count(file, &count), "quorix_gallery_file_count gives a status");
  for (const std::string& id : ids) {
    uint8_t record[QUORIX_TEMPLATE_SIZE];
    quorix::fuzz::RequireStatus(quorix_gallery_file_template(file, id.c_str(), record, sizeof record),
                                "quorix_gallery_file_template gives a status");
  }
  return true;
}

void LoadIntoGallery(quorix_gallery_file* file, bool listed, const std::vector<std::string>& ids) {
  quorix_gallery* gallery = nullptr;
  quorix::fuzz::Require(
      quorix_gallery_create(&gallery) == QUORIX_OK &&
          quorix_gallery_add(gallery, kResidentId, soundTemplate.data(), soundTemplate.size()) == QUORIX_OK,
      "a gallery holding one Template");
  size_t refused = 0;
  const quorix_status loaded = quorix_gallery_load(gallery, file, 1, &refused);
  quorix::fuzz::RequireStatus(loaded, "quorix_gallery_load gives a status");
  const size_t count = quorix_gallery_count(gallery);
  if (loaded != QUORIX_OK) {
    quorix::fuzz::Require(count == 1, "a failed load leaves the gallery as it was");
  } else {
    if (listed) {
      quorix::fuzz::Require(refused <= ids.size() && count == 1 + ids.size() - refused,
                            "a load adds every listed row it does not refuse");
    }
    for (const std::string& id : ids) {
      uint8_t record[QUORIX_TEMPLATE_SIZE];
      if (quorix_gallery_template(gallery, id.c_str(), record, sizeof record) != QUORIX_OK) continue;
      quorix_template_info info{};
      quorix::fuzz::Require(quorix_template_check(record, sizeof record, &info) == QUORIX_OK,
                            "a loaded Template passes the check");
    }
  }
  quorix_gallery_destroy(gallery);
}

// One Template added and removed again: each change is all there or not at all.
void ChangeOnce(quorix_gallery_file* file) {
  size_t before = 0;
  if (quorix_gallery_file_count(file, &before) != QUORIX_OK) return;
  const quorix_gallery_file_entry entry{kAddedId, "", soundTemplate.data(), soundTemplate.size(), nullptr, nullptr, 0};
  const quorix_status added = quorix_gallery_file_add(file, &entry, 1);
  quorix::fuzz::RequireStatus(added, "quorix_gallery_file_add gives a status");
  size_t after = 0;
  if (quorix_gallery_file_count(file, &after) != QUORIX_OK) return;
  quorix::fuzz::Require(after == before + (added == QUORIX_OK ? 1 : 0), "a change is all there or not at all");
  if (added == QUORIX_OK) {
    quorix::fuzz::RequireStatus(quorix_gallery_file_remove(file, kAddedId),
                                "quorix_gallery_file_remove gives a status");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  galleryPath = quorix::fuzz::ScratchFile("quorix_fuzz_gallery", ".db");
  std::atexit(RemoveGalleryFiles);
  soundTemplate = quorix::fuzz::SoundTemplate("fvc2002_db1_b");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RemoveGalleryFiles();
  quorix::fuzz::Require(quorix::fuzz::WriteWholeFile(galleryPath, data, size), "the input is written as a file");
  for (const int32_t readOnly : {1, 0}) {
    quorix_gallery_file* file = nullptr;
    const quorix_status opened = quorix_gallery_file_open(galleryPath.c_str(), readOnly, &file);
    quorix::fuzz::RequireStatus(opened, "quorix_gallery_file_open gives a status");
    quorix::fuzz::Require((opened == QUORIX_OK) == (file != nullptr), "a handle exactly when the file is opened");
    if (file == nullptr) continue;
    quorix::fuzz::Require(quorix_gallery_file_message(file) != nullptr, "a handle has a message");
    std::vector<std::string> ids;
    const bool listed = ListIds(file, ids);
    LoadIntoGallery(file, listed, ids);
    if (readOnly == 0) ChangeOnce(file);
    quorix_gallery_file_close(file);
  }
  RemoveGalleryFiles();
  return 0;
}
