// The gallery through the public API (quorix/gallery.h and its C++ wrapper): Templates of the
// shared prints stored in a gallery file, loaded and searched, must rank exactly as the probe and
// FP code scores of the C API rank them; and every entry point answers wrong arguments, damaged
// records and failed allocations with a status and nothing lost.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "quorix/quorix.hpp"
#include "support/allocation_sweep.h"
#include "support/engine_fixture.h"
#include "ranking.h"
#include "support/scratch_dir.h"

namespace quorix::test {
namespace {

TEST(GalleryApi, StoredLoadedAndSearchedLikeTheProbeScores) {
  // The test needs both the conformance table and the first shared print set, and skips when
  // either is missing.
  if (!HaveDir(ConformanceDir()) || !HaveDir(FingerprintSetDir(FingerprintSets()[0]))) {
    GTEST_SKIP() << "conformance vectors or shared prints absent";
  }
  std::vector<GalleryFileEntry> entries;
  // Only rows whose third column is "2" and that carry a Template in the fifth column are used.
  // The id joins the first two columns, and the Template is decoded from hex.
  for (const auto& row : ReadTsv(ConformanceDir() / "templates.tsv")) {
    if (row[2] == "2" && row[4] != "-")
      entries.push_back({row[0] + ":" + row[1], "finger " + row[1], FromHex(row[4]), {}});
  }
  ASSERT_FALSE(entries.empty());
  const ScratchDir folder;
  const std::string path = folder / "shared.db";
  Result<GalleryFile> file = GalleryFile::Create(path);
  ASSERT_EQ(file.status, Status::Ok);
  // The file's message explains a failed add.
  ASSERT_EQ(file.value.Add(entries), Status::Ok) << file.value.message();
  Result<std::vector<GalleryFileRow>> rows = file.value.List();
  ASSERT_EQ(rows.status, Status::Ok);
  ASSERT_EQ(rows.value.size(), entries.size());
  EXPECT_EQ(rows.value[0].finger, entries[0].finger);
  // The stored quality is the one TemplateQuality computes for the same Template.
  EXPECT_EQ(rows.value[0].quality, TemplateQuality(entries[0].templ).value);

  Gallery gallery;
  // A value of 0, together with a gallery size equal to the entries, shows that every stored row
  // was loaded.
  const Result<std::size_t> loaded = gallery.Load(file.value, 2);
  ASSERT_EQ(loaded.status, Status::Ok);
  EXPECT_EQ(loaded.value, 0u);
  ASSERT_EQ(gallery.size(), entries.size());

  // The engine is shared by the one-Template probe and the gallery probe, so both score with the
  // same engine.
  FingerprintEngine engine;
  Probe probe(engine);
  GalleryProbe galleryProbe(engine);
  size_t line = 0;
  for (const std::string& set : FingerprintSets()) {
    for (const char* name : {"101_8.pgm", "103_7.pgm", "105_2.pgm", "110_6.pgm"}) {
      // The counter runs across all sets, so only every DataStride()-th print is checked. With a
      // stride of 3, prints 0, 3, 6 and so on are used.
      if (line++ % static_cast<size_t>(DataStride()) != 0) continue;
      const GreyImage print = SharedPrint(set, name);
      const ImageView image{print.pixels, print.width, print.height};
      // An FP code from the same image lets the gallery be searched a second time by code instead
      // of by image.
      const Result<std::vector<uint8_t>> code = engine.CreateFPCode(image);
      ASSERT_EQ(code.status, Status::Ok);
      ASSERT_EQ(probe.Prepare(image), Status::Ok);
      // The expected rankings from the C API's one-Template scores.
      std::vector<GalleryMatch> byImage, byCode;
      // The expected scores come one Template at a time from the C API: by the prepared image and
      // by the FP code.
      for (const GalleryFileEntry& entry : entries) {
        byImage.push_back({entry.id, probe.Score(entry.templ).value});
        byCode.push_back({entry.id, engine.VerifyFPCode(code.value, entry.templ).value});
      }
      // Both expectations are checked in turn. Before each search the gallery probe is prepared
      // from the image or from the FP code, to match the expectation being checked.
      for (auto* expected : {&byImage, &byCode}) {
        // SortAsRanked puts the expected list in the order the gallery ranks its results.
        SortAsRanked(*expected);
        if (expected == &byImage) {
          ASSERT_EQ(galleryProbe.Prepare(image), Status::Ok);
        } else {
          ASSERT_EQ(galleryProbe.PrepareFPCode(code.value), Status::Ok);
        }
        // Asking for as many results as there are entries compares the whole ranking, not just its
        // head.
        const Result<std::vector<GalleryMatch>> found = gallery.Identify(galleryProbe, entries.size(), 3);
        ASSERT_EQ(found.status, Status::Ok);
        // The set and print name label any mismatch.
        ExpectRanking(found.value, *expected, set + " " + name);
      }
    }
  }
}

TEST(GalleryApi, WrongArgumentsGetAStatus) {
  const ScratchDir folder;
  const std::string missing = folder / "none.db";
  // The sound Template is 825 bytes: 824 of them are refused as truncated, and the readback buffer
  // holds exactly 825.
  const TemplateBytes sound = MakeSyntheticTemplate();
  quorix_gallery* gallery = nullptr;
  ASSERT_EQ(quorix_gallery_create(&gallery), QUORIX_OK);
  TemplateBytes damaged = sound;
  // One bit flipped inside the body keeps the size right, so only the checksum catches it.
  damaged[50] ^= 1;
  // This id is one character over the longest accepted id.
  const std::string tooLong(QUORIX_GALLERY_MAX_ID + 1, 'x');
  uint8_t back[825];
  quorix_gallery_results* results = nullptr;
  struct Case {
    const char* what;
    quorix_status got;
    quorix_status expected;
  };
  // The elements of a braced list are evaluated in order, so "add" stores "a" before "add again"
  // meets it as a duplicate. The template reads also rely on "a" being stored. The "file missing"
  // case passes a null out-pointer, so the null argument is reported before the path is looked at.
  const Case cases[] = {
      {"create null", quorix_gallery_create(nullptr), QUORIX_NULL_ARGUMENT},
      {"add", quorix_gallery_add(gallery, "a", sound.data(), sound.size()), QUORIX_OK},
      {"add again", quorix_gallery_add(gallery, "a", sound.data(), sound.size()), QUORIX_DUPLICATE_ID},
      {"add short", quorix_gallery_add(gallery, "b", sound.data(), 824), QUORIX_TRUNCATED},
      {"add damaged", quorix_gallery_add(gallery, "b", damaged.data(), damaged.size()), QUORIX_BAD_CRC},
      {"add empty id", quorix_gallery_add(gallery, "", sound.data(), sound.size()), QUORIX_BAD_ID},
      {"add long id", quorix_gallery_add(gallery, tooLong.c_str(), sound.data(), sound.size()), QUORIX_BAD_ID},
      {"add null id", quorix_gallery_add(gallery, nullptr, sound.data(), sound.size()), QUORIX_NULL_ARGUMENT},
      {"template", quorix_gallery_template(gallery, "a", back, sizeof back), QUORIX_OK},
      {"template small", quorix_gallery_template(gallery, "a", back, 10), QUORIX_BUFFER_TOO_SMALL},
      {"template unknown", quorix_gallery_template(gallery, "z", back, sizeof back), QUORIX_UNKNOWN_ID},
      {"remove unknown", quorix_gallery_remove(gallery, "z"), QUORIX_UNKNOWN_ID},
      {"identify null", quorix_gallery_identify(gallery, nullptr, 5, 1, &results), QUORIX_NULL_ARGUMENT},
      {"file missing", quorix_gallery_file_open(missing.c_str(), 0, nullptr), QUORIX_NULL_ARGUMENT},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // The "template" case copied the stored bytes back unchanged.
  EXPECT_TRUE(std::equal(sound.begin(), sound.end(), back));
  // Only "a" was accepted; every "b" and bad-id attempt was refused.
  EXPECT_EQ(quorix_gallery_count(gallery), 1u);
  EXPECT_EQ(results, nullptr);
  // Result accessors given a null handle return null and -1 instead of failing.
  EXPECT_EQ(quorix_gallery_results_id(nullptr, 0), nullptr);
  EXPECT_EQ(quorix_gallery_results_score(nullptr, 0), -1);

  quorix_engine* engine = nullptr;
  ASSERT_EQ(quorix_engine_create(2, &engine), QUORIX_OK);
  quorix_gallery_probe* probe = nullptr;
  ASSERT_EQ(quorix_gallery_probe_create(engine, &probe), QUORIX_OK);
  // A probe that has never been prepared cannot be searched with.
  EXPECT_EQ(quorix_gallery_identify(gallery, probe, 5, 1, &results), QUORIX_NO_PROBE);
  const uint8_t shortCode[5] = {};
  // Five bytes are fewer than the 9-byte head, so the code is truncated.
  EXPECT_EQ(quorix_gallery_probe_prepare_fp_code(probe, shortCode, sizeof shortCode), QUORIX_TRUNCATED);
  // The FP code is built by hand: a 9-byte head and three all-zero minutiae of 8 bytes each. Byte
  // 5 holds the total length, 33, and byte 7 holds the count, 3.
  std::vector<uint8_t> code(9 + 8 * 3, 0);
  code[4] = 1;
  code[5] = static_cast<uint8_t>(code.size());
  code[7] = 3;
  SealFPCode(code);
  code[12] ^= 1;
  EXPECT_EQ(quorix_gallery_probe_prepare_fp_code(probe, code.data(), code.size()), QUORIX_BAD_CRC);
  SealFPCode(code);
  ASSERT_EQ(quorix_gallery_probe_prepare_fp_code(probe, code.data(), code.size()), QUORIX_OK);
  // Refused as quorix_verify_fp_code refuses it (not as the bare reader would), leaving the probe
  // empty: a negative count, a code too crowded to score, a cut one.
  std::vector<uint8_t> negative = code, crowded(9 + 8 * (QUORIX_FP_CODE_PROBE_MAX_MINUTIAE + 1), 0);
  // The test's own comment names this value a negative count, and the code is resealed so only the
  // count is at fault.
  negative[8] = 0xFF;
  SealFPCode(negative);
  crowded[4] = 1;
  // The crowded code's length is split over bytes 5 and 6, low byte first, because it can exceed
  // 255 bytes.
  crowded[5] = static_cast<uint8_t>(crowded.size() & 0xFF);
  crowded[6] = static_cast<uint8_t>(crowded.size() >> 8);
  // This is one minutia more than a probe may hold.
  crowded[7] = QUORIX_FP_CODE_PROBE_MAX_MINUTIAE + 1;
  SealFPCode(crowded);
  const std::pair<std::vector<uint8_t>, quorix_status> refusals[] = {
      {negative, QUORIX_BAD_COUNT},
      {crowded, QUORIX_NOT_A_FINGER},
      {std::vector<uint8_t>(code.begin(), code.end() - 1), QUORIX_TRUNCATED}};
  for (const auto& [refused, status] : refusals) {
    // The sound code is prepared again before each refusal, so the refusal is seen to empty a
    // probe that was ready.
    ASSERT_EQ(quorix_gallery_probe_prepare_fp_code(probe, code.data(), code.size()), QUORIX_OK);
    EXPECT_EQ(quorix_gallery_probe_prepare_fp_code(probe, refused.data(), refused.size()), status);
    // QUORIX_NO_PROBE after the refused prepare shows the earlier sound code was dropped.
    EXPECT_EQ(quorix_gallery_identify(gallery, probe, 5, 1, &results), QUORIX_NO_PROBE) << status;
  }
  ASSERT_EQ(quorix_gallery_probe_prepare_fp_code(probe, code.data(), code.size()), QUORIX_OK);
  ASSERT_EQ(quorix_gallery_identify(gallery, probe, 5, 1, &results), QUORIX_OK);
  EXPECT_EQ(quorix_gallery_results_count(results), 1u);
  EXPECT_STREQ(quorix_gallery_results_id(results, 0), "a");
  // The hand-built all-zero minutiae score 0 against the sound Template.
  EXPECT_EQ(quorix_gallery_results_score(results, 0), 0);
  // An index past the result count gives null.
  EXPECT_EQ(quorix_gallery_results_id(results, 1), nullptr);
  quorix_gallery_results_destroy(results);
  quorix_gallery_probe_destroy(probe);
  quorix_engine_destroy(engine);
  quorix_gallery_destroy(gallery);

  quorix_gallery_file* file = nullptr;
  // A missing path is QUORIX_FILE_MISSING, and the handle stays null.
  EXPECT_EQ(quorix_gallery_file_open(missing.c_str(), 0, &file), QUORIX_FILE_MISSING);
  EXPECT_EQ(file, nullptr);
  std::set<std::string> messages;
  // The loop steps down through every status from QUORIX_DUPLICATE_ID to QUORIX_WRONG_SIZE. Each
  // must have its own message, and none may fall back to "unknown status".
  for (int status = QUORIX_DUPLICATE_ID; status >= QUORIX_WRONG_SIZE; --status) {
    EXPECT_TRUE(messages.insert(quorix_status_message(status)).second) << status;
    EXPECT_NE(std::string(quorix_status_message(status)), "unknown status") << status;
  }
}

// Returns the permission bits of a path, or 0 when stat fails, so a missing file fails any mode
// check.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// A gallery holds biometric data: a new file and its write-ahead companions are for their owner
// alone whatever the umask allows, an existing file keeps the mode its owner gave it, and creation
// refuses a name taken by a link rather than creating the file it points to.
TEST(GalleryApi, GalleryFilesAreForTheirOwnerAlone) {
  const TemplateBytes sound = MakeSyntheticTemplate();
  // The entry has id "a", no finger text, the sound Template and no captures.
  const quorix_gallery_file_entry entry{"a", nullptr, sound.data(), sound.size(), nullptr, nullptr, 0};
  const ScratchDir folder;
  std::string path;
  const mode_t previous = umask(0);
  // Under mask 0 the operating system would leave a newly created file readable by everyone. A
  // result of 0600 under both masks shows the library sets the mode itself.
  for (const mode_t mask : {mode_t{0}, mode_t{022}}) {
    umask(mask);
    // Each mask gets its own new file: "private0.db", then "private18.db", because 022 is 18 in
    // decimal.
    path = folder / ("private" + std::to_string(mask) + ".db");
    quorix_gallery_file* file = nullptr;
    ASSERT_EQ(quorix_gallery_file_create(path.c_str(), &file), QUORIX_OK);
    // Adding a row writes through the write-ahead log, so the -wal and -shm companions exist to be
    // checked.
    ASSERT_EQ(quorix_gallery_file_add(file, &entry, 1), QUORIX_OK);
    for (const char* suffix : {"", "-wal", "-shm"}) {
      EXPECT_EQ(ModeOf(path + suffix), 0600u) << "umask " << mask << ", file" << suffix;
    }
    quorix_gallery_file_close(file);
  }
  // Opened and changed, an existing gallery keeps its mode (and its companions take it).
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  quorix_gallery_file* file = nullptr;
  ASSERT_EQ(quorix_gallery_file_open(path.c_str(), 0, &file), QUORIX_OK);
  // Removing a row writes again, so the -wal companion is rewritten under the existing file's
  // mode.
  ASSERT_EQ(quorix_gallery_file_remove(file, "a"), QUORIX_OK);
  for (const char* suffix : {"", "-wal"}) EXPECT_EQ(ModeOf(path + suffix), 0640u) << "file" << suffix;
  quorix_gallery_file_close(file);
  umask(previous);

  const std::string link = folder / "link.db";
  const std::string target = folder / "target.db";
  // The link dangles: its target does not exist yet.
  std::filesystem::create_symlink(target, link);
  // A name taken by a link counts as existing, and the handle stays null.
  EXPECT_EQ(quorix_gallery_file_create(link.c_str(), &file), QUORIX_FILE_EXISTS);
  EXPECT_EQ(file, nullptr);
  EXPECT_FALSE(std::filesystem::exists(target)) << "created through a dangling link";
}

// Each allocation of adding, preparing and searching made to fail in turn: a status, never a crash,
// the gallery keeps what it held, and destroying everything releases every block.
TEST(GalleryApi, FailedAllocationsLoseNothing) {
  const GreyImage print = SharedPrint("fvc2002_db1_b", "102_3.pgm");
  if (print.width == 0) GTEST_SKIP() << "shared prints absent";
  const TemplateBytes sound = MakeSyntheticTemplate();
  // SweepAllocations runs this scenario for each allocation made to fail, and the scenario returns
  // the first status that is not OK.
  const auto scenario = [&](SweptRun& run) {
    quorix_gallery* gallery = nullptr;
    quorix_engine* engine = nullptr;
    quorix_gallery_probe* probe = nullptr;
    quorix_gallery_results* results = nullptr;
    quorix_status status = quorix_gallery_create(&gallery);
    size_t added = 0;
    // Adding stops at the first failure. After each add the count equals the successful adds, so a
    // failed add leaves the gallery unchanged.
    for (int i = 0; i < 20 && status == QUORIX_OK; ++i) {
      status = quorix_gallery_add(gallery, std::to_string(i).c_str(), sound.data(), sound.size());
      added += status == QUORIX_OK ? 1 : 0;
      EXPECT_EQ(quorix_gallery_count(gallery), added);
    }
    // Each step runs only after the previous one succeeded, so the first failure's status is
    // carried to the end.
    if (status == QUORIX_OK) status = quorix_engine_create(2, &engine);
    if (status == QUORIX_OK) status = quorix_gallery_probe_create(engine, &probe);
    if (status == QUORIX_OK)
      status = quorix_gallery_probe_prepare(probe, print.pixels.data(), print.width, print.height);
    if (status == QUORIX_OK) status = quorix_gallery_identify(gallery, probe, 3, 2, &results);
    // run.Stop() ends the armed failures before the checks and the clean-up.
    run.Stop();
    EXPECT_TRUE(status == QUORIX_OK || status == QUORIX_NO_MEMORY) << "allocation " << run.fail() << ": " << status;
    if (status == QUORIX_OK) {
      // A full run returns the 3 results asked for.
      EXPECT_EQ(quorix_gallery_results_count(results), 3u);
    }
    // Every handle is destroyed, whether it was created or left null by a failed step.
    quorix_gallery_results_destroy(results);
    quorix_gallery_probe_destroy(probe);
    quorix_engine_destroy(engine);
    quorix_gallery_destroy(gallery);
    return status;
  };
  SweepAllocations(scenario, QUORIX_OK, QUORIX_NO_MEMORY, 10);
}

}  // namespace
}  // namespace quorix::test
