// sin and cos, correctly rounded. Fast step for |x| ≤ 2^20: Cody–Waite reduction by π/2 in three
// parts to x = kπ/2 + r, |r| ≤ π/4 in double-double; then r = j/64 + s with |s| ≤ 1/128, the
// table's sin(j/64) and cos(j/64), and the addition formulas with short polynomials in s.
// Accurate step: Payne–Hanek reduction of x·2/π modulo 4 against a long expansion of 2/π, so
// every double is reduced exactly enough, then Taylor series in multi-word fixed point.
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

constexpr double kFastLimit = 0x1p20;  // k < 2^20, so k times each part of π/2 below is exact
// Reduced angles below this round to a table point j/64 with j ≤ 51, in any rounding mode.
constexpr double kLastTablePoint = (kSinCosTableSize - 1) / 64.0;
constexpr double kSinIsX = 0x1p-26;    // |x| below: sin x rounds to x
constexpr double kCosIsOne = 0x1p-27;  // |x| below: cos x rounds to 1
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// π/2 = kHalfPi1 + kHalfPi2 + kHalfPi3 + O(2^−123); the first two have 33 significant bits.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
// Absolute error for 0 < k < 2^20: the reduction's (below 2^−99) and the rounding of σ's low word
// (below 2^−85, as |σ − sHead| < 2^−32), which for a tiny result is most of its error.
constexpr double kReductionError = 0x1p-84;
constexpr double kFastError = 0x1p-68;  // relative error of the evaluation after reduction

constexpr double kFastRounding = RoundingConstant(0x1p-67);  // for results ≥ 2^−16: error below 2^−67
constexpr double kSmallestQuickResult = 0x1p-16;
constexpr double kIntegerShifter = 0x1.8p52;  // v + this rounds v ≥ 0 to an integer held in its low bits (v < 2^51)

double FlipSign(double v, uint64_t flip) { return std::bit_cast<double>(std::bit_cast<uint64_t>(v) ^ (flip << 63)); }

// sin(a) or cos(a) for a = a.hi + a.lo, a.hi in [0, π/4 + 2^−30] and |a.lo| ≤ ulp(a.hi)/2 + 2^−48,
// relative error below 2^−70 (a may be a tiny negative number when a.hi is below 2^−48: the
// formulas hold for it, sin odd and cos even):
// with j/64 the nearest table point and σ = a − j/64, sin(a) = S·cos σ + C·sin σ and
// cos(a) = C·cos σ − S·sin σ, both A·cos σ + B·sin σ with (A, B) = (S, C) or (C, −S), picked by
// index rather than by branch (which one is wanted depends on the quadrant, which a branch predictor
// cannot guess). The table's heads A.hi and B.hi have 27 bits and σ's head sHead 26, so their
// products are exact, as is sHead² and the product of a head with the 26-bit head of −sHead²/2; what
// is left over is below 2^−23 and summed in double (measured error about 2^−71).
DoubleDouble SinOrCosOfReduced(DoubleDouble a, uint64_t wantSin) {
  constexpr double kTableShifter = 0x1.8p46;  // rounds 0 ≤ v < 2^45 to a multiple of 1/64
  constexpr double kHeadShifter = 0x1.8p20;   // rounds |v| < 2^19 to a multiple of 2^−32
  constexpr double kSplitter = 134217729.0;   // 2^27 + 1: Veltkamp's split into 26-bit halves
  // j/64 and a.hi rounded to the 2^−32 grid by shifters, side by side: σ's head is then their
  // difference (a.hi − j/64 rounded to that grid, ties included, since j/64 is an even multiple of
  // 2^−32), and the dependency chain is three operations shorter than rounding σ itself.
  const double shifted = a.hi + kTableShifter;
  const double point = shifted - kTableShifter;  // j/64
  const auto j = static_cast<uint32_t>(std::bit_cast<uint64_t>(shifted));
  const double aHead = (a.hi + kHeadShifter) - kHeadShifter;
  const double sHead = aHead - point;          // exact, |sHead| ≤ 1/128 on the 2^−32 grid
  const double sRest = (a.hi - aHead) + a.lo;  // a.hi − aHead exact; σ = sHead + sRest
  const double sigma = sHead + sRest;
  const double half = -0.5 * (sHead * sHead);  // exact
  const double split = kSplitter * half;
  const double halfHead = split - (split - half);
  const double s2 = sigma * sigma;
  const double s4 = s2 * s2;
  // cos σ − 1 − half and sin σ − σ: truncation below σ^9/9! < 2^−81, evaluation error below 2^−75.
  const double cosRest = (half - halfHead) - sRest * (sHead + 0.5 * sRest) +
                         s4 * ((0x1.5555555555555p-5 - s2 * 0x1.6c16c16c16c17p-10) + s4 * 0x1.a01a01a01a01ap-16);
  const double sinRest =
      sigma * s2 * ((-0x1.5555555555555p-3 + s2 * 0x1.1111111111111p-7) - s4 * 0x1.a01a01a01a01ap-13);
  const DoubleDouble* const tables[2] = {kCosTable, kSinTable};
  const DoubleDouble A = tables[wantSin][j];
  const DoubleDouble S = tables[1 - wantSin][j];
  const DoubleDouble B{FlipSign(S.hi, 1 - wantSin), FlipSign(S.lo, 1 - wantSin)};
  // A + B·sHead + A·halfHead (each exact, in decreasing order) + the small rest, summed pairwise.
  const DoubleDouble h1 = FastTwoSum(A.hi, B.hi * sHead);
  const DoubleDouble h2 = FastTwoSum(h1.hi, A.hi * halfHead);
  const double low = ((h1.lo + h2.lo) + (A.lo + A.lo * (half + cosRest))) +
                     (B.lo * (sigma + sinRest) + (A.hi * cosRest + B.hi * (sRest + sinRest)));
  return FastTwoSum(h2.hi, low);
}

// Which of sin and cos of the reduced angle gives f(x) for f = sin or cos, x ≥ 0 in quadrant q
// (x = qπ/2 + angle modulo 2π), and whether to negate it; as bits, for selection without branches.
struct QuadrantRule {
  uint64_t useSin;
  uint64_t negate;
};

QuadrantRule RuleOf(bool wantCos, uint64_t q) {
  const uint64_t low = q & 1;
  const uint64_t high = (q >> 1) & 1;
  if (!wantCos) return QuadrantRule{1 - low, high};
  return QuadrantRule{low, low ^ high};
}

bool FastSinOrCos(double x, bool wantCos, double& result) {
  const double ax = std::fabs(x);
  if (!(ax <= kFastLimit)) return false;  // NaN and infinities too
  if (!wantCos && ax < kSinIsX) {
    result = x;
    return true;
  }
  if (wantCos && ax < kCosIsOne) {
    result = 1.0;
    return true;
  }
  // k = ax·2/π rounded to an integer by the shifter: its low bits then hold k.
  const double shifted = ax * kTwoOverPi + kIntegerShifter;
  const double kd = shifted - kIntegerShifter;
  const uint64_t k = std::bit_cast<uint64_t>(shifted);
  const double first = ax - kd * kHalfPi1;  // exact (Sterbenz), k·kHalfPi1 exact
  // r = first − k·kHalfPi2 exactly in two words, the last part added to the low word: the sum is
  // the same as renormalising would give, and the head comes a TwoSum earlier. The low word may then
  // exceed half an ulp of the head by up to 2^−48, which the steps below allow for.
  DoubleDouble r = TwoSum(first, -(kd * kHalfPi2));
  r.lo -= kd * kHalfPi3;
  // |r|, and the sign of r taken into the rule: sin is odd, cos even.
  const uint64_t rNegative = std::bit_cast<uint64_t>(r.hi) >> 63;
  const double rSign = std::copysign(1.0, r.hi);
  r = DoubleDouble{std::fabs(r.hi), r.lo * rSign};
  // Rounded to nearest, |r| ≤ π/4 + 2^−40 and the table point lies inside the table. A caller that
  // bypasses the floating-point guard and leaves a directed rounding mode can get k one off, and so
  // |r| up to π/2: that angle goes to the accurate path rather than past the table's end.
  if (!(r.hi < kLastTablePoint)) return false;
  QuadrantRule rule = RuleOf(wantCos, k & 3);
  rule.negate ^= rule.useSin & rNegative;
  if (!wantCos) rule.negate ^= std::bit_cast<uint64_t>(x) >> 63;
  const DoubleDouble y = SinOrCosOfReduced(r, rule.useSin);
  if (!(y.hi >= kSmallestQuickResult && RoundsToHead(y, kFastRounding))) {
    const double error = std::fabs(y.hi) * kFastError + (kd == 0.0 ? 0.0 : kReductionError);
    if (!RoundsCleanly(y, error)) return false;
  }
  result = FlipSign(y.hi, rule.negate);
  return true;
}

// Bit j (j ≥ 1) of the fraction of 2/π.
uint32_t TwoOverPiBit(int32_t j) {
  const uint32_t word = kTwoOverPiWords[1 + (j - 1) / 32];
  return (word >> (31 - (j - 1) % 32)) & 1u;
}

// x·2/π modulo 4 for x = significand·2^exponent: the quadrant and the fraction (n words, off by
// less than 2 ulps). Bits of 2/π above 2^(exponent − 2)… only add multiples of 4 and are skipped.
int64_t ReduceByHalfPi(DoubleParts x, int32_t n, WideFixed& fraction) {
  const int32_t fractionBits = 32 * (n - 1);
  const int32_t first = x.exponent - 1 > 1 ? x.exponent - 1 : 1;
  const int32_t last = x.exponent + fractionBits + 64;  // the bits after it move the result < 2^−F−11
  // window = bits first..last of 2/π as an integer; product = significand · window. Bit p of the
  // product weighs 2^(p + exponent − last) = 2^(p − F − 64).
  constexpr int32_t kWords = kTwoOverPiWordCount + 4;
  uint32_t window[kWords] = {};
  for (int32_t j = first; j <= last; ++j) {
    const int32_t p = last - j;
    if (TwoOverPiBit(j) != 0) window[p / 32] |= 1u << (p % 32);
  }
  uint32_t product[kWords] = {};
  const uint32_t factor[2] = {static_cast<uint32_t>(x.significand), static_cast<uint32_t>(x.significand >> 32)};
  const int32_t windowWords = (last - first) / 32 + 1;
  for (int32_t i = 0; i < 2; ++i) {
    uint64_t carry = 0;
    for (int32_t w = 0; w < windowWords && w + i < kWords; ++w) {
      const uint64_t t = static_cast<uint64_t>(factor[i]) * window[w] + product[w + i] + carry;
      product[w + i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    for (int32_t w = windowWords + i; w < kWords && carry != 0; ++w) {
      const uint64_t t = static_cast<uint64_t>(product[w]) + carry;
      product[w] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
  }
  // Fraction bits 2^−1 .. 2^−F sit at product bits F + 63 .. 64; the quadrant at F + 64, F + 65.
  auto bitAt = [&](int32_t p) { return (product[p / 32] >> (p % 32)) & 1u; };
  WideSetInteger(fraction, 0, n);
  for (int32_t b = 1; b <= fractionBits; ++b) {
    if (bitAt(fractionBits + 64 - b) != 0) fraction.limb[1 + (b - 1) / 32] |= 1u << (31 - (b - 1) % 32);
  }
  return static_cast<int64_t>(bitAt(fractionBits + 64) | (bitAt(fractionBits + 65) << 1));
}

// sin or cos of x (|x| ≥ 2^−27) at n words.
bool AccurateSinOrCosAt(double x, bool wantCos, int32_t n, double& result) {
  WideFixed fraction;
  const int64_t q = ReduceByHalfPi(Decompose(x), n, fraction);
  QuadrantRule rule = RuleOf(wantCos, static_cast<uint64_t>(q));
  if (!wantCos && x < 0) rule.negate ^= 1;
  // Past the octant, fold: the angle (1 − f)·π/2 with sin and cos exchanged.
  WideFixed half;
  WideSetInteger(half, 0, n);
  half.limb[1] = 0x80000000u;
  if (WideCompare(fraction, half, n) > 0) {
    WideFixed one;
    WideSetInteger(one, 1, n);
    WideSubtract(one, fraction, fraction, n);
    rule.useSin ^= 1;
  }
  WideFixed halfPi;
  WideSetConstant(halfPi, kPiWords, n);
  WideShiftRight(halfPi, 1, halfPi, n);
  WideFixed angle;
  WideMultiply(fraction, halfPi, angle, n);  // off by < 5 ulps
  WideFixed square;
  WideMultiply(angle, angle, square, n);  // off by < 9 ulps
  // Taylor series: sin a = a − a³/3! + …, cos a = 1 − a²/2! + …; the odd and even terms are kept in
  // two sums so that every operation stays unsigned.
  WideFixed term;
  uint32_t i = 0;
  if (rule.useSin != 0) {
    term = angle;
    i = 1;
  } else {
    WideSetInteger(term, 1, n);
  }
  WideFixed added = term;
  WideFixed subtracted;
  WideSetInteger(subtracted, 0, n);
  uint32_t terms = 1;
  for (bool subtract = true; !WideIsZero(term, n); subtract = !subtract, ++terms, i += 2) {
    WideMultiply(term, square, term, n);
    WideDivideSmall(term, (i + 1) * (i + 2), term, n);
    if (subtract) {
      WideAdd(subtracted, term, subtracted, n);
    } else {
      WideAdd(added, term, added, n);
    }
  }
  // Each term is off by at most 16 ulps (the angle's and square's errors shrink with the factorial).
  WideFixed value;
  WideSubtract(added, subtracted, value, n);
  return WideRoundsTo(value, n, 16 * terms + 16, 0, rule.negate != 0, result);
}

double AccurateSinOrCos(double x, bool wantCos) {
  if (x != x || std::fabs(x) == kPositiveInfinity) return x - x;  // NaN
  if (!wantCos && std::fabs(x) < kSinIsX) return x;
  if (wantCos && std::fabs(x) < kCosIsOne) return 1.0;
  double result = 0.0;
  for (const int32_t n : kWideLevels) {
    if (AccurateSinOrCosAt(x, wantCos, n, result)) return result;
  }
  return result;  // not reached: sin and cos of a nonzero double are never on a rounding boundary
}

}  // namespace

bool FastSin(double x, double& result) { return FastSinOrCos(x, false, result); }
bool FastCos(double x, double& result) { return FastSinOrCos(x, true, result); }
double AccurateSin(double x) { return AccurateSinOrCos(x, false); }
double AccurateCos(double x) { return AccurateSinOrCos(x, true); }

double Sin(double x) {
  double result;
  if (FastSinOrCos(x, false, result)) return result;
  return AccurateSinOrCos(x, false);
}

namespace {

double CosRounded(double x) {
  double result;
  if (FastSinOrCos(x, true, result)) return result;
  return AccurateSinOrCos(x, true);
}

}  // namespace

// The knife-edge check's control build moves every result one ulp toward zero, to show that the
// check sees such a slip; every other build returns the correctly rounded value.
double Cos(double x) {
#if defined(QUORIX_NEGATIVE_CONTROL_ULP)
  return std::nextafter(CosRounded(x), 0.0);
#else
  return CosRounded(x);
#endif
}

}  // namespace quorix::math
