// Foreground segmentation: which low-contrast blocks are cleared, in which order, and how the
// divisor moves the threshold.
#include <gtest/gtest.h>

#include "enhance_fixture.h"

namespace quorix::test {
namespace {

using namespace quorix::enhance;

// A block image: blocks listed in `flat` are uniform grey (deviation 0), the others a 0/255
// checkerboard (deviation 127). The image's global deviation keeps the threshold well above 0.
struct BlockImage {
  int32_t bw;
  int32_t bh;
  std::vector<uint8_t> pixels;
};

BlockImage MakeBlocks(int32_t bw, int32_t bh, const std::vector<std::pair<int32_t, int32_t>>& flat) {
  BlockImage image{bw, bh, std::vector<uint8_t>(static_cast<size_t>(bw * 16 * bh * 16))};
  const int32_t W = bw * 16;
  for (int32_t y = 0; y < bh * 16; ++y) {
    for (int32_t x = 0; x < W; ++x) image.pixels[static_cast<size_t>(y * W + x)] = (x + y) % 2 == 0 ? 255 : 0;
  }
  for (const auto& [bx, by] : flat) {
    for (int32_t y = by * 16; y < by * 16 + 16; ++y) {
      for (int32_t x = bx * 16; x < bx * 16 + 16; ++x) image.pixels[static_cast<size_t>(y * W + x)] = 128;
    }
  }
  return image;
}

std::vector<uint8_t> Segment(const BlockImage& image, std::vector<uint8_t> mask, double divisor = 3.0) {
  SegmentForeground(image.pixels.data(), image.bw * 16, image.bh * 16, 16, mask.data(), divisor);
  return mask;
}

// The mask with the listed blocks 0.
std::vector<uint8_t> MaskWithout(int32_t bw, int32_t bh, const std::vector<std::pair<int32_t, int32_t>>& cleared) {
  std::vector<uint8_t> mask(static_cast<size_t>(bw * bh), 1);
  for (const auto& [bx, by] : cleared) mask[static_cast<size_t>(by * bw + bx)] = 0;
  return mask;
}

TEST(SegmentForeground, ClearsLowContrastBlocksAtTheBorderOrNextToBackground) {
  using Blocks = std::vector<std::pair<int32_t, int32_t>>;
  struct Case {
    const char* name;
    int32_t bw;
    int32_t bh;
    Blocks flat;        // low-contrast blocks
    Blocks background;  // mask 0 before
    Blocks cleared;     // mask 0 after
  };
  const Case cases[] = {
      {"first two block columns and rows", 8, 8, {{1, 4}, {4, 1}, {0, 0}}, {}, {{1, 4}, {4, 1}, {0, 0}}},
      {"interior with foreground around stays", 8, 8, {{4, 4}, {3, 3}}, {}, {}},
      {"high contrast never changes", 8, 8, {}, {}, {}},
      {"touching background", 8, 8, {{4, 4}}, {{5, 5}}, {{4, 4}, {5, 5}}},
      // Column by column: the left block goes first and the right one follows it.
      {"erodes along the scan", 8, 8, {{3, 4}, {4, 4}}, {{2, 4}}, {{2, 4}, {3, 4}, {4, 4}}},
      // The other way round the left block was visited before its neighbour went.
      {"does not erode against the scan", 8, 8, {{3, 4}, {4, 4}}, {{5, 4}}, {{4, 4}, {5, 4}}},
      // Fewer than 15 columns or rows: outside the grid counts as background.
      {"last column and row of a small grid", 8, 8, {{7, 4}, {4, 7}}, {}, {{7, 4}, {4, 7}}},
      // 31 block columns: the band (16 − 1) × 31 − 1 = 464 holds the last two columns (x0 464, 480).
      {"right band", 31, 6, {{29, 3}, {28, 2}}, {}, {{29, 3}}},
      {"bottom band", 6, 31, {{3, 29}, {2, 28}}, {}, {{3, 29}}},
      // 15 columns: the last one (x0 224 ≥ 224) is in the band; its left neighbour is visited
      // while it is still foreground.
      {"band of 15 columns", 15, 6, {{14, 3}, {13, 3}}, {}, {{14, 3}}},
  };
  for (const Case& c : cases) {
    const BlockImage image = MakeBlocks(c.bw, c.bh, c.flat);
    std::vector<uint8_t> expected = MaskWithout(c.bw, c.bh, c.cleared);
    EXPECT_EQ(Segment(image, MaskWithout(c.bw, c.bh, c.background)), expected) << c.name;
  }
}

TEST(SegmentForeground, FlatImageChangesNothing) {
  const BlockImage image{6, 6, std::vector<uint8_t>(96 * 96, 77)};
  const std::vector<uint8_t> mask = MaskWithout(6, 6, {{2, 2}, {0, 5}});
  EXPECT_EQ(Segment(image, mask), mask);
}

// A larger divisor gives a lower threshold: every block one divisor keeps, a larger one keeps.
TEST(SegmentForeground, LargerDivisorKeepsMore) {
  const int32_t bw = 10;
  const int32_t bh = 10;
  BlockImage image{bw, bh, std::vector<uint8_t>(160 * 160)};
  for (int32_t y = 0; y < 160; ++y) {
    for (int32_t x = 0; x < 160; ++x) {
      const int32_t amplitude = ((x / 16) * 7 + (y / 16) * 13) % 40;  // graded block contrast
      image.pixels[static_cast<size_t>(y * 160 + x)] = static_cast<uint8_t>((x + y) % 2 == 0 ? 128 + amplitude : 128);
    }
  }
  std::vector<uint8_t> previous;
  int32_t previousKept = -1;
  for (const double divisor : {1.0, 3.0, 5.0, 7.0, 20.0}) {
    const std::vector<uint8_t> mask = Segment(image, MaskWithout(bw, bh, {}), divisor);
    int32_t kept = 0;
    for (size_t b = 0; b < mask.size(); ++b) {
      kept += mask[b];
      if (!previous.empty() && previous[b] == 1) {
        EXPECT_EQ(mask[b], 1) << "divisor " << divisor << " block " << b;
      }
    }
    EXPECT_GE(kept, previousKept);
    previous = mask;
    previousKept = kept;
  }
  EXPECT_GT(previousKept, 0);
}

}  // namespace
}  // namespace quorix::test
