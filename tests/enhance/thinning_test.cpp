// Ridge thinning on hand-drawn images: whole chain and single steps.
#include <gtest/gtest.h>

#include <random>

#include "enhance_fixture.h"
#include "plain_forms.h"
#include "support/test_data.h"

namespace quorix::test {
namespace {

using namespace quorix::enhance;
using Rows = std::vector<std::string>;

// The output starts at 9 and the peel planes at a non-zero pattern, so a result cannot come from
// leftover buffer contents. PeelPlaneWords gives the plane size for the image.
std::vector<uint8_t> Thin(const Drawing& d) {
  std::vector<uint8_t> working(d.pixels.size(), 9);
  std::vector<uint64_t> planes(PeelPlaneWords(d.width, d.height), 0xEEEEEEEEEEEEEEEEULL);
  ThinRidges(d.pixels.data(), d.width, d.height, working.data(), planes.data());
  return working;
}

TEST(ThinRidges, ReducesShapesToTheirSkeleton) {
  struct Case {
    const char* name;
    Rows input;
    Rows expected;
  };
  const Case cases[] = {
      {"3-wide vertical bar: middle column without its ends",
       {".........", ".........", "...###...", "...###...", "...###...", "...###...", "...###...", "...###...",
        "...###...", "...###...", ".........", "........."},
       {".........", ".........", ".........", "....#....", "....#....", "....#....", "....#....", "....#....",
        "....#....", ".........", ".........", "........."}},
      {"3 x 10 horizontal bar: middle row without its ends",
       {"..............", "..............", "..............", "..##########..", "..##########..", "..##########..",
        "..............", "..............", ".............."},
       {"..............", "..............", "..............", "..............", "...########...", "..............",
        "..............", "..............", ".............."}},
      {"5 x 5 square: its centre",
       {"...........", "...........", "...........", "...#####...", "...#####...", "...#####...", "...#####...",
        "...#####...", "...........", "...........", "..........."},
       {"...........", "...........", "...........", "...........", "...........", ".....#.....", "...........",
        "...........", "...........", "...........", "..........."}},
      {"2-high bar: the lower row",
       {"............", "............", "..########..", "..########..", "............", "............"},
       {"............", "............", "............", "..########..", "............", "............"}},
      {"2 x 2 square: the lower two",
       {"......", "......", "..##..", "..##..", "......", "......"},
       {"......", "......", "......", "..##..", "......", "......"}},
      {"isolated pixel",
       {".......", ".......", ".......", "...#...", ".......", ".......", "......."},
       {".......", ".......", ".......", "...#...", ".......", ".......", "......."}},
  };
  // Each case is drawn, run through the whole chain and read back as rows for comparison.
  for (const Case& c : cases) {
    const Drawing d = Draw(c.input);
    EXPECT_EQ(Picture(Thin(d), d.width), c.expected) << c.name;
  }
}

using Step = void (*)(const uint8_t*, int32_t, int32_t, uint8_t*);

// Adapts PeelRidges to the Step signature, allocating the planes it needs for this size.
void Peel(const uint8_t* source, int32_t W, int32_t H, uint8_t* destination) {
  std::vector<uint64_t> planes(PeelPlaneWords(W, H), 0xEEEEEEEEEEEEEEEEULL);  // the guards are cleared
  PeelRidges(source, W, H, destination, planes.data());
}

// The two-wide shapes show how the work is split: peeling leaves them whole and ThinningPass
// removes the upper row. The full image shows which rows and columns each step leaves alone.
TEST(ThinningSteps, EachStepAlone) {
  struct Case {
    const char* name;
    Step step;
    Rows input;
    Rows expected;
  };
  const Rows twoHigh = {"............", "............", "..########..", "..########..", "............"};
  const Rows square2 = {"......", "......", "..##..", "..##..", "......", "......"};
  const Rows full = {"##########", "##########", "##########", "##########", "##########", "##########"};
  const Case cases[] = {
      {"peeling leaves a 2-high bar", Peel, twoHigh, twoHigh},
      {"thinning takes its upper row",
       ThinningPass,
       twoHigh,
       {"............", "............", "............", "..########..", "............"}},
      {"peeling leaves a 2 x 2 square", Peel, square2, square2},
      {"thinning takes its upper two",
       ThinningPass,
       square2,
       {"......", "......", "......", "..##..", "......", "......"}},
      {"peeling a 5 x 5 square",
       Peel,
       {".........", ".........", "..#####..", "..#####..", "..#####..", "..#####..", "..#####..", ".........",
        "........."},
       {".........", ".........", ".........", ".........", "....#....", ".........", ".........", ".........",
        "........."}},
      {"staircase corner",
       RemoveStaircase,
       {"..........", "..........", "..........", "..........", "..........", ".....##...", "......##..", ".........."},
       {"..........", "..........", "..........", "..........", "..........", ".....#....", "......##..",
        ".........."}},
      // Peeling never touches the top two rows or the two outer columns on each side, but visits
      // the last two rows, below which it reads clear: the block is eaten from below, row by row.
      {"peeling a full image",
       Peel,
       full,
       {"##########", "##########", "##......##", "##......##", "##......##", "##......##"}},
      {"thinning keeps the outer ring", ThinningPass, full, full},
      {"staircase removal keeps the outer ring", RemoveStaircase, full, full},
  };
  // Each step gets a freshly drawn input and an output prefilled with 9.
  for (const Case& c : cases) {
    const Drawing d = Draw(c.input);
    std::vector<uint8_t> out(d.pixels.size(), 9);
    c.step(d.pixels.data(), d.width, d.height, out.data());
    EXPECT_EQ(Picture(out, d.width), c.expected) << c.name;
  }
}

// Peeling by neighbourhood table, near the last deletions only, equals peeling by the rules, on noise, thick blobs and
// the binary images of real prints.
TEST(PeelRidges, TableDrivenSweepsEqualThePlainRules) {
  // The inputs are noise, thick blobs and the filtered images of real prints, all compared below.
  std::vector<Drawing> images;
  std::mt19937 random(3);
  // Includes sizes where the plain sweep visits no pixel (1 × 1, widths under 5, heights under 3),
  // where both forms must reduce to a copy.
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {4, 9}, {5, 1}, {5, 2}, {6, 3}, {7, 7}, {40, 31}, {97, 64}};
  for (const auto& [W, H] : sizes) {
    // Density is in tenths: a pixel is set when random() % 10 falls below it, so 2 sets about a
    // fifth.
    for (const uint32_t density : {2u, 5u, 9u}) {  // tenths set
      Drawing d{W, H, std::vector<uint8_t>(static_cast<size_t>(W * H))};
      for (uint8_t& v : d.pixels) v = random() % 10 < density ? 255 : 0;
      images.push_back(d);
    }
    Drawing blobs{W, H, std::vector<uint8_t>(static_cast<size_t>(W * H))};
    for (int32_t y = 0; y < H; ++y) {
      // Cells 7 wide and 5 high, with two of every three diagonal bands set, give thick shapes
      // with many edges and corners.
      for (int32_t x = 0; x < W; ++x) blobs.pixels[static_cast<size_t>(y * W + x)] = (x / 7 + y / 5) % 3 != 0 ? 255 : 0;
    }
    images.push_back(blobs);
  }
  for (const std::string& name : FingerprintSets()) {
    // Only one named print per set is used; sets without it are skipped.
    const auto path = FingerprintSetDir(name) / "103_4.pgm";
    if (!std::filesystem::exists(path)) continue;
    const GreyImage input = ReadPgm(path);
    ScopedWorkingSet scoped(input.width, input.height, 1);
    std::vector<uint8_t> working(input.pixels);
    StretchContrast(input.pixels.data(), working.data(), input.width * input.height, 255, 0);
    // Mirrors the two-pass sequence after the stretch: each pass filters the previous pass's
    // output, and both filtered images join the inputs.
    for (int pass = 0; pass < 2; ++pass) {
      FilterPass(scoped.set, working.data());
      working.assign(scoped.set.filteredImage, scoped.set.filteredImage + working.size());
      images.push_back(Drawing{input.width, input.height, working});
    }
  }
  for (const Drawing& d : images) {
    std::vector<uint8_t> fast(d.pixels.size(), 9);
    // The table-driven PeelRidges, reached through Peel, must match the rule-by-rule sweeps byte
    // for byte on every input.
    Peel(d.pixels.data(), d.width, d.height, fast.data());
    std::vector<uint8_t> plain(d.pixels.size(), 9);
    PlainPeelRidges(d.pixels.data(), d.width, d.height, plain.data());
    EXPECT_EQ(fast, plain) << d.width << "x" << d.height;
  }
}

}  // namespace
}  // namespace quorix::test
