// The Gabor kernel and the block binarization, and the fast filter against its plain form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "enhance/enhance.h"
#include "enhance_fixture.h"
#include "plain_forms.h"
#include "support/test_data.h"

namespace quorix::test {
namespace {

using namespace quorix::enhance;

int32_t KernelAt(const int32_t* kernel, int32_t dx, int32_t dy) { return kernel[(dy + 5) * 10 + (dx + 5)]; }

TEST(GaborKernel, CentreIs1024ForEveryOrientationAndFrequency) {
  int32_t kernel[kGaborKernelSize];
  for (const int32_t theta : {-90, -45, -1, 0, 17, 45, 90}) {
    for (const int32_t f : {-1, 41, 128, 341}) {
      BuildGaborKernel(theta, f, kernel);
      EXPECT_EQ(KernelAt(kernel, 0, 0), 1024) << theta << " " << f;
    }
  }
}

TEST(GaborKernel, FromTheEnvelopeOfItsOrientationEqualsPerCoefficient) {
  double envelope[kGaborKernelSize];
  int32_t fromEnvelope[kGaborKernelSize];
  int32_t plain[kGaborKernelSize];
  for (int32_t theta = -90; theta <= 90; ++theta) {
    BuildGaborEnvelope(theta, envelope);
    for (const int32_t f : {-1, 41, 97, 128, 200, 341}) {
      BuildGaborKernel(theta, f, envelope, fromEnvelope);
      BuildGaborKernel(theta, f, plain);
      ASSERT_TRUE(std::equal(plain, plain + kGaborKernelSize, fromEnvelope)) << theta << " " << f;
    }
  }
}

// θ = 0, f = 128: a Gaussian times a wave of period 8 along y; θ = 90 is its transpose.
TEST(GaborKernel, HorizontalRidgesOfPeriodEight) {
  int32_t k0[kGaborKernelSize];
  int32_t k90[kGaborKernelSize];
  BuildGaborKernel(0, 128, k0);
  BuildGaborKernel(90, 128, k90);
  const double wave[] = {-0.707, -1.0, -0.707, 0.0, 0.707, 1.0, 0.707, 0.0, -0.707, -1.0};  // dy = −5 .. 4
  for (int32_t dy = -5; dy <= 4; ++dy) {
    for (int32_t dx = -5; dx <= 4; ++dx) {
      const double expected = 1024.0 * std::exp(-(dx * dx + dy * dy) / 32.0) * wave[dy + 5];
      EXPECT_NEAR(KernelAt(k0, dx, dy), expected, 1024.0 * 0.001 + 1.0) << dx << "," << dy;
      EXPECT_EQ(KernelAt(k90, dy, dx), KernelAt(k0, dx, dy)) << dx << "," << dy;
    }
  }
  EXPECT_EQ(KernelAt(k0, 3, 0), static_cast<int32_t>(1024.0 * std::exp(-9.0 / 32.0)));
  EXPECT_GT(KernelAt(k0, -5, 0), 0);  // five taps left and up, four right and down, no mirroring
}

TEST(BinarizeBlock, ComparesWithTheMeanTruncatedTowardZero) {
  struct Case {
    const char* name;
    int32_t fill;  // every response but the first
    int32_t first;
    uint8_t firstOut;
    uint8_t othersOut;
  };
  const Case cases[] = {
      // Sum −255: the mean is 0 (not −1), so a response of 0 is not above it.
      {"negative sum", -1, 0, 0, 0},
      {"positive", 10, 11, 255, 0},
      {"uniform", 42, 42, 0, 0},
      // 256 × 13 000 000 passes 2^31: the sum is 64-bit.
      {"large sum", 13000000, 13000001, 255, 0},
      // Mean −12 999 999.996 truncates to −12 999 999 (floored it would let the first pixel rise).
      {"large negative sum", -13000000, -12999999, 0, 0},
      {"large negative sum, pixel above", -13000000, -12999998, 255, 0},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> responses(256, c.fill);
    responses[0] = c.first;
    std::vector<uint8_t> filtered(32 * 20, 9);
    BinarizeBlock(responses.data(), 16, filtered.data(), 32, 16, 4);
    EXPECT_EQ(filtered[4 * 32 + 16], c.firstOut) << c.name;
    EXPECT_EQ(filtered[19 * 32 + 31], c.othersOut) << c.name;
    EXPECT_EQ(filtered[4 * 32 + 15], 9) << c.name << ": writes only its block";
  }
}

// Random images and fields, including blocks at every image edge and out-of-range pairs.
TEST(GaborBinarize, FastFilterEqualsThePlainForm) {
  std::mt19937 random(5);
  const std::pair<int32_t, int32_t> sizes[] = {{16, 16}, {20, 19}, {37, 52}, {64, 48}, {100, 90}, {19, 200}};
  for (const auto& [W, H] : sizes) {
    ScopedWorkingSet scoped(W, H);
    WorkingSet& set = scoped.set;
    const int32_t n = (W / 16) * (H / 16);
    std::vector<uint8_t> image(static_cast<size_t>(W * H));
    for (uint8_t& v : image) v = static_cast<uint8_t>(random());
    for (int32_t b = 0; b < n; ++b) {
      set.blockMask[b] = random() % 4 != 0 ? 1 : 0;
      set.orientationField[b] = static_cast<int32_t>(random() % 181) - 90;
      set.frequencyField[b] = b % 7 == 3 ? 500 : static_cast<int32_t>(random() % 343) - 1;
    }
    if (n > 2) {  // a repeated pair shares its kernel, a repeated θ its envelope
      set.orientationField[1] = set.orientationField[0];
      set.frequencyField[1] = set.frequencyField[0];
      set.orientationField[2] = set.orientationField[0];
      set.frequencyField[2] = set.frequencyField[0] / 2 + 20;
    }
    std::vector<uint8_t> plain(image.size());
    GaborBinarize(image.data(), set.filteredImage, set.orientationField, set.frequencyField, set.blockMask, 16, W, H,
                  scoped.Gabor());
    PlainGaborBinarize(image.data(), plain.data(), set.orientationField, set.frequencyField, set.blockMask, 16, W, H);
    EXPECT_EQ(std::vector<uint8_t>(set.filteredImage, set.filteredImage + W * H), plain) << W << "x" << H;
  }
}

// Both passes of real prints, with the fields the stages compute.
TEST(GaborBinarize, FastFilterEqualsThePlainFormOnPrints) {
  int32_t compared = 0;
  for (const std::string& name : FingerprintSets()) {
    const auto folder = FingerprintSetDir(name);
    if (!HaveDir(folder)) continue;
    const GreyImage input = ReadPgm(folder / "102_2.pgm");
    if (input.pixels.empty()) continue;
    const int32_t W = input.width;
    const int32_t H = input.height;
    ScopedWorkingSet scoped(W, H, 1);
    WorkingSet& set = scoped.set;
    std::vector<uint8_t> working(input.pixels);
    StretchContrast(input.pixels.data(), working.data(), W * H, 255, 0);
    std::vector<uint8_t> plain(working.size());
    for (int pass = 0; pass < 2; ++pass) {
      FilterPass(set, working.data());
      PlainGaborBinarize(working.data(), plain.data(), set.orientationField, set.frequencyField, set.blockMask, 16, W,
                         H);
      EXPECT_EQ(std::vector<uint8_t>(set.filteredImage, set.filteredImage + W * H), plain) << name << " " << pass;
      std::memcpy(working.data(), set.filteredImage, working.size());
      ++compared;
    }
  }
  if (compared == 0) GTEST_SKIP() << "no shared prints";
}

TEST(GaborBinarize, UniformAndBackgroundBlocksAreClear) {
  const int32_t W = 50;
  const int32_t H = 50;
  ScopedWorkingSet scoped(W, H);
  WorkingSet& set = scoped.set;
  const std::vector<uint8_t> image(static_cast<size_t>(W * H), 180);
  const uint8_t mask[9] = {1, 0, 1, 0, 1, 1, 1, 0, 1};
  for (int32_t b = 0; b < 9; ++b) {
    set.blockMask[b] = mask[b];
    set.orientationField[b] = 30;
    set.frequencyField[b] = b == 4 ? -1 : 100;
  }
  std::memset(set.filteredImage, 7, static_cast<size_t>(W * H));
  GaborBinarize(image.data(), set.filteredImage, set.orientationField, set.frequencyField, set.blockMask, 16, W, H,
                scoped.Gabor());
  // The centre block has all its taps inside: equal responses, none above the mean. Edge blocks
  // lose taps and may set pixels, but nothing outside a foreground block is set.
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      const int32_t bx = x / 16;
      const int32_t by = y / 16;
      const bool foreground = bx < 3 && by < 3 && mask[by * 3 + bx] == 1;
      const uint8_t v = set.filteredImage[y * W + x];
      ASSERT_TRUE(v == 0 || v == 255);
      if (!foreground || (bx == 1 && by == 1)) {
        ASSERT_EQ(v, 0) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace quorix::test
