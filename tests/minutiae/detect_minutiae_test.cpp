// Minutiae detection on hand-drawn skeletons: the 20-pixel walks, the raster order in which
// claimed pixels stop later walks, the bifurcation's direction point and its neighbour restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "base/allocation.h"
#include "minutiae/skeleton_art.h"
#include "support/test_data.h"

namespace quorix::test {
namespace {

std::string Line(int32_t x, int32_t y, int type, int32_t dirX, int32_t dirY) {
  return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(type) + " " + std::to_string(dirX) + " " +
         std::to_string(dirY);
}

// Clean-up, candidate marking and detection, without the edge passes (which would label the
// fixtures' outer ends as edge ends).
void CleanUpAndDetect(Skeleton& image, MinutiaTable& table) {
  RemoveCorners(image.pixels.data(), image.width, image.height);
  RemoveFourNeighbourPixels(image.pixels.data(), image.width, image.height);
  MarkCandidates(image.pixels.data(), image.width, image.height);
  EXPECT_TRUE(DetectMinutiae(table));
}

// Draws n pixels from `start` in steps of (dx, dy), both ends labelled as ending candidates.
void DrawSegment(Skeleton& image, Point start, Point step, int32_t n) {
  for (int32_t i = 0; i < n; ++i) image.at(start.x + i * step.x, start.y + i * step.y) = LabelRidge;
  image.at(start.x, start.y) = LabelEndingCandidate;
  image.at(start.x + (n - 1) * step.x, start.y + (n - 1) * step.y) = LabelEndingCandidate;
}

// A straight segment of n pixels: n <= 20 none; 21 one (its direction point is the other end);
// 22 two (the second walk starts on the first direction point, whose value is not examined);
// 23..40 one (the second walk meets that point too early); 41 and more two.
TEST(DetectMinutiae, StraightSegments) {
  struct Direction {
    const char* name;
    Point start, step;
  };
  const Direction directions[] = {{"horizontal", {10, 30}, {1, 0}},
                                  {"vertical", {30, 10}, {0, 1}},
                                  {"diagonal", {10, 10}, {1, 1}},
                                  {"anti-diagonal", {60, 10}, {-1, 1}}};
  for (const Direction& d : directions) {
    for (int32_t n = 18; n <= 43; ++n) {
      SCOPED_TRACE(std::string(d.name) + " " + std::to_string(n));
      Skeleton image = Blank(72, 72);
      DrawSegment(image, d.start, d.step, n);
      TableOver owner(image);
      EXPECT_TRUE(DetectMinutiae(owner.table));

      auto point = [&](int32_t i) { return Point{d.start.x + i * d.step.x, d.start.y + i * d.step.y}; };
      const Point first = point(0);
      const Point last = point(n - 1);
      std::vector<std::string> expected;
      if (n >= 21) expected.push_back(Line(first.x, first.y, MinutiaEnding, point(20).x, point(20).y));
      if (n == 22 || n >= 41) {
        const Point dir = point(n - 21);
        expected.push_back(Line(last.x, last.y, MinutiaEnding, dir.x, dir.y));
      }
      EXPECT_EQ(ToArt(Listed(owner.table)), ToArt(expected));
    }
  }
}

// The walk's last pixel may carry any label: an edge end as the 20th pixel is a direction point.
TEST(DetectMinutiae, TwentiethPixelMayBeAnEdgeEnd) {
  Skeleton image = Blank(40, 20);
  DrawSegment(image, {5, 10}, {1, 0}, 21);
  image.at(25, 10) = LabelEdgeEnd;
  TableOver owner(image);
  EXPECT_TRUE(DetectMinutiae(owner.table));
  EXPECT_EQ(ToArt(Listed(owner.table)), ToArt({Line(5, 10, MinutiaEnding, 25, 10)}));
  EXPECT_EQ(image.at(5, 10), LabelClaimed);
  EXPECT_EQ(image.at(25, 10), LabelClaimed);
}

// A vertical spur standing on a ridge that runs across the whole image. After corner removal the
// spur's lowest pixel is the branch point. A spur of 3..20 pixels gives nothing: tip and branch
// point each walk into the other. A 2-pixel spur's tip walks from the branch point (whose value is
// not examined) south-east and along the ridge.
TEST(DetectMinutiae, SpurOnARidge) {
  constexpr int32_t kWidth = 64;
  constexpr int32_t kRidgeRow = 30;
  constexpr int32_t kSpurColumn = 32;
  for (int32_t length = 2; length <= 20; ++length) {
    SCOPED_TRACE(length);
    Skeleton image = Blank(kWidth, 40);
    for (int32_t x = 0; x < kWidth; ++x) image.at(x, kRidgeRow) = LabelRidge;
    for (int32_t i = 1; i <= length; ++i) image.at(kSpurColumn, kRidgeRow - i) = LabelRidge;
    TableOver owner(image);
    CleanUpAndDetect(image, owner.table);
    std::vector<std::string> expected;
    if (length == 2) expected.push_back(Line(kSpurColumn, kRidgeRow - 2, MinutiaEnding, kSpurColumn + 19, kRidgeRow));
    EXPECT_EQ(ToArt(Listed(owner.table)), ToArt(expected));
    EXPECT_EQ(image.at(kSpurColumn, kRidgeRow - 1), LabelBifurcationCandidate);
  }
}

// A stem from the west and branches leaving north-east and south-east, each 40 pixels: the fork's
// walks find the south-east end (e0), the stem end (e1) and the north-east end (e2); (e0, e2) are
// closest, 40 apart, so the direction point lies 20 pixels east of the fork. The outer ends are
// endings; those met before the fork in raster order claim points that the fork's walks reach
// exactly as their 20th pixel.
TEST(DetectMinutiae, FortyFiveDegreeFork) {
  constexpr int32_t kFork = 45;
  constexpr int32_t kArm = 40;
  Skeleton image = Blank(100, 100);
  image.at(kFork, kFork) = LabelRidge;
  for (int32_t i = 1; i <= kArm; ++i) {
    image.at(kFork - i, kFork) = LabelRidge;
    image.at(kFork + i, kFork - i) = LabelRidge;
    image.at(kFork + i, kFork + i) = LabelRidge;
  }
  TableOver owner(image);
  CleanUpAndDetect(image, owner.table);
  EXPECT_EQ(ToArt(Listed(owner.table)),
            ToArt({Line(85, 5, MinutiaEnding, 65, 25), Line(5, 45, MinutiaEnding, 25, 45),
                   Line(45, 45, MinutiaBifurcation, 65, 45), Line(85, 85, MinutiaEnding, 65, 65)}));
  EXPECT_EQ(image.at(kFork, kFork), LabelClaimed);
  EXPECT_EQ(image.at(kFork + 20, kFork), LabelClaimed);
}

// The same fork with a north-east branch of only 10 pixels: two walks succeed, the candidate is
// rejected and keeps its label; its neighbours are back as they were.
TEST(DetectMinutiae, ForkWithTwoSuccessfulWalksIsRejected) {
  constexpr int32_t kFork = 45;
  Skeleton image = Blank(100, 100);
  image.at(kFork, kFork) = LabelRidge;
  for (int32_t i = 1; i <= 40; ++i) {
    image.at(kFork - i, kFork) = LabelRidge;
    image.at(kFork + i, kFork + i) = LabelRidge;
    if (i <= 10) image.at(kFork + i, kFork - i) = LabelRidge;
  }
  TableOver owner(image);
  CleanUpAndDetect(image, owner.table);
  EXPECT_EQ(ToArt(Listed(owner.table)),
            ToArt({Line(5, 45, MinutiaEnding, 25, 45), Line(85, 85, MinutiaEnding, 65, 65)}));
  EXPECT_EQ(image.at(kFork, kFork), LabelBifurcationCandidate);
  EXPECT_EQ(image.at(kFork + 10, kFork - 10), LabelEndingCandidate);
  for (int32_t n = 0; n < 8; ++n) {
    const uint8_t expected = n == 1 || n == 4 || n == 7 ? LabelRidge : LabelBackground;
    EXPECT_EQ(image.at(kFork + NeighbourDx[n], kFork + NeighbourDy[n]), expected) << n;
  }
}

// A fork whose two closer branches loop back so that their ends (3 above and 3 below the fork's
// east neighbour) have that background neighbour as midpoint. AddBifurcation labels it, but the
// check then puts all 8 neighbours back: it ends as background, not claimed.
TEST(DetectMinutiae, DirectionPointAmongTheNeighboursGetsItsSavedValue) {
  const std::vector<std::string> art = {
      "..............................",  //
      ".........................###..",  //  -9: top of the north loop
      "........................#...#.",  // -8
      "........................#...#.",  // -7
      "........................#...#.",  // -6
      "........................#...#.",  // -5
      "........................#...#.",  // -4
      "........................#...#.",  // -3: its end (x 24)
      "............................#.",  // -2
      "........................####..",  // -1
      "..#####################b......",  //  0: stem and fork (x 23)
      "........................####..",  // +1
      "............................#.",  // +2
      "........................#...#.",  // +3: the south loop's end
      "........................#...#.",  //
      "........................#...#.",  //
      "........................#...#.",  //
      "........................#...#.",  //
      "........................#...#.",  //
      ".........................###..",  // +9
      "..............................",  //
  };
  Skeleton image = FromArt(art);
  const std::vector<uint8_t> before = image.pixels;
  TableOver owner(image);
  EXPECT_TRUE(DetectMinutiae(owner.table));

  // e0 = (24, 13) south loop, e1 = (3, 10) stem, e2 = (24, 7) north loop: (e0, e2) are 6 apart.
  EXPECT_EQ(ToArt(Listed(owner.table)), ToArt({Line(23, 10, MinutiaBifurcation, 24, 10)}));
  std::vector<uint8_t> expected = before;
  expected[10 * image.width + 23] = LabelClaimed;  // only the fork itself changed
  EXPECT_EQ(image.pixels, expected);
}

// The pair with the smallest distance; ties go to (e0, e1), then (e0, e2). The midpoint truncates.
TEST(AddBifurcation, ClosestPairAndItsTieBreak) {
  struct Case {
    const char* name;
    Point ends[3];
    Point expected;
  };
  const Case cases[] = {
      {"all three equally far", {{10, 10}, {20, 10}, {15, 19}}, {15, 10}},  // 10, 10, 10
      {"e0-e1 ties e0-e2", {{10, 10}, {20, 10}, {10, 20}}, {15, 10}},
      {"e0-e2 ties e1-e2", {{10, 10}, {30, 10}, {20, 10}}, {15, 10}},
      {"e1-e2 strictly closest", {{10, 10}, {30, 10}, {30, 13}}, {30, 11}},
      {"midpoint truncates", {{11, 11}, {14, 16}, {40, 40}}, {12, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Skeleton image = Blank(50, 50);
    TableOver owner(image);
    EXPECT_TRUE(AddBifurcation(owner.table, Point{25, 25}, c.ends));
    EXPECT_EQ(ToArt(Listed(owner.table)), ToArt({Line(25, 25, MinutiaBifurcation, c.expected.x, c.expected.y)}));
    EXPECT_EQ(image.at(c.expected.x, c.expected.y), LabelClaimed);
  }
}

// When the array cannot grow, or the table already holds the most minutiae the capture may have,
// the accepted ending is not recorded (its pixel is already claimed, its direction point is not) and
// detection reports the failure at once: the other end of the segment, which would still fit after
// a later growth, is not looked at.
TEST(DetectMinutiae, AnEndingThatCannotBeRecordedEndsDetection) {
  for (const bool limited : {false, true}) {
    SCOPED_TRACE(limited ? "count limit" : "failed growth");
    Skeleton image = Blank(40, 20);
    DrawSegment(image, {5, 10}, {1, 0}, 23);
    TableOver owner(image);
    MinutiaTable& table = owner.table;
    for (int32_t i = 0; i < kMinutiaInitialCapacity; ++i)
      ASSERT_TRUE(AppendMinutia(table, Minutia{i, 0, MinutiaEnding, i, 1}));
    if (limited) table.countLimit = kMinutiaInitialCapacity;
    ArmAllocationFailure(limited ? 0 : 1);
    const bool detected = DetectMinutiae(table);
    ArmAllocationFailure(0);
    EXPECT_FALSE(detected);
    EXPECT_EQ(image.at(5, 10), LabelClaimed);
    EXPECT_EQ(image.at(25, 10), LabelRidge);  // the unrecorded minutia's direction point
    EXPECT_EQ(table.count, kMinutiaInitialCapacity);
    EXPECT_EQ(table.capacity, kMinutiaInitialCapacity);
    EXPECT_EQ(image.at(27, 10), LabelEndingCandidate);  // never checked
  }
}

// Below 16 pixels either way nothing is read or written and nothing is found.
TEST(ExtractMinutiae, SmallImagesYieldNothing) {
  const Point sizes[] = {{15, 40}, {40, 15}, {1, 1}, {15, 15}};
  for (const Point& size : sizes) {
    SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
    Skeleton image = Blank(size.x, size.y);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = i % 3 == 0 ? LabelRidge : LabelBackground;
    const std::vector<uint8_t> before = image.pixels;
    TableOver owner(image);
    EXPECT_TRUE(ExtractMinutiae(owner.table));
    EXPECT_EQ(owner.table.count, 0);
    EXPECT_EQ(image.pixels, before);
  }
}

// The smallest images that are extracted: the edge bands may overlap, and what the trimming leaves
// of the striped pattern is lines of at most 10 pixels.
TEST(ExtractMinutiae, SixteenPixelImagesAreExtractedInBounds) {
  for (const Point& size : {Point{16, 16}, Point{16, 300}, Point{300, 16}}) {
    Skeleton image = Blank(size.x, size.y);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = i % 3 == 0 ? LabelRidge : LabelBackground;
    TableOver owner(image);
    EXPECT_TRUE(ExtractMinutiae(owner.table));
    EXPECT_EQ(owner.table.count, 0);
  }
}

// Noise of every density, at small sizes: the passes stay inside the image, leave only the six
// labels behind, and every minutia lies inside with its direction point at most 20 pixels away.
TEST(ExtractMinutiae, RandomImagesStayInBounds) {
  std::mt19937 random(12345);
  for (int trial = 0; trial < 300; trial += DataStride()) {
    const int32_t width = 16 + static_cast<int32_t>(random() % 40);
    const int32_t height = 16 + static_cast<int32_t>(random() % 40);
    const uint32_t percent = 5 + random() % 60;
    Skeleton image = Blank(width, height);
    for (uint8_t& pixel : image.pixels) pixel = random() % 100 < percent ? LabelRidge : LabelBackground;
    TableOver owner(image);
    EXPECT_TRUE(ExtractMinutiae(owner.table));
    for (uint8_t pixel : image.pixels) EXPECT_NE(CharOf(pixel), '?');
    for (int32_t i = 0; i < owner.table.count; ++i) {
      const Minutia& m = owner.table.minutiae[i];
      EXPECT_TRUE(m.x >= 3 && m.x < width - 3 && m.y >= 3 && m.y < height - 3);
      EXPECT_TRUE(m.type == MinutiaEnding || m.type == MinutiaBifurcation);
      EXPECT_LE(std::max(std::abs(m.dirX - m.x), std::abs(m.dirY - m.y)), kTraceLength);
    }
  }
}

}  // namespace
}  // namespace quorix::test
