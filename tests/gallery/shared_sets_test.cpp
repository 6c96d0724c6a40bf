// The gallery on the shared prints: every Template of a mode in one gallery, every print as the
// probe. Each score must be the one IdentifyFind (image probe) or VerifyFPCode (FP code probe)
// gives the same Template, the ranking must be those scores ordered by score and then id, and
// neither may depend on the number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/export_sequences.h"
#include "gallery/gallery_search.h"
#include "support/engine_fixture.h"

namespace quorix::test {
namespace {

using gallery::Gallery;
using gallery::GalleryMatch;
using gallery::GalleryProbe;

struct ModeGallery {
  Gallery gallery{};
  std::vector<std::string> ids;
  std::vector<std::vector<uint8_t>> templates;  // by id, as enrolled
  ModeGallery() { gallery::InitGallery(gallery); }
  ~ModeGallery() { gallery::ReleaseGallery(gallery); }
};

// Every completed Template of `mode` from the conformance vectors, each under two ids (so equal
// scores are common and their order by id is exercised), added in an order unlike the id order.
void LoadModeGallery(const std::string& mode, ModeGallery& loaded) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
  for (const auto& row : ReadTsv(ConformanceDir() / "templates.tsv")) {
    if (row[2] != mode || row[4] == "-") continue;
    for (const char* copy : {"b", "a"}) entries.emplace_back(row[0] + "/" + row[1] + "/" + copy, FromHex(row[4]));
  }
  std::reverse(entries.begin(), entries.end());
  for (auto& [id, bytes] : entries) {
    ASSERT_EQ(gallery::AddToGallery(loaded.gallery, id, bytes.data()), 0) << id;
    loaded.ids.push_back(id);
    loaded.templates.push_back(std::move(bytes));
  }
}

// The expected ranking: (id, score) ordered by score, then id.
std::vector<std::pair<std::string, int16_t>> Ranked(const ModeGallery& loaded, const std::vector<int16_t>& scores) {
  std::vector<std::pair<std::string, int16_t>> ranked;
  for (size_t i = 0; i < loaded.ids.size(); ++i) ranked.emplace_back(loaded.ids[i], scores[i]);
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  return ranked;
}

void ExpectGalleryAgrees(const ModeGallery& loaded, const GalleryProbe& probe, const std::vector<int16_t>& expected,
                         const std::string& what) {
  const Gallery& g = loaded.gallery;
  std::vector<int16_t> byRecord(static_cast<size_t>(g.count));
  for (int32_t threads : {1, 3}) {
    ASSERT_EQ(gallery::ScoreGallery(g, probe, threads, byRecord.data()), 0);
    for (size_t i = 0; i < loaded.ids.size(); ++i) {
      const int32_t record = gallery::FindInGallery(g, loaded.ids[i]);
      ASSERT_EQ(byRecord[static_cast<size_t>(record)], expected[i]) << what << " Template " << loaded.ids[i];
    }
  }
  const auto ranked = Ranked(loaded, expected);
  for (int32_t top : {1, 5, g.count}) {
    for (int32_t threads : {1, 2, 8}) {
      std::vector<GalleryMatch> matches(static_cast<size_t>(top));
      int32_t found = 0;
      ASSERT_EQ(gallery::IdentifyInGallery(g, probe, top, threads, matches.data(), found), 0);
      ASSERT_EQ(found, top);
      for (int32_t r = 0; r < found; ++r) {
        const auto& [id, score] = ranked[static_cast<size_t>(r)];
        ASSERT_EQ(gallery::GalleryId(g, matches[static_cast<size_t>(r)].record), id)
            << what << " rank " << r << " of top " << top << " on " << threads << " threads";
        ASSERT_EQ(matches[static_cast<size_t>(r)].score, score);
      }
    }
  }
}

TEST(GalleryOnSharedPrints, ScoresEqualIdentifyFindAndVerifyFPCode) {
  if (!HaveDir(ConformanceDir()) || !HaveDir(FingerprintSetDir(FingerprintSets()[0]))) {
    GTEST_SKIP() << "conformance vectors or shared prints absent";
  }
  int32_t positive = 0;
  for (const std::string mode : {"2", "1", "3"}) {
    ModeGallery loaded;
    LoadModeGallery(mode, loaded);
    ASSERT_GT(loaded.gallery.count, 0);
    const auto modeValue = static_cast<int16_t>(std::stoi(mode));
    GalleryProbe probe;
    gallery::InitGalleryProbe(probe, modeValue);
    size_t line = 0;
    for (const std::string& set : FingerprintSets()) {
      for (const auto& entry : std::filesystem::directory_iterator(FingerprintSetDir(set))) {
        if (entry.path().extension() != ".pgm" || line++ % static_cast<size_t>(DataStride()) != 0) continue;
        const std::string what = set + " " + entry.path().filename().string() + " mode " + mode;
        const GreyImage image = ReadPgm(entry.path());
        ScopedEngine scoped(modeValue);
        Engine& engine = scoped.engine;

        // The image probe against IdentifyFind.
        ASSERT_EQ(IdentifyInit(engine, image.pixels.data(), image.width, image.height), 0) << what;
        std::vector<int16_t> expected;
        for (const auto& templ : loaded.templates) expected.push_back(IdentifyFind(engine, templ.data()));
        ASSERT_EQ(gallery::PrepareImageProbe(probe, image.pixels.data(), image.width, image.height), 0) << what;
        ExpectGalleryAgrees(loaded, probe, expected, what + " (image)");
        for (int16_t score : expected) positive += score > 0 ? 1 : 0;

        // Its FP code against VerifyFPCode.
        std::vector<uint8_t> fpCode(65536);
        ASSERT_GT(CreateFPCode(engine, image.pixels.data(), image.width, image.height, fpCode.data()), 0) << what;
        expected.clear();
        for (const auto& templ : loaded.templates) {
          expected.push_back(VerifyFPCode(engine, fpCode.data(), image.width, image.height, templ.data()));
        }
        ASSERT_EQ(gallery::PrepareFPCodeProbe(probe, fpCode.data()), 0) << what;
        ExpectGalleryAgrees(loaded, probe, expected, what + " (FP code)");
      }
    }
    gallery::ReleaseGalleryProbe(probe);
  }
  EXPECT_GT(positive, 20) << "the probes must reach their own fingers' Templates";
}

}  // namespace
}  // namespace quorix::test
