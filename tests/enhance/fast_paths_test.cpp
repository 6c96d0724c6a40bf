// The stages with a fast path against their plain forms, on random images of awkward sizes (every
// block at an image edge, widths around multiples of 16 and 64) and on the binary images of real
// prints: the same bytes and fields, entry for entry.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "enhance_fixture.h"
#include "plain_forms.h"
#include "support/test_data.h"

namespace quorix::test {
namespace {

using namespace quorix::enhance;

struct Size {
  int32_t width;
  int32_t height;
};

// Sizes with no block, one block, blocks against every edge, and widths on both sides of 16 and 64.
constexpr Size kSizes[] = {{3, 3},   {16, 16}, {17, 33}, {31, 47}, {32, 32},  {48, 17},
                           {63, 40}, {64, 64}, {65, 50}, {97, 81}, {130, 66}, {200, 19}};

// Noise, smooth ramps and flat patches mixed, so that blocks have every kind of contrast.
std::vector<uint8_t> TestImage(const Size& size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> image(static_cast<size_t>(size.width * size.height));
  for (int32_t y = 0; y < size.height; ++y) {
    for (int32_t x = 0; x < size.width; ++x) {
      uint8_t v = static_cast<uint8_t>(random());
      if ((x / 16 + y / 16) % 3 == 1) v = static_cast<uint8_t>((x * 7 + y * 3) % 256);
      if ((x / 16 + y / 16) % 5 == 2) v = 90;
      image[static_cast<size_t>(y * size.width + x)] = v;
    }
  }
  return image;
}

TEST(FastPaths, StretchContrastEqualsThePlainForm) {
  std::mt19937 random(1);
  for (const int32_t count : {1, 15, 16, 17, 31, 33, 1000}) {
    for (const auto& [low, high] : {std::pair{0, 255}, std::pair{40, 200}, std::pair{-20, 300}}) {
      // The extremes in the last bytes, past the vector part.
      std::vector<uint8_t> source;
      for (int32_t i = 0; i < count; ++i) {
        source.push_back(i == count - 1 ? 3 : i == count - 2 ? 250 : static_cast<uint8_t>(60 + random() % 100));
      }
      std::vector<uint8_t> fast(source.size(), 7);
      std::vector<uint8_t> plain(source.size(), 7);
      StretchContrast(source.data(), fast.data(), count, high, low);
      PlainStretchContrast(source.data(), plain.data(), count, high, low);
      EXPECT_EQ(fast, plain) << count << " " << low << ".." << high;
    }
  }
}

TEST(FastPaths, OrientationFieldEqualsThePlainForm) {
  uint32_t seed = 10;
  for (const Size& size : kSizes) {
    const std::vector<uint8_t> image = TestImage(size, seed++);
    ScopedWorkingSet scoped(size.width, size.height);
    WorkingSet& set = scoped.set;
    const int32_t n = (size.width / 16) * (size.height / 16);
    std::vector<int32_t> plainField(static_cast<size_t>(n), 77);
    std::vector<uint8_t> plainMask(static_cast<size_t>(n));
    for (int32_t b = 0; b < n; ++b) set.orientationField[b] = 77;
    ComputeOrientationField(image.data(), size.width, size.height, 16, set.orientationField, set.blockMask,
                            set.scratch.blockCos2, set.scratch.blockSin2);
    PlainOrientationField(image.data(), size.width, size.height, 16, plainField.data(), plainMask.data());
    EXPECT_EQ(std::vector<int32_t>(set.orientationField, set.orientationField + n), plainField)
        << size.width << "x" << size.height;
    EXPECT_EQ(std::vector<uint8_t>(set.blockMask, set.blockMask + n), plainMask) << size.width << "x" << size.height;
  }
}

TEST(FastPaths, SegmentationEqualsThePlainForm) {
  uint32_t seed = 30;
  for (const Size& size : kSizes) {
    const std::vector<uint8_t> image = TestImage(size, seed++);
    const int32_t n = (size.width / 16) * (size.height / 16);
    for (const double divisor : {3.0, 5.0, 7.0}) {
      std::vector<uint8_t> fast(static_cast<size_t>(n), 1);
      for (int32_t b = 0; b < n; b += 7) fast[static_cast<size_t>(b)] = 0;
      std::vector<uint8_t> plain(fast);
      SegmentForeground(image.data(), size.width, size.height, 16, fast.data(), divisor);
      PlainSegmentForeground(image.data(), size.width, size.height, 16, plain.data(), divisor);
      EXPECT_EQ(fast, plain) << size.width << "x" << size.height << " / " << divisor;
    }
  }
}

// Blocks taken grouped by orientation, their windows shared, against one plain estimate per block.
TEST(FastPaths, GroupedFrequencyEstimatesEqualThePlainForm) {
  std::mt19937 random(50);
  uint32_t seed = 50;
  for (const Size& size : kSizes) {
    const std::vector<uint8_t> image = TestImage(size, seed++);
    ScopedWorkingSet scoped(size.width, size.height);
    WorkingSet& set = scoped.set;
    const int32_t bw = size.width / 16;
    const int32_t n = bw * (size.height / 16);
    for (int32_t b = 0; b < n; ++b) {
      set.blockMask[b] = random() % 5 != 0 ? 1 : 0;
      set.orientationField[b] = b % 4 == 0 ? 30 : static_cast<int32_t>(random() % 181) - 90;  // some θ repeat
      set.frequencyField[b] = 999;
    }
    EstimateFrequencies(image.data(), size.width, size.height, 16, set.orientationField, set.frequencyField,
                        set.blockMask, set.scratch.blockOrder);
    for (int32_t b = 0; b < n; ++b) {
      const int32_t expected = set.blockMask[b] == 1
                                   ? EstimateBlockFrequency(image.data(), size.width, size.height, (b % bw) * 16,
                                                            (b / bw) * 16, 16, set.orientationField[b])
                                   : 999;
      ASSERT_EQ(set.frequencyField[b], expected) << size.width << "x" << size.height << " block " << b;
    }
  }
}

// A frequency estimate needs varied signatures: the whole stage on a ridge-like image, every θ.
TEST(FastPaths, FrequencyEstimatesForEveryOrientation) {
  const int32_t W = 160;
  const int32_t H = 160;
  std::vector<uint8_t> image(static_cast<size_t>(W * H));
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      image[static_cast<size_t>(y * W + x)] = static_cast<uint8_t>((x * x / 7 + y * 3) % 9 < 4 ? 220 : 30);
    }
  }
  ScopedWorkingSet scoped(W, H);
  WorkingSet& set = scoped.set;
  const int32_t n = 100;
  for (int32_t theta = -90; theta <= 90; ++theta) {
    for (int32_t b = 0; b < n; ++b) {
      set.blockMask[b] = 1;
      set.orientationField[b] = theta;
    }
    EstimateFrequencies(image.data(), W, H, 16, set.orientationField, set.frequencyField, set.blockMask,
                        set.scratch.blockOrder);
    for (int32_t b = 0; b < n; ++b) {
      ASSERT_EQ(set.frequencyField[b],
                EstimateBlockFrequency(image.data(), W, H, (b % 10) * 16, (b / 10) * 16, 16, theta))
          << "θ " << theta << " block " << b;
    }
  }
}

TEST(FastPaths, EnvelopeOfThetaIsThatOfMinusTheta) {
  double plus[kGaborKernelSize];
  double minus[kGaborKernelSize];
  for (int32_t theta = 0; theta <= 90; ++theta) {
    BuildGaborEnvelope(theta, plus);
    BuildGaborEnvelope(-theta, minus);
    for (int32_t i = 0; i < kGaborKernelSize; ++i) {
      ASSERT_EQ(plus[i], minus[i]) << theta << " tap " << i;
      ASSERT_EQ(plus[i], GaborEnvelope(i % 10 - 5, i / 10 - 5, -theta)) << theta << " tap " << i;
    }
  }
}

std::vector<uint8_t> Thin(const std::vector<uint8_t>& filtered, int32_t W, int32_t H) {
  std::vector<uint8_t> working(filtered.size(), 9);
  std::vector<uint64_t> planes(PeelPlaneWords(W, H), 0xEEEEEEEEEEEEEEEEULL);
  ThinRidges(filtered.data(), W, H, working.data(), planes.data());
  return working;
}

// Binary images stay bit planes through the three steps; any other byte sends the last two steps
// back to bytes. Both against the byte forms, also on rows of several 64-word chunks.
TEST(FastPaths, ThinningOnBitPlanesEqualsThePlainForm) {
  std::mt19937 random(70);
  std::vector<Size> sizes(std::begin(kSizes), std::end(kSizes));
  sizes.push_back({4200, 12});
  sizes.push_back({5, 300});
  for (const Size& size : sizes) {
    for (const bool binary : {true, false}) {
      std::vector<uint8_t> filtered(static_cast<size_t>(size.width * size.height));
      for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
          const bool thick = (x / 9 + y / 6) % 3 != 0;  // blobs up to 9 wide
          filtered[static_cast<size_t>(y * size.width + x)] = thick || random() % 4 == 0 ? 255 : 0;
        }
      }
      if (!binary) {
        for (size_t i = 0; i < filtered.size(); i += 37) filtered[i] = 7;
      }
      std::vector<uint8_t> plain(filtered.size(), 9);
      PlainThinRidges(filtered.data(), size.width, size.height, plain.data());
      EXPECT_EQ(Thin(filtered, size.width, size.height), plain)
          << size.width << "x" << size.height << (binary ? " binary" : " with other bytes");
    }
  }
}

// Peeling decides after its first sweep only near the last deletions, in words of 64 pixels kept
// in chunks of 64 words: dense noise across a word boundary brings deletions whose effect crosses
// into the next word, either way. The same noise across the chunk boundary of a wide image (column
// 4096) must peel as it does across a word boundary (column 64).
TEST(FastPaths, PeelingAcrossWordBoundariesEqualsThePlainForm) {
  std::mt19937 random(90);
  constexpr int32_t kBand = 16;
  const int32_t W = 150;
  const int32_t H = 12;
  const int32_t wideW = 4200;
  std::vector<uint64_t> planes(PeelPlaneWords(wideW, H));
  const int32_t trials = 20000 / DataStride();  // the first differences show within 2 500
  for (int32_t trial = 0; trial < trials; ++trial) {
    std::vector<uint8_t> band(static_cast<size_t>(kBand * H), 0);
    const uint32_t density = 30 + random() % 60;  // percent
    for (int32_t y = 2; y < H - 2; ++y) {
      for (int32_t x = 0; x < kBand; ++x) band[static_cast<size_t>(y * kBand + x)] = random() % 100 < density ? 255 : 0;
    }
    auto peel = [&](int32_t width, int32_t at) {
      std::vector<uint8_t> image(static_cast<size_t>(width * H), 0);
      for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < kBand; ++x)
          image[static_cast<size_t>(y * width + at + x)] = band[static_cast<size_t>(y * kBand + x)];
      }
      std::vector<uint8_t> fast(image.size());
      PeelRidges(image.data(), width, H, fast.data(), planes.data());
      if (width == W) {
        std::vector<uint8_t> plain(image.size());
        PlainPeelRidges(image.data(), width, H, plain.data());
        EXPECT_EQ(Picture(fast, width), Picture(plain, width)) << "trial " << trial;
      }
      std::vector<uint8_t> peeled;
      for (int32_t y = 0; y < H; ++y) {
        peeled.insert(peeled.end(), fast.begin() + y * width + at, fast.begin() + y * width + at + kBand);
      }
      return peeled;
    };
    const std::vector<uint8_t> acrossWords = peel(W, 64 - kBand / 2);
    ASSERT_FALSE(HasFailure()) << "trial " << trial;
    if (trial % 4 == 0) {
      ASSERT_EQ(Picture(peel(wideW, 4096 - kBand / 2), kBand), Picture(acrossWords, kBand)) << "trial " << trial;
    }
  }
}

TEST(FastPaths, ThinningOfPrintsEqualsThePlainForm) {
  int32_t compared = 0;
  for (const std::string& name : FingerprintSets()) {
    const auto path = FingerprintSetDir(name) / "104_6.pgm";
    if (!std::filesystem::exists(path)) continue;
    const GreyImage input = ReadPgm(path);
    const int32_t W = input.width;
    const int32_t H = input.height;
    ScopedWorkingSet scoped(W, H, 1);
    std::vector<uint8_t> working(input.pixels);
    StretchContrast(input.pixels.data(), working.data(), W * H, 255, 0);
    for (int pass = 0; pass < 2; ++pass) {
      FilterPass(scoped.set, working.data());
      const std::vector<uint8_t> filtered(scoped.set.filteredImage, scoped.set.filteredImage + W * H);
      std::vector<uint8_t> plain(filtered.size());
      PlainThinRidges(filtered.data(), W, H, plain.data());
      EXPECT_EQ(Thin(filtered, W, H), plain) << name << " pass " << pass;
      working = filtered;
      ++compared;
    }
  }
  if (compared == 0) GTEST_SKIP() << "no shared prints";
}

}  // namespace
}  // namespace quorix::test
