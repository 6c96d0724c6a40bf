// The pair matcher on made-up prints: a print scores high against itself turned by any angle,
// moved, with minutiae lost and added; unrelated prints score low; every result is fixed to the
// integer, so a change of arithmetic anywhere shows here.
#include <gtest/gtest.h>

#include <vector>

#include "support/minutiae_sets.h"
#include "match/pair_matcher.h"
#include "match/similarity.h"
#include "match/vector_angle.h"

namespace quorix::test {
namespace {

using match::PointMinutia;

// Prepares both point sets as records, pairs them with a fresh scratch, releases the scratch and
// scores the pairing. A refused prepare or pairing is recorded as a test failure, yet a value is
// still returned.
int32_t SimilarityOf(const std::vector<PointMinutia>& a, const std::vector<PointMinutia>& b) {
  ScopedRecord probe, candidate;
  EXPECT_EQ(match::PrepareMinutiae(a.data(), static_cast<int32_t>(a.size()), probe.record), match::PrepareStatus::Ok);
  EXPECT_EQ(match::PrepareMinutiae(b.data(), static_cast<int32_t>(b.size()), candidate.record),
            match::PrepareStatus::Ok);
  match::MatchScratch scratch;
  match::Pairing pairing;
  EXPECT_TRUE(match::PairRecords(probe.record, candidate.record, scratch, pairing));
  // Similarity reads only the pairing, so the scratch can be released first.
  match::ReleaseMatchScratch(scratch);
  return match::Similarity(pairing);
}

// The cases show 256 steps to the turn: (10,10) gives 32, (0,10) gives 64, (-10,0) gives 128, and
// (1000,-13) wraps to 255. The step from 0 to 1 falls between dy 12 and 13 at dx 1000, and (0,0)
// gives 0.
TEST(VectorAngle, RoundsToTheNearestStepAllRoundTheTurn) {
  struct Case {
    int64_t dx, dy;
    uint8_t steps;
  };
  const Case cases[] = {{0, 0, 0},       {10, 0, 0},    {10, 10, 32},   {0, 10, 64},   {-10, 10, 96}, {-10, 0, 128},
                        {-10, -10, 160}, {0, -10, 192}, {10, -10, 224}, {1000, 12, 0}, {1000, 13, 1}, {1000, -13, 255}};
  for (const Case& c : cases) EXPECT_EQ(match::VectorAngle(c.dx, c.dy), c.steps) << c.dx << ", " << c.dy;
  // A round trip: the cosine and sine of each step must map back to exactly that step.
  for (int32_t a = 0; a < match::kAngleSteps; ++a) {
    const uint8_t angle = static_cast<uint8_t>(a);
    const int64_t x = match::CosineOf(angle), y = match::SineOf(angle);
    EXPECT_EQ(match::VectorAngle(x, y), angle);
  }
}

// These check rounding to the nearest integer: 2 gives 1 (1.41), 3 gives 2 (1.73), 6 gives 2
// (2.45) and 7 gives 3 (2.65). Just below 2^62 the root rounds up to 2^31.
TEST(VectorAngle, SquareRootsRound) {
  const int64_t cases[][2] = {
      {0, 0}, {1, 1}, {2, 1}, {3, 2}, {6, 2}, {7, 3}, {12, 3}, {13, 4}, {(int64_t{1} << 62) - 1, 2147483648}};
  for (const auto& c : cases) EXPECT_EQ(match::RoundedSquareRoot(c[0]), c[1]) << c[0];
}

TEST(PairMatcher, TurnedAndMovedPrintScoresHighAtEveryAngle) {
  const std::vector<PointMinutia> print = SeededMinutiae(7, 40);
  // All 360 whole degrees are tried. The last two arguments change with the angle, from 37 and -20
  // at 0 degrees to -82 and 51 at 359.
  for (int32_t degrees = 0; degrees < 360; ++degrees) {
    const int32_t similarity = SimilarityOf(print, Moved(print, degrees, 37 - degrees / 3, degrees / 5 - 20));
    EXPECT_GE(similarity, match::kThresholdFmr10000) << degrees << " degrees";
  }
}

TEST(PairMatcher, LostAndSpuriousMinutiaeAndPartialOverlapStillMatch) {
  const std::vector<PointMinutia> print = SeededMinutiae(11, 45);
  std::vector<PointMinutia> damaged;
  for (std::size_t i = 0; i < print.size(); ++i) {
    // Indices 1, 5, …, 41 are dropped, 11 of the 45, so 34 remain, and the 10 noise points bring
    // the total to 44.
    if (i % 4 != 1) damaged.push_back(print[i]);  // a quarter lost
  }
  const std::vector<PointMinutia> noise = SeededMinutiae(99, 10);  // ten spurious ones
  damaged.insert(damaged.end(), noise.begin(), noise.end());
  EXPECT_GE(SimilarityOf(print, Moved(damaged, 123, 15, -8)), match::kThresholdFmr10000);

  // Only the upper half of the print is in the other capture.
  std::vector<PointMinutia> upper;
  for (const PointMinutia& m : print) {
    // Only points with y below 200 are kept, so the second print overlaps the first only in part.
    if (m.y < 200) upper.push_back(m);
  }
  EXPECT_GE(SimilarityOf(print, Moved(upper, 250, -30, 40)), match::kThresholdFmr10000);
}

TEST(PairMatcher, UnrelatedPrintsScoreLow) {
  int32_t highest = 0;
  // Thirty pairs of unrelated seeds are compared, and even the highest of their scores must stay
  // below kThresholdFmr100.
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    const int32_t similarity = SimilarityOf(SeededMinutiae(seed, 40), SeededMinutiae(seed + 1000, 40));
    if (similarity > highest) highest = similarity;
  }
  EXPECT_LT(highest, match::kThresholdFmr100);
}

TEST(PairMatcher, EmptyAndSingleMinutiaRecordsScoreZero) {
  const std::vector<PointMinutia> print = SeededMinutiae(5, 30);
  const std::vector<PointMinutia> none;
  const std::vector<PointMinutia> one(print.begin(), print.begin() + 1);
  // A print with no minutiae or a single one scores exactly 0, even against a 30-minutia print and
  // against itself.
  EXPECT_EQ(SimilarityOf(print, none), 0);
  EXPECT_EQ(SimilarityOf(none, none), 0);
  EXPECT_EQ(SimilarityOf(one, one), 0);
  EXPECT_EQ(SimilarityOf(print, one), 0);
}

// The exact similarities of fixed inputs (a print against an unrelated one, and against a turned
// copy of its first 16 minutiae among 20 spurious ones): integer arithmetic gives these everywhere.
TEST(PairMatcher, SimilaritiesAreFixedIntegers) {
  struct Case {
    uint32_t seed;
    int32_t unrelated;
    int32_t damaged;
  };
  // Each row holds a seed, its exact score against seed+1000, and its exact score against the
  // damaged, moved copy.
  const Case cases[] = {{3, 3, 37}, {8, 3, 41}, {13, 4, 36}};
  for (const Case& c : cases) {
    const std::vector<PointMinutia> print = SeededMinutiae(c.seed, 40);
    std::vector<PointMinutia> damaged(print.begin(), print.begin() + 16);
    const std::vector<PointMinutia> noise = SeededMinutiae(c.seed + 500, 20);
    damaged.insert(damaged.end(), noise.begin(), noise.end());
    EXPECT_EQ(SimilarityOf(print, SeededMinutiae(c.seed + 1000, 40)), c.unrelated) << c.seed;
    EXPECT_EQ(SimilarityOf(print, Moved(damaged, 77, 3, -9)), c.damaged) << c.seed;
  }
}

// One scratch serves a 10 by 60 pairing, then a 60 by 60 one, then the first again. Identical
// first and third results show that what the larger run left behind does not change a smaller one.
TEST(PairMatcher, ScratchIsReusedAcrossSizes) {
  ScopedRecord small, large;
  const std::vector<PointMinutia> a = SeededMinutiae(1, 10), b = SeededMinutiae(2, 60);
  ASSERT_EQ(match::PrepareMinutiae(a.data(), 10, small.record), match::PrepareStatus::Ok);
  ASSERT_EQ(match::PrepareMinutiae(b.data(), 60, large.record), match::PrepareStatus::Ok);
  match::MatchScratch scratch;
  match::Pairing first, second, again;
  ASSERT_TRUE(match::PairRecords(small.record, large.record, scratch, first));
  ASSERT_TRUE(match::PairRecords(large.record, large.record, scratch, second));
  ASSERT_TRUE(match::PairRecords(small.record, large.record, scratch, again));
  EXPECT_EQ(first.support, again.support);
  EXPECT_EQ(first.pairs, again.pairs);
  // A 60-minutia record compared with itself pairs all 60 minutiae.
  EXPECT_EQ(second.pairs, 60);
  match::ReleaseMatchScratch(scratch);
}

}  // namespace
}  // namespace quorix::test
