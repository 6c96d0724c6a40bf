// atan2, correctly rounded, with the special values of C99 Annex F. Both steps work on the octant
// ratio t = min(|x|, |y|) / max(|x|, |y|) in (0, 1] and put the octant back at the end
// (π/2 − a, π − a, π/2 + a, the sign of y). Fast step: t in double-double, atan(t) = atan(c) +
// atan((t − c)/(1 + tc)) with c = i/128 from the table and a short odd polynomial. Accurate step:
// t in multi-word fixed point and Euler's series atan t = (t/(1+t²)) Σ (2n)!!/(2n+1)!! (t²/(1+t²))^n,
// or, for small t, the Taylor series scaled so that tiny and subnormal results keep their precision.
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

constexpr DoubleDouble kPi{0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
constexpr DoubleDouble kHalfPi{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr double kPiRounded = 0x1.921fb54442d18p+1;
constexpr double kHalfPiRounded = 0x1.921fb54442d18p+0;
constexpr double kQuarterPiRounded = 0x1.921fb54442d18p-1;
constexpr double kThreeQuarterPiRounded = 0x1.2d97c7f3321d2p+1;
// The fast step takes |x| and |y| in [2^−450, 2^450]: t ≥ 2^−900 and every partial result stays
// far from underflow and overflow.
constexpr double kFastLow = 0x1p-450;
constexpr double kFastHigh = 0x1p450;
constexpr double kFastError = 0x1p-67;  // relative error of the fast step, below 2^−67.9 by its bounds
constexpr double kTableSteps = 128.0;
constexpr int32_t kSmallRatioExponent = -5;  // below, the scaled Taylor series of the accurate step

constexpr double kFastRounding = RoundingConstant(kFastError);
constexpr double kIntegerShifter = 0x1.8p52;  // v + this rounds v ≥ 0 to an integer held in its low bits
// What the octant adds to ±atan(t): nothing, π/2, π, π/2 (by swapped + 2·xNegative).
constexpr DoubleDouble kOctantBase[4] = {{0.0, 0.0}, kHalfPi, kPi, kHalfPi};

double FlipSign(double v, uint64_t flip) { return std::bit_cast<double>(std::bit_cast<uint64_t>(v) ^ (flip << 63)); }

// Puts the octant back: a = atan(t) for the ratio of the smaller to the larger magnitude.
struct Octant {
  bool swapped;  // |y| > |x|: the angle is π/2 − a
  bool xNegative;
  bool yNegative;
};

// The special values: NaN, zeros and infinities. Returns false for two finite nonzero arguments.
bool SpecialAtan2(double y, double x, double& result) {
  if (x != x || y != y) {
    result = x + y;
    return true;
  }
  const bool xNegative = std::signbit(x);
  const double ay = std::fabs(y);
  const double ax = std::fabs(x);
  double magnitude = 0.0;
  if (ay == 0.0) {
    magnitude = xNegative ? kPiRounded : 0.0;
  } else if (ax == 0.0) {
    magnitude = kHalfPiRounded;
  } else if (ay == kPositiveInfinity) {
    magnitude = ax == kPositiveInfinity ? (xNegative ? kThreeQuarterPiRounded : kQuarterPiRounded) : kHalfPiRounded;
  } else if (ax == kPositiveInfinity) {
    magnitude = xNegative ? kPiRounded : 0.0;
  } else {
    return false;
  }
  result = std::signbit(y) ? -magnitude : magnitude;
  return true;
}

}  // namespace

bool FastAtan2(double y, double x, double& result) {
  const double ay = std::fabs(y);
  const double ax = std::fabs(x);
  if (!(ay >= kFastLow && ay <= kFastHigh && ax >= kFastLow && ax <= kFastHigh)) return false;
  // The octant by selection rather than by branch: the signs and the larger magnitude of the
  // orientation's moments are as good as random to a branch predictor.
  const double num = ay < ax ? ay : ax;
  const double den = ay < ax ? ax : ay;
  const uint64_t swapped = ay > ax ? 1 : 0;
  const uint64_t xNegative = std::bit_cast<uint64_t>(x) >> 63;
  // t = num/den in double-double: the remainder num − t·den is exact. The low words of t and of δ
  // below are corrections 2^−52 times smaller than their heads, so the rounded reciprocal (one more
  // rounding, relative 2^−53) serves as well as a division there; it is computed beside the head's
  // division, a division shorter on the dependency chain each time.
  const double tHigh = num / den;
  const double denInverse = 1.0 / den;
  const DoubleDouble back = TwoProduct(tHigh, den);
  const double tLow = ((num - back.hi) - back.lo) * denInverse;
  const double shifted = tHigh * kTableSteps + kIntegerShifter;
  const double c = (shifted - kIntegerShifter) / kTableSteps;
  const auto i = static_cast<uint32_t>(std::bit_cast<uint64_t>(shifted));
  // δ = (t − c)/(1 + tc), |δ| ≤ 1/256, in double-double.
  // tHigh − c is exact (Sterbenz) and, unless 0, a multiple of ulp(tHigh) ≥ 2|tLow|.
  const DoubleDouble numerator = FastTwoSum(tHigh - c, tLow);
  const DoubleDouble tc = TwoProductByShort(tHigh, c);
  DoubleDouble denominator = FastTwoSum(1.0, tc.hi);
  denominator.lo += tc.lo + tLow * c;
  const double q1 = numerator.hi / denominator.hi;
  const double denominatorInverse = 1.0 / denominator.hi;
  const DoubleDouble q1d = TwoProduct(q1, denominator.hi);
  const double q2 = (((numerator.hi - q1d.hi) - q1d.lo) + numerator.lo - q1 * denominator.lo) * denominatorInverse;
  const DoubleDouble delta = FastTwoSum(q1, q2);
  // atan δ − δ, at most |δ|·2^−17.5: truncation below |δ|·2^−91, evaluation error below |δ|·2^−68.3.
  const double d2 = delta.hi * delta.hi;
  const double d4 = d2 * d2;
  const double tail =
      delta.hi * d2 *
      ((-0x1.5555555555555p-2 + d2 * 0x1.999999999999ap-3) + d4 * (-0x1.2492492492492p-3 + d2 * 0x1.c71c71c71c71cp-4));
  const DoubleDouble table = kAtanTable[i];
  const DoubleDouble sum = FastTwoSum(table.hi, delta.hi);  // atan(1/128) > 1/256 ≥ |δ|, or the table's 0
  const DoubleDouble a = FastTwoSum(sum.hi, sum.lo + table.lo + delta.lo + tail);
  // The octant back in one step: a, π/2 − a, π − a or π/2 + a (= π − (π/2 − a)).
  const DoubleDouble base = kOctantBase[swapped + 2 * xNegative];
  const uint64_t subtract = swapped ^ xNegative;
  const double aHigh = FlipSign(a.hi, subtract);
  const double aLow = FlipSign(a.lo, subtract);
  const DoubleDouble d = TwoSum(base.hi, aHigh);
  const DoubleDouble angle = FastTwoSum(d.hi, d.lo + base.lo + aLow);
  if (!RoundsToHead(angle, kFastRounding) && !RoundsCleanly(angle, std::fabs(angle.hi) * kFastError)) return false;
  result = FlipSign(angle.hi, std::bit_cast<uint64_t>(y) >> 63);
  return true;
}

namespace {

void Normalize(DoubleParts& p) {
  while (p.significand < (uint64_t{1} << 52)) {
    p.significand <<= 1;
    --p.exponent;
  }
}

// atan of the octant ratio and the octant put back, at n words; x and y finite and nonzero.
bool AccurateAtan2At(double y, double x, int32_t n, double& result) {
  DoubleParts py = Decompose(y);
  DoubleParts px = Decompose(x);
  // Normalise both significands to 53 bits (subnormals included).
  Normalize(py);
  Normalize(px);
  const bool swapped = py.exponent > px.exponent || (py.exponent == px.exponent && py.significand > px.significand);
  const Octant octant{swapped, std::signbit(x), std::signbit(y)};
  const DoubleParts num = swapped ? px : py;
  const DoubleParts den = swapped ? py : px;
  const int32_t d = num.exponent - den.exponent;  // t = ρ·2^d, ρ = num/den significands in (1/2, 2)

  // ρ in fixed point by long division, off by < 1 ulp.
  const int32_t fractionBits = 32 * (n - 1);
  WideFixed rho;
  WideSetInteger(rho, 0, n);
  uint64_t remainder = num.significand;
  if (remainder >= den.significand) {
    rho.limb[0] = 1;
    remainder -= den.significand;
  }
  for (int32_t b = 1; b <= fractionBits; ++b) {
    remainder <<= 1;
    if (remainder >= den.significand) {
      remainder -= den.significand;
      rho.limb[1 + (b - 1) / 32] |= 1u << (31 - (b - 1) % 32);
    }
  }

  WideFixed angle;  // atan(t)·2^−scale
  int32_t scale = 0;
  uint32_t error = 0;
  if (d >= kSmallRatioExponent) {
    WideFixed t;
    WideShiftRight(rho, -d, t, n);  // off by < 2 ulps
    WideFixed t2;
    WideMultiply(t, t, t2, n);  // < 5 ulps
    WideFixed onePlus;
    WideSetInteger(onePlus, 1, n);
    WideAdd(onePlus, t2, onePlus, n);
    WideFixed u;
    WideFixed w;
    WideDivide(t, onePlus, u, n);   // t/(1+t²), < 8 ulps
    WideDivide(t2, onePlus, w, n);  // t²/(1+t²) ≤ 1/2, < 11 ulps
    WideFixed sum;
    WideSetInteger(sum, 1, n);
    WideFixed term = sum;
    uint32_t terms = 1;
    for (uint32_t k = 1; !WideIsZero(term, n); ++k, ++terms) {
      WideMultiplySmall(term, 2 * k, term, n);
      WideMultiply(term, w, term, n);
      WideDivideSmall(term, 2 * k + 1, term, n);
      WideAdd(sum, term, sum, n);
    }
    WideMultiply(u, sum, angle, n);
    error = 16 * terms + 32;  // each term < 26 ulps off, the sum below 2, u below 1/2
  } else {
    // atan t = t·(1 − z/3 + z²/5 − …), z = t²: kept as ρ·G and scaled by 2^d at the rounding, so
    // that a tiny t keeps all its bits.
    WideFixed z;
    WideMultiply(rho, rho, z, n);
    WideShiftRight(z, -2 * d, z, n);  // < 2 ulps
    WideFixed added;
    WideSetInteger(added, 1, n);
    WideFixed subtracted;
    WideSetInteger(subtracted, 0, n);
    WideFixed power = added;
    uint32_t terms = 1;
    for (uint32_t k = 1;; ++k, ++terms) {
      WideMultiply(power, z, power, n);
      if (WideIsZero(power, n)) break;
      WideFixed term;
      WideDivideSmall(power, 2 * k + 1, term, n);
      if ((k & 1) != 0) {
        WideAdd(subtracted, term, subtracted, n);
      } else {
        WideAdd(added, term, added, n);
      }
    }
    WideFixed g;
    WideSubtract(added, subtracted, g, n);
    WideMultiply(rho, g, angle, n);
    error = 8 * terms + 8;
    scale = d;
    if (octant.swapped || octant.xNegative) {
      WideShiftRight(angle, -d, angle, n);
      error += 1;
      scale = 0;
    }
  }
  if (octant.swapped || octant.xNegative) {
    WideFixed pi;
    WideSetConstant(pi, kPiWords, n);  // < 1 ulp
    WideFixed base = pi;
    if (octant.swapped) WideShiftRight(pi, 1, base, n);  // π/2, < 2 ulps
    if (octant.swapped && octant.xNegative) {
      WideAdd(base, angle, angle, n);  // π/2 + a
    } else {
      WideSubtract(base, angle, angle, n);  // π/2 − a or π − a
    }
    error += 2;
  }
  return WideRoundsTo(angle, n, error, scale, octant.yNegative, result);
}

}  // namespace

double AccurateAtan2(double y, double x) {
  double result = 0.0;
  if (SpecialAtan2(y, x, result)) return result;
  for (const int32_t n : kWideLevels) {
    if (AccurateAtan2At(y, x, n, result)) return result;
  }
  return result;  // not reached: atan of a nonzero rational is never on a rounding boundary
}

namespace {

double Atan2Rounded(double y, double x) {
  double result;
  if (FastAtan2(y, x, result)) return result;
  return AccurateAtan2(y, x);
}

}  // namespace

// The knife-edge check's control build moves every result one ulp toward zero, to show that the
// check sees such a slip; every other build returns the correctly rounded value.
double Atan2(double y, double x) {
#if defined(QUORIX_NEGATIVE_CONTROL_ULP)
  return std::nextafter(Atan2Rounded(y, x), 0.0);
#else
  return Atan2Rounded(y, x);
#endif
}

}  // namespace quorix::math
