// The frequency field: the signature's mean crossings, the oriented sampling window, the fill of
// failed estimates (order and weights) and the 7 × 7 smoothing.
#include <gtest/gtest.h>

#include "enhance_fixture.h"

namespace quorix::test {
namespace {

using namespace quorix::enhance;

std::vector<int32_t> SignatureOf(int32_t (*value)(int32_t)) {
  std::vector<int32_t> s(kSignatureLength);
  for (int32_t i = 0; i < kSignatureLength; ++i) s[static_cast<size_t>(i)] = value(i);
  return s;
}

TEST(FrequencyFromSignature, CountsMeanCrossings) {
  struct Case {
    const char* name;
    int32_t (*value)(int32_t);
    int32_t expected;
  };
  const Case cases[] = {
      // Mean 50, crossings at 4, 8, …, 28: 7 × 512 / 28.
      {"period 8", [](int32_t i) { return i % 8 < 4 ? 100 : 0; }, 128},
      {"period 16", [](int32_t i) { return i % 16 < 8 ? 100 : 0; }, 64},
      {"period 8 starting low", [](int32_t i) { return i % 8 < 4 ? 0 : 100; }, 128},
      // Every sample is a crossing: 32 × 512 / 31 = 528, above the valid range.
      {"constant", [](int32_t) { return 70; }, kNoFrequency},
      // Only the first sample, equal to the mean, crosses: last is 0.
      {"no crossing after the first", [](int32_t i) { return i == 0 ? 50 : 51; }, kNoFrequency},
      // One crossing at 16: 512 / 16 = 32, below the valid range.
      {"one step", [](int32_t i) { return i < 16 ? 0 : 100; }, kNoFrequency},
  };
  for (const Case& c : cases) EXPECT_EQ(FrequencyFromSignature(SignatureOf(c.value).data()), c.expected) << c.name;
}

// The window's geometry: for θ = 0 the samples of i are row y0 + 24 − i; for θ = 90 column
// x0 − 8 + i over rows y0 .. y0 + 15; for θ = −90 column x0 + 24 − i over rows y0 + 16 .. y0 + 1.
TEST(SampleSignature, SamplesTheOrientedWindow) {
  const int32_t W = 80;
  const int32_t H = 80;
  std::vector<uint8_t> byRow(static_cast<size_t>(W * H));
  std::vector<uint8_t> byColumn(static_cast<size_t>(W * H));
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      byRow[static_cast<size_t>(y * W + x)] = static_cast<uint8_t>(y);
      byColumn[static_cast<size_t>(y * W + x)] = static_cast<uint8_t>(x);
    }
  }
  struct Case {
    const std::vector<uint8_t>* image;
    int32_t theta;
    int32_t (*expected)(int32_t i);  // for the block at (32, 32)
  };
  const Case cases[] = {
      {&byRow, 0, [](int32_t i) { return 32 + 24 - i; }},
      {&byColumn, 0, [](int32_t) { return 32 + 7; }},  // mean of columns 32 .. 47, truncated
      {&byColumn, 90, [](int32_t i) { return 32 - 8 + i; }},
      {&byRow, 90, [](int32_t) { return 32 + 7; }},  // rows 32 .. 47
      {&byColumn, -90, [](int32_t i) { return 32 + 24 - i; }},
      {&byRow, -90, [](int32_t) { return 32 + 8; }},  // rows 33 .. 48
  };
  for (const Case& c : cases) {
    int32_t signature[kSignatureLength];
    SampleSignature(c.image->data(), W, H, 32, 32, 16, c.theta, signature);
    for (int32_t i = 0; i < kSignatureLength; ++i) {
      EXPECT_EQ(signature[i], c.expected(i)) << "theta " << c.theta << " i " << i;
    }
  }
}

// Points outside the image add 0 and still count in the 16 of the mean.
TEST(SampleSignature, OutsidePointsAddZero) {
  const int32_t W = 32;
  const int32_t H = 32;
  const std::vector<uint8_t> image(static_cast<size_t>(W * H), 160);
  int32_t signature[kSignatureLength];
  SampleSignature(image.data(), W, H, 0, 0, 16, 0, signature);  // rows 24 − i, columns 0 .. 15
  for (int32_t i = 0; i < kSignatureLength; ++i) EXPECT_EQ(signature[i], 24 - i >= 0 ? 160 : 0) << i;
  SampleSignature(image.data(), W, H, 16, 0, 16, 90, signature);  // columns 8 + i, rows 0 .. 15
  for (int32_t i = 0; i < kSignatureLength; ++i) EXPECT_EQ(signature[i], 8 + i < W ? 160 : 0) << i;
}

TEST(EstimateBlockFrequency, MeasuresThePeriodAcrossTheRidges) {
  const int32_t W = 64;
  const int32_t H = 64;
  std::vector<uint8_t> rows(static_cast<size_t>(W * H));
  for (int32_t y = 0; y < H; ++y) {
    // Bright for i % 8 < 4 of the window of the block at (16, 16), whose row i is 40 − i.
    for (int32_t x = 0; x < W; ++x) rows[static_cast<size_t>(y * W + x)] = (40 - y + 64) % 8 < 4 ? 200 : 20;
  }
  EXPECT_EQ(EstimateBlockFrequency(rows.data(), W, H, 16, 16, 16, 0), 128);
  // Sampled along the ridges the window sees no period.
  EXPECT_EQ(EstimateBlockFrequency(rows.data(), W, H, 16, 16, 16, 90), kNoFrequency);
}

struct FieldCase {
  const char* name;
  int32_t bw;
  int32_t bh;
  std::vector<uint8_t> mask;
  std::vector<int32_t> field;
  std::vector<int32_t> expected;
};

TEST(FillInvalidFrequencies, FillsByRowsInPlaceWithNormalisedWeights) {
  const FieldCase cases[] = {
      // In place: each filled block feeds the next, so the whole row fills, also beyond 3 blocks.
      {"row after a valid block", 6, 1, {1, 1, 1, 1, 1, 1}, {100, -1, -1, -1, -1, -1}, {100, 100, 100, 100, 100, 100}},
      // The normalised weights make 55 × w / w a hair below 55.
      {"valid two to the left", 3, 1, {1, 0, 1}, {55, -1, -1}, {55, -1, 54}},
      {"valid two to the right", 3, 1, {1, 0, 1}, {-1, -1, 55}, {54, -1, 55}},
      // Background neighbours and background blocks take no part.
      {"background", 3, 1, {0, 1, 0}, {80, -1, -1}, {80, -1, -1}},
      {"nothing within three blocks", 5, 1, {1, 0, 0, 0, 1}, {-1, 7, 7, 7, 90}, {-1, 7, 7, 7, 90}},
  };
  for (const FieldCase& c : cases) {
    std::vector<int32_t> field = c.field;
    FillInvalidFrequencies(field.data(), c.bw, c.bh, c.mask.data());
    EXPECT_EQ(field, c.expected) << c.name;
  }
}

TEST(SmoothFrequencyField, AveragesForegroundBlocksIncludingInvalidOnes) {
  std::vector<int32_t> copy(64);
  const FieldCase cases[] = {
      {"-1 counts", 3, 1, {1, 1, 1}, {-1, 100, 100}, {66, 66, 66}},
      {"background block gets the mean, or -1", 3, 1, {1, 0, 0}, {90, 5, 5}, {90, 90, 90}},
      {"no foreground", 2, 1, {0, 0}, {90, 5}, {-1, -1}},
      // A 7-wide row: the first block reaches blocks 0 .. 3, the last blocks 3 .. 6.
      {"window", 7, 1, {1, 1, 1, 1, 1, 1, 1}, {70, 0, 0, 0, 0, 0, 70}, {17, 14, 11, 20, 11, 14, 17}},
  };
  for (const FieldCase& c : cases) {
    std::vector<int32_t> field = c.field;
    SmoothFrequencyField(field.data(), c.bw, c.bh, c.mask.data(), copy.data());
    EXPECT_EQ(field, c.expected) << c.name;
  }
}

TEST(FrequencyWeights, AreNormalisedAndPeakAtTheCentre) {
  double weights[49];
  BuildFrequencyWeights(weights);
  double total = 0.0;
  for (const double w : weights) {
    total += w;
    EXPECT_LE(w, weights[24]);
  }
  EXPECT_NEAR(total, 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(weights[0], weights[48]);
}

}  // namespace
}  // namespace quorix::test
