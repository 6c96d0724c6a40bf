// Every argument the enhancement can pass to exp and cos, enumerated, and a dense sample of the
// orientation field's atan2, sin and cos arguments, against GNU MPFR. The Gabor arguments follow
// from the block's orientation θ (−90..90), frequency f (−1..341: a valid estimate, a fill or
// smoothing mean of valid ones, or −1) and the tap offsets dx, dy (−5..4); the frequency fill's
// from the squared block distance 0..18. The argument expressions are written out here as the
// stages form them; the stages' own results are compared too.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "base/exact_math.h"
#include "enhance/stages.h"
#include "mpfr_reference.h"
#include "support/test_data.h"

namespace quorix::math {
namespace {

using testing::ReferenceAtan2;
using testing::ReferenceCos;
using testing::ReferenceExp;
using testing::ReferenceSin;

constexpr int32_t kLowestFrequency = -1;
constexpr int32_t kHighestFrequency = 341;
constexpr double kWaveScale = 166891.52;
constexpr double kSquareScale = 0.0625;
constexpr double kPixelScale2 = 9.5367431640625e-07;
constexpr double kQuarterTurn = 1.5707963267948966;

bool Same(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

std::vector<double> Distinct(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// Every argument, or every DataStride()-th under the sanitizers.
int64_t CountMisses(const std::vector<double>& arguments, double (*ours)(double), double (*reference)(double)) {
  int64_t misses = 0;
  const size_t stride = static_cast<size_t>(test::DataStride());
  for (size_t i = 0; i < arguments.size(); i += stride) {
    const double x = arguments[i];
    if (!Same(ours(x), reference(x)) && ++misses <= 5) ADD_FAILURE() << "argument " << x;
  }
  return misses;
}

TEST(PipelineArguments, EveryGaborArgument) {
  std::vector<double> waves;
  std::vector<double> envelopes;
  for (int32_t theta = -90; theta <= 90; ++theta) {
    const enhance::Rotation r = enhance::RotationOf(theta);
    for (int32_t dy = enhance::kGaborLow; dy < enhance::kGaborLow + enhance::kGaborTaps; ++dy) {
      for (int32_t dx = enhance::kGaborLow; dx < enhance::kGaborLow + enhance::kGaborTaps; ++dx) {
        const int32_t u = dx * r.cosine + dy * r.sine;
        const int32_t v = dy * r.cosine - dx * r.sine;
        envelopes.push_back((static_cast<double>(u * u) * kSquareScale + static_cast<double>(v * v) * kSquareScale) *
                            -0.5 * kPixelScale2);
        for (int32_t f = kLowestFrequency; f <= kHighestFrequency; ++f) {
          waves.push_back(static_cast<double>(v) * static_cast<double>(f) / kWaveScale);
        }
        // The stage's own coefficient parts are the functions of these arguments.
        EXPECT_TRUE(Same(enhance::GaborEnvelope(dx, dy, theta), Exp(envelopes.back())));
        EXPECT_TRUE(Same(enhance::GaborWave(dx, dy, theta, 128), Cos(static_cast<double>(v) * 128.0 / kWaveScale)));
      }
    }
  }
  waves = Distinct(std::move(waves));
  envelopes = Distinct(std::move(envelopes));
  EXPECT_GT(waves.size(), 700000u);
  EXPECT_EQ(CountMisses(waves, Cos, ReferenceCos), 0);
  EXPECT_EQ(CountMisses(envelopes, Exp, ReferenceExp), 0);
}

TEST(PipelineArguments, EveryFrequencyWeight) {
  std::vector<double> arguments;
  for (int32_t d2 = 0; d2 <= 18; ++d2) arguments.push_back(static_cast<double>(d2) / 162.0 * -1.0);
  EXPECT_EQ(CountMisses(arguments, Exp, ReferenceExp), 0);
}

// The block angle φ = atan2(2·Sxy, Sxx − Syy)/2 + π/2 comes from integer moments: |Sxy| and Sxx, Syy
// up to 256 · 1020² (Sobel gradients of 8-bit pixels); then cos 2φ and sin 2φ. The smoothed angle is
// atan2 of sums of up to 25 such unit vectors. Small moments are taken whole, large ones sampled.
TEST(PipelineArguments, OrientationArguments) {
  constexpr int64_t kLargestMoment = 256LL * 1020 * 1020;
  constexpr int32_t kSmall = 120;
  const char* text = std::getenv("QUORIX_MATH_SAMPLES");
  const int64_t samples = text == nullptr ? 200000 / test::DataStride() : std::strtoll(text, nullptr, 10);
  std::mt19937_64 random(90);
  std::vector<double> cos2;
  std::vector<double> sin2;
  int64_t misses = 0;
  auto block = [&](double sxy2, double difference) {
    const double a = Atan2(sxy2, difference);
    if (!Same(a, ReferenceAtan2(sxy2, difference)) && ++misses <= 5) {
      ADD_FAILURE() << "atan2(" << sxy2 << ", " << difference << ")";
    }
    const double twoPhi = 2.0 * (0.5 * a + kQuarterTurn);
    if (!Same(Cos(twoPhi), ReferenceCos(twoPhi)) || !Same(Sin(twoPhi), ReferenceSin(twoPhi))) {
      if (++misses <= 5) ADD_FAILURE() << "cos or sin of " << twoPhi;
    }
    cos2.push_back(Cos(twoPhi));
    sin2.push_back(Sin(twoPhi));
  };
  for (int32_t sxy = -kSmall; sxy <= kSmall; ++sxy) {
    for (int32_t difference = -kSmall; difference <= kSmall; ++difference) {
      if (sxy != 0 || difference != 0) block(2.0 * sxy, static_cast<double>(difference));
    }
  }
  for (int64_t i = 0; i < samples; ++i) {
    const auto sxy = static_cast<int64_t>(random() % static_cast<uint64_t>(2 * kLargestMoment + 1)) - kLargestMoment;
    const auto difference =
        static_cast<int64_t>(random() % static_cast<uint64_t>(2 * kLargestMoment + 1)) - kLargestMoment;
    block(2.0 * static_cast<double>(sxy), static_cast<double>(difference));
  }
  for (int64_t i = 0; i < samples; ++i) {
    double sumCos = 0.0;
    double sumSin = 0.0;
    const int64_t count = 1 + static_cast<int64_t>(random() % 25);
    for (int64_t k = 0; k < count; ++k) {
      const size_t pick = random() % cos2.size();
      sumCos += cos2[pick];
      sumSin += sin2[pick];
    }
    if (!Same(Atan2(sumSin, sumCos), ReferenceAtan2(sumSin, sumCos)) && ++misses <= 5) {
      ADD_FAILURE() << "atan2(" << sumSin << ", " << sumCos << ")";
    }
  }
  EXPECT_EQ(misses, 0);
}

}  // namespace
}  // namespace quorix::math
