// The contrast stretch, mode 3's inversion, and the sequence on degenerate images: flat images,
// images without blocks, odd sizes, and the strip outside the block grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "enhance/enhance.h"
#include "enhance_fixture.h"

namespace quorix::test {
namespace {

using namespace quorix::enhance;

TEST(StretchContrast, MapsMinToLowAndMaxToHighTruncating) {
  struct Case {
    std::vector<uint8_t> source;
    std::vector<uint8_t> expected;
  };
  // For {200, 100, 101} the minimum is 100 and the maximum 200, so 101 maps to 1 × 255 / 100 =
  // 2.55, truncated to 2.
  const Case cases[] = {
      {{100, 150, 200}, {0, 127, 255}},  // 127.5 truncated
      {{0, 17, 128, 255}, {0, 17, 128, 255}},
      {{10, 11}, {0, 255}},
      {{200, 100, 101}, {255, 0, 2}},
  };
  for (const Case& c : cases) {
    // The 9s mark any byte the stretch fails to write.
    std::vector<uint8_t> out(c.source.size(), 9);
    StretchContrast(c.source.data(), out.data(), static_cast<int32_t>(c.source.size()), 255, 0);
    EXPECT_EQ(out, c.expected);
  }
}

// Out keeps its 9s because a flat range, or a count of zero or less, returns before writing.
TEST(StretchContrast, WritesNothingForAFlatImageOrNoCount) {
  const std::vector<uint8_t> flat(5, 77);
  std::vector<uint8_t> out(5, 9);
  StretchContrast(flat.data(), out.data(), 5, 255, 0);
  EXPECT_EQ(out, std::vector<uint8_t>(5, 9));
  const std::vector<uint8_t> ramp = {1, 2, 3};
  StretchContrast(ramp.data(), out.data(), 0, 255, 0);
  StretchContrast(ramp.data(), out.data(), -3, 255, 0);
  EXPECT_EQ(out, std::vector<uint8_t>(5, 9));
}

// A ridge-like test print: concentric rings, spanning 0..255.
std::vector<uint8_t> Rings(int32_t W, int32_t H, double period) {
  std::vector<uint8_t> image(static_cast<size_t>(W * H));
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      const double r = std::hypot(x - W * 0.45, y - H * 0.55);
      image[static_cast<size_t>(y * W + x)] =
          static_cast<uint8_t>(std::lround(127.5 + 127.5 * std::cos(r * 2.0 * 3.141592653589793 / period)));
    }
  }
  // One 0 and one 255 make the image span exactly 0..255, so stretching with high 255 and low 0
  // maps each byte to itself.
  image[0] = 0;
  image[1] = 255;
  return image;
}

// Runs the whole sequence in a fresh working set. The initial fill of the output lets tests see
// whether every byte was written.
std::vector<uint8_t> Enhance(const std::vector<uint8_t>& input, int32_t W, int32_t H, int16_t mode,
                             uint8_t initial = 0) {
  ScopedWorkingSet scoped(W, H, mode);
  std::vector<uint8_t> working(input.size(), initial);
  EnhanceImage(scoped.set, input.data(), working.data());
  return working;
}

TEST(EnhanceImage, ModeThreeEqualsModeZeroOnTheInvertedImage) {
  const int32_t W = 160;
  const int32_t H = 144;
  const std::vector<uint8_t> image = Rings(W, H, 9.0);
  std::vector<uint8_t> inverted(image);
  for (uint8_t& v : inverted) v = static_cast<uint8_t>(255 - v);
  const std::vector<uint8_t> mode3 = Enhance(image, W, H, 3);
  EXPECT_EQ(mode3, Enhance(inverted, W, H, 0));
  EXPECT_NE(mode3, Enhance(image, W, H, 0));  // the inversion does something
}

// Rebuilds the sequence by hand: the stretch, one filter pass, a second pass fed the first pass's
// filtered image unless mode is 2, then thinning from the last filtered image. Modes 1, 4 and 9
// must all match the two-pass form.
TEST(EnhanceImage, ModeTwoRunsOnePassAndOtherModesTwo) {
  const int32_t W = 160;
  const int32_t H = 144;
  const std::vector<uint8_t> image = Rings(W, H, 9.0);
  for (const int16_t mode : {int16_t{1}, int16_t{2}, int16_t{4}, int16_t{9}}) {
    SCOPED_TRACE(mode);
    ScopedWorkingSet scoped(W, H, mode);
    WorkingSet& set = scoped.set;
    std::vector<uint8_t> working(image);
    StretchContrast(image.data(), working.data(), W * H, 255, 0);
    FilterPass(set, working.data());
    if (mode != 2) {
      std::memcpy(working.data(), set.filteredImage, working.size());
      FilterPass(set, working.data());
    }
    ThinRidges(set.filteredImage, W, H, working.data(), set.scratch.peelPlanes);
    EXPECT_EQ(Enhance(image, W, H, mode), working);
  }
}

// Whatever the working image held before: a flat input, or an image without blocks, ends all 0.
TEST(EnhanceImage, FlatImagesAndImagesWithoutBlocksEndAllZero) {
  struct Case {
    int32_t width;
    int32_t height;
    bool flat;
  };
  // Sizes under 16 on a side give no block; the two flat sizes give no gradient.
  const Case cases[] = {{64, 48, true}, {300, 260, true}, {15, 40, false}, {40, 15, false},
                        {1, 1, false},  {2, 100, false},  {100, 2, false}, {15, 15, false}};
  // The fixed seed gives the same noise on every run.
  std::mt19937 random(7);
  for (const Case& c : cases) {
    std::vector<uint8_t> image(static_cast<size_t>(c.width * c.height), 90);
    if (!c.flat) {
      for (uint8_t& v : image) v = static_cast<uint8_t>(random());
    }
    for (const int16_t mode : {int16_t{1}, int16_t{2}, int16_t{3}}) {
      SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " mode " << mode);
      // Filling the output with 0xAB beforehand shows that every byte is overwritten with 0.
      EXPECT_EQ(Enhance(image, c.width, c.height, mode, 0xAB), std::vector<uint8_t>(image.size(), 0));
    }
  }
}

// Odd sizes and noise: only 0 and 255, and nothing right of or below the block grid.
TEST(EnhanceImage, LeavesTheStripOutsideTheBlockGridClear) {
  const std::pair<int32_t, int32_t> sizes[] = {{16, 16},  {17, 33}, {33, 17},   {16, 300},
                                               {300, 16}, {47, 61}, {241, 250}, {250, 497}};
  std::mt19937 random(11);
  for (const auto& [W, H] : sizes) {
    std::vector<uint8_t> image = Rings(W, H, 7.0);
    // v / 2 is at most 127 and the added noise at most 127, so the sum stays within 254 and fits a
    // byte.
    for (uint8_t& v : image) v = static_cast<uint8_t>(v / 2 + random() % 128);
    for (const int16_t mode : {int16_t{1}, int16_t{2}}) {
      SCOPED_TRACE(::testing::Message() << W << "x" << H << " mode " << mode);
      const std::vector<uint8_t> out = Enhance(image, W, H, mode, 0xAB);
      // Rounds down to whole blocks: W 47 gives 32, so columns 32 to 46 must be 0.
      const int32_t gridRight = W / 16 * 16;
      const int32_t gridBottom = H / 16 * 16;
      for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
          const uint8_t v = out[static_cast<size_t>(y * W + x)];
          ASSERT_TRUE(v == 0 || v == 255) << x << "," << y;
          if (x >= gridRight || y >= gridBottom) {
            ASSERT_EQ(v, 0) << x << "," << y;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorix::test
