// The gallery as a container: ids checked, damaged Templates refused with the readers' codes,
// removal by id, a long random run of adds and removes against a plain map, and every allocation
// of adding and searching made to fail in turn, each failure leaving the gallery as it was.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "gallery/gallery_search.h"
#include "support/engine_fixture.h"
#include "gallery_holder.h"

namespace quorix::test {
namespace {

using gallery::Gallery;

// Returns an empty vector when the id is absent, so a comparison with expected bytes fails instead
// of reading a negative index; otherwise it fills an 825-byte buffer from the record.
std::vector<uint8_t> TemplateBytesOf(const Gallery& g, std::string_view id) {
  const int32_t index = gallery::FindInGallery(g, id);
  if (index < 0) return {};
  std::vector<uint8_t> bytes(825);
  gallery::WriteGalleryTemplate(g.records[index], bytes.data());
  return bytes;
}

TEST(Gallery, RefusesBadIdsAndDamagedTemplates) {
  GalleryHolder holder;
  Gallery& g = holder.gallery;
  const TemplateBytes sound = MakeSyntheticTemplate();
  ASSERT_EQ(gallery::AddToGallery(g, "kept", sound.data()), 0);

  TemplateBytes badKind = sound;
  // These two changes are not resealed, yet the cases expect the kind and count codes rather than
  // the CRC code.
  badKind[4] = 2;
  TemplateBytes badCount = sound;
  badCount[8] = 11;
  TemplateBytes badCrc = sound;
  badCrc[300] ^= 1;
  TemplateBytes shortBody = sound;  // a CRC that matches over a shorter body: never written
  // Resealing makes the CRC agree with the altered bytes, so only the reader's CRC code over the
  // declared body can refuse it.
  shortBody[5] = 0x2F;
  SealTemplate(shortBody);
  struct Case {
    std::string id;
    const uint8_t* bytes;
    int16_t status;
  };
  // Ids are refused for being empty, for holding a NUL, for being one past kMaxIdLength, or for
  // already being held; every case must leave the count at 1.
  const Case cases[] = {
      {"", sound.data(), gallery::kGalleryBadId},
      {std::string("a\0b", 3), sound.data(), gallery::kGalleryBadId},
      {std::string(gallery::kMaxIdLength + 1, 'x'), sound.data(), gallery::kGalleryBadId},
      {"kept", sound.data(), gallery::kGalleryDuplicateId},
      {"other", badKind.data(), StatusBadKind},
      {"other", badCount.data(), StatusBadCount},
      {"other", badCrc.data(), StatusBadCrc},
      {"other", shortBody.data(), StatusBadCrc},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gallery::AddToGallery(g, c.id, c.bytes), c.status) << c.id;
    EXPECT_EQ(g.count, 1);
  }
  // The refusals must not touch the kept record, byte for byte.
  EXPECT_EQ(TemplateBytesOf(g, "kept"), std::vector<uint8_t>(sound.begin(), sound.end()));
  // Exactly kMaxIdLength characters is accepted, the other side of the limit refused above.
  EXPECT_EQ(gallery::AddToGallery(g, std::string(gallery::kMaxIdLength, 'x'), sound.data()), 0);
  EXPECT_EQ(gallery::RemoveFromGallery(g, "missing"), gallery::kGalleryUnknownId);
  EXPECT_EQ(gallery::RemoveFromGallery(g, "kept"), 0);
  EXPECT_EQ(gallery::RemoveFromGallery(g, "kept"), gallery::kGalleryUnknownId);
  EXPECT_EQ(gallery::FindInGallery(g, "kept"), -1);
  EXPECT_EQ(gallery::AddToGallery(g, "kept", sound.data()), 0) << "a removed id can come back";
}

TEST(Gallery, AddsAndRemovesLikeAMap) {
  GalleryHolder holder;
  Gallery& g = holder.gallery;
  // A fixed seed keeps the 20000 steps repeatable, so a failing step can be replayed.
  std::mt19937 random(47);
  std::map<std::string, std::vector<uint8_t>> model;
  std::vector<TemplateBytes> templates;
  // Nine distinct Templates, so the byte check at the end tells records apart.
  for (uint8_t score = 1; score <= 9; ++score) templates.push_back(MakeSyntheticTemplate(score, score % 2 ? 1 : 3));
  for (int32_t step = 0; step < 20000; ++step) {
    // Short ids that collide often in the table's low bits, from a small pool so removes find them.
    const std::string id = "id" + std::to_string(random() % 3000);
    // About two steps in three add and one removes, so the gallery grows while removals still hit
    // held ids.
    if (random() % 3 != 0) {
      const TemplateBytes& bytes = templates[random() % templates.size()];
      const int16_t status = gallery::AddToGallery(g, id, bytes.data());
      if (model.count(id) != 0) {
        ASSERT_EQ(status, gallery::kGalleryDuplicateId);
      } else {
        ASSERT_EQ(status, 0);
        model[id] = std::vector<uint8_t>(bytes.begin(), bytes.end());
      }
    } else {
      // map::erase returns how many entries it dropped, so the expected status is 0 for a held id
      // and kGalleryUnknownId otherwise.
      ASSERT_EQ(gallery::RemoveFromGallery(g, id), model.erase(id) != 0 ? 0 : gallery::kGalleryUnknownId);
    }
    ASSERT_EQ(g.count, static_cast<int32_t>(model.size()));
  }
  // Checked both ways: each model id holds its bytes, and each gallery slot's id is in the model,
  // so no stale slot survives.
  for (const auto& [id, bytes] : model) ASSERT_EQ(TemplateBytesOf(g, id), bytes) << id;
  for (int32_t i = 0; i < g.count; ++i) ASSERT_EQ(model.count(std::string(gallery::GalleryId(g, i))), 1u);
}

// Every allocation of a run of adds fails in turn: the failing add reports -1 and the gallery keeps
// exactly what it had; nothing leaks.
TEST(Gallery, AllocationFailuresLoseNothing) {
  const TemplateBytes sound = MakeSyntheticTemplate();
  // Baseline for the leak check at the end.
  const int64_t heldBefore = BlocksHeld();
  int64_t sites = 0;
  {
    GalleryHolder clean;
    // With 0 nothing fails; this clean run counts how many allocations the 40 adds make.
    ArmAllocationFailure(0);
    for (int32_t i = 0; i < 40; ++i)
      ASSERT_EQ(gallery::AddToGallery(clean.gallery, std::to_string(i), sound.data()), 0);
    sites = AllocationsSoFar();
  }
  // Too few allocations would leave the sweep meaningless.
  ASSERT_GT(sites, 5);
  for (int64_t fail = 1; fail <= sites; ++fail) {
    GalleryHolder holder;
    ArmAllocationFailure(fail);
    int32_t added = 0;
    for (int32_t i = 0; i < 40; ++i) {
      const int16_t status = gallery::AddToGallery(holder.gallery, std::to_string(i), sound.data());
      ASSERT_TRUE(status == 0 || status == StatusNoMemory);
      if (status == 0) ++added;
      ASSERT_EQ(holder.gallery.count, added);
      // Ids added before i must stay findable; id i is findable only if its own add succeeded.
      for (int32_t k = 0; k <= i; ++k) {
        ASSERT_EQ(gallery::FindInGallery(holder.gallery, std::to_string(k)) >= 0, k < i || status == 0)
            << "allocation " << fail << ", add " << i << ", id " << k;
      }
      if (status != 0) {
        // Disarmed before the retry so it allocates normally and the sweep goes on from a full
        // gallery.
        ArmAllocationFailure(0);
        ASSERT_EQ(gallery::AddToGallery(holder.gallery, std::to_string(i), sound.data()), 0) << "retry succeeds";
        ++added;
      }
    }
    // Disarmed so the holder's release and the next run are not failed.
    ArmAllocationFailure(0);
  }
  EXPECT_EQ(BlocksHeld(), heldBefore);
}

TEST(Gallery, SearchAllocationFailuresReportNoMemory) {
  const GreyImage image = SharedPrint("fvc2002_db1_b", "101_1.pgm");
  if (image.width == 0) GTEST_SKIP() << "shared prints absent";
  GalleryHolder holder;
  const TemplateBytes sound = MakeSyntheticTemplate();
  for (int32_t i = 0; i < 2000; ++i)
    ASSERT_EQ(gallery::AddToGallery(holder.gallery, std::to_string(i), sound.data()), 0);
  // Taken after the 2000 adds, so only probe and search blocks are counted.
  const int64_t heldBefore = BlocksHeld();
  gallery::GalleryProbe probe;
  gallery::InitGalleryProbe(probe, 2);
  std::vector<gallery::GalleryMatch> matches(5);
  int32_t found = -1;
  // An unprepared probe is refused, and found is reset from -1 to 0.
  EXPECT_EQ(gallery::IdentifyInGallery(holder.gallery, probe, 5, 1, matches.data(), found), gallery::kGalleryNoProbe);
  EXPECT_EQ(found, 0);
  int64_t sites = 0;
  {
    ArmAllocationFailure(0);
    // The clean run counts the allocations of one prepare plus one three-thread search.
    ASSERT_EQ(gallery::PrepareImageProbe(probe, image.pixels.data(), image.width, image.height), 0);
    ASSERT_EQ(gallery::IdentifyInGallery(holder.gallery, probe, 5, 3, matches.data(), found), 0);
    sites = AllocationsSoFar();
  }
  for (int64_t fail = 1; fail <= sites; ++fail) {
    ArmAllocationFailure(fail);
    // The armed failure can land in the prepare or in the search; either way the status must be
    // StatusNoMemory, and a failed search reports no matches.
    int16_t status = gallery::PrepareImageProbe(probe, image.pixels.data(), image.width, image.height);
    if (status == 0) {
      status = gallery::IdentifyInGallery(holder.gallery, probe, 5, 3, matches.data(), found);
      EXPECT_EQ(found, 0);
    }
    ArmAllocationFailure(0);
    // Disarmed before the assertion, so an early return leaves no failure armed.
    ASSERT_EQ(status, StatusNoMemory) << "allocation " << fail;
  }
  gallery::ReleaseGalleryProbe(probe);
  EXPECT_EQ(BlocksHeld(), heldBefore);
  // A failed search must not change the gallery.
  EXPECT_EQ(holder.gallery.count, 2000);
}

}  // namespace
}  // namespace quorix::test
