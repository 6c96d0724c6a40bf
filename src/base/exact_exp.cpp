// exp, correctly rounded. Fast step (Tang's method): x = (128m + j)·ln2/128 + r with |r| ≤ ln2/256,
// exp(x) = 2^m · 2^(j/128) · exp(r), the table entry in double-double (a 27-bit head, so that its
// product with a 25-bit head of r is exact) and exp(r) − 1 − r by a degree-6 polynomial. Accurate step: exp(r) for r in
// [0, ln2) by its Taylor series in multi-word fixed point, scaled by 2^k and rounded there, subnormal results included.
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

constexpr double kFastLow = -707.0;    // exp(x) ≥ 2^−1020: the fast step's scaling stays exact
constexpr double kFastHigh = 709.0;    // exp(x) < 2^1023
constexpr double kOverflow = 710.0;    // above, exp(x) > 2^1024: rounds to infinity
constexpr double kUnderflow = -746.0;  // below, exp(x) < 2^−1076: rounds to 0
constexpr double kNearZero = 0x1p-54;  // |x| below: exp(x) lies within a quarter ulp of 1
constexpr double kSixtyFourthsPerLn2 = 0x1.71547652b82fep+7;  // 128/ln2, for the table index
// ln2/128 = kLn2High + kLn2Low + O(2^−99): kLn2High has 36 significant bits, so k·kLn2High is exact
// for |k| < 2^17, and x − k·kLn2High is exact by Sterbenz's lemma.
constexpr double kLn2High = 0x1.62e42fefa0000p-8;
constexpr double kLn2Low = 0x1.cf79abc9e3b3ap-47;
constexpr double kInverseLn2 = 0x1.71547652b82fep+0;
constexpr double kIntegerShifter = 0x1.8p52;  // x + this rounds x to an integer (|x| < 2^51)
constexpr double kCoarseShifter = 0x1.8p19;   // … and this to a multiple of 2^−33
// Relative error of the fast step's double-double result, below 2^−68 by the bounds in FastExp.
constexpr double kFastError = 0x1p-67;
constexpr double kFastRounding = RoundingConstant(kFastError);

double PowerOfTwo(int32_t m) { return std::bit_cast<double>(static_cast<uint64_t>(m + 1023) << 52); }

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
  // k = x·128/ln2 rounded to an integer by the shifter: its low bits then hold k.
  const double shifted = x * kSixtyFourthsPerLn2 + kIntegerShifter;
  const double kd = shifted - kIntegerShifter;  // |k| ≤ 130 925 < 2^17
  const auto k = static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(shifted)));
  const double rHigh = x - kd * kLn2High;  // exact
  // r = rCoarse + rRest: rCoarse on the 2^−33 grid has at most 25 bits, so the table's 27-bit hi
  // times rCoarse is exact; rRest is off by less than 2^−82 (the rounding of k·kLn2Low and of ln2).
  const double rCoarse = (rHigh + kCoarseShifter) - kCoarseShifter;
  const double rRest = (rHigh - rCoarse) - kd * kLn2Low;
  // r rounded once from rHigh, without waiting for the split: no less accurate than rCoarse + rRest.
  const double r = rHigh - kd * kLn2Low;
  // exp(r) − 1 − r, |value| ≤ 2^−18.5: truncation below r^7/5040 < 2^−71, evaluation error below
  // 2^−70.
  // Estrin's scheme: the three pairs in parallel, so the chain is three multiplications shorter.
  const double r2 = r * r;
  const double p = r2 * ((0.5 + r * 0x1.5555555555555p-3) +
                         r2 * ((0x1.5555555555555p-5 + r * 0x1.1111111111111p-7) + r2 * 0x1.6c16c16c16c17p-10));
  const DoubleDouble t = kExp2Table[k & (kExp2TableSize - 1)];
  // t·(1 + r + p) = t.hi + t.hi·rCoarse + [t.hi·(rRest + p) + t.lo·(1 + r + p)]; the bracket is
  // below 2^−8 and summed in double with error below 2^−79.
  const DoubleDouble main = FastTwoSum(t.hi, t.hi * rCoarse);
  const DoubleDouble y = FastTwoSum(main.hi, main.lo + (t.hi * (rRest + p) + t.lo * (1.0 + (r + p))));
  if (!RoundsToHead(y, kFastRounding) && !RoundsCleanly(y, std::fabs(y.hi) * kFastError)) return false;
  result = y.hi * PowerOfTwo((k - (k & (kExp2TableSize - 1))) / kExp2TableSize);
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
