// A Template scored on an indexed capture gets the matching stage's score and ReadTemplate's
// statuses (the rows the index finds are tested in indexed_rows_test.cpp).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "builder_fixtures.h"
#include "plain_correspondence.h"
#include "template/capture_index.h"

namespace quorix {
namespace {

using test::BuilderHolder;
using test::HandCapture;
using test::MakeCapture;
using test::NodeSpec;
using test::RandomCapture;
using test::Spread;

// The matching stage's score the long way: the Template loaded into a builder, the plain row search for
// every live node, and the share of template rows reached.
int16_t ReferenceScore(const std::vector<uint8_t>& bytes, const Capture& live) {
  BuilderHolder holder;
  const int16_t status = ReadTemplate(holder.builder, bytes.data());
  if (status != 0) return status;
  bool reached[kTemplateEntryCount] = {};
  for (int32_t s = 0; s < live.nodeCount; ++s) {
    const int16_t row = test::PlainFindMatchingRow(holder.builder, live.nodes[s]);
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
