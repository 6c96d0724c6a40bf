/*
 * Checks the score the match stage gives a live capture against a template read into a builder.
 * The score is the truncated percentage of the template's twelve rows that at least one live node
 * reaches, and minutia types decide whether a row can be reached. Each score comes from reading
 * the encoded template into a fresh builder and then running StageMatch. A reused builder is
 * cleared first, and an injected allocation failure in either step must turn the result into -1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "builder_fixtures.h"
#include "base/allocation.h"

namespace quorix {
namespace {

using test::BuilderHolder;
using test::EncodeTemplate;
using test::IdentityTemplateEntries;
using test::MakeIdentityCapture;

// ReadTemplate is only expected, not asserted, so the match stage still runs and returns its own
// result if reading fails.
int16_t Score(const std::vector<uint8_t>& templateBytes, Capture& live) {
  BuilderHolder holder;
  EXPECT_EQ(ReadTemplate(holder.builder, templateBytes.data()), 0);
  return RunBuilderStage(holder.builder, live, StageMatch);
}

TEST(Matching, ScoreIsTheTruncatedShareOfTemplateRowsReached) {
  const std::vector<uint8_t> bytes = EncodeTemplate(IdentityTemplateEntries());
  // Scores for 0 to 12 rows reached are 100 * reached / 12, truncated; for example, 5 rows give
  // 41.67, so 41.
  const int16_t thirteen[] = {0, 8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91, 100};
  for (int32_t reached = 0; reached <= kTemplateEntryCount; ++reached) {
    // Unmatched live nodes before and after do not count.
    std::vector<int32_t> ids = {60, 61};
    // Ids run from reached - 1 down to 0 between the unmatched ids 60, 61 and 62, so the reached
    // rows arrive in descending order.
    for (int32_t e = reached - 1; e >= 0; --e) ids.push_back(e);
    ids.push_back(62);
    auto live = MakeIdentityCapture(ids);
    EXPECT_EQ(Score(bytes, live->capture), thirteen[reached]) << reached;
  }
}

TEST(Matching, RowsCountOnceAndTypesDecide) {
  const std::vector<uint8_t> endings = EncodeTemplate(IdentityTemplateEntries(MinutiaEnding));
  const std::vector<uint8_t> bifurcations = EncodeTemplate(IdentityTemplateEntries(MinutiaBifurcation));
  // Twelve nodes reaching row 0 count that row once: 100 / 12 truncates to 8.
  auto allRowZero = MakeIdentityCapture(std::vector<int32_t>(12, 0));
  auto empty = MakeIdentityCapture({});
  auto everyRow = MakeIdentityCapture({11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
  auto typeless = MakeIdentityCapture({11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, MinutiaUnknown);
  EXPECT_EQ(Score(endings, allRowZero->capture), 8);
  EXPECT_EQ(Score(endings, empty->capture), 0);
  EXPECT_EQ(Score(endings, everyRow->capture), 100);
  // Ending nodes reach no bifurcation row, while MinutiaUnknown nodes reach rows of either type.
  EXPECT_EQ(Score(bifurcations, everyRow->capture), 0);
  EXPECT_EQ(Score(bifurcations, typeless->capture), 100);
  EXPECT_EQ(Score(endings, typeless->capture), 100);
}

TEST(Matching, ReloadingScoresFromTheSameStart) {
  const std::vector<uint8_t> bytes = EncodeTemplate(IdentityTemplateEntries());
  auto live = MakeIdentityCapture({3, 50, 4, 7});
  BuilderHolder holder;
  for (int round = 0; round < 3; ++round) {
    ClearTemplateBuilder(holder.builder);
    ASSERT_EQ(ReadTemplate(holder.builder, bytes.data()), 0);
    // Ids 3, 4 and 7 reach three rows and 50 reaches none, so 300 / 12 = 25; the same score and
    // table size in every round show that ClearTemplateBuilder resets what the previous match
    // left.
    EXPECT_EQ(RunBuilderStage(holder.builder, live->capture, StageMatch), 25);
    EXPECT_EQ(holder.builder.rowCount, 13);
    EXPECT_EQ(holder.builder.columnCount, 2);
  }
}

// Every allocation of loading and matching fails in turn: -1, and nothing leaks.
TEST(Matching, EveryAllocationFailureReportsMinusOne) {
  const std::vector<uint8_t> bytes = EncodeTemplate(IdentityTemplateEntries());
  auto live = MakeIdentityCapture({1, 2, 40});
  int64_t sites = 0;
  {
    BuilderHolder holder;
    // With failures disarmed, the clean run confirms the score of 16 (2 of 12 rows) and counts the
    // allocations that loading and matching make.
    ArmAllocationFailure(0);
    ASSERT_EQ(ReadTemplate(holder.builder, bytes.data()), 0);
    ASSERT_EQ(RunBuilderStage(holder.builder, live->capture, StageMatch), 16);
    sites = AllocationsSoFar();
  }
  ASSERT_GT(sites, 0);
  // Allocation n fails in each pass, and matching runs only when loading succeeded; failures are
  // disarmed before the pass ends, so the holder's teardown and the later code run without
  // injected failures.
  for (int64_t n = 1; n <= sites; ++n) {
    BuilderHolder holder;
    ArmAllocationFailure(n);
    int16_t result = ReadTemplate(holder.builder, bytes.data());
    if (result == 0) result = RunBuilderStage(holder.builder, live->capture, StageMatch);
    ArmAllocationFailure(0);
    EXPECT_EQ(result, -1) << "allocation " << n;
  }
}

}  // namespace
}  // namespace quorix
