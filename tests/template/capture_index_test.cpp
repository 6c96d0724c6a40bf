// The all-nodes-at-once correspondence test against the one-node reference: FindMatchingRows and
// FindMatchingRow give the same row for every node of random captures against random tables (ties
// of types, empty lists, values far out of range, every kind of tolerance), and a Template scored on
// an indexed capture gets the matching stage's score and ReadTemplate's statuses.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "builder_fixtures.h"
#include "template/capture_index.h"

namespace quorix {
namespace {

using test::BuilderHolder;
using test::HandCapture;
using test::MakeCapture;
using test::NodeSpec;

struct Spread {
  int32_t distances;  // relation values are drawn from small ranges so that many relations match
  int32_t angles;
  int32_t maxRelations;
};

// A random capture; now and then a relation far out of the usual ranges (16-bit extremes).
std::unique_ptr<HandCapture> RandomCapture(std::mt19937& random, int32_t nodes, const Spread& spread) {
  const uint8_t types[] = {MinutiaEnding, MinutiaBifurcation, MinutiaUnknown};
  std::uniform_int_distribution<int32_t> distance(0, spread.distances);
  std::uniform_int_distribution<int32_t> angle(1, spread.angles);
  std::uniform_int_distribution<int32_t> count(0, spread.maxRelations);
  std::uniform_int_distribution<int32_t> rare(0, 40);
  std::vector<NodeSpec> specs;
  for (int32_t i = 0; i < nodes; ++i) {
    NodeSpec spec;
    spec.type = types[random() % 3];
    const int32_t relations = count(random);
    for (int32_t r = 0; r < relations; ++r) {
      Relation relation{static_cast<int16_t>(distance(random)), static_cast<int16_t>(angle(random)),
                        static_cast<int16_t>(angle(random)), nullptr};
      if (rare(random) == 0) relation.distance = static_cast<int16_t>(random() % 2 ? 32767 - r : -32768 + r);
      if (rare(random) == 0) relation.angleAtOwner = static_cast<int16_t>(random() % 2 ? 32760 : -32768);
      spec.relations.push_back(relation);
    }
    specs.push_back(spec);
  }
  return MakeCapture(specs);
}

TEST(CaptureIndex, RowsEqualTheOneNodeTest) {
  std::mt19937 random(29);
  const Spread spreads[] = {{30, 20, 12}, {60, 40, 30}, {700, 360, 40}};
  const int16_t tolerances[][3] = {{9, 9, 9}, {0, 0, 0}, {30, 5, 60}, {32767, 9, 9}, {9, -1, 9}, {2000, 300, 20000}};
  int32_t found = 0;
  for (const Spread& spread : spreads) {
    for (const auto& tolerance : tolerances) {
      for (int32_t trial = 0; trial < 12; ++trial) {
        BuilderHolder holder;
        TemplateBuilder& builder = holder.builder;
        builder.distanceTolerance = tolerance[0];
        builder.angleAtOwnerTolerance = tolerance[1];
        builder.angleAtTargetTolerance = tolerance[2];
        // Earlier captures make a table of several columns; StageLoad places without scoring.
        std::vector<std::unique_ptr<HandCapture>> columns;
        for (int32_t c = 0; c < 1 + trial % 4; ++c) {
          columns.push_back(RandomCapture(random, 1 + static_cast<int32_t>(random() % 25), spread));
          ASSERT_EQ(RunBuilderStage(builder, columns.back()->capture, StageLoad), 0);
        }
        auto live = RandomCapture(random, static_cast<int32_t>(random() % 40), spread);
        std::vector<int16_t> rows(static_cast<size_t>(live->capture.nodeCount) + 1);
        ASSERT_TRUE(FindMatchingRows(builder, live->capture, rows.data()));
        for (int32_t s = 0; s < live->capture.nodeCount; ++s) {
          ASSERT_EQ(rows[s], FindMatchingRow(builder, live->capture.nodes[s]))
              << "node " << s << ", tolerances " << tolerance[0] << " " << tolerance[1] << " " << tolerance[2];
          found += rows[s] >= 0 ? 1 : 0;
        }
      }
    }
  }
  EXPECT_GT(found, 100) << "the cases must reach rows, not only miss them";
}

// The matching stage's score the long way: the Template loaded into a builder, FindMatchingRow for
// every live node, and the share of template rows reached.
int16_t ReferenceScore(const std::vector<uint8_t>& bytes, const Capture& live) {
  BuilderHolder holder;
  const int16_t status = ReadTemplate(holder.builder, bytes.data());
  if (status != 0) return status;
  bool reached[kTemplateEntryCount] = {};
  for (int32_t s = 0; s < live.nodeCount; ++s) {
    const int16_t row = FindMatchingRow(holder.builder, live.nodes[s]);
    if (row >= 0 && row < kTemplateEntryCount) reached[row] = true;
  }
  int32_t count = 0;
  for (bool row : reached) count += row ? 1 : 0;
  return static_cast<int16_t>(count * 100 / kTemplateEntryCount);
}

TEST(CaptureIndex, TemplateScoreEqualsTheMatchingStage) {
  std::mt19937 random(31);
  const Spread spread{40, 30, 16};
  int32_t scored = 0;
  for (int32_t trial = 0; trial < 300; ++trial) {
    std::vector<test::TemplateEntrySpec> entries(kTemplateEntryCount);
    for (auto& entry : entries) {
      entry.type = random() % 2 ? MinutiaEnding : MinutiaBifurcation;
      for (auto& triple : entry.triples) {
        triple = TemplateTriple{static_cast<int16_t>(random() % 41), static_cast<int16_t>(1 + random() % 30),
                                static_cast<int16_t>(1 + random() % 30)};
      }
    }
    std::vector<uint8_t> bytes = test::EncodeTemplate(entries);
    // Every fifth Template fails one of the reader's checks.
    switch (trial % 20) {
      case 5: bytes[kRecordKindOffset] = 2; break;
      case 10: bytes[kTemplateEntryCountOffset] = 11; break;
      case 15: bytes[100] ^= 1; break;
      default: break;
    }
    auto live = RandomCapture(random, static_cast<int32_t>(random() % 30), spread);
    CaptureIndex index;
    ASSERT_TRUE(BuildCaptureIndex(index, live->capture));
    BuilderHolder holder;
    const int16_t fast = ScoreTemplateOnIndex(holder.builder, index, live->capture, bytes.data());
    // The same index serves the next Template too: score it twice.
    EXPECT_EQ(ScoreTemplateOnIndex(holder.builder, index, live->capture, bytes.data()), fast);
    ReleaseCaptureIndex(index);
    ASSERT_EQ(fast, ReferenceScore(bytes, live->capture)) << "trial " << trial;
    if (fast >= 0) {
      BuilderHolder staged;
      ASSERT_EQ(ReadTemplate(staged.builder, bytes.data()), 0);
      EXPECT_EQ(RunBuilderStage(staged.builder, live->capture, StageMatch), fast);
    }
    scored += fast > 0 ? 1 : 0;
  }
  EXPECT_GT(scored, 30);
}

}  // namespace
}  // namespace quorix
