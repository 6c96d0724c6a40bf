#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "builder_fixtures.h"
#include "geometry/integer_geometry.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"

namespace quorix {
namespace {

using test::BuilderHolder;
using test::HandCapture;
using test::MakeIdentityCapture;

std::vector<int32_t> Range(int32_t first, int32_t last) {
  std::vector<int32_t> ids;
  for (int32_t id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

std::vector<uint8_t> EntryScores(const TemplateBuilder& builder) {
  std::vector<uint8_t> scores;
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    scores.push_back(builder.outputBuffer[kRecordHeaderSize + e * kTemplateEntrySize]);
  }
  return scores;
}

TEST(Enrollment, FirstCaptureWritesNothing) {
  BuilderHolder holder;
  auto capture = MakeIdentityCapture(Range(0, 20));
  EXPECT_EQ(RunBuilderStage(holder.builder, capture->capture, StageEnroll), 0);
  EXPECT_EQ(holder.builder.outputLength, 0);
}

TEST(Enrollment, TwelveRowsInBothOfTwoCapturesMakeATemplateOfScore100) {
  BuilderHolder holder;
  TemplateBuilder& builder = holder.builder;
  auto first = MakeIdentityCapture(Range(0, 13), MinutiaBifurcation);
  auto second = MakeIdentityCapture({13, 3, 12, 11, 10, 9, 8, 7, 6, 5, 4, 2, 1, 0}, MinutiaBifurcation);
  ASSERT_EQ(RunBuilderStage(builder, first->capture, StageEnroll), 0);
  ASSERT_EQ(RunBuilderStage(builder, second->capture, StageEnroll), 1);

  const uint8_t* header = builder.outputBuffer;
  EXPECT_EQ(builder.outputLength, 816);
  EXPECT_EQ(header[4], 1);
  EXPECT_EQ(header[5], 0x30);
  EXPECT_EQ(header[6], 0x03);
  EXPECT_EQ(header[7], 0);
  EXPECT_EQ(header[8], 12);
  EXPECT_EQ(EntryScores(builder), std::vector<uint8_t>(12, 100));
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    EXPECT_EQ(builder.outputBuffer[kRecordHeaderSize + e * kTemplateEntrySize + 1], MinutiaBifurcation);
  }
  std::vector<uint8_t> copy(kTemplateSize);
  CopyTemplate(builder, copy.data());
  EXPECT_EQ(CheckedTemplateLength(copy.data()), 825);
  EXPECT_EQ(CheckedTemplateQuality(copy.data()), 100);
  BuilderHolder reader;
  EXPECT_EQ(ReadTemplate(reader.builder, copy.data()), 0);
}

// Rows 0..15 in two captures, rows 8..15 also in a third: the eight rows found three times come
// first (score 100), then the lowest rows found twice (score 66); rows 4..7 are left out.
TEST(Enrollment, RowsInMoreCapturesAreChosenFirst) {
  BuilderHolder holder;
  TemplateBuilder& builder = holder.builder;
  auto c0 = MakeIdentityCapture(Range(0, 15));
  auto c1 = MakeIdentityCapture(Range(0, 15));
  auto c2 = MakeIdentityCapture(Range(8, 15));
  ASSERT_EQ(RunBuilderStage(builder, c0->capture, StageEnroll), 0);
  ASSERT_EQ(RunBuilderStage(builder, c1->capture, StageEnroll), 1);
  ASSERT_EQ(RunBuilderStage(builder, c2->capture, StageEnroll), 1);

  const std::vector<uint8_t> expected = {66, 66, 66, 66, 100, 100, 100, 100, 100, 100, 100, 100};
  EXPECT_EQ(EntryScores(builder), expected);
  const int16_t* rowScore = RowScores(builder);
  for (int32_t r = 4; r < 8; ++r) EXPECT_EQ(rowScore[r], 0) << r;
}

// Every chosen row must share a capture with every row chosen before it, so rows found in a later
// group of captures can block the rows of an earlier group. The last Template stays in the buffer.
TEST(Enrollment, RowsSharingNoCaptureWithTheChosenArePassedOver) {
  BuilderHolder holder;
  TemplateBuilder& builder = holder.builder;
  const std::vector<std::vector<int32_t>> captures = {
      Range(0, 11), Range(0, 11), Range(20, 25), Range(20, 25), {20, 21}};
  const int16_t expected[] = {0, 1, 1, 1, 0};
  std::vector<std::unique_ptr<HandCapture>> held;
  std::vector<uint8_t> lastWritten(kTemplateOutputCapacity);
  for (size_t c = 0; c < captures.size(); ++c) {
    held.push_back(MakeIdentityCapture(captures[c]));
    if (c == 4) std::copy(builder.outputBuffer, builder.outputBuffer + kTemplateOutputCapacity, lastWritten.begin());
    EXPECT_EQ(RunBuilderStage(builder, held.back()->capture, StageEnroll), expected[c]) << "capture " << c;
  }
  // Rows 12 and 13 (ids 20, 21) were found three times and chosen first; rows 0..11 share no
  // capture with them, rows 14..17 do: six rows in all.
  const int16_t* rowScore = RowScores(builder);
  for (int32_t r = 0; r < 12; ++r) EXPECT_EQ(rowScore[r], 0) << r;
  EXPECT_EQ(rowScore[12], 60);
  EXPECT_EQ(rowScore[13], 60);
  for (int32_t r = 14; r < 18; ++r) EXPECT_EQ(rowScore[r], 40) << r;
  EXPECT_TRUE(std::equal(lastWritten.begin(), lastWritten.end(), builder.outputBuffer));
  EXPECT_EQ(EntryScores(builder), std::vector<uint8_t>(12, 50));
}

// Beyond 200 captures a row found twice would score 0; such rows are not chosen.
TEST(Enrollment, ScoresAreAtLeastOne) {
  BuilderHolder holder;
  TemplateBuilder& builder = holder.builder;
  auto pair = MakeIdentityCapture(Range(0, 11));
  auto empty = MakeIdentityCapture({});
  ASSERT_EQ(RunBuilderStage(builder, pair->capture, StageEnroll), 0);
  ASSERT_EQ(RunBuilderStage(builder, pair->capture, StageEnroll), 1);
  for (int32_t columns = 3; columns <= 200; ++columns) {
    ASSERT_EQ(RunBuilderStage(builder, empty->capture, StageEnroll), 1) << columns;
  }
  EXPECT_EQ(EntryScores(builder), std::vector<uint8_t>(12, 1));
  EXPECT_EQ(RunBuilderStage(builder, empty->capture, StageEnroll), 0);
}

// Positions for the Template values: id 0 and id 1 follow the worked geometry examples, the others
// are spread over the image.
Minutia PlaceOf(int32_t capture, int32_t id) {
  if (id == 0) return capture == 0 ? Minutia{100, 100, 0, 120, 100} : Minutia{100, 100, 0, 120, 100};
  if (id == 1) return capture == 0 ? Minutia{110, 90, 0, 130, 90} : Minutia{100, 90, 0, 120, 90};
  const int32_t x = 30 + (id * 37 + capture * 11) % 200;
  const int32_t y = 40 + (id * 53 + capture * 29) % 250;
  return Minutia{x, y, 0, x + 10 + id % 5, y - 7 + capture};
}

std::unique_ptr<HandCapture> PlacedCapture(int32_t capture, const std::vector<int32_t>& ids) {
  std::vector<test::NodeSpec> specs;
  for (int32_t id : ids)
    specs.push_back(test::NodeSpec{MinutiaEnding, test::IdentityRelations(id), PlaceOf(capture, id)});
  return test::MakeCapture(specs);
}

TEST(WriteTemplate, TriplesInRowOrderAveragedOverSharedCapturesWithTruncation) {
  BuilderHolder holder;
  TemplateBuilder& builder = holder.builder;
  const std::vector<std::vector<int32_t>> ids = {Range(0, 15), Range(0, 15), Range(8, 15)};
  std::vector<std::unique_ptr<HandCapture>> captures;
  for (int32_t c = 0; c < 3; ++c) {
    captures.push_back(PlacedCapture(c, ids[c]));
    RunBuilderStage(builder, captures.back()->capture, StageEnroll);
  }
  ASSERT_EQ(builder.outputLength, 816);

  // Row r holds id r; the chosen rows in row order.
  const std::vector<int32_t> chosen = {0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15};
  const uint8_t* body = builder.outputBuffer + kRecordHeaderSize;
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    int32_t r = 0;
    for (int32_t t = 0; t < kTemplateEntryCount; ++t) {
      if (t == e) continue;
      int32_t sums[3] = {0, 0, 0};
      int32_t count = 0;
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t a = chosen[e];
        const int32_t b = chosen[t];
        if (c == 2 && (a < 8 || b < 8)) continue;  // the third capture holds ids 8..15 only
        const Minutia me = PlaceOf(c, a);
        const Minutia mt = PlaceOf(c, b);
        sums[0] += Low16(MinutiaDistance(me, mt));
        sums[1] += RelativeAngle(me, mt);
        sums[2] += RelativeAngle(mt, me);
        ++count;
      }
      const uint8_t* triple = body + e * kTemplateEntrySize + 2 + 6 * r;
      EXPECT_EQ(ReadI16(triple), sums[0] / count) << e << "," << t;
      EXPECT_EQ(ReadI16(triple + 2), sums[1] / count) << e << "," << t;
      EXPECT_EQ(ReadI16(triple + 4), sums[2] / count) << e << "," << t;
      ++r;
    }
  }
  // Ids 0 and 1: distances 14 and 10, angles 45 and 90 at id 0, 225 and 270 at id 1, all halved
  // with truncation.
  EXPECT_EQ(ReadI16(body + 2), 12);
  EXPECT_EQ(ReadI16(body + 4), 67);
  EXPECT_EQ(ReadI16(body + 6), 247);
  EXPECT_EQ(ReadI16(body + kTemplateEntrySize + 2), 12);
  EXPECT_EQ(ReadI16(body + kTemplateEntrySize + 4), 247);
  EXPECT_EQ(ReadI16(body + kTemplateEntrySize + 6), 67);
}

}  // namespace
}  // namespace quorix
