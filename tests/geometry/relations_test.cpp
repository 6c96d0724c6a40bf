/*
 * Checks that relation building gives each node one relation to every other node, sorted by
 * distance, with both ends of a pair agreeing; that the exchange sort leaves a fixed order among
 * equal distances; and that a failed relation allocation is reported. BuiltCapture gets the node
 * array through AllocateArray, builds in its constructor and releases in its destructor, so tests
 * read the results through capture.nodes. The sort test fills a lone node with ReserveRelations
 * and AddRelation, sorts it, then frees its array with ReleaseArray.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "geometry/relations.h"
#include "geometry/relations_internal.h"
#include "base/allocation.h"

namespace quorix {
namespace {

// A capture over `minutiae`, with its node array obtained the way the engine obtains it.
struct BuiltCapture {
  std::vector<Minutia> minutiae;
  Capture capture{};
  bool built = false;
  // minutiae is declared before capture, so it is filled first. The nodes then point into this
  // member vector, as the single-minutia test checks, so a BuiltCapture must stay where it is
  // built. built is false if either the node array or the building fails.
  explicit BuiltCapture(std::vector<Minutia> list) : minutiae(std::move(list)) {
    const int16_t n = static_cast<int16_t>(minutiae.size());
    capture.nodes = AllocateArray<MinutiaNode>(n);
    capture.nodeCount = n;
    built = capture.nodes != nullptr && BuildCaptureNodes(capture, minutiae.data(), n);
  }
  // Runs whether or not building succeeded, so a failed build is still released.
  ~BuiltCapture() { ReleaseCaptureNodes(capture); }
};

TEST(BuildCaptureNodes, NoneOrOneMinutiaGivesNoRelations) {
  BuiltCapture none({});
  EXPECT_TRUE(none.built);
  EXPECT_EQ(none.capture.nodeCount, 0);

  BuiltCapture one({Minutia{10, 20, MinutiaEnding, 15, 20}});
  EXPECT_TRUE(one.built);
  EXPECT_EQ(one.capture.nodes[0].minutia, &one.minutiae[0]);
  EXPECT_EQ(one.capture.nodes[0].relationCount, 0);
}

TEST(BuildCaptureNodes, TwoMinutiaeSeeEachOtherFromBothEnds) {
  // Both point right; the second lies 10 pixels straight up from the first.
  BuiltCapture pair({Minutia{100, 100, MinutiaEnding, 120, 100}, Minutia{100, 90, MinutiaBifurcation, 120, 90}});
  ASSERT_TRUE(pair.built);
  const MinutiaNode* nodes = pair.capture.nodes;
  ASSERT_EQ(nodes[0].relationCount, 1);
  ASSERT_EQ(nodes[1].relationCount, 1);
  const Relation& up = nodes[0].relations[0];
  const Relation& down = nodes[1].relations[0];
  EXPECT_EQ(up.distance, 10);
  // With y pointing down, the second minutia lies at (0, -10) from the first. That is a quarter
  // turn counterclockwise from its rightward direction on screen, so 90. Seen from the second, the
  // first lies at (0, +10), so 270.
  EXPECT_EQ(up.angleAtOwner, 90);
  EXPECT_EQ(up.angleAtTarget, 270);
  EXPECT_EQ(up.target, &nodes[1]);
  EXPECT_EQ(down.distance, 10);
  EXPECT_EQ(down.angleAtOwner, 270);
  EXPECT_EQ(down.angleAtTarget, 90);
  EXPECT_EQ(down.target, &nodes[0]);
}

// Every node relates once to every other node, sorted by distance, and the two ends of a pair agree
// with their angles exchanged.
TEST(BuildCaptureNodes, ListsAreCompleteSortedAndSymmetric) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> coordinate(0, 400);
  std::uniform_int_distribution<int32_t> offset(-20, 20);
  std::vector<Minutia> minutiae;
  for (int32_t i = 0; i < 60; ++i) {
    const int32_t x = coordinate(random);
    const int32_t y = coordinate(random);
    minutiae.push_back(Minutia{x, y, MinutiaEnding, x + offset(random), y + offset(random)});
  }
  minutiae.push_back(minutiae[5]);  // a twin: distance 0 to minutia 5
  BuiltCapture built(minutiae);
  ASSERT_TRUE(built.built);
  const int32_t n = built.capture.nodeCount;
  const MinutiaNode* nodes = built.capture.nodes;
  for (int32_t i = 0; i < n; ++i) {
    // With 61 minutiae, including the twin, each node holds 60 relations.
    ASSERT_EQ(nodes[i].relationCount, n - 1);
    std::vector<int32_t> seen(static_cast<size_t>(n), 0);
    for (int32_t r = 0; r < n - 1; ++r) {
      const Relation& relation = nodes[i].relations[r];
      if (r > 0) {
        EXPECT_LE(nodes[i].relations[r - 1].distance, relation.distance);
      }
      const int32_t j = static_cast<int32_t>(relation.target - nodes);
      ASSERT_TRUE(j >= 0 && j < n && j != i);
      ++seen[static_cast<size_t>(j)];
      EXPECT_TRUE(relation.angleAtOwner >= 1 && relation.angleAtOwner <= 360);
      const MinutiaNode& other = nodes[j];
      // Counts the relations on the target that point back to node i. Exactly one must exist, and
      // it must carry the angles swapped.
      int32_t back = 0;
      for (int32_t s = 0; s < other.relationCount; ++s) {
        const Relation& candidate = other.relations[s];
        if (candidate.target != &nodes[i]) continue;
        ++back;
        EXPECT_EQ(candidate.distance, relation.distance);
        EXPECT_EQ(candidate.angleAtOwner, relation.angleAtTarget);
        EXPECT_EQ(candidate.angleAtTarget, relation.angleAtOwner);
      }
      EXPECT_EQ(back, 1);
    }
    for (int32_t j = 0; j < n; ++j) EXPECT_EQ(seen[static_cast<size_t>(j)], j == i ? 0 : 1);
  }
  // The twin at distance 0 sorts ahead of every other relation of node 5.
  EXPECT_EQ(nodes[5].relations[0].distance, 0);
}

// The exchange sort is not stable, and the order it leaves among equal distances is kept.
TEST(SortRelations, ExchangeSortOrder) {
  struct Case {
    std::vector<int16_t> distances;  // entered for targets 0, 1, 2, ...
    std::vector<int32_t> order;      // targets after sorting
  };
  const Case cases[] = {
      {{3, 3, 1}, {2, 1, 0}},
      {{2, 2, 2, 1}, {3, 1, 2, 0}},
      {{5, 4, 3, 2, 1}, {4, 3, 2, 1, 0}},
      {{1, 2, 2, 3}, {0, 1, 2, 3}},
      {{7, -5, 0}, {1, 2, 0}},  // signed 16-bit comparison
      {{4}, {0}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    // Room for up to eight targets; the longest case uses five.
    MinutiaNode targets[8]{};
    MinutiaNode node{};
    const int16_t count = static_cast<int16_t>(c.distances.size());
    ASSERT_TRUE(ReserveRelations(node, count));
    // The angles are fixed at 10 and 20 because only distances and targets are checked after the
    // sort.
    for (int16_t i = 0; i < count; ++i) AddRelation(node, c.distances[i], 10, 20, &targets[i]);
    SortRelations(node);
    ASSERT_EQ(node.relationCount, count);
    for (int16_t i = 0; i < count; ++i) {
      EXPECT_EQ(node.relations[i].target, &targets[c.order[i]]) << "case of " << count << ", slot " << i;
      EXPECT_EQ(node.relations[i].distance, c.distances[c.order[i]]);
    }
    ReleaseArray(node.relations);
  }
}

// Every relation array allocation fails in turn: refused, the later nodes have no relations, and
// the release frees everything.
TEST(BuildCaptureNodes, AllocationFailureIsReported) {
  std::vector<Minutia> minutiae;
  for (int32_t i = 0; i < 5; ++i) minutiae.push_back(Minutia{10 * i, 7 * i, MinutiaEnding, 10 * i + 3, 7 * i});
  // n picks which relation allocation fails, from the first through the fifth of the five nodes.
  for (int64_t n = 1; n <= 5; ++n) {
    Capture capture{AllocateArray<MinutiaNode>(5), 5};
    ASSERT_NE(capture.nodes, nullptr);
    ArmAllocationFailure(n);
    const bool built = BuildCaptureNodes(capture, minutiae.data(), 5);
    // Disarmed right after the build, so that the checks and the release below allocate normally.
    ArmAllocationFailure(0);
    EXPECT_FALSE(built) << n;
    // The nth allocation belongs to node n-1, so that node and every later one hold no relations.
    // For example, n = 3 leaves nodes 2 to 4 empty.
    for (int64_t i = n - 1; i < 5; ++i) EXPECT_EQ(capture.nodes[i].relationCount, 0) << n;
    ReleaseCaptureNodes(capture);
  }
}

}  // namespace
}  // namespace quorix
