// Prints for the pair matcher in the in-memory gallery: a search ranks exactly as one-by-one
// comparisons ranked by (similarity, id) do, for any thread count and after removals; the print
// entries are kept apart from the Templates; wrong ids and damaged records are refused with the
// gallery unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quorix/gallery.hpp"
#include "quorix/match.hpp"
#include "ranking.h"
#include "support/allocation_sweep.h"
#include "support/test_data.h"
#include "support/minutiae_sets.h"

namespace quorix::test {
namespace {

struct Entry {
  std::string id;
  std::vector<uint8_t> record;
};

// Ids in an order unrelated to the entries' similarity: related prints (the probe's finger turned,
// moved, with minutiae dropped) among unrelated ones, several of each scoring alike.
std::vector<Entry> MixedEntries(const std::vector<match::PointMinutia>& finger) {
  std::vector<Entry> entries;
  for (int i = 0; i < 70; ++i) {
    const std::string id = std::string("e").append(std::to_string((i * 37) % 70));
    if (i % 5 == 0) {
      std::vector<match::PointMinutia> moved = Moved(finger, 17.0 * i, i - 30, 15 - i / 3);
      moved.resize(moved.size() - static_cast<size_t>(i % 11));
      entries.push_back({id, FPCodeOf(moved)});
    } else if (i % 7 == 0) {
      // A finger record: an unrelated capture and a related one.
      const Result<std::vector<uint8_t>> record =
          MakeFingerRecord({FPCodeOf(SeededMinutiae(900 + i, 35)), FPCodeOf(Moved(finger, -9.0 * i, 5, -i))});
      entries.push_back({id, record.value});
    } else {
      entries.push_back({id, FPCodeOf(SeededMinutiae(1000 + i, 25 + i % 20))});
    }
  }
  return entries;
}

std::vector<GalleryMatch> OneByOne(const std::vector<Entry>& entries, const PreparedPrint& probe, size_t topK) {
  PairComparer comparer;
  std::vector<GalleryMatch> ranked;
  for (const Entry& entry : entries) {
    ranked.push_back({entry.id, comparer.Compare(probe, PreparePrint(entry.record).value).value});
  }
  SortAsRanked(ranked);
  ranked.resize(std::min(topK, ranked.size()));
  return ranked;
}

void ExpectSearchRanking(const Gallery& gallery, const PreparedPrint& probe, const std::vector<Entry>& entries) {
  for (const size_t topK : {size_t{1}, size_t{12}, size_t{1000}}) {
    const std::vector<GalleryMatch> expected = OneByOne(entries, probe, topK);
    for (const int threads : {1, 4}) {
      const Result<std::vector<GalleryMatch>> found = gallery.IdentifyPairs(probe, topK, threads);
      ASSERT_EQ(found.status, Status::Ok);
      ExpectRanking(found.value, expected, "top " + std::to_string(topK) + ", threads " + std::to_string(threads));
    }
  }
}

TEST(GalleryPairs, SearchRanksAsOneByOneComparisons) {
  const std::vector<match::PointMinutia> finger = SeededMinutiae(77, 42);
  std::vector<Entry> entries = MixedEntries(finger);
  Gallery gallery;
  for (const Entry& entry : entries) ASSERT_EQ(gallery.AddPairRecord(entry.id, entry.record), Status::Ok) << entry.id;
  ASSERT_EQ(gallery.pairSize(), entries.size());
  EXPECT_EQ(gallery.size(), 0u);  // prints are not Templates
  const PreparedPrint probe = PreparePrint(FPCodeOf(Moved(finger, 123.0, -20, 11))).value;
  ExpectSearchRanking(gallery, probe, entries);
  EXPECT_GE(gallery.IdentifyPairs(probe, 1).value.at(0).score, kPairThresholdFmr10000);

  // Removals move the last entry into the gap: the ranking must not notice.
  for (const char* id : {"e0", "e69", "e35", "e5"}) {
    ASSERT_EQ(gallery.RemovePairRecord(id), Status::Ok) << id;
    entries.erase(std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; }));
  }
  EXPECT_EQ(gallery.RemovePairRecord("e0"), Status::UnknownId);
  ASSERT_EQ(gallery.pairSize(), entries.size());
  ExpectSearchRanking(gallery, probe, entries);

  // The same id may name a Template too; each kind answers for itself.
  if (!HaveDir(ConformanceDir())) return;
  const std::vector<uint8_t> templ = FromHex(ReadTsv(ConformanceDir() / "templates.tsv").at(0).at(4));
  EXPECT_EQ(gallery.Add("e1", templ), Status::Ok);
  EXPECT_EQ(gallery.RemovePairRecord("e1"), Status::Ok);
  EXPECT_EQ(gallery.size(), 1u);
  EXPECT_EQ(gallery.pairSize(), entries.size() - 1);
}

TEST(GalleryPairs, RefusalsLeaveTheGalleryUnchanged) {
  const std::vector<uint8_t> code = FPCodeOf(SeededMinutiae(5, 30));
  std::vector<uint8_t> damaged = code;
  damaged[20] ^= 1;
  struct Case {
    const char* name;
    std::string id;
    std::vector<uint8_t> record;
    Status expected;
  };
  const Case cases[] = {
      {"empty id", "", code, Status::BadId},
      {"id too long", std::string(QUORIX_GALLERY_MAX_ID + 1, 'x'), code, Status::BadId},
      {"taken id", "kept", code, Status::DuplicateId},
      {"damaged", "new", damaged, Status::BadCrc},
      {"truncated", "new", std::vector<uint8_t>(code.begin(), code.end() - 1), Status::Truncated},
      {"empty record", "new", {}, Status::Truncated},
  };
  Gallery gallery;
  ASSERT_EQ(gallery.AddPairRecord("kept", code), Status::Ok);
  for (const Case& c : cases) {
    EXPECT_EQ(gallery.AddPairRecord(c.id, c.record), c.expected) << c.name;
    EXPECT_EQ(gallery.pairSize(), 1u) << c.name;
  }
  EXPECT_EQ(quorix_gallery_add_pair_record(gallery.handle(), "x", nullptr, 4), QUORIX_NULL_ARGUMENT);
  EXPECT_EQ(quorix_gallery_add_pair_record(nullptr, "x", code.data(), code.size()), QUORIX_NULL_ARGUMENT);
  EXPECT_EQ(quorix_gallery_pair_count(nullptr), 0u);
  quorix_gallery_results* results = nullptr;
  EXPECT_EQ(quorix_gallery_identify_pairs(gallery.handle(), nullptr, 5, 1, &results), QUORIX_NULL_ARGUMENT);
  EXPECT_EQ(results, nullptr);
  const PreparedPrint probe = PreparePrint(code).value;
  const Result<std::vector<GalleryMatch>> none = gallery.IdentifyPairs(probe, 0);
  EXPECT_EQ(none.status, Status::Ok);
  EXPECT_TRUE(none.value.empty());
  const Result<std::vector<GalleryMatch>> found = gallery.IdentifyPairs(probe, 5, 8);
  ASSERT_EQ(found.value.size(), 1u);
  EXPECT_EQ(found.value[0].id, "kept");
  EXPECT_EQ(found.value[0].score, 100);
}

// Each allocation of adding, removing and searching prints made to fail in turn: QUORIX_NO_MEMORY,
// the gallery keeps what it held, and destroying everything releases every block.
TEST(GalleryPairs, FailedAllocationsLoseNothing) {
  std::vector<std::vector<uint8_t>> codes;
  for (uint32_t seed = 0; seed < 20; ++seed) codes.push_back(FPCodeOf(SeededMinutiae(300 + seed, 30)));
  const auto scenario = [&](SweptRun& run) {
    quorix_gallery* gallery = nullptr;
    quorix_pair_print* probe = nullptr;
    quorix_gallery_results* results = nullptr;
    quorix_status status = quorix_gallery_create(&gallery);
    size_t added = 0;
    for (size_t i = 0; i < codes.size() && status == QUORIX_OK; ++i) {
      status = quorix_gallery_add_pair_record(gallery, std::to_string(i).c_str(), codes[i].data(), codes[i].size());
      added += status == QUORIX_OK ? 1 : 0;
      EXPECT_EQ(quorix_gallery_pair_count(gallery), added);
    }
    if (status == QUORIX_OK) status = quorix_gallery_remove_pair_record(gallery, "3");
    if (status == QUORIX_OK) status = quorix_pair_print_create(codes[7].data(), codes[7].size(), &probe);
    // One thread: the workers' scratch grows as they compare, so on more threads the count of
    // allocations would depend on how the entries were shared out.
    if (status == QUORIX_OK) status = quorix_gallery_identify_pairs(gallery, probe, 3, 1, &results);
    run.Stop();
    EXPECT_TRUE(status == QUORIX_OK || status == QUORIX_NO_MEMORY) << "allocation " << run.fail() << ": " << status;
    if (status == QUORIX_OK) {
      EXPECT_STREQ(quorix_gallery_results_id(results, 0), "7");
    }
    quorix_gallery_results_destroy(results);
    quorix_pair_print_destroy(probe);
    quorix_gallery_destroy(gallery);
    return status;
  };
  SweepAllocations(scenario, QUORIX_OK, QUORIX_NO_MEMORY, 20);
}

}  // namespace
}  // namespace quorix::test
