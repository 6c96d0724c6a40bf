// Templates whose relation values do not fit the gallery's packed words: CRC-sound, so accepted,
// and held in their full form. Their scores must be IdentifyFind's and VerifyFPCode's, their bytes
// must come back exactly, values on either side of the packing's limits must land in the right
// form, and every allocation of a batch holding them may fail without losing or leaking anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_fields.h"
#include "engine/export_sequences.h"
#include "gallery/gallery_search.h"
#include "support/allocation_sweep.h"
#include "support/engine_fixture.h"
#include "gallery_holder.h"

namespace quorix::test {
namespace {

using gallery::Gallery;

// Which value of a relation a variant changes.
enum Field { Distance = 0, AtOwner = 1, AtTarget = 2 };

struct Variant {
  int32_t entry;
  int32_t triple;
  Field field;
  int16_t value;
  bool wide;  // the value is outside the packed word's range
};

// Both sides of each limit, and the 16-bit extremes.
constexpr Variant kVariants[] = {
    {0, 0, Distance, 16383, false}, {0, 0, Distance, 16384, true}, {2, 4, Distance, -1, true},
    {5, 9, Distance, -32768, true}, {3, 5, AtOwner, 511, false},   {3, 5, AtOwner, 512, true},
    {7, 10, AtTarget, 0, false},    {7, 10, AtTarget, -1, true},   {11, 1, AtTarget, 32767, true},
};

TemplateBytes WithValue(const TemplateBytes& original, const Variant& v) {
  TemplateBytes bytes = original;
  WriteI16(bytes.data() + kRecordHeaderSize + v.entry * kTemplateEntrySize + 2 + v.triple * kTemplateTripleSize +
               2 * v.field,
           v.value);
  SealTemplate(bytes);
  return bytes;
}

std::vector<uint8_t> BytesOf(const Gallery& g, const std::string& id) {
  std::vector<uint8_t> bytes(kTemplateSize);
  gallery::WriteGalleryTemplate(g.records[gallery::FindInGallery(g, id)], bytes.data());
  return bytes;
}

// The mode 2 Templates of the first shared set's fingers, from the conformance vectors.
std::vector<TemplateBytes> EnrolledTemplates() {
  std::vector<TemplateBytes> templates;
  for (const auto& row : ReadTsv(ConformanceDir() / "templates.tsv")) {
    if (row[0] != FingerprintSets()[0] || row[2] != "2" || row[4] == "-") continue;
    const std::vector<uint8_t> hex = FromHex(row[4]);
    TemplateBytes bytes{};
    std::copy(hex.begin(), hex.end(), bytes.begin());
    templates.push_back(bytes);
  }
  return templates;
}

TEST(WideRecords, ScoreAndRoundTripExactly) {
  if (!HaveDir(ConformanceDir()) || !HaveDir(FingerprintSetDir(FingerprintSets()[0]))) {
    GTEST_SKIP() << "conformance vectors or shared prints absent";
  }
  const std::vector<TemplateBytes> enrolled = EnrolledTemplates();
  ASSERT_GE(enrolled.size(), 4u);
  const int64_t heldBefore = BlocksHeld();
  {
    // Each Template as enrolled (id t) and in every variant (id 100 (t + 1) + v), the first half
    // added one by one and the rest as one batch on three workers, with a repeated id among them.
    std::vector<std::string> ids;
    std::vector<TemplateBytes> templates;
    int32_t wide = 0;
    for (size_t t = 0; t < 4; ++t) {
      ids.push_back(std::to_string(t));
      templates.push_back(enrolled[t]);
      for (size_t v = 0; v < std::size(kVariants); ++v) {
        ids.push_back(std::to_string(100 * (t + 1) + v));
        templates.push_back(WithValue(enrolled[t], kVariants[v]));
        wide += kVariants[v].wide ? 1 : 0;
      }
    }
    GalleryHolder holder;
    Gallery& g = holder.gallery;
    const size_t half = ids.size() / 2;
    for (size_t i = 0; i < half; ++i) ASSERT_EQ(gallery::AddToGallery(g, ids[i], templates[i].data()), 0) << ids[i];
    std::vector<std::string_view> batchIds(ids.begin() + static_cast<std::ptrdiff_t>(half), ids.end());
    std::vector<const uint8_t*> batchBytes;
    for (size_t i = half; i < ids.size(); ++i) batchBytes.push_back(templates[i].data());
    batchIds.push_back(ids[half + 2]);  // a wide record's id again: refused, its full form released
    batchBytes.push_back(templates[half + 2].data());
    std::vector<int16_t> statuses(batchIds.size());
    ASSERT_EQ(gallery::AddManyToGallery(g, batchIds.data(), batchBytes.data(), static_cast<int32_t>(batchIds.size()), 3,
                                        statuses.data()),
              0);
    EXPECT_EQ(statuses.back(), gallery::kGalleryDuplicateId);
    ASSERT_EQ(g.count, static_cast<int32_t>(ids.size()));
    EXPECT_EQ(g.wideCount, wide);

    for (size_t i = 0; i < ids.size(); ++i) {
      const bool expectWide = i % (std::size(kVariants) + 1) != 0 && kVariants[i % (std::size(kVariants) + 1) - 1].wide;
      EXPECT_EQ(gallery::WideRecordOf(g.records[gallery::FindInGallery(g, ids[i])]) != nullptr, expectWide) << ids[i];
      EXPECT_EQ(BytesOf(g, ids[i]), std::vector<uint8_t>(templates[i].begin(), templates[i].end())) << ids[i];
    }

    gallery::GalleryProbe probe;
    gallery::InitGalleryProbe(probe, 2);
    std::vector<int16_t> scores(ids.size());
    int32_t positive = 0;
    for (const char* name : {"101_2.pgm", "102_3.pgm", "104_1.pgm"}) {
      const GreyImage image = SharedPrint(FingerprintSets()[0], name);
      ASSERT_GT(image.width, 0) << name;
      ScopedEngine scoped(2);
      Engine& engine = scoped.engine;
      ASSERT_EQ(IdentifyInit(engine, image.pixels.data(), image.width, image.height), 0) << name;
      ASSERT_EQ(gallery::PrepareImageProbe(probe, image.pixels.data(), image.width, image.height), 0) << name;
      ASSERT_EQ(gallery::ScoreGallery(g, probe, 2, scores.data()), 0);
      for (size_t i = 0; i < ids.size(); ++i) {
        const int16_t expected = IdentifyFind(engine, templates[i].data());
        ASSERT_EQ(scores[static_cast<size_t>(gallery::FindInGallery(g, ids[i]))], expected) << name << " " << ids[i];
        positive += expected > 0 ? 1 : 0;
      }
      std::vector<uint8_t> fpCode(65536);
      ASSERT_GT(CreateFPCode(engine, image.pixels.data(), image.width, image.height, fpCode.data()), 0) << name;
      ASSERT_EQ(gallery::PrepareFPCodeProbe(probe, fpCode.data()), 0) << name;
      ASSERT_EQ(gallery::ScoreGallery(g, probe, 2, scores.data()), 0);
      for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_EQ(scores[static_cast<size_t>(gallery::FindInGallery(g, ids[i]))],
                  VerifyFPCode(engine, fpCode.data(), image.width, image.height, templates[i].data()))
            << name << " FP code " << ids[i];
      }
    }
    gallery::ReleaseGalleryProbe(probe);
    EXPECT_GT(positive, 10) << "the probes must reach their own fingers' Templates";

    // Removing wide records releases their full form; the records moved into their places keep theirs.
    for (size_t i = 1; i < ids.size(); i += 3) ASSERT_EQ(gallery::RemoveFromGallery(g, ids[i]), 0);
    for (size_t i = 0; i < ids.size(); ++i) {
      if (i % 3 == 1) continue;
      EXPECT_EQ(BytesOf(g, ids[i]), std::vector<uint8_t>(templates[i].begin(), templates[i].end())) << ids[i];
    }
  }
  EXPECT_EQ(BlocksHeld(), heldBefore);
}

// Every Template the conformance vectors hold (all modes, all sets) packs: the full form is for
// records the engine does not write.
TEST(WideRecords, EngineTemplatesPack) {
  if (!HaveDir(ConformanceDir())) GTEST_SKIP() << "conformance vectors absent";
  int32_t checked = 0;
  for (const auto& row : ReadTsv(ConformanceDir() / "templates.tsv")) {
    if (row[4] == "-") continue;
    gallery::PackedRecord record;
    ASSERT_EQ(gallery::MakePackedRecord(FromHex(row[4]).data(), record), 0) << row[0] << " " << row[1];
    EXPECT_EQ(record.wide, 0) << row[0] << " " << row[1] << " mode " << row[2];
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

// A batch of packed and wide Templates with each allocation failed in turn: the batch is refused
// whole, nothing is added and nothing leaks; the gallery's earlier wide record stays intact.
TEST(WideRecords, BatchAllocationFailuresLoseNothing) {
  const TemplateBytes packed = MakeSyntheticTemplate();
  std::vector<TemplateBytes> templates{packed};
  for (const Variant& v : kVariants) {
    if (v.wide) templates.push_back(WithValue(packed, v));
  }
  std::vector<std::string> names;
  for (size_t i = 0; i < templates.size(); ++i) names.push_back(std::to_string(i));
  std::vector<std::string_view> ids(names.begin(), names.end());
  std::vector<const uint8_t*> bytes;
  for (const auto& t : templates) bytes.push_back(t.data());
  std::vector<int16_t> statuses(ids.size());
  const auto n = static_cast<int32_t>(ids.size());
  SweepAllocations(
      [&](SweptRun& run) {
        GalleryHolder holder;
        Gallery& g = holder.gallery;
        const int16_t first = gallery::AddToGallery(g, "before", templates[1].data());
        if (first != 0) return first;
        const int16_t status = gallery::AddManyToGallery(g, ids.data(), bytes.data(), n, 2, statuses.data());
        run.Stop();
        EXPECT_EQ(g.count, status == 0 ? n + 1 : 1);
        EXPECT_EQ(g.wideCount, status == 0 ? n : 1);
        EXPECT_EQ(BytesOf(g, "before"), std::vector<uint8_t>(templates[1].begin(), templates[1].end()));
        return status;
      },
      int16_t{0}, StatusNoMemory, 3);
}

}  // namespace
}  // namespace quorix::test
