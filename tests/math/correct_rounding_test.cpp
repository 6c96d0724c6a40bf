// The library's own exp, sin, cos and atan2 against GNU MPFR: every result must be the correctly
// rounded one, from the whole functions, from the accurate step alone, and from the fast step
// whenever it claims a result. Random arguments come in several families (every bit pattern, the
// ranges the enhancement uses, moderate exponents); QUORIX_MATH_SAMPLES sets how many per function,
// shared among the families (`make test-math` runs ten million).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/exact_math.h"
#include "base/exact_math_steps.h"
#include "mpfr_reference.h"
#include "support/test_data.h"

namespace quorix::math {
namespace {

using testing::ReferenceAtan2;
using testing::ReferenceCos;
using testing::ReferenceExp;
using testing::ReferenceSin;

constexpr int64_t kDefaultSamples = 500000;
constexpr int64_t kAccurateStride = 16;  // the accurate step alone on every 16th argument

// Under the sanitizers (QUORIX_DATA_STRIDE) a share of the default.
int64_t Samples() {
  const char* text = std::getenv("QUORIX_MATH_SAMPLES");
  return text == nullptr ? kDefaultSamples / test::DataStride() : std::strtoll(text, nullptr, 10);
}

bool SameDouble(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b) || (a != a && b != b);
}

std::string Hex(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

double Uniform(std::mt19937_64& random, double low, double high) {
  return low + (high - low) * static_cast<double>(random() >> 11) * 0x1p-53;
}

double AnyBits(std::mt19937_64& random) { return std::bit_cast<double>(random()); }

// Sign and significand random, binary exponent uniform in [low, high].
double AnyExponent(std::mt19937_64& random, int32_t low, int32_t high) {
  const uint64_t bits = random();
  const auto exponent = static_cast<uint64_t>(low + static_cast<int32_t>((bits >> 52) % (high - low + 1)) + 1023);
  return std::bit_cast<double>((bits & 0x800FFFFFFFFFFFFFu) | (exponent << 52));
}

// k·π/2 for k in 1..4096, moved by 2^−45 to 2^−8 either way.
double NearMultipleOfHalfPi(std::mt19937_64& random) {
  const auto k = static_cast<double>(1 + random() % 4096);
  const double offset = AnyExponent(random, -45, -8);
  return k * 0x1.921fb54442d18p+0 + offset;
}

struct UnaryFunction {
  const char* name;
  double (*whole)(double);
  double (*accurate)(double);
  bool (*fast)(double, double&);
  double (*reference)(double);
};

const UnaryFunction kUnary[] = {
    {"exp", Exp, AccurateExp, FastExp, ReferenceExp},
    {"sin", Sin, AccurateSin, FastSin, ReferenceSin},
    {"cos", Cos, AccurateCos, FastCos, ReferenceCos},
};

struct UnaryFamily {
  const char* name;
  std::function<double(std::mt19937_64&)> draw;
};

// Counts the arguments on which one of the three forms misses the reference; reports the first few.
void CheckUnary(const UnaryFunction& f, double x, int64_t index, int64_t& misses) {
  const double expected = f.reference(x);
  double fast = 0.0;
  const bool fastTaken = f.fast(x, fast);
  const bool wholeOk = SameDouble(f.whole(x), expected);
  const bool fastOk = !fastTaken || SameDouble(fast, expected);
  const bool accurateOk = index % kAccurateStride != 0 || SameDouble(f.accurate(x), expected);
  if (wholeOk && fastOk && accurateOk) return;
  if (++misses <= 5) {
    ADD_FAILURE() << f.name << "(" << Hex(x) << "): expected " << Hex(expected) << ", whole " << Hex(f.whole(x))
                  << (fastTaken ? ", fast " + Hex(fast) : std::string(", fast declined")) << ", accurate "
                  << Hex(f.accurate(x));
  }
}

TEST(CorrectRounding, UnaryFunctionsOnRandomArguments) {
  const std::vector<UnaryFamily> families = {
      {"every bit pattern", AnyBits},
      {"exponents -60..12", [](std::mt19937_64& r) { return AnyExponent(r, -60, 12); }},
      {"exp's finite range", [](std::mt19937_64& r) { return Uniform(r, -746.0, 710.0); }},
      {"Gabor and orientation range", [](std::mt19937_64& r) { return Uniform(r, -24.0, 24.0); }},
      {"large sine and cosine arguments", [](std::mt19937_64& r) { return AnyExponent(r, 20, 1023); }},
      // Small reduced arguments, where sine's result is tiny and the reduction's error weighs most.
      {"near multiples of pi/2", NearMultipleOfHalfPi},
  };
  const int64_t samples = Samples() / static_cast<int64_t>(families.size());
  for (const UnaryFunction& f : kUnary) {
    std::mt19937_64 random(0x5EED0000u + static_cast<uint64_t>(f.name[0]));
    for (const UnaryFamily& family : families) {
      int64_t misses = 0;
      for (int64_t i = 0; i < samples; ++i) CheckUnary(f, family.draw(random), i, misses);
      EXPECT_EQ(misses, 0) << f.name << " on " << family.name;
    }
  }
}

struct PairFamily {
  const char* name;
  std::function<void(std::mt19937_64&, double&, double&)> draw;
};

TEST(CorrectRounding, Atan2OnRandomArguments) {
  const std::vector<PairFamily> families = {
      {"every bit pattern",
       [](std::mt19937_64& r, double& y, double& x) {
         y = AnyBits(r);
         x = AnyBits(r);
       }},
      {"integer moments of a block",
       [](std::mt19937_64& r, double& y, double& x) {
         y = static_cast<double>(static_cast<int64_t>(r() % 1065369601u) - 532684800);
         x = static_cast<double>(static_cast<int64_t>(r() % 532684801u) - 266342400);
       }},
      {"sums of unit vectors",
       [](std::mt19937_64& r, double& y, double& x) {
         y = Uniform(r, -25.0, 25.0);
         x = Uniform(r, -25.0, 25.0);
       }},
      {"ratios from tiny to huge",
       [](std::mt19937_64& r, double& y, double& x) {
         y = AnyExponent(r, -1022, 1023);
         x = AnyExponent(r, -1022, 1023);
       }},
      {"nearly equal magnitudes",
       [](std::mt19937_64& r, double& y, double& x) {
         x = AnyExponent(r, -30, 30);
         y = x * Uniform(r, -1.001, 1.001);
       }},
  };
  const int64_t samples = Samples() / static_cast<int64_t>(families.size());
  std::mt19937_64 random(0xA7A2u);
  for (const PairFamily& family : families) {
    int64_t misses = 0;
    for (int64_t i = 0; i < samples; ++i) {
      double y = 0.0;
      double x = 0.0;
      family.draw(random, y, x);
      const double expected = ReferenceAtan2(y, x);
      double fast = 0.0;
      const bool fastTaken = FastAtan2(y, x, fast);
      const bool ok = SameDouble(Atan2(y, x), expected) && (!fastTaken || SameDouble(fast, expected)) &&
                      (i % kAccurateStride != 0 || SameDouble(AccurateAtan2(y, x), expected));
      if (!ok && ++misses <= 5) {
        ADD_FAILURE() << "atan2(" << Hex(y) << ", " << Hex(x) << "): expected " << Hex(expected) << ", got "
                      << Hex(Atan2(y, x)) << ", accurate " << Hex(AccurateAtan2(y, x));
      }
    }
    EXPECT_EQ(misses, 0) << "atan2 on " << family.name;
  }
}

// Boundaries, special values and arguments known to be hard: overflow and underflow thresholds,
// subnormal results, signed zeros, infinities and NaN, the double closest to a multiple of π/2
// (6381956970095103·2^797), ratios whose quotient is a subnormal halfway case.
TEST(CorrectRounding, SpecialAndHardArguments) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kMin = std::numeric_limits<double>::min();
  constexpr double kTrue = std::numeric_limits<double>::denorm_min();
  const double unary[] = {0.0,
                          -0.0,
                          kInf,
                          -kInf,
                          kNaN,
                          kMax,
                          -kMax,
                          kMin,
                          kTrue,
                          -kTrue,
                          0x1.62e42fefa39efp+9,  // the last x with finite exp(x)
                          0x1.62e42fefa39f0p+9,
                          -0x1.74910d52d3051p+9,  // around exp(x) = 2^−1075
                          -0x1.74910d52d3052p+9,
                          -0x1.74385446d71c3p+9,  // exp(x) = 2^−1074 and its neighbours
                          -0x1.6232bdd7abcd2p+9,  // exp(x) just below 2^−1022
                          0x1p-54,
                          -0x1p-54,
                          0x1p-53,
                          0x1p-26,
                          0x1p-27,
                          0x1.921fb54442d18p+0,  // π/2, π, 2π, 3π/4 rounded
                          0x1.921fb54442d18p+1,
                          0x1.921fb54442d18p+2,
                          0x1.2d97c7f3321d2p+1,
                          0x1.6ac5b262ca1ffp+849,  // 6381956970095103·2^797
                          0x1p20,
                          0x1.0000000000001p20,
                          1e22,
                          22.0,
                          -9.0 / 162.0};
  for (const UnaryFunction& f : kUnary) {
    int64_t misses = 0;
    for (int64_t i = 0; i < static_cast<int64_t>(std::size(unary)); ++i) {
      CheckUnary(f, unary[i], 0, misses);
      CheckUnary(f, std::nextafter(unary[i], kInf), 0, misses);
      CheckUnary(f, std::nextafter(unary[i], -kInf), 0, misses);
    }
    EXPECT_EQ(misses, 0) << f.name;
  }
  const double values[] = {0.0, -0.0, kInf, -kInf, kNaN, 1.0, -1.0, kMax, -kMax, kMin, -kTrue, 3.0, -0x1p-1022};
  for (double y : values) {
    for (double x : values) {
      EXPECT_TRUE(SameDouble(Atan2(y, x), ReferenceAtan2(y, x))) << "atan2(" << Hex(y) << ", " << Hex(x) << ")";
      EXPECT_TRUE(SameDouble(AccurateAtan2(y, x), ReferenceAtan2(y, x)))
          << "accurate atan2(" << Hex(y) << ", " << Hex(x) << ")";
    }
  }
  // y/x = 3·2^−1075 would round up as a quotient, but atan2 lies just below it: 2^−1074.
  const double pairs[][2] = {{0x1.8p-1022, 0x1p53}, {0x1p-1022, 0x1p53}, {kMin, kMax}, {kTrue, 3.0}, {kMax, kTrue}};
  for (const auto& p : pairs) {
    EXPECT_TRUE(SameDouble(Atan2(p[0], p[1]), ReferenceAtan2(p[0], p[1]))) << Hex(p[0]) << ", " << Hex(p[1]);
    EXPECT_TRUE(SameDouble(Atan2(-p[1], -p[0]), ReferenceAtan2(-p[1], -p[0]))) << Hex(p[1]) << ", " << Hex(p[0]);
  }
}

// The fast steps must take nearly every argument of the ranges the enhancement uses: the accurate
// step is a thousand times slower, so a loose error bound would show as lost speed, not as a wrong
// result.
TEST(CorrectRounding, FastStepsTakeNearlyEveryPipelineArgument) {
  std::mt19937_64 random(7);
  constexpr int64_t kCount = 200000;
  int64_t declined[4] = {};
  for (int64_t i = 0; i < kCount; ++i) {
    double result = 0.0;
    declined[0] += FastExp(Uniform(random, -2.0, 0.0), result) ? 0 : 1;
    declined[1] += FastSin(Uniform(random, 0.0, 6.3), result) ? 0 : 1;
    declined[2] += FastCos(Uniform(random, -24.0, 24.0), result) ? 0 : 1;
    declined[3] +=
        FastAtan2(std::round(Uniform(random, -3e8, 3e8)), std::round(Uniform(random, -3e8, 3e8)), result) ? 0 : 1;
  }
  for (int64_t d : declined) EXPECT_LT(d, kCount / 500);
}

}  // namespace
}  // namespace quorix::math
