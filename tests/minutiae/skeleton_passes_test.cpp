// The passes before detection, on hand-drawn skeletons: edge trimming, corner removal, removal of
// four-neighbour pixels, edge-end marking and candidate marking, each with the raster order that
// decides its result.
#include <gtest/gtest.h>

#include "minutiae/skeleton_art.h"

namespace quorix::test {
namespace {

// A 48 x 48 image with a full marker row and column through the middle: they add the same count to
// every line of a side (so they never decide the densest line) and show how far each side was cut.
struct TrimCase {
  const char* name;
  std::vector<Point> extra;
  int32_t left, right, top, bottom;  // lines cleared on each side
};

TEST(TrimEdges, ClearsTwoLinesPastTheDensestOuterLine) {
  constexpr int32_t kSize = 48;
  constexpr int32_t kMarker = 24;
  const TrimCase cases[] = {
      {"all lines equal: the edge line wins the tie", {}, 3, 3, 3, 3},
      {"columns 4 and 7 tie: the nearer wins", {{4, 30}, {4, 31}, {7, 30}, {7, 31}}, 7, 3, 3, 3},
      {"right side densest at its 12th line", {{kSize - 12, 30}, {kSize - 12, 31}, {kSize - 12, 32}}, 3, 14, 3, 3},
      {"bottom side densest at its 12th line", {{20, kSize - 12}, {21, kSize - 12}}, 3, 3, 3, 14},
      // Row 5 would be densest, but its pixels lie in the columns the left side already cleared.
      {"top counts after the left side's cut", {{0, 5}, {1, 5}, {2, 5}, {20, 8}}, 3, 3, 11, 3},
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(c.name);
    Skeleton image = Blank(kSize, kSize);
    for (int32_t i = 0; i < kSize; ++i) image.at(i, kMarker) = image.at(kMarker, i) = LabelRidge;
    for (const Point& p : c.extra) image.at(p.x, p.y) = LabelRidge;
    TrimEdges(image.pixels.data(), image.width, image.height);

    int32_t left = 0, right = 0, top = 0, bottom = 0;
    while (image.at(left, kMarker) == 0) ++left;
    while (image.at(kSize - 1 - right, kMarker) == 0) ++right;
    while (image.at(kMarker, top) == 0) ++top;
    while (image.at(kMarker, kSize - 1 - bottom) == 0) ++bottom;
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(bottom, c.bottom);
    for (const Point& p : c.extra) {
      const bool inBand = p.x < c.left || p.x >= kSize - c.right || p.y < c.top || p.y >= kSize - c.bottom;
      EXPECT_EQ(image.at(p.x, p.y), inBand ? LabelBackground : LabelRidge) << p.x << "," << p.y;
    }
  }
}

// The centre of each 3 x 3 neighbourhood, drawn in a 5 x 5 image.
struct CornerCase {
  const char* rows[3];
  bool removed;
};

TEST(RemoveCorners, RemovesExactlyTheEightCornerConfigurations) {
  const CornerCase cases[] = {
      {{".#.", ".##", "..."}, true},   // north, east
      {{"...", ".##", ".#."}, true},   // east, south
      {{"...", "##.", ".#."}, true},   // south, west (an L: the two ends stay, diagonal to each other)
      {{".#.", "##.", "..."}, true},   // west, north
      {{".#.", ".##", ".#."}, true},   // north, east, south
      {{"...", "###", ".#."}, true},   // east, south, west
      {{".#.", "##.", ".#."}, true},   // south, west, north
      {{".#.", "###", "..."}, true},   // west, north, east
      {{"...", ".#.", "..."}, false},  // alone
      {{".#.", ".#.", "..."}, false},  // one edge neighbour
      {{".#.", ".#.", ".#."}, false},  // straight line
      {{"...", "###", "..."}, false},  // straight line
      {{".#.", "###", ".#."}, false},  // plus-shaped crossing
      {{"...", ".##", ".##"}, false},  // 2 x 2 block
      {{"#..", ".##", "..."}, false},  // a set diagonal neighbour keeps it
      {{"..#", "##.", ".#."}, false},
  };
  for (const CornerCase& c : cases) {
    std::vector<std::string> art = {"....."};
    for (const char* row : c.rows) art.push_back(std::string(".") + row + ".");
    art.push_back(".....");
    SCOPED_TRACE(ToArt(art));
    Skeleton image = FromArt(art);
    std::vector<std::string> expected = art;
    if (c.removed) expected[2][2] = '.';
    RemoveCorners(image.pixels.data(), image.width, image.height);
    EXPECT_EQ(ToArt(image), ToArt(expected));
  }
}

TEST(RemoveCorners, RemovalIsSeenByLaterPixels) {
  struct Case {
    const char* name;
    std::vector<std::string> before, after;
  };
  const Case cases[] = {
      // The branch point moves one pixel east: it now touches the line above and below diagonally.
      {"branch leaving a vertical line",
       {".......", "...#...", "...#...", "...####", "...#...", "...#...", "......."},
       {".......", "...#...", "...#...", "....###", "...#...", "...#...", "......."}},
      // The pixel standing on the line becomes part of it.
      {"pixel standing on a line",
       {".......", "...#...", ".#####.", "......."},
       {".......", "...#...", ".##.##.", "......."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Skeleton image = FromArt(c.before);
    RemoveCorners(image.pixels.data(), image.width, image.height);
    EXPECT_EQ(ToArt(image), ToArt(c.after));
  }
}

TEST(RemoveFourNeighbourPixels, BreaksCrossingsInRasterOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> before, after;
  };
  const Case cases[] = {
      // Above the crossing: four neighbours, removed; the crossing then has three and stays; below
      // it: four again. The horizontal ridge stays whole.
      {"crossing ridges",
       {".........", "....#....", "....#....", ".#######.", "....#....", "....#....", "........."},
       {".........", "....#....", ".........", ".#######.", ".........", "....#....", "........."}},
      // Two neighbours with four each: the first visited goes, the other is left with three.
      {"adjacent four-neighbour pixels",
       {"......", ".#..#.", ".####.", ".#..#.", "......"},
       {"......", ".#..#.", ".#.##.", ".#..#.", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Skeleton image = FromArt(c.before);
    RemoveFourNeighbourPixels(image.pixels.data(), image.width, image.height);
    EXPECT_EQ(ToArt(image), ToArt(c.after));
  }
}

TEST(MarkCandidates, CrossingLeavesTwoEndingCandidates) {
  Skeleton image = FromArt({".........", "....#....", "....#....", "....#....", ".#######.", "....#....", "....#....",
                            "....#....", "........."});
  RemoveCorners(image.pixels.data(), image.width, image.height);
  RemoveFourNeighbourPixels(image.pixels.data(), image.width, image.height);
  MarkCandidates(image.pixels.data(), image.width, image.height);
  EXPECT_EQ(ToArt(image), ToArt({".........", "....o....", "....o....", ".........", ".o#####o.", ".........",
                                 "....o....", "....o....", "........."}));
}

std::vector<std::string> PadLeft(std::vector<std::string> rows, size_t columns) {
  for (std::string& row : rows) row.insert(0, columns, '.');
  return rows;
}

TEST(MarkEdgeEnds, LabelsEndsSeenFirstFromEachEdge) {
  // Row 2: both ends are first seen from the side; their neighbours stay plain ridge.
  // Rows 4 to 6: the blockers in columns 1 and 8 stop the row scans, so the top end of the middle
  // segment is reached only by the top scan of column 3, which passes over the edge end in row 2.
  const std::vector<std::string> before = {"..........", "..........", "...####...", "..........",
                                           ".#.#....#.", ".#.#....#.", ".#.#....#.", ".........."};
  const std::vector<std::string> after = {"..........", "..........", "...e##e...", "..........",
                                          ".e.e....e.", ".#.#....#.", ".e.e....e.", ".........."};
  // Also drawn across column 64, where the column scans change from one group of columns to the next.
  for (size_t padding : {size_t{0}, size_t{60}}) {
    SCOPED_TRACE(padding);
    Skeleton image = FromArt(PadLeft(before, padding));
    MarkEdgeEnds(image.pixels.data(), image.width, image.height);
    EXPECT_EQ(ToArt(image), ToArt(PadLeft(after, padding)));
  }
}

TEST(MarkEdgeEnds, ScanStopsAtTheFirstSkeletonPixel) {
  // Every line meets the frame first, and no frame pixel is an end: the segment inside stays.
  Skeleton image =
      FromArt({"..........", ".########.", ".#......#.", ".#.###..#.", ".#......#.", ".########.", ".........."});
  const std::string before = ToArt(image);
  MarkEdgeEnds(image.pixels.data(), image.width, image.height);
  EXPECT_EQ(ToArt(image), before);
}

TEST(MarkCandidates, LabelsEndsAndBranchPointsButNotEdgeEnds) {
  // A fork, a cross whose centre has four neighbours (it stays plain ridge), and a ridge starting
  // at an edge end: the edge end is no candidate and its neighbour keeps two set neighbours.
  Skeleton image = FromArt({"...........", "..#........", "...#####...", "..#........", "...........", "...#.#.....",
                            "....#......", "...#.#.....", "...........", "..e###.....", "..........."});
  MarkCandidates(image.pixels.data(), image.width, image.height);
  EXPECT_EQ(ToArt(image),
            ToArt({"...........", "..o........", "...b###o...", "..o........", "...........", "...o.o.....",
                   "....#......", "...o.o.....", "...........", "..e##o.....", "..........."}));
}

TEST(MarkCandidates, ThinsClustersOfBifurcationCandidates) {
  struct Case {
    const char* name;
    std::vector<std::string> before, after;
  };
  // Hand-labelled candidates with no plain ridge around, so only the thinning pass acts.
  const Case cases[] = {
      {"centre with east and north", {".....", "..b..", "..bb.", "....."}, {".....", "..#..", "..b#.", "....."}},
      {"centre with north and west", {".....", "..b..", ".bb..", "....."}, {".....", "..#..", ".#b..", "....."}},
      {"centre with west and south", {".....", ".bb..", "..b..", "....."}, {".....", ".#b..", "..#..", "....."}},
      {"centre with east and south", {".....", ".bb..", ".b...", "....."}, {".....", ".b#..", ".#...", "....."}},
      {"two side by side stay", {".....", ".bb..", ".....", "....."}, {".....", ".bb..", ".....", "....."}},
      // Where two pairs qualify, the first in the order wins.
      {"east-north before north-west", {".....", "..b..", ".bbb.", "....."}, {".....", "..#..", ".bb#.", "....."}},
      {"west-south before east-south", {".....", ".bbb.", "..b..", "....."}, {".....", ".#bb.", "..#..", "....."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Skeleton image = FromArt(c.before);
    MarkCandidates(image.pixels.data(), image.width, image.height);
    EXPECT_EQ(ToArt(image), ToArt(c.after));
  }
}

}  // namespace
}  // namespace quorix::test
