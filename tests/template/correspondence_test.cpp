// The correspondence test's rules: the count of matched relations on the plain reference form (which
// the builder's indexed search is held to in indexed_rows_test.cpp), and the decision on that count
// through the builder's own row search.
#include <gtest/gtest.h>

#include <vector>

#include "builder_fixtures.h"
#include "plain_correspondence.h"

namespace quorix {
namespace {

using test::BuilderHolder;
using test::MakeCapture;
using test::NodeSpec;

Relation Rel(int32_t distance, int32_t atOwner, int32_t atTarget) {
  return Relation{static_cast<int16_t>(distance), static_cast<int16_t>(atOwner), static_cast<int16_t>(atTarget),
                  nullptr};
}

std::vector<Relation> Repeated(const Relation& relation, int32_t count) {
  return std::vector<Relation>(static_cast<size_t>(count), relation);
}

// `count` relations 20 apart in distance, so each matches only its own copy.
std::vector<Relation> Spread(int32_t count, int32_t firstDistance) {
  std::vector<Relation> relations;
  for (int32_t i = 0; i < count; ++i) relations.push_back(Rel(firstDistance + 20 * i, 180, 180));
  return relations;
}

int32_t Count(const std::vector<Relation>& q, const std::vector<Relation>& s, uint8_t qType = MinutiaEnding,
              uint8_t sType = MinutiaEnding) {
  BuilderHolder holder;
  auto capture = MakeCapture({NodeSpec{qType, q, {}}, NodeSpec{sType, s, {}}});
  return test::PlainCountMatches(holder.builder, capture->nodes[0], capture->nodes[1]);
}

TEST(RelationCount, ToleranceOfNineOnEachValueWithoutWrapping) {
  struct Case {
    Relation s;
    int32_t expected;
  };
  const Case cases[] = {
      {Rel(100, 200, 300), 1}, {Rel(109, 200, 300), 1}, {Rel(91, 200, 300), 1},  {Rel(110, 200, 300), 0},
      {Rel(90, 200, 300), 0},  {Rel(100, 209, 300), 1}, {Rel(100, 191, 300), 1}, {Rel(100, 210, 300), 0},
      {Rel(100, 190, 300), 0}, {Rel(100, 200, 309), 1}, {Rel(100, 200, 291), 1}, {Rel(100, 200, 310), 0},
      {Rel(100, 200, 290), 0}, {Rel(109, 209, 309), 1}, {Rel(91, 191, 291), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Count({Rel(100, 200, 300)}, {c.s}), c.expected)
        << c.s.distance << " " << c.s.angleAtOwner << " " << c.s.angleAtTarget;
  }
  // Angles are plain numbers: 360 and 1 are 359 apart.
  EXPECT_EQ(Count({Rel(50, 360, 100)}, {Rel(50, 1, 100)}), 0);
  EXPECT_EQ(Count({Rel(50, 100, 2)}, {Rel(50, 100, 358)}), 0);
}

TEST(RelationCount, CountsRelationsOfTheTableNode) {
  // One relation of s may serve several relations of q; q's relations are what is counted.
  const std::vector<Relation> q = {Rel(100, 50, 50), Rel(104, 50, 50), Rel(108, 50, 50), Rel(300, 50, 50)};
  EXPECT_EQ(Count(q, {Rel(104, 50, 50)}), 3);
  EXPECT_EQ(Count({Rel(104, 50, 50)}, q), 1);
  EXPECT_EQ(Count({}, q), 0);
  EXPECT_EQ(Count(q, {}), 0);
}

TEST(RelationCount, TypesMustAgreeUnlessThePlacedNodeHasNone) {
  struct Case {
    uint8_t qType;
    uint8_t sType;
    bool counts;
  };
  const Case cases[] = {
      {MinutiaEnding, MinutiaEnding, true},
      {MinutiaBifurcation, MinutiaBifurcation, true},
      {MinutiaEnding, MinutiaBifurcation, false},
      {MinutiaBifurcation, MinutiaEnding, false},
      // A node read from an FP code carries no type and takes the table node's.
      {MinutiaEnding, MinutiaUnknown, true},
      {MinutiaBifurcation, MinutiaUnknown, true},
      {MinutiaUnknown, MinutiaUnknown, true},
      // A typeless table node is no wildcard.
      {MinutiaUnknown, MinutiaEnding, false},
      {MinutiaUnknown, MinutiaBifurcation, false},
  };
  const std::vector<Relation> relations = Spread(6, 40);
  for (const Case& c : cases) {
    EXPECT_EQ(Count(relations, relations, c.qType, c.sType), c.counts ? 6 : 0)
        << int{c.qType} << " against " << int{c.sType};
  }
}

// One table node q and one placed node s: the row found (0) or none (-1).
int16_t RowFor(const std::vector<Relation>& q, const std::vector<Relation>& s) {
  BuilderHolder holder;
  auto table = MakeCapture({NodeSpec{MinutiaEnding, q, {}}});
  auto placed = MakeCapture({NodeSpec{MinutiaEnding, s, {}}});
  EXPECT_EQ(RunBuilderStage(holder.builder, table->capture, StageEnroll), 0);
  return test::IndexedRows(holder.builder, placed->capture).at(0);
}

// s holds the first `matched` of q's relations, then relations far from all of q's.
std::vector<Relation> PartlyMatching(const std::vector<Relation>& q, int32_t matched, int32_t total) {
  std::vector<Relation> s(q.begin(), q.begin() + matched);
  for (int32_t i = matched; i < total; ++i) s.push_back(Rel(20000 + 20 * i, 180, 180));
  return s;
}

TEST(MatchingRow, MoreThanThreeAndMoreThanHalfOfTheSmallerList) {
  const std::vector<Relation> hundred = Spread(100, 10);
  const std::vector<Relation> ten = Spread(10, 10);
  const std::vector<Relation> eleven = Spread(11, 10);
  struct Case {
    const char* name;
    std::vector<Relation> q;
    std::vector<Relation> s;
    int16_t expected;
  };
  const Case cases[] = {
      {"50 of 100: exactly half", hundred, PartlyMatching(hundred, 50, 100), -1},
      {"51 of 100", hundred, PartlyMatching(hundred, 51, 100), 0},
      {"5 of 10", ten, PartlyMatching(ten, 5, 10), -1},
      {"6 of 10", ten, PartlyMatching(ten, 6, 10), 0},
      {"5 of 11 against 30", eleven, PartlyMatching(eleven, 5, 30), -1},  // 45 percent
      {"6 of 11 against 30", eleven, PartlyMatching(eleven, 6, 30), 0},   // 54 percent
      {"3 of 3: too few", Spread(3, 10), Spread(3, 10), -1},
      {"3 of 4 with s of 3", Spread(4, 10), Spread(3, 10), -1},
      {"4 of 4", Spread(4, 10), Spread(4, 10), 0},
      // One relation of a small s may match four of q's: m is then s's count, 400 percent.
      {"4 of q against s of 1", Repeated(Rel(100, 50, 50), 4), {Rel(100, 50, 50)}, 0},
      // The share is a 16-bit value: 327 x 100 fits, 328 x 100 wraps below zero.
      {"327 against s of 1", Repeated(Rel(100, 50, 50), 327), {Rel(100, 50, 50)}, 0},
      {"328 against s of 1", Repeated(Rel(100, 50, 50), 328), {Rel(100, 50, 50)}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(RowFor(c.q, c.s), c.expected) << c.name;
}

TEST(MatchingRow, LowestPassingRowOfTheSameTypeWins) {
  BuilderHolder holder;
  TemplateBuilder& builder = holder.builder;
  auto first = test::MakeIdentityCapture({0, 5, 5}, MinutiaBifurcation);
  ASSERT_EQ(RunBuilderStage(builder, first->capture, StageEnroll), 0);
  auto placed = MakeCapture({NodeSpec{MinutiaBifurcation, test::IdentityRelations(5), {}},
                             NodeSpec{MinutiaEnding, test::IdentityRelations(5), {}},
                             NodeSpec{MinutiaUnknown, test::IdentityRelations(5), {}},
                             NodeSpec{MinutiaBifurcation, test::IdentityRelations(6), {}}});
  EXPECT_EQ(test::IndexedRows(builder, placed->capture), (std::vector<int16_t>{1, -1, 1, -1}));
}

}  // namespace
}  // namespace quorix
