// The stages against the expected outputs of the shared prints: per filter pass the orientation
// field, the masks, the three frequency fields, the first pass's binary image and the skeleton,
// entry for entry. EnhanceImage must give the same skeleton as the stages driven one by one.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "enhance/enhance.h"
#include "enhance_fixture.h"
#include "support/test_data.h"

namespace quorix::test {
namespace {

namespace fs = std::filesystem;
using namespace quorix::enhance;

// One grid of the stage file: "." entries are not compared.
struct Grid {
  // Rows and columns come from the section header; entries hold rows * columns text fields in row
  // order.
  int32_t rows = 0;
  int32_t columns = 0;
  std::vector<std::string> entries;
};

// Sections "# pass <p> <name> (<r> rows x <c> columns; ...)", keyed "<p> <name>".
std::map<std::string, Grid> ReadStageFile(const fs::path& path) {
  std::map<std::string, Grid> grids;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 matches only at the start of the line.
    if (line.rfind("# pass ", 0) != 0) continue;
    const size_t open = line.find(" (");
    const size_t shape = line.find(" rows x ");
    if (open == std::string::npos || shape == std::string::npos) continue;
    // In "# pass 1 orientation (30 rows x 24 columns; ...)" the key is "1 orientation": the text
    // from offset 7 up to " (".
    const std::string key = line.substr(7, open - 7);
    // rowsStart is just after the last '(' before " rows x ", so stoi reads 30 there; shape + 8
    // skips " rows x ", and stoi reads 24 and stops at " columns".
    const size_t rowsStart = line.rfind('(', shape) + 1;
    Grid grid;
    grid.rows = std::stoi(line.substr(rowsStart, shape - rowsStart));
    grid.columns = std::stoi(line.substr(shape + 8));
    // Reads at most rows lines and stops early at the end of the file; the size check below
    // catches a short grid.
    for (int32_t r = 0; r < grid.rows && std::getline(in, line); ++r) {
      std::istringstream fields(line);
      std::string entry;
      while (fields >> entry) grid.entries.push_back(entry);
    }
    EXPECT_EQ(grid.entries.size(), static_cast<size_t>(grid.rows * grid.columns)) << key;
    // A later section with the same key replaces an earlier one.
    grids[key] = grid;
  }
  return grids;
}

struct Tally {
  int64_t matched = 0;
  int64_t differing = 0;
};

// Templated on the element type, so one comparer serves the orientation field, the mask and the
// frequency fields.
template <class T>
void CompareGrid(const std::map<std::string, Grid>& grids, const std::string& key, const T* actual, int32_t bw,
                 int32_t bh, Tally& tally) {
  const auto found = grids.find(key);
  ASSERT_NE(found, grids.end()) << "no section " << key;
  const Grid& grid = found->second;
  ASSERT_EQ(grid.rows, bh) << key;
  ASSERT_EQ(grid.columns, bw) << key;
  int32_t reported = 0;
  for (int32_t i = 0; i < bw * bh; ++i) {
    // Entries written "." count neither as matched nor as differing.
    if (grid.entries[static_cast<size_t>(i)] == ".") continue;
    // Both sides are widened to int64, so signed and unsigned fields compare as numbers.
    const int64_t expected = std::stoll(grid.entries[static_cast<size_t>(i)]);
    if (expected == static_cast<int64_t>(actual[i])) {
      ++tally.matched;
      continue;
    }
    ++tally.differing;
    // Every difference is counted, but only the first five of each grid are reported.
    if (reported++ < 5) {
      ADD_FAILURE() << key << " block (" << i % bw << ", " << i / bw << "): expected " << expected << ", got "
                    << static_cast<int64_t>(actual[i]);
    }
  }
}

// Pixel for pixel against a PGM of exactly W x H; the tally and the report limit work as in
// CompareGrid.
void CompareImage(const fs::path& path, const uint8_t* actual, int32_t W, int32_t H, Tally& tally) {
  const GreyImage expected = ReadPgm(path);
  ASSERT_EQ(expected.width, W) << path;
  ASSERT_EQ(expected.height, H) << path;
  int32_t reported = 0;
  for (int32_t i = 0; i < W * H; ++i) {
    if (expected.pixels[static_cast<size_t>(i)] == actual[i]) {
      ++tally.matched;
      continue;
    }
    ++tally.differing;
    if (reported++ < 5) {
      ADD_FAILURE() << path.filename() << " pixel (" << i % W << ", " << i / W << "): expected "
                    << int{expected.pixels[static_cast<size_t>(i)]} << ", got " << int{actual[i]};
    }
  }
}

struct StageCase {
  std::string set;
  std::string print;
  int16_t mode;
  fs::path stem;  // the folder and the file name before ".txt"
};

// Stage files are named "<set>_<print>_mode<m>.txt"; for example, "db_101_1_mode2.txt" gives print
// "101_1", mode 2 and stem "db_101_1_mode2".
std::vector<StageCase> StageCases() {
  std::vector<StageCase> cases;
  const fs::path folder = ConformanceDir() / "stages";
  if (!HaveDir(folder)) return cases;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".txt") continue;
    for (const std::string& set : FingerprintSets()) {
      if (name.rfind(set + "_", 0) != 0) continue;
      // The last "_mode" is used, so a print name may itself hold underscores; the 5 added skips
      // "_mode", and stoi stops at ".txt".
      const size_t modeAt = name.rfind("_mode");
      StageCase c;
      c.set = set;
      c.print = name.substr(set.size() + 1, modeAt - set.size() - 1);
      c.mode = static_cast<int16_t>(std::stoi(name.substr(modeAt + 5)));
      // Dropping the 4 characters of ".txt" leaves the stem that the expected PGM file names
      // extend.
      c.stem = folder / name.substr(0, name.size() - 4);
      cases.push_back(c);
    }
  }
  // Sorted by stem, so the cases run and print in the same order on every directory listing.
  std::sort(cases.begin(), cases.end(), [](const StageCase& a, const StageCase& b) { return a.stem < b.stem; });
  return cases;
}

TEST(EnhanceConformance, StagesMatchTheSharedPrints) {
  const std::vector<StageCase> cases = StageCases();
  if (cases.empty()) GTEST_SKIP() << "no conformance stages folder";
  Tally total;
  int32_t run = 0;
  for (const StageCase& c : cases) {
    const fs::path imagePath = FingerprintSetDir(c.set) / (c.print + ".pgm");
    // A stage file whose print is absent is skipped and does not count as run.
    if (!fs::exists(imagePath)) continue;
    SCOPED_TRACE(c.stem.filename().string());
    ++run;
    const GreyImage input = ReadPgm(imagePath);
    const int32_t W = input.width;
    const int32_t H = input.height;
    const std::map<std::string, Grid> grids = ReadStageFile(c.stem.string() + ".txt");
    ScopedWorkingSet scoped(W, H, c.mode);
    WorkingSet& set = scoped.set;
    const int32_t B = set.blockSize;
    // Integer division drops partial blocks at the right and bottom edges, matching the grid
    // shapes in the stage files.
    const int32_t bw = W / B;
    const int32_t bh = H / B;

    std::vector<uint8_t> working(input.pixels);
    StretchContrast(input.pixels.data(), working.data(), W * H, 255, 0);
    // Mode 2 filters once; the other modes filter twice, and the second pass works on the first
    // pass's output.
    const int passes = c.mode == 2 ? 1 : 2;
    Tally tally;
    for (int pass = 1; pass <= passes; ++pass) {
      const std::string p = std::to_string(pass) + " ";
      ComputeOrientationField(working.data(), W, H, B, set.orientationField, set.blockMask, set.scratch.blockCos2,
                              set.scratch.blockSin2);
      CompareGrid(grids, p + "orientation", set.orientationField, bw, bh, tally);
      CompareGrid(grids, p + "mask after the orientation stage", set.blockMask, bw, bh, tally);
      EstimateFrequencies(working.data(), W, H, B, set.orientationField, set.frequencyField, set.blockMask,
                          set.scratch.blockOrder);
      CompareGrid(grids, p + "frequency estimates", set.frequencyField, bw, bh, tally);
      FillInvalidFrequencies(set.frequencyField, bw, bh, set.blockMask);
      CompareGrid(grids, p + "frequency after filling invalid blocks", set.frequencyField, bw, bh, tally);
      SmoothFrequencyField(set.frequencyField, bw, bh, set.blockMask, set.scratch.frequencyCopy);
      CompareGrid(grids, p + "frequency after smoothing", set.frequencyField, bw, bh, tally);
      SegmentForeground(working.data(), W, H, B, set.blockMask, set.segmentationThreshold);
      CompareGrid(grids, p + "mask after segmentation", set.blockMask, bw, bh, tally);
      GaborBinarize(working.data(), set.filteredImage, set.orientationField, set.frequencyField, set.blockMask, B, W, H,
                    scoped.Gabor());
      // Only the first pass has a filtered image to compare with.
      if (pass == 1) CompareImage(c.stem.string() + "_filtered_pass1.pgm", set.filteredImage, W, H, tally);
      // The filtered image becomes the input of the next pass, or of the thinning after the last
      // pass.
      std::memcpy(working.data(), set.filteredImage, static_cast<size_t>(W * H));
    }
    // Thinning writes the skeleton back into working, which is then compared and used as the
    // reference for EnhanceImage.
    ThinRidges(set.filteredImage, W, H, working.data(), set.scratch.peelPlanes);
    CompareImage(c.stem.string() + "_skeleton.pgm", working.data(), W, H, tally);

    // The whole sequence on a fresh working set gives the same skeleton.
    ScopedWorkingSet fresh(W, H, c.mode);
    // Filled with 7, so a pixel that EnhanceImage leaves unwritten shows as a difference.
    std::vector<uint8_t> enhanced(static_cast<size_t>(W * H), 7);
    EnhanceImage(fresh.set, input.pixels.data(), enhanced.data());
    EXPECT_EQ(enhanced, working) << "EnhanceImage differs from the stages driven one by one";

    std::printf("[ stages   ] %s: %lld entries matched, %lld differ\n", c.stem.filename().c_str(),
                static_cast<long long>(tally.matched), static_cast<long long>(tally.differing));
    total.matched += tally.matched;
    total.differing += tally.differing;
  }
  // Skips the test when no case found its print; the stage files alone are not enough.
  if (run == 0) GTEST_SKIP() << "no shared prints for the stage files";
  std::printf("[ stages   ] all: %lld entries matched, %lld differ\n", static_cast<long long>(total.matched),
              static_cast<long long>(total.differing));
}

}  // namespace
}  // namespace quorix::test
