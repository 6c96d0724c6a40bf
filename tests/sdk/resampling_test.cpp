// Resampling to 500 ppi: exact pixels on hand-made images, the image itself at 500 ppi, a print
// drawn at 1000 ppi brought back to the very pixels it came from, and a smoothly upsampled shared
// print that still matches its finger about as well as the original does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorix/match.hpp"
#include "quorix/quorix.hpp"
#include "support/test_data.h"

namespace quorix::test {
namespace {

quorix::GreyImage Made(int32_t width, int32_t height, std::vector<uint8_t> pixels) {
  return quorix::GreyImage{width, height, std::move(pixels)};
}

quorix::GreyImage FromShared(const test::GreyImage& print) { return Made(print.width, print.height, print.pixels); }

TEST(Resampling, HandMadeImagesGiveTheirExactPixels) {
  struct Case {
    const char* name;
    quorix::GreyImage in;
    int ppi;
    quorix::GreyImage out;
  };
  const Case cases[] = {
      // Halving: each pixel the mean of its 2 x 2 block, halves rounded up.
      {"1000 ppi", Made(4, 2, {0, 255, 10, 11, 1, 0, 20, 20}), 1000, Made(2, 1, {64, 15})},
      // Doubling: centres at a quarter and three quarters between the source centres, borders repeated.
      {"250 ppi", Made(2, 1, {0, 200}), 250, Made(4, 2, {0, 50, 150, 200, 0, 50, 150, 200})},
      {"constant at 400 ppi", Made(5, 3, std::vector<uint8_t>(15, 77)), 400, Made(6, 4, std::vector<uint8_t>(24, 77))},
      {"one pixel at 2000 ppi", Made(1, 1, {9}), 2000, Made(1, 1, {9})},
  };
  for (const Case& c : cases) {
    const Result<quorix::GreyImage> got = ResampleTo500Ppi(c.in.view(), c.ppi);
    ASSERT_EQ(got.status, Status::Ok) << c.name;
    EXPECT_EQ(got.value.width, c.out.width) << c.name;
    EXPECT_EQ(got.value.height, c.out.height) << c.name;
    EXPECT_EQ(got.value.pixels, c.out.pixels) << c.name;
  }
}

TEST(Resampling, RefusalsSayWhy) {
  const std::vector<uint8_t> pixels(100, 1);
  int32_t width = 0, height = 0;
  EXPECT_EQ(quorix_resampled_size(10, 10, 199, &width, &height), QUORIX_BAD_RESOLUTION);
  EXPECT_EQ(quorix_resampled_size(10, 10, 2001, &width, &height), QUORIX_BAD_RESOLUTION);
  EXPECT_EQ(quorix_resampled_size(0, 10, 500, &width, &height), QUORIX_BAD_SIZE);
  EXPECT_EQ(quorix_resampled_size(20000, 10, 250, &width, &height), QUORIX_BAD_SIZE);  // 40000 wide at 500 ppi
  EXPECT_EQ(quorix_resampled_size(10, 10, 500, nullptr, &height), QUORIX_NULL_ARGUMENT);
  std::vector<uint8_t> out(399);
  EXPECT_EQ(quorix_resample_to_500ppi(pixels.data(), 10, 10, 250, out.data(), out.size(), &width, &height),
            QUORIX_BUFFER_TOO_SMALL);
  EXPECT_EQ(width * height, 400);
  EXPECT_EQ(quorix_resample_to_500ppi(nullptr, 10, 10, 250, out.data(), 400, &width, &height), QUORIX_NULL_ARGUMENT);
  EXPECT_EQ(ResampleTo500Ppi(ImageView{ByteView(pixels.data(), 99), 10, 10}, 500).status, Status::Truncated);
}

class ResampledPrints : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDir(FingerprintSetDir(kSet))) GTEST_SKIP() << "shared prints absent";
  }
  static constexpr const char* kSet = "fvc2002_db1_b";
  FingerprintEngine engine;
  PairComparer comparer;

  std::vector<uint8_t> Code(const quorix::GreyImage& image) { return engine.CreateFPCode(image.view()).value; }
  int Similarity(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    return comparer.Compare(PreparePrint(a).value, PreparePrint(b).value).value;
  }
};

TEST_F(ResampledPrints, At500AndFromDoubledPixelsTheRecordsAreThePrints) {
  const test::GreyImage shared = SharedPrint(kSet, "103_2.pgm");
  const quorix::GreyImage print = FromShared(shared);
  const Result<quorix::GreyImage> same = ResampleTo500Ppi(print.view(), 500);
  ASSERT_EQ(same.status, Status::Ok);
  EXPECT_EQ(same.value.pixels, print.pixels);
  const Result<quorix::GreyImage> back = ResampleTo500Ppi(FromShared(PixelsDoubled(shared)).view(), 1000);
  ASSERT_EQ(back.status, Status::Ok);
  EXPECT_EQ(back.value.pixels, print.pixels);
  EXPECT_EQ(Code(back.value), Code(print));
}

// Each print drawn smoothly at 1000 ppi (bilinear doubling), then brought back to 500 ppi: it still
// matches another impression of its finger beyond the strictest threshold, and impostors stay low
// (on these prints the similarities mostly come out exactly as the originals'; one drops 88 to 55).
TEST_F(ResampledPrints, SmoothlyUpsampledPrintsStillMatchTheirFinger) {
  for (const int finger : {101, 102, 104, 106, 108}) {
    const std::string name = std::to_string(finger);
    const quorix::GreyImage first = FromShared(SharedPrint(kSet, name + "_1.pgm"));
    const quorix::GreyImage second = FromShared(SharedPrint(kSet, name + "_2.pgm"));
    const Result<quorix::GreyImage> upsampled = ResampleTo500Ppi(first.view(), 250);
    ASSERT_EQ(upsampled.value.width, first.width * 2);
    const Result<quorix::GreyImage> back = ResampleTo500Ppi(upsampled.value.view(), 1000);
    ASSERT_EQ(back.status, Status::Ok);
    ASSERT_EQ(back.value.width, first.width);
    const int original = Similarity(Code(first), Code(second));
    const int resampled = Similarity(Code(back.value), Code(second));
    EXPECT_GE(original, kPairThresholdFmr10000) << finger;
    EXPECT_GE(resampled, kPairThresholdFmr10000) << finger << ": " << original << " -> " << resampled;
    const quorix::GreyImage other = FromShared(SharedPrint(kSet, std::to_string(finger + 1) + "_2.pgm"));
    EXPECT_LT(Similarity(Code(back.value), Code(other)), kPairThresholdFmr100) << finger;
  }
}

}  // namespace
}  // namespace quorix::test
