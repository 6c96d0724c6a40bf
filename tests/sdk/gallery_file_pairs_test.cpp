// Finger records loaded from a gallery file: each enrollee stored with its captures' FP codes
// becomes one print under its id, ranked exactly as its finger record compared one by one would
// be, and reads back as that finger record; enrollees stored without captures are skipped and
// counted; FP codes the pair matcher would refuse are refused when stored, naming the id, with
// nothing stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quorix/gallery.hpp"
#include "quorix/match.hpp"
#include "ranking.h"
#include "support/minutiae_sets.h"
#include "support/scratch_dir.h"
#include "support/synthetic_template.h"

namespace quorix::test {

namespace {

std::vector<uint8_t> TemplateOf(uint8_t score) {
  const TemplateBytes bytes = MakeSyntheticTemplate(score, 1);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Enrollees whose ids do not follow their similarity to the probe's finger: some with captures of
// that finger (turned, moved, trimmed) among unrelated ones, some stored without captures.
std::vector<GalleryFileEntry> Enrollees(const std::vector<match::PointMinutia>& finger) {
  std::vector<GalleryFileEntry> entries;
  for (int i = 0; i < 40; ++i) {
    GalleryFileEntry entry{std::string("n").append(std::to_string((i * 17) % 40)),
                           "right index",
                           TemplateOf(static_cast<uint8_t>(40 + i)),
                           {}};
    if (i % 6 != 5) {
      for (int c = 0; c <= i % 3; ++c) {
        if ((i + c) % 4 == 0) {
          std::vector<match::PointMinutia> moved = Moved(finger, 29.0 * i + c, c * 7 - i, i / 2);
          moved.resize(moved.size() - static_cast<size_t>((i + c) % 9));
          entry.fpCodes.push_back(FPCodeOf(moved));
        } else {
          entry.fpCodes.push_back(FPCodeOf(SeededMinutiae(static_cast<uint32_t>(600 + 5 * i + c), 20 + i % 25)));
        }
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The ranking the gallery must give: every enrollee's finger record compared on its own.
std::vector<GalleryMatch> OneByOne(const std::vector<GalleryFileEntry>& entries, const PreparedPrint& probe) {
  PairComparer comparer;
  std::vector<GalleryMatch> ranked;
  for (const GalleryFileEntry& entry : entries) {
    if (entry.fpCodes.empty()) continue;
    const Result<std::vector<uint8_t>> record = MakeFingerRecord(entry.fpCodes);
    EXPECT_EQ(record.status, Status::Ok) << entry.id;
    ranked.push_back({entry.id, comparer.Compare(probe, PreparePrint(record.value).value).value});
  }
  SortAsRanked(ranked);
  return ranked;
}

TEST(GalleryFilePairs, LoadedFingerRecordsRankAsTheirRecordsComparedOneByOne) {
  const ScratchDir folder;
  const std::string galleryPath = folder / "g.db";
  const std::vector<match::PointMinutia> finger = SeededMinutiae(4242, 44);
  const std::vector<GalleryFileEntry> entries = Enrollees(finger);
  const size_t withoutCaptures = static_cast<size_t>(
      std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.fpCodes.empty(); }));
  {
    Result<GalleryFile> file = GalleryFile::Create(galleryPath);
    ASSERT_EQ(file.status, Status::Ok);
    // Two changes, so that the stored order is not one transaction's.
    const std::vector<GalleryFileEntry> first(entries.begin(), entries.begin() + 15);
    const std::vector<GalleryFileEntry> rest(entries.begin() + 15, entries.end());
    ASSERT_EQ(file.value.Add(first), Status::Ok) << file.value.message();
    ASSERT_EQ(file.value.Add(rest), Status::Ok) << file.value.message();
  }
  const PreparedPrint probe = PreparePrint(FPCodeOf(Moved(finger, 211.0, 13, -8))).value;
  const std::vector<GalleryMatch> expected = OneByOne(entries, probe);
  ASSERT_GE(expected.at(0).score, kPairThresholdFmr10000) << "the probe's finger must be found";

  for (const int threads : {1, 3}) {
    Result<GalleryFile> file = GalleryFile::Open(galleryPath, true);
    ASSERT_EQ(file.status, Status::Ok);
    Gallery loaded;
    const Result<PairRecordsLoaded> counts = loaded.LoadPairRecords(file.value, threads);
    ASSERT_EQ(counts.status, Status::Ok) << file.value.message();
    EXPECT_EQ(counts.value.refused, 0u);
    EXPECT_EQ(counts.value.withoutCaptures, withoutCaptures);
    EXPECT_EQ(loaded.pairSize(), entries.size() - withoutCaptures);
    EXPECT_EQ(loaded.size(), 0u) << "the Templates are a load of their own";
    const Result<std::vector<GalleryMatch>> found = loaded.IdentifyPairs(probe, entries.size(), threads);
    ASSERT_EQ(found.status, Status::Ok);
    ExpectRanking(found.value, expected, "threads " + std::to_string(threads));

    // A second load meets every id taken: all refused, the first named, nothing added.
    const Result<PairRecordsLoaded> again = loaded.LoadPairRecords(file.value, threads);
    ASSERT_EQ(again.status, Status::Ok);
    EXPECT_EQ(again.value.refused, expected.size());
    EXPECT_EQ(loaded.pairSize(), expected.size());
    EXPECT_NE(file.value.message().find("'" + entries[0].id + "'"), std::string::npos) << file.value.message();
  }

  // Each enrollee's captures read back as its finger record, byte for byte.
  {
    Result<GalleryFile> file = GalleryFile::Open(galleryPath, true);
    for (const GalleryFileEntry& entry : entries) {
      const Result<std::vector<uint8_t>> record = file.value.FingerRecord(entry.id);
      ASSERT_EQ(record.status, Status::Ok) << entry.id;
      EXPECT_EQ(record.value, entry.fpCodes.empty() ? std::vector<uint8_t>() : MakeFingerRecord(entry.fpCodes).value)
          << entry.id;
    }
    EXPECT_EQ(file.value.FingerRecord("nobody").status, Status::UnknownId);
    const Result<std::vector<GalleryFileRow>> rows = file.value.List();
    ASSERT_EQ(rows.value.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(rows.value[i].captures, static_cast<int>(entries[i].fpCodes.size())) << entries[i].id;
    }
    size_t length = 0;
    EXPECT_EQ(quorix_gallery_file_finger_record(file.value.handle(), expected[0].id.c_str(), nullptr, 0, &length),
              QUORIX_BUFFER_TOO_SMALL);
    EXPECT_GT(length, 0u);
    std::vector<uint8_t> room(length);
    EXPECT_EQ(quorix_gallery_file_finger_record(file.value.handle(), expected[0].id.c_str(), nullptr, length, &length),
              QUORIX_NULL_ARGUMENT);
    EXPECT_EQ(quorix_gallery_file_finger_record(file.value.handle(), nullptr, room.data(), length, &length),
              QUORIX_NULL_ARGUMENT);
  }

  // Removing an enrollee takes its captures with it.
  {
    Result<GalleryFile> file = GalleryFile::Open(galleryPath);
    ASSERT_EQ(file.value.Remove(expected[0].id), Status::Ok);
    Gallery loaded;
    const Result<PairRecordsLoaded> counts = loaded.LoadPairRecords(file.value);
    ASSERT_EQ(counts.status, Status::Ok);
    EXPECT_EQ(loaded.pairSize(), expected.size() - 1);
    EXPECT_EQ(loaded.IdentifyPairs(probe, 1).value.at(0).id, expected[1].id);
  }
}

TEST(GalleryFilePairs, CapturesThePairMatcherWouldRefuseAreRefusedWhenStored) {
  const ScratchDir folder;
  const std::string galleryPath = folder / "g.db";
  const std::vector<uint8_t> code = FPCodeOf(SeededMinutiae(17, 30));
  std::vector<uint8_t> damaged = code;
  damaged[code.size() - 3] ^= 0x10;
  std::vector<uint8_t> otherKind = code;
  otherKind[4] = 2;
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> codes;
    Status expected;
    const char* message;  // a piece the message must hold besides the id
  };
  const Case cases[] = {
      {"damaged", {code, damaged}, Status::BadCrc, "capture 2"},
      {"other kind", {otherKind}, Status::BadKind, "kind"},
      {"cut short", {std::vector<uint8_t>(code.begin(), code.end() - 4)}, Status::Truncated, "shorter"},
      {"empty", {code, {}}, Status::Truncated, "capture 2"},
      {"too many captures", std::vector<std::vector<uint8_t>>(QUORIX_FINGER_RECORD_MAX_CAPTURES + 1, code),
       Status::BadCount, "at most"},
  };
  Result<GalleryFile> file = GalleryFile::Create(galleryPath);
  ASSERT_EQ(file.status, Status::Ok);
  ASSERT_EQ(file.value.Add({{"kept", "", TemplateOf(60), {code}}}), Status::Ok);
  for (const Case& c : cases) {
    const Status status = file.value.Add({{"fine", "", TemplateOf(61), {code}}, {"bad", "", TemplateOf(62), c.codes}});
    EXPECT_EQ(status, c.expected) << c.name;
    const std::string message = file.value.message();
    EXPECT_NE(message.find("'bad'"), std::string::npos) << c.name << ": " << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(file.value.Count().value, 1u) << c.name << ": nothing of a refused change is stored";
  }
  // As many captures as a finger record holds are taken.
  EXPECT_EQ(file.value.Add({{"full", "", TemplateOf(63),
                             std::vector<std::vector<uint8_t>>(QUORIX_FINGER_RECORD_MAX_CAPTURES, code)}}),
            Status::Ok)
      << file.value.message();

  size_t refused = 0;
  size_t without = 0;
  EXPECT_EQ(quorix_gallery_load_pair_records(nullptr, file.value.handle(), 1, &refused, &without),
            QUORIX_NULL_ARGUMENT);
  Gallery loaded;
  EXPECT_EQ(quorix_gallery_load_pair_records(loaded.handle(), nullptr, 1, &refused, &without), QUORIX_NULL_ARGUMENT);
  EXPECT_EQ(quorix_gallery_load_pair_records(loaded.handle(), file.value.handle(), 1, nullptr, &without),
            QUORIX_NULL_ARGUMENT);
  EXPECT_EQ(quorix_gallery_load_pair_records(loaded.handle(), file.value.handle(), 1, &refused, nullptr),
            QUORIX_NULL_ARGUMENT);
  EXPECT_EQ(quorix_gallery_load_pair_records(loaded.handle(), file.value.handle(), 0, &refused, &without), QUORIX_OK);
  EXPECT_EQ(loaded.pairSize(), 2u);
}

}  // namespace
}  // namespace quorix::test
