// exp, correctly rounded. Fast step (Tang's method): x = (128m + j)·ln2/128 + r with |r| ≤ ln2/256,
// exp(x) = 2^m · 2^(j/128) · exp(r), the table entry in double-double and exp(r) − 1 − r by a
// degree-6 polynomial. Accurate step: exp(r) for r in [0, ln2) by its Taylor series in multi-word
// fixed point, scaled by 2^k and rounded there, subnormal results included.
#include <bit>
#include <cmath>
#include <cstdint>

#include "base/double_bits.h"
#include "base/exact_math.h"
#include "base/exact_math_steps.h"
#include "base/math_tables.h"
#include "base/wide_fixed.h"
#include "base/ziv_rounding.h"

namespace quorix::math {
namespace {

constexpr double kFastLow = -707.0;  // exp(x) ≥ 2^−1020: the fast step's scaling stays exact
constexpr double kFastHigh = 709.0;  // exp(x) < 2^1023
constexpr double kOverflow = 710.0;  // above, exp(x) > 2^1024: rounds to infinity
constexpr double kUnderflow = -746.0;  // below, exp(x) < 2^−1076: rounds to 0
constexpr double kNearZero = 0x1p-54;  // |x| below: exp(x) lies within a quarter ulp of 1
constexpr double kSixtyFourthsPerLn2 = 0x1.71547652b82fep+7;  // 128/ln2, for the table index
// ln2/128 = kLn2High + kLn2Low + O(2^−99): kLn2High has 36 significant bits, so k·kLn2High is exact
// for |k| < 2^17, and x − k·kLn2High is exact by Sterbenz's lemma.
constexpr double kLn2High = 0x1.62e42fefa0000p-8;
constexpr double kLn2Low = 0x1.cf79abc9e3b3ap-47;
constexpr double kInverseLn2 = 0x1.71547652b82fep+0;
// Relative error of the fast step's double-double result, below 2^−67 by the bounds in FastExp.
constexpr double kFastError = 0x1p-65;

double PowerOfTwo(int32_t m) { return std::bit_cast<double>(static_cast<uint64_t>(m + 1023) << 52); }

int64_t NearestInteger(double v) { return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5); }

// exp(x) for |x| ≥ 2^−54 and x in [−746, 710], at n words.
bool AccurateExpAt(double x, int32_t n, double& result) {
  const DoubleParts parts = Decompose(x);
  WideFixed ax;
  WideSetScaled(ax, parts.significand, parts.exponent, n);  // exact: |x| ≥ 2^−54 needs 106 fraction bits
  WideFixed ln2;
  WideSetConstant(ln2, kLn2Words, n);

  // x = k·ln2 + r with r in [0, ln2): k = ⌊x / ln2⌋, found by estimate and correction.
  const bool negative = x < 0;
  auto k = static_cast<int64_t>(std::fabs(x) * kInverseLn2);
  if (negative) ++k;
  WideFixed kLn2;
  WideFixed r;
  for (;;) {
    WideMultiplySmall(ln2, static_cast<uint32_t>(k), kLn2, n);
    if (!negative) {
      if (WideCompare(ax, kLn2, n) < 0) {
        --k;
        continue;
      }
      WideSubtract(ax, kLn2, r, n);
      if (WideCompare(r, ln2, n) >= 0) {
        ++k;
        continue;
      }
    } else {
      if (WideCompare(kLn2, ax, n) < 0) {
        ++k;
        continue;
      }
      WideSubtract(kLn2, ax, r, n);
      if (WideCompare(r, ln2, n) >= 0) {
        --k;
        continue;
      }
    }
    break;
  }
  // r is off by less than k + 1 ulps (ln2 truncated, times k).
  WideFixed sum;
  WideFixed term = r;
  WideSetInteger(sum, 1, n);
  WideAdd(sum, r, sum, n);
  uint32_t terms = 1;
  for (uint32_t i = 2; !WideIsZero(term, n); ++i, ++terms) {
    WideMultiply(term, r, term, n);
    WideDivideSmall(term, i, term, n);
    WideAdd(sum, term, sum, n);
  }
  // Each term is off by at most i·(k + 3) ulps; their sum bounds the error.
  const auto kAbs = static_cast<uint32_t>(k);
  const uint32_t error = (terms + 2) * (terms + 2) * (kAbs + 3);
  const int32_t scale = negative ? -static_cast<int32_t>(k) : static_cast<int32_t>(k);
  return WideRoundsTo(sum, n, error, scale, false, result);
}

}  // namespace

bool FastExp(double x, double& result) {
  if (!(x >= kFastLow && x <= kFastHigh)) return false;  // NaN too
  if (std::fabs(x) < kNearZero) {
    result = 1.0;
    return true;
  }
  const int64_t k = NearestInteger(x * kSixtyFourthsPerLn2);  // |k| ≤ 130 925 < 2^17
  const auto kd = static_cast<double>(k);
  const double rHigh = x - kd * kLn2High;                       // exact
  const DoubleDouble kLow = TwoProduct(kd, kLn2Low);            // exact
  DoubleDouble r = TwoSum(rHigh, -kLow.hi);
  r = FastTwoSum(r.hi, r.lo - kLow.lo);  // |r| ≤ 2^−8.5, off by at most |k|·2^−97 + 2^−110
  // exp(r) − 1 − r, |value| ≤ 2^−18.5: the truncation is below r^7/5040 < 2^−71, the evaluation
  // error below 2^−70.
  const double p = r.hi * r.hi *
                   (0.5 + r.hi * (0x1.5555555555555p-3 +
                                  r.hi * (0x1.5555555555555p-5 + r.hi * (0x1.1111111111111p-7 +
                                                                         r.hi * 0x1.6c16c16c16c17p-10))));
  DoubleDouble e = FastTwoSum(1.0, r.hi);
  e.lo += r.lo + p;
  const int64_t j = k & (kExp2TableSize - 1);
  const auto m = static_cast<int32_t>((k - j) / kExp2TableSize);
  const DoubleDouble t = kExp2Table[j];
  DoubleDouble y = TwoProduct(t.hi, e.hi);
  y = FastTwoSum(y.hi, y.lo + (t.hi * e.lo + t.lo * e.hi));
  if (!RoundsCleanly(y, std::fabs(y.hi) * kFastError)) return false;
  result = y.hi * PowerOfTwo(m);
  return true;
}

double AccurateExp(double x) {
  if (x != x) return x + x;
  if (x > kOverflow) return kPositiveInfinity;
  if (x < kUnderflow) return 0.0;
  if (std::fabs(x) < kNearZero) return 1.0;
  double result = 0.0;
  for (const int32_t n : kWideLevels) {
    if (AccurateExpAt(x, n, result)) return result;
  }
  return result;  // not reached: a transcendental value never sits on a rounding boundary
}

double Exp(double x) {
  double result;
  if (FastExp(x, result)) return result;
  return AccurateExp(x);
}

}  // namespace quorix::math
