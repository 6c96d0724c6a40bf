// Scoring a gallery record on the probe's layout against the builder's matching stage, on random
// hand-made captures: node types mixed (FP code nodes without a type among them), relation counts
// from none to many, relation values now and then at the 16-bit extremes (which send the probe to
// the capture-index path), and Templates whose rows are of unusual types. A floor only ever lowers
// scores that are below it.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "builder_fixtures.h"
#include "gallery/record_scoring.h"

namespace quorix {
namespace {

using gallery::GalleryRecord;
using gallery::PackedRecord;
using gallery::ProbeIndex;
using gallery::ScoredProbe;
using gallery::ScoringScratch;
using test::BuilderHolder;
using test::HandCapture;
using test::NodeSpec;

struct Spread {
  int32_t distances;
  int32_t angles;
  int32_t maxRelations;
  bool extremes;  // now and then a value at the 16-bit limits
};

std::unique_ptr<HandCapture> RandomCapture(std::mt19937& random, int32_t nodes, const Spread& spread,
                                           const std::vector<uint8_t>& types) {
  std::vector<NodeSpec> specs;
  for (int32_t i = 0; i < nodes; ++i) {
    NodeSpec spec;
    spec.type = types[random() % types.size()];
    const auto relations = static_cast<int32_t>(random() % (spread.maxRelations + 1));
    for (int32_t r = 0; r < relations; ++r) {
      Relation relation{static_cast<int16_t>(random() % (spread.distances + 1)),
                        static_cast<int16_t>(1 + random() % spread.angles),
                        static_cast<int16_t>(1 + random() % spread.angles), nullptr};
      if (spread.extremes && random() % 60 == 0)
        relation.angleAtTarget = random() % 2 ? int16_t{32767} : int16_t{-32768};
      if (spread.extremes && random() % 60 == 0) relation.distance = random() % 2 ? int16_t{32767} : int16_t{-32768};
      spec.relations.push_back(relation);
    }
    specs.push_back(spec);
  }
  return test::MakeCapture(specs);
}

// A probe made ready to score records as a search makes it (index, then scratch), released on
// leaving scope; `status` is the first failing step's.
struct ReadyProbe {
  ProbeIndex index{};
  ScoringScratch scratch{};
  ScoredProbe probe{};
  int16_t status = 0;
  explicit ReadyProbe(const Capture& capture) {
    const int16_t built = gallery::BuildProbeIndex(index, capture, Tolerances{9, 9, 9});
    if (built < 0) {
      status = built;
      return;
    }
    probe = ScoredProbe{&capture, &index, built == gallery::kProbeIndexed};
    status = gallery::InitScoringScratch(scratch, probe);
  }
  ~ReadyProbe() {
    gallery::ReleaseScoringScratch(scratch);
    gallery::ReleaseProbeIndex(index);
  }
};

std::vector<uint8_t> RandomTemplate(std::mt19937& random, const Spread& spread) {
  const uint8_t types[] = {MinutiaEnding, MinutiaBifurcation, MinutiaEnding, MinutiaBifurcation, 2, 0};
  std::vector<test::TemplateEntrySpec> entries(kTemplateEntryCount);
  for (auto& entry : entries) {
    entry.type = types[random() % 6];
    for (auto& triple : entry.triples) {
      triple = TemplateTriple{static_cast<int16_t>(random() % (spread.distances + 1)),
                              static_cast<int16_t>(1 + random() % spread.angles),
                              static_cast<int16_t>(1 + random() % spread.angles)};
      if (spread.extremes && random() % 80 == 0) triple.angleAtOwner = int16_t{-32768};
    }
  }
  return test::EncodeTemplate(entries);
}

int16_t MatchingStageScore(const std::vector<uint8_t>& bytes, Capture& live) {
  BuilderHolder holder;
  EXPECT_EQ(ReadTemplate(holder.builder, bytes.data()), 0);
  return RunBuilderStage(holder.builder, live, StageMatch);
}

TEST(RecordScoring, EqualsTheMatchingStage) {
  std::mt19937 random(41);
  const Spread spreads[] = {{30, 20, 14, false}, {60, 30, 30, false}, {700, 360, 50, false}, {40, 25, 20, true}};
  const std::vector<std::vector<uint8_t>> typeSets = {
      {MinutiaEnding, MinutiaBifurcation}, {MinutiaUnknown}, {MinutiaEnding, MinutiaUnknown, 7}};
  int32_t positive = 0;
  int32_t layouts = 0;
  for (const Spread& spread : spreads) {
    for (const auto& types : typeSets) {
      for (int32_t trial = 0; trial < 40; ++trial) {
        auto live = RandomCapture(random, static_cast<int32_t>(random() % 45), spread, types);
        ReadyProbe ready(live->capture);
        ASSERT_EQ(ready.status, 0);
        const ScoredProbe& probe = ready.probe;
        ScoringScratch& scratch = ready.scratch;
        layouts += probe.indexed ? 1 : 0;
        // One scratch serves many records, as in a search.
        for (int32_t t = 0; t < 6; ++t) {
          const std::vector<uint8_t> bytes = RandomTemplate(random, spread);
          GalleryRecord record;
          ASSERT_EQ(gallery::MakeGalleryRecord(bytes.data(), record), 0);
          const int16_t expected = MatchingStageScore(bytes, live->capture);
          ASSERT_EQ(gallery::ScoreRecord(probe, record, scratch, 0), expected)
              << "trial " << trial << " record " << t << (probe.indexed ? " (layout)" : " (capture index)");
          for (int16_t floor : {int16_t{8}, int16_t{50}, int16_t{100}}) {
            const int16_t floored = gallery::ScoreRecord(probe, record, scratch, floor);
            if (expected >= floor) {
              ASSERT_EQ(floored, expected);
            } else {
              ASSERT_LT(floored, floor);
            }
          }
          positive += expected > 0 ? 1 : 0;
        }
      }
    }
  }
  EXPECT_GT(positive, 150) << "the cases must reach rows, not only miss them";
  EXPECT_GT(layouts, 300);
  EXPECT_LT(layouts, 480) << "some probes must take the capture-index path";
}

// The gallery's packed records (and, for Templates with values outside the words, their full form)
// score as the full record does on both probe paths, floors included, and give the bytes back.
TEST(RecordScoring, PackedRecordsScoreAsFullOnes) {
  std::mt19937 random(45);
  const std::vector<uint8_t> types = {MinutiaEnding, MinutiaBifurcation, MinutiaUnknown};
  int32_t wide = 0;
  int32_t layouts = 0;
  for (const Spread& spread : {Spread{60, 30, 30, false}, Spread{700, 360, 50, false}, Spread{40, 25, 20, true}}) {
    for (int32_t trial = 0; trial < 30; ++trial) {
      auto live = RandomCapture(random, static_cast<int32_t>(random() % 40), spread, types);
      ReadyProbe ready(live->capture);
      ASSERT_EQ(ready.status, 0);
      const ScoredProbe& probe = ready.probe;
      ScoringScratch& scratch = ready.scratch;
      layouts += probe.indexed ? 1 : 0;
      for (int32_t t = 0; t < 6; ++t) {
        const std::vector<uint8_t> bytes = RandomTemplate(random, spread);
        GalleryRecord full;
        ASSERT_EQ(gallery::MakeGalleryRecord(bytes.data(), full), 0);
        PackedRecord packed;
        ASSERT_EQ(gallery::MakePackedRecord(bytes.data(), packed), 0);
        if (packed.wide != 0) {
          ASSERT_EQ(gallery::AttachWideRecord(packed, bytes.data()), 0);
          ++wide;
        }
        std::vector<uint8_t> back(kTemplateSize);
        gallery::WriteGalleryTemplate(packed, back.data());
        EXPECT_EQ(back, bytes);
        for (int16_t floor : {int16_t{0}, int16_t{8}, int16_t{50}}) {
          ASSERT_EQ(gallery::ScoreRecord(probe, packed, scratch, floor),
                    gallery::ScoreRecord(probe, full, scratch, floor))
              << "trial " << trial << " record " << t << " floor " << floor;
        }
        gallery::ReleasePackedRecord(packed);
      }
    }
  }
  EXPECT_GT(wide, 5);
  EXPECT_GT(layouts, 20);
  EXPECT_LT(layouts, 90) << "some probes must take the capture-index path";
}

TEST(RecordScoring, RoundTripsTheTemplateBytes) {
  std::mt19937 random(43);
  for (int32_t trial = 0; trial < 20; ++trial) {
    std::vector<uint8_t> bytes = RandomTemplate(random, Spread{700, 360, 0, true});
    bytes[kTemplateReservedOffset] = static_cast<uint8_t>(trial * 13);  // ignored by readers, kept
    GalleryRecord record;
    ASSERT_EQ(gallery::MakeGalleryRecord(bytes.data(), record), 0);
    std::vector<uint8_t> back(kTemplateSize);
    gallery::WriteGalleryTemplate(record, back.data());
    ASSERT_EQ(back, bytes);
    EXPECT_EQ(gallery::GalleryRecordQuality(record), CheckedTemplateQuality(bytes.data()));
  }
}

}  // namespace
}  // namespace quorix
