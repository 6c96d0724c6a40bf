// The extraction against the shared conformance stages: starting from each print's skeleton, every
// intermediate image, the final labels and the minutiae list (in append order) must match exactly.
// Also checks the plain properties of real minutiae and reports their count and the extraction time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "minutiae/skeleton_art.h"
#include "support/test_data.h"

namespace quorix::test {
namespace {

// Names one conformance case; Stem() gives the prefix shared by all of that case's stage files, so
// set "s", print "101_1" and mode 2 give "s_101_1_mode2".
struct StageCase {
  std::string set;
  std::string print;
  int mode;
  std::string Stem() const { return set + "_" + print + "_mode" + std::to_string(mode); }
};

// Each set contributes four cases: two prints times modes 2 and 1, with mode 2 first for each
// print.
std::vector<StageCase> StageCases() {
  std::vector<StageCase> cases;
  for (const std::string& set : FingerprintSets()) {
    for (const char* print : {"101_1", "105_3"}) {
      for (int mode : {2, 1}) cases.push_back(StageCase{set, print, mode});
    }
  }
  return cases;
}

// Both tests skip when this folder is absent.
std::filesystem::path StagesDir() { return ConformanceDir() / "stages"; }

// The minutiae list at the end of the stage text: lines after the "# minutiae" header.
std::vector<std::string> ExpectedMinutiae(const std::filesystem::path& path) {
  // Everything before the "# minutiae" header is ignored. After it, empty lines and lines starting
  // with '#' are skipped.
  std::ifstream in(path);
  std::string line;
  std::vector<std::string> lines;
  bool inList = false;
  while (std::getline(in, line)) {
    // rfind with position 0 matches only when the line starts with the header text.
    if (line.rfind("# minutiae", 0) == 0) {
      inList = true;
    } else if (inList && !line.empty() && line[0] != '#') {
      std::istringstream fields(line);
      int x, y, type, dirX, dirY;
      // The five fields are read as integers and joined again with single spaces, so any spacing
      // in the file still compares equal to the text built from the table.
      fields >> x >> y >> type >> dirX >> dirY;
      lines.push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(type) + " " +
                      std::to_string(dirX) + " " + std::to_string(dirY));
    }
  }
  // A file without the header fails here but still returns an empty list, so the minutiae
  // comparison reports on its own as well.
  EXPECT_TRUE(inList) << "no minutiae list in " << path;
  return lines;
}

// The PGM bytes are used directly as skeleton labels, with no conversion.
Skeleton ReadSkeleton(const std::filesystem::path& path) {
  GreyImage grey = ReadPgm(path);
  return Skeleton{grey.width, grey.height, std::move(grey.pixels)};
}

// Counts the differing pixels and names the first few.
::testing::AssertionResult SameImage(const Skeleton& actual, const std::filesystem::path& expectedPath) {
  const GreyImage expected = ReadPgm(expectedPath);
  // Sizes are checked first because the pixel loop below indexes both images with the actual
  // width.
  if (expected.width != actual.width || expected.height != actual.height) {
    return ::testing::AssertionFailure() << "size differs from " << expectedPath.filename();
  }
  int64_t differing = 0;
  std::ostringstream first;
  for (int32_t y = 0; y < actual.height; ++y) {
    for (int32_t x = 0; x < actual.width; ++x) {
      const size_t i = static_cast<size_t>(y) * actual.width + x;
      if (actual.pixels[i] == expected.pixels[i]) continue;
      // Every differing pixel is counted, but only the first five in raster order are described.
      if (++differing > 5) continue;
      first << " (" << x << "," << y << ") " << int{actual.pixels[i]} << "/" << int{expected.pixels[i]};
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ from " << expectedPath.filename()
                                       << " (actual/expected):" << first.str();
}

TEST(ExtractionConformance, StagesLabelsAndMinutiaeMatch) {
  if (!HaveDir(StagesDir())) GTEST_SKIP() << "no conformance stages";
  // Listed in the order the passes run below; each index is paired with the pass just before its
  // comparison.
  const char* stepFiles[] = {"_extract1_trim_edges.pgm", "_extract2_remove_corners.pgm",
                             "_extract3_remove_four_neighbour_pixels.pgm", "_extract4_mark_edge_ends.pgm",
                             "_extract5_mark_candidates.pgm"};
  for (const StageCase& c : StageCases()) {
    SCOPED_TRACE(c.Stem());
    Skeleton image = ReadSkeleton(StagesDir() / (c.Stem() + "_skeleton.pgm"));
    TableOver owner(image);
    MinutiaTable& table = owner.table;
    // The first step file decides the path. If it exists, the five passes run one by one with each
    // result compared, and then detection runs. Otherwise ExtractMinutiae runs the whole
    // extraction at once. Each comparison reads `image` while the passes write `table.image`, so
    // these checks rely on the table working on image's own pixels.
    if (std::filesystem::exists(StagesDir() / (c.Stem() + stepFiles[0]))) {
      // Step by step, each compared with what the other implementation left behind.
      TrimEdges(table.image, table.width, table.height);
      EXPECT_TRUE(SameImage(image, StagesDir() / (c.Stem() + stepFiles[0])));
      RemoveCorners(table.image, table.width, table.height);
      EXPECT_TRUE(SameImage(image, StagesDir() / (c.Stem() + stepFiles[1])));
      RemoveFourNeighbourPixels(table.image, table.width, table.height);
      EXPECT_TRUE(SameImage(image, StagesDir() / (c.Stem() + stepFiles[2])));
      MarkEdgeEnds(table.image, table.width, table.height);
      EXPECT_TRUE(SameImage(image, StagesDir() / (c.Stem() + stepFiles[3])));
      MarkCandidates(table.image, table.width, table.height);
      EXPECT_TRUE(SameImage(image, StagesDir() / (c.Stem() + stepFiles[4])));
      EXPECT_TRUE(DetectMinutiae(table));
    } else {
      EXPECT_TRUE(ExtractMinutiae(table));
    }
    EXPECT_TRUE(SameImage(image, StagesDir() / (c.Stem() + "_labels.pgm")));
    // ToArt is applied to both lists, so the comparison is in append order, not sorted.
    EXPECT_EQ(ToArt(Listed(table)), ToArt(ExpectedMinutiae(StagesDir() / (c.Stem() + ".txt"))));
  }
}

// Whatever the print: positions inside the image, types 1 and 3 only, direction points at most
// 20 pixels away (Chebyshev). Reports the median count and the time of one extraction.
TEST(ExtractionConformance, RealMinutiaeArePlausible) {
  if (!HaveDir(StagesDir())) GTEST_SKIP() << "no conformance stages";
  std::vector<int32_t> counts;
  double totalMicroseconds = 0;
  int32_t timedRuns = 0;
  for (const StageCase& c : StageCases()) {
    SCOPED_TRACE(c.Stem());
    const Skeleton skeleton = ReadSkeleton(StagesDir() / (c.Stem() + "_skeleton.pgm"));
    // Each repeat starts from a fresh copy, because extraction rewrites the pixels in place.
    constexpr int kRepeats = 20;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
      Skeleton image = skeleton;
      TableOver owner(image);
      // Only ExtractMinutiae is timed; the copy and the table setup are left out.
      const auto start = std::chrono::steady_clock::now();
      EXPECT_TRUE(ExtractMinutiae(owner.table));
      totalMicroseconds += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      ++timedRuns;
      // The input is the same on every repeat, so the count and the properties are taken from the
      // first run only. Later runs only add to the timing.
      if (repeat > 0) continue;
      const MinutiaTable& table = owner.table;
      counts.push_back(table.count);
      for (int32_t i = 0; i < table.count; ++i) {
        const Minutia& m = table.minutiae[i];
        EXPECT_TRUE(m.x >= 0 && m.x < table.width && m.y >= 0 && m.y < table.height) << i;
        EXPECT_TRUE(m.dirX >= 0 && m.dirX < table.width && m.dirY >= 0 && m.dirY < table.height) << i;
        EXPECT_TRUE(m.type == MinutiaEnding || m.type == MinutiaBifurcation) << i;
        // Chebyshev distance: a point 20 across and 5 down is 20 away, which is the limit.
        EXPECT_LE(std::max(std::abs(m.dirX - m.x), std::abs(m.dirY - m.y)), kTraceLength) << i;
      }
    }
  }
  std::sort(counts.begin(), counts.end());
  // For an even count the median averages the two middle values, e.g. {10, 12, 15, 20} gives (12 +
  // 15) / 2 = 13.5. For an odd count both indices name the same element.
  const double median = (counts[(counts.size() - 1) / 2] + counts[counts.size() / 2]) / 2.0;
  // The time shown is the mean over every timed run, including repeats, across all cases.
  std::printf("[ figures  ] minutiae per image: median %.1f (min %d, max %d, %zu images); ExtractMinutiae %.1f us\n",
              median, counts.front(), counts.back(), counts.size(), totalMicroseconds / timedRuns);
}

}  // namespace
}  // namespace quorix::test
