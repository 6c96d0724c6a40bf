// Every allocation of each newer entry point made to fail in turn, through the C API: the call
// answers QUORIX_NO_MEMORY (or succeeds without that allocation), gives the clean run's result
// when it succeeds, and once its objects are destroyed no block is left. Each entry point is armed
// on its own, after the objects it needs were made, so the count of allocation sites swept is its
// own; the test prints those counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "quorix/formats.h"
#include "quorix/gallery.h"
#include "quorix/match.h"
#include "quorix/quorix.h"
#include "support/engine_fixture.h"
#include "support/minutiae_sets.h"
#include "support/scratch_dir.h"

namespace quorix::test {
namespace {

// One entry point: `make` builds what the call needs (not armed), `call` is the call swept (its
// status and a value to compare with the clean run), `release` destroys everything.
struct EntryPoint {
  const char* name;
  // Runs unarmed, so the allocations it makes are not part of the sweep.
  std::function<void()> make;
  // The status and a value that sums up the call's output; after a failed allocation the value is
  // compared only if the status is QUORIX_OK.
  std::function<std::pair<quorix_status, int64_t>()> call;
  // Must leave every pointer null, so that the next make starts fresh and the block count can be
  // checked.
  std::function<void()> release;
};

// The number of allocation requests of a clean call; every one of them is then failed in turn.
int64_t Sweep(const EntryPoint& entry) {
  // The baseline of live blocks; every run, clean or failed, must return to it after release.
  const int64_t held = BlocksHeld();
  entry.make();
  // Disarming here, after make and before the call, is what makes the count read after the call
  // that call's own requests.
  ArmAllocationFailure(0);
  const auto [cleanStatus, cleanValue] = entry.call();
  const int64_t sites = AllocationsSoFar();
  entry.release();
  EXPECT_EQ(cleanStatus, QUORIX_OK) << entry.name;
  EXPECT_EQ(BlocksHeld(), held) << entry.name << ": the clean run leaks";
  // Each run fails one request, the nth. For example, with sites 3 there are three runs, failing
  // the first, the second and the third request.
  for (int64_t n = 1; n <= sites; ++n) {
    entry.make();
    ArmAllocationFailure(n);
    const auto [status, value] = entry.call();
    ArmAllocationFailure(0);
    // A call may still succeed when the failed allocation was one it can do without; any status
    // other than these two is an error.
    EXPECT_TRUE(status == QUORIX_OK || status == QUORIX_NO_MEMORY)
        << entry.name << ", allocation " << n << ": " << quorix_status_message(status);
    if (status == QUORIX_OK) {
      EXPECT_EQ(value, cleanValue) << entry.name << ", allocation " << n;
    }
    // Release comes before the leak check, so blocks still owned by live objects are not taken for
    // leaks.
    entry.release();
    EXPECT_EQ(BlocksHeld(), held) << entry.name << ", allocation " << n << ": leaked";
  }
  std::printf("allocation sweep: %-34s %3lld sites\n", entry.name, static_cast<long long>(sites));
  return sites;
}

TEST(AllocationSweep, NewerEntryPointsReportNoMemoryAndLeakNothing) {
  const TemplateBytes sound = MakeSyntheticTemplate(70);
  const std::vector<uint8_t> codeA = FPCodeOf(SeededMinutiae(51, 40));
  const std::vector<uint8_t> codeB = FPCodeOf(SeededMinutiae(52, 35));
  // Sized for two FP codes joined into one finger record, then cut to the length written.
  std::vector<uint8_t> finger(QUORIX_FP_CODE_MAX_SIZE * 2);
  {
    const uint8_t* codes[] = {codeA.data(), codeB.data()};
    const size_t sizes[] = {codeA.size(), codeB.size()};
    size_t length = 0;
    ASSERT_EQ(quorix_finger_record(codes, sizes, 2, finger.data(), finger.size(), &length), QUORIX_OK);
    finger.resize(length);
  }
  quorix_minutia minutiae[40];
  size_t count = 0;
  ASSERT_EQ(quorix_fp_code_minutiae(codeA.data(), codeA.size(), minutiae, 40, &count), QUORIX_OK);
  // Every array entry is set to ending, including any past count.
  for (quorix_minutia& m : minutiae) m.type = QUORIX_MINUTIA_ENDING;
  std::vector<uint8_t> iso(4096), ansi(4096);
  size_t isoLength = 0, ansiLength = 0;
  ASSERT_EQ(quorix_minutiae_export(minutiae, count, 400, 400, QUORIX_FORMAT_ISO19794_2, nullptr, iso.data(), iso.size(),
                                   &isoLength, nullptr, 0),
            QUORIX_OK);
  ASSERT_EQ(quorix_minutiae_export(minutiae, count, 400, 400, QUORIX_FORMAT_ANSI378, nullptr, ansi.data(), ansi.size(),
                                   &ansiLength, nullptr, 0),
            QUORIX_OK);
  iso.resize(isoLength);
  ansi.resize(ansiLength);
  const ScratchDir folder;
  // The path converts to std::string for the C calls.
  const std::string galleryPath = folder / "g.db";
  {
    quorix_gallery_file* file = nullptr;
    ASSERT_EQ(quorix_gallery_file_create(galleryPath.c_str(), &file), QUORIX_OK);
    // "a" and "b" keep their captures' FP codes, "c" none.
    const std::string ids[] = {"a", "b", "c"};
    const uint8_t* codes[] = {codeA.data(), codeB.data()};
    const size_t sizes[] = {codeA.size(), codeB.size()};
    for (size_t i = 0; i < std::size(ids); ++i) {
      // Example of the slicing: i = 0 gives codes + 0 with count 2 (A and B); i = 1 gives codes +
      // 1 with count 1 (B only); i = 2 gives count 0, so "c" has no FP code.
      const quorix_gallery_file_entry entry{ids[i].c_str(), nullptr,       sound.data(), sound.size(),
                                            codes + i % 2,  sizes + i % 2, 2 - i};
      ASSERT_EQ(quorix_gallery_file_add(file, &entry, 1), QUORIX_OK);
    }
    // The file is closed before the sweep; the load entries reopen it in their own make.
    quorix_gallery_file_close(file);
  }

  // The objects the entry points need, made before each call and destroyed after it.
  quorix_engine* engine = nullptr;
  // Shared by every entry's make, call and release through the lambdas that capture them by
  // reference.
  quorix_gallery* gallery = nullptr;
  quorix_gallery_probe* galleryProbe = nullptr;
  quorix_gallery_results* results = nullptr;
  quorix_gallery_file* file = nullptr;
  quorix_pair_print* printA = nullptr;
  quorix_pair_print* printB = nullptr;
  quorix_pair_comparer* comparer = nullptr;
  const auto makeNothing = [] {};
  // Destroys in the order results, probe, gallery, file, engine, prints, comparer, then resets
  // each pointer. This lets one release serve every entry, whatever its make built.
  const auto releaseAll = [&] {
    quorix_gallery_results_destroy(results);
    quorix_gallery_probe_destroy(galleryProbe);
    quorix_gallery_destroy(gallery);
    quorix_gallery_file_close(file);
    quorix_engine_destroy(engine);
    quorix_pair_print_destroy(printA);
    quorix_pair_print_destroy(printB);
    quorix_pair_comparer_destroy(comparer);
    results = nullptr;
    galleryProbe = nullptr;
    gallery = nullptr;
    file = nullptr;
    engine = nullptr;
    printA = printB = nullptr;
    comparer = nullptr;
  };
  const auto makeEngine = [&] { ASSERT_EQ(quorix_engine_create(2, &engine), QUORIX_OK); };
  // Builds a gallery holding only "a" and a probe tied to the engine; the probe is not prepared
  // here.
  const auto makeGallery = [&] {
    makeEngine();
    ASSERT_EQ(quorix_gallery_create(&gallery), QUORIX_OK);
    ASSERT_EQ(quorix_gallery_add(gallery, "a", sound.data(), sound.size()), QUORIX_OK);
    ASSERT_EQ(quorix_gallery_probe_create(engine, &galleryProbe), QUORIX_OK);
  };
  // printA is built from the two-code finger record and printB from codeB alone.
  const auto makePrints = [&] {
    ASSERT_EQ(quorix_pair_print_create(finger.data(), finger.size(), &printA), QUORIX_OK);
    ASSERT_EQ(quorix_pair_print_create(codeB.data(), codeB.size(), &printB), QUORIX_OK);
    ASSERT_EQ(quorix_pair_comparer_create(&comparer), QUORIX_OK);
  };
  const auto importing = [](const std::vector<uint8_t>& bytes, int32_t format) {
    // Captures a pointer to the vector, so the lambda reads the caller's vector when it runs.
    return [record = &bytes, format]() -> std::pair<quorix_status, int64_t> {
      const std::vector<uint8_t>& bytes = *record;
      quorix_minutia back[64] = {};
      size_t n = 0;
      const quorix_import_settings settings{format, 0, 400, 400, 2};
      const quorix_status status =
          quorix_minutiae_import(bytes.data(), bytes.size(), &settings, back, 64, &n, nullptr, nullptr, 0);
      // Packs the count and the first minutia's position. For example, n = 40, x = 12, y = 34
      // gives 4,000,000 + 12,000 + 34 = 4,012,034. back is zeroed, so a call that writes nothing
      // still gives a fixed value.
      return {status, static_cast<int64_t>(n) * 100000 + back[0].x * 1000 + back[0].y};
    };
  };

  std::vector<EntryPoint> entries = {
      {"quorix_verify_fp_code", makeEngine,
       [&]() -> std::pair<quorix_status, int64_t> {
         // Starts at -1, so a successful call that left the score unwritten would differ from the
         // clean run.
         int32_t score = -1;
         return {quorix_verify_fp_code(engine, codeA.data(), codeA.size(), sound.data(), sound.size(), &score), score};
       },
       releaseAll},
      {"quorix_gallery_probe_prepare_fp_code", makeGallery,
       [&]() -> std::pair<quorix_status, int64_t> {
         // Only the status is compared, since the value is always 0.
         return {quorix_gallery_probe_prepare_fp_code(galleryProbe, codeA.data(), codeA.size()), 0};
       },
       releaseAll},
      {"quorix_gallery_identify",
       [&] {
         makeGallery();
         // The probe is prepared in make, so only the identify call's allocations are swept.
         ASSERT_EQ(quorix_gallery_probe_prepare_fp_code(galleryProbe, codeA.data(), codeA.size()), QUORIX_OK);
       },
       [&]() -> std::pair<quorix_status, int64_t> {
         const quorix_status status = quorix_gallery_identify(gallery, galleryProbe, 5, 2, &results);
         // On success this is the top result's score; otherwise -1, with no results object read.
         return {status, status == QUORIX_OK ? quorix_gallery_results_score(results, 0) : -1};
       },
       releaseAll},
      {"quorix_gallery_add", [&] { ASSERT_EQ(quorix_gallery_create(&gallery), QUORIX_OK); },
       [&]() -> std::pair<quorix_status, int64_t> {
         const quorix_status status = quorix_gallery_add(gallery, "x", sound.data(), sound.size());
         // Checks atomicity: the gallery holds the new entry only when the add reports success.
         EXPECT_EQ(quorix_gallery_count(gallery), status == QUORIX_OK ? 1u : 0u) << "a refused add keeps nothing";
         return {status, 0};
       },
       releaseAll},
      {"quorix_gallery_load",
       [&] {
         ASSERT_EQ(quorix_gallery_create(&gallery), QUORIX_OK);
         ASSERT_EQ(quorix_gallery_file_open(galleryPath.c_str(), 1, &file), QUORIX_OK);
       },
       [&]() -> std::pair<quorix_status, int64_t> {
         size_t refused = 0;
         const quorix_status status = quorix_gallery_load(gallery, file, 2, &refused);
         // All three stored identities must load on success, and none may remain after a failure.
         EXPECT_EQ(quorix_gallery_count(gallery), status == QUORIX_OK ? 3u : 0u) << "a failed load keeps nothing";
         return {status, static_cast<int64_t>(refused)};
       },
       releaseAll},
      {"quorix_gallery_load_pair_records",
       [&] {
         ASSERT_EQ(quorix_gallery_create(&gallery), QUORIX_OK);
         ASSERT_EQ(quorix_gallery_file_open(galleryPath.c_str(), 1, &file), QUORIX_OK);
       },
       [&]() -> std::pair<quorix_status, int64_t> {
         // Both outputs start at 9, so an output left unwritten shows up in the value and differs
         // from the clean run.
         size_t refused = 9;
         size_t without = 9;
         const quorix_status status = quorix_gallery_load_pair_records(gallery, file, 1, &refused, &without);
         // Only "a" and "b" were stored with FP codes, which is why two pair records are expected.
         EXPECT_EQ(quorix_gallery_pair_count(gallery), status == QUORIX_OK ? 2u : 0u) << "a failed load keeps nothing";
         return {status, static_cast<int64_t>(refused * 10 + without)};
       },
       releaseAll},
      {"quorix_pair_print_create (FP code)", makeNothing,
       [&]() -> std::pair<quorix_status, int64_t> {
         // Writes into printA, which release destroys and resets afterwards.
         const quorix_status status = quorix_pair_print_create(codeA.data(), codeA.size(), &printA);
         return {status, quorix_pair_print_minutiae(printA)};
       },
       releaseAll},
      {"quorix_pair_print_create (finger)", makeNothing,
       [&]() -> std::pair<quorix_status, int64_t> {
         const quorix_status status = quorix_pair_print_create(finger.data(), finger.size(), &printA);
         return {status, quorix_pair_print_minutiae(printA)};
       },
       releaseAll},
      {"quorix_pair_compare", makePrints,
       [&]() -> std::pair<quorix_status, int64_t> {
         int32_t similarity = -1;
         // printB is passed before printA; the similarity starts at -1 to show when nothing was
         // written.
         return {quorix_pair_compare(comparer, printB, printA, &similarity), similarity};
       },
       releaseAll},
      {"quorix_minutiae_import (ISO)", makeNothing, importing(iso, QUORIX_FORMAT_ISO19794_2), releaseAll},
      {"quorix_minutiae_import (ANSI)", makeNothing, importing(ansi, QUORIX_FORMAT_ANSI378), releaseAll},
      {"quorix_minutiae_import (FP code)", makeNothing, importing(codeA, QUORIX_FORMAT_FP_CODE), releaseAll},
      {"quorix_record_convert (ISO to FP code)", makeNothing,
       [&]() -> std::pair<quorix_status, int64_t> {
         std::vector<uint8_t> out(QUORIX_FP_CODE_MAX_SIZE);
         size_t length = 0;
         const quorix_status status = quorix_record_convert(iso.data(), iso.size(), nullptr, QUORIX_FORMAT_FP_CODE,
                                                            nullptr, out.data(), out.size(), &length, nullptr, 0);
         // Only the written length is compared, not the bytes.
         return {status, static_cast<int64_t>(length)};
       },
       releaseAll},
  };
  // A finger record read back from the gallery file, and the two exports: the minutiae given, and the
  // engine's newest capture (a shared print's, since only a capture made from an image can be
  // exported), each value summing the record's bytes.
  const auto exported = [](const std::vector<uint8_t>& out, quorix_status status, size_t length) {
    // The length is shifted into the high 32 bits, and on success the bytes are added weighted by
    // position. For example, 3 bytes {1, 2, 3} give (3 << 32) + 1 + 4 + 9.
    int64_t sum = static_cast<int64_t>(length) << 32;
    if (status == QUORIX_OK) {
      for (size_t i = 0; i < length; ++i) sum += out[i] * static_cast<int64_t>(i + 1);
    }
    return std::pair<quorix_status, int64_t>{status, sum};
  };
  const auto exporting = [&](int32_t format) {
    // Captures the minutiae and count by reference and the format by value, so one lambda can
    // serve each format.
    return [&, format]() -> std::pair<quorix_status, int64_t> {
      std::vector<uint8_t> out(4096);
      size_t length = 0;
      const quorix_status status = quorix_minutiae_export(minutiae, count, 400, 400, format, nullptr, out.data(),
                                                          out.size(), &length, nullptr, 0);
      return exported(out, status, length);
    };
  };
  entries.insert(entries.end(),
                 {
                     {"quorix_gallery_file_finger_record",
                      [&] { ASSERT_EQ(quorix_gallery_file_open(galleryPath.c_str(), 1, &file), QUORIX_OK); },
                      [&]() -> std::pair<quorix_status, int64_t> {
                        std::vector<uint8_t> out(QUORIX_FP_CODE_MAX_SIZE * 2);
                        // Starts at 9, so a failed read must reset it to 0, as checked below.
                        size_t length = 9;
                        const quorix_status status =
                            quorix_gallery_file_finger_record(file, "a", out.data(), out.size(), &length);
                        if (status != QUORIX_OK) {
                          EXPECT_EQ(length, 0u) << "a failed read gives nothing";
                        }
                        return exported(out, status, length);
                      },
                      releaseAll},
                     {"quorix_minutiae_export (ISO)", makeNothing, exporting(QUORIX_FORMAT_ISO19794_2), releaseAll},
                     {"quorix_minutiae_export (xyt)", makeNothing, exporting(QUORIX_FORMAT_XYT), releaseAll},
                 });
  // A zero width means the shared print was not found.
  const GreyImage print = SharedPrint("fvc2002_db1_b", "102_3.pgm");
  if (print.width != 0) {
    entries.push_back({"quorix_engine_export (ANSI)",
                       [&] {
                         makeEngine();
                         std::vector<uint8_t> code(QUORIX_FP_CODE_MAX_SIZE);
                         size_t length = 0;
                         // Making an FP code from the image leaves the engine with a capture,
                         // which the export call then uses.
                         ASSERT_EQ(quorix_fp_code(engine, print.pixels.data(), print.width, print.height, code.data(),
                                                  code.size(), &length),
                                   QUORIX_OK);
                       },
                       [&]() -> std::pair<quorix_status, int64_t> {
                         std::vector<uint8_t> out(QUORIX_FP_CODE_MAX_SIZE);
                         size_t length = 0;
                         const quorix_status status = quorix_engine_export(engine, QUORIX_FORMAT_ANSI378, nullptr,
                                                                           out.data(), out.size(), &length, nullptr, 0);
                         return exported(out, status, length);
                       },
                       releaseAll});
  } else {
    std::printf("allocation sweep: quorix_engine_export left out (shared prints absent)\n");
  }
  int64_t total = 0;
  for (const EntryPoint& entry : entries) {
    const int64_t sites = Sweep(entry);
    // An entry with no allocation sites is never failed, so its sweep would pass without testing
    // anything.
    EXPECT_GT(sites, 0) << entry.name << " allocates nothing: the sweep proves nothing";
    total += sites;
  }
  std::printf("allocation sweep: %lld sites over %zu entry points\n", static_cast<long long>(total), entries.size());
}

}  // namespace
}  // namespace quorix::test
