/*
 * Checks the builder's table of node pointers through RunBuilderStage, with identity captures
 * whose matches are fixed in advance. Rows are correspondences and each capture adds a column.
 * Matched nodes join their rows, and unmatched ones append rows in node order. Other tests cover
 * StageNone, clearing, the 16-bit growth limits, and a -1 result when any allocation fails.
 */
#include <gtest/gtest.h>

#include <vector>

#include "builder_fixtures.h"
#include "base/allocation.h"

namespace quorix {
namespace {

using test::BuilderHolder;
using test::MakeIdentityCapture;

TEST(BuilderTable, FirstCaptureFillsColumnZeroWhateverTheStage) {
  // Every stage other than StageNone seeds column 0 from the first capture.
  for (Stage stage : {StageLoad, StageEnroll, StageMatch}) {
    BuilderHolder holder;
    TemplateBuilder& builder = holder.builder;
    auto capture = MakeIdentityCapture({4, 1, 7});
    EXPECT_EQ(RunBuilderStage(builder, capture->capture, stage), 0);
    EXPECT_TRUE(builder.tableExists);
    EXPECT_EQ(builder.rowCount, 3);
    EXPECT_EQ(builder.columnCount, 1);
    // The work arrays start at exactly the row count.
    EXPECT_EQ(builder.workCapacity, 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(CellNode(builder, i, 0), &capture->nodes[i]);
  }
}

TEST(BuilderTable, EmptyFirstCaptureMakesATableWithoutRows) {
  BuilderHolder holder;
  TemplateBuilder& builder = holder.builder;
  auto empty = MakeIdentityCapture({});
  // Even with no nodes, the first capture creates the table and its first column.
  EXPECT_EQ(RunBuilderStage(builder, empty->capture, StageEnroll), 0);
  EXPECT_TRUE(builder.tableExists);
  EXPECT_EQ(builder.rowCount, 0);
  EXPECT_EQ(builder.columnCount, 1);

  auto next = MakeIdentityCapture({1, 2});
  EXPECT_EQ(RunBuilderStage(builder, next->capture, StageEnroll), 0);
  EXPECT_EQ(builder.rowCount, 2);
  EXPECT_EQ(builder.columnCount, 2);
  for (int32_t i = 0; i < 2; ++i) {
    // Rows added by a later capture have no cell in earlier columns.
    EXPECT_EQ(CellNode(builder, i, 0), nullptr);
    EXPECT_EQ(CellNode(builder, i, 1), &next->nodes[i]);
  }
}

TEST(BuilderTable, MatchedNodesJoinTheirRowsAndTheRestBecomeNewRowsInNodeOrder) {
  BuilderHolder holder;
  TemplateBuilder& builder = holder.builder;
  auto first = MakeIdentityCapture({0, 1, 2});
  // Identities 2, 0, 1: node 1 (identity 0) joins row 0 and node 0 (identity 2) joins row 2.
  auto every = MakeIdentityCapture({2, 0, 1});
  auto mixed = MakeIdentityCapture({8, 1, 9});
  ASSERT_EQ(RunBuilderStage(builder, first->capture, StageEnroll), 0);

  // A capture matching every row adds a column and no row.
  ASSERT_EQ(RunBuilderStage(builder, every->capture, StageEnroll), 0);
  EXPECT_EQ(builder.rowCount, 3);
  EXPECT_EQ(builder.columnCount, 2);
  EXPECT_EQ(CellNode(builder, 0, 1), &every->nodes[1]);
  EXPECT_EQ(CellNode(builder, 1, 1), &every->nodes[2]);
  EXPECT_EQ(CellNode(builder, 2, 1), &every->nodes[0]);

  ASSERT_EQ(RunBuilderStage(builder, mixed->capture, StageEnroll), 0);
  EXPECT_EQ(builder.rowCount, 5);
  EXPECT_EQ(builder.columnCount, 3);
  EXPECT_EQ(builder.workCapacity, 9);
  // In the third column, identity 1 joins row 1, while identities 8 and 9 become rows 3 and 4 in
  // node order.
  const MinutiaNode* expected[5][3] = {
      {&first->nodes[0], &every->nodes[1], nullptr}, {&first->nodes[1], &every->nodes[2], &mixed->nodes[1]},
      {&first->nodes[2], &every->nodes[0], nullptr}, {nullptr, nullptr, &mixed->nodes[0]},
      {nullptr, nullptr, &mixed->nodes[2]},
  };
  for (int32_t r = 0; r < 5; ++r) {
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(CellNode(builder, r, k), expected[r][k]) << r << "," << k;
  }
}

TEST(BuilderTable, TwoNodesOnOneRowLeaveTheLaterInTheCell) {
  BuilderHolder holder;
  TemplateBuilder& builder = holder.builder;
  auto first = MakeIdentityCapture({0, 1});
  // Nodes 0 and 2 share identity 1 and both reach row 1; identity 5 becomes the new row 2.
  auto twice = MakeIdentityCapture({1, 5, 1});
  ASSERT_EQ(RunBuilderStage(builder, first->capture, StageEnroll), 0);
  ASSERT_EQ(RunBuilderStage(builder, twice->capture, StageEnroll), 0);
  EXPECT_EQ(builder.rowCount, 3);
  EXPECT_EQ(CellNode(builder, 1, 1), &twice->nodes[2]);
  EXPECT_EQ(CellNode(builder, 2, 1), &twice->nodes[1]);
  // The overwritten node 0 gets no row of its own either.
  for (int32_t r = 0; r < builder.rowCount; ++r) EXPECT_NE(CellNode(builder, r, 1), &twice->nodes[0]);
}

TEST(BuilderTable, StageNoneTouchesNothing) {
  BuilderHolder holder;
  TemplateBuilder& builder = holder.builder;
  auto capture = MakeIdentityCapture({0, 1});
  // Without a table, StageNone allocates nothing.
  EXPECT_EQ(RunBuilderStage(builder, capture->capture, StageNone), 0);
  EXPECT_FALSE(builder.tableExists);
  EXPECT_EQ(builder.workCapacity, 0);
  EXPECT_EQ(builder.rowWork, nullptr);

  ASSERT_EQ(RunBuilderStage(builder, capture->capture, StageEnroll), 0);
  MinutiaNode*** table = builder.table;
  // On an existing table, StageNone adds no column and keeps the same table pointer.
  EXPECT_EQ(RunBuilderStage(builder, capture->capture, StageNone), 0);
  EXPECT_EQ(builder.table, table);
  EXPECT_EQ(builder.rowCount, 2);
  EXPECT_EQ(builder.columnCount, 1);
  EXPECT_EQ(builder.workCapacity, 2);
}

TEST(BuilderTable, ClearKeepsTolerancesAndTheLastTemplate) {
  BuilderHolder holder;
  TemplateBuilder& builder = holder.builder;
  auto capture = MakeIdentityCapture({0, 1});
  ASSERT_EQ(RunBuilderStage(builder, capture->capture, StageEnroll), 0);
  // The output is marked before clearing to show that ClearTemplateBuilder leaves the last
  // Template alone.
  builder.outputBuffer[100] = 0x5A;
  builder.outputLength = 816;
  ClearTemplateBuilder(builder);
  EXPECT_FALSE(builder.tableExists);
  EXPECT_EQ(builder.table, nullptr);
  EXPECT_EQ(builder.rowCount, 0);
  EXPECT_EQ(builder.columnCount, 0);
  EXPECT_EQ(builder.workCapacity, 0);
  EXPECT_EQ(builder.rowWork, nullptr);
  EXPECT_EQ(builder.rowHits, nullptr);
  // These tolerances come from InitTemplateBuilder and survive clearing.
  EXPECT_EQ(builder.distanceTolerance, 9);
  EXPECT_EQ(builder.angleAtOwnerTolerance, 9);
  EXPECT_EQ(builder.angleAtTargetTolerance, 9);
  EXPECT_EQ(builder.outputBuffer[100], 0x5A);
  EXPECT_EQ(builder.outputLength, 816);
  // The cleared builder starts a table again from the next capture.
  EXPECT_EQ(RunBuilderStage(builder, capture->capture, StageEnroll), 0);
  EXPECT_EQ(builder.rowCount, 2);
}

TEST(BuilderTable, GrowthStepsRefuseToPassSixteenBits) {
  BuilderHolder holder;
  TemplateBuilder& builder = holder.builder;
  // A column count needs an existing table.
  EXPECT_FALSE(SetColumnCount(builder, 1));  // no table yet
  ASSERT_TRUE(GrowWorkArrays(builder, 32000));
  // 32000 + 767 reaches 32767, the int16 maximum; one more is refused and the capacity stays
  // unchanged.
  EXPECT_TRUE(GrowWorkArrays(builder, 767));
  EXPECT_EQ(builder.workCapacity, 32767);
  EXPECT_FALSE(GrowWorkArrays(builder, 1));
  EXPECT_EQ(builder.workCapacity, 32767);

  ASSERT_TRUE(SetRowCount(builder, 32767));
  // A refused row count leaves the previous count in place.
  EXPECT_FALSE(SetRowCount(builder, 32768));
  EXPECT_EQ(builder.rowCount, 32767);
  EXPECT_FALSE(SetColumnCount(builder, 32768));
}

// Every allocation of a two-capture enrollment fails in turn: -1, and nothing leaks.
TEST(BuilderTable, EveryAllocationFailureReportsMinusOne) {
  auto first = MakeIdentityCapture({0, 1, 2});
  auto second = MakeIdentityCapture({1, 7, 8});
  int64_t sites = 0;
  {
    BuilderHolder holder;
    // With failure unarmed, the number of allocations in a full two-capture run gives the sites to
    // fail one at a time below.
    ArmAllocationFailure(0);
    ASSERT_EQ(RunBuilderStage(holder.builder, first->capture, StageEnroll), 0);
    ASSERT_EQ(RunBuilderStage(holder.builder, second->capture, StageEnroll), 0);
    sites = AllocationsSoFar();
  }
  ASSERT_GT(sites, 0);
  for (int64_t n = 1; n <= sites; ++n) {
    BuilderHolder holder;
    ArmAllocationFailure(n);
    int16_t result = RunBuilderStage(holder.builder, first->capture, StageEnroll);
    // The second capture only runs if the first succeeded, so a failure at any site must surface
    // as -1 from one stage or the other.
    if (result == 0) result = RunBuilderStage(holder.builder, second->capture, StageEnroll);
    // Disarming before the check lets gtest and the holder's release allocate normally.
    ArmAllocationFailure(0);
    EXPECT_EQ(result, -1) << "allocation " << n;
  }
}

}  // namespace
}  // namespace quorix
