// Ziv's rounding test for a double-double result y = hi + lo known to within maxError of the exact
// value f: when y ± maxError stays within half the gap from hi to either neighbour, f lies strictly
// inside hi's rounding interval and rounds to hi. The gap below a power of two is half
// the gap above it. The margin covers the rounding of the test's own sum and product. Needs
// |hi| ≥ 2^−969, so that the half gap is a normal double.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "base/double_double.h"

namespace quorix::math {

inline bool RoundsCleanly(DoubleDouble y, double maxError) {
  constexpr double kMargin = 1.0 + 0x1p-20;
  constexpr uint64_t kExponentBits = 0x7FF0000000000000;
  const double binade = std::bit_cast<double>(std::bit_cast<uint64_t>(y.hi) & kExponentBits);  // 2^⌊log2 |hi|⌋
  const double away = y.hi < 0 ? -y.lo : y.lo;  // lo's pull away from zero
  const double halfAbove = binade * 0x1p-53;
  const double halfBelow = std::fabs(y.hi) == binade ? binade * 0x1p-54 : halfAbove;
  return (away + maxError) * kMargin < halfAbove && (maxError - away) * kMargin < halfBelow;
}

// The same test in one multiply-add and a comparison, with a rounding constant e for a relative
// error bound ε (F. de Dinechin, Ch. Lauter, J.-M. Muller, "Fast and correctly rounded logarithms in
// double-precision", RAIRO Theoretical Informatics and Applications 41(1), 2007): hi + lo·e rounds
// back to hi only when |lo|·e is within half the gap from hi to its neighbour on lo's side, the
// rounding itself taking the smaller gap below a power of two into account. Every half gap is at
// least 2^−54·|hi|, so with u = 2^54·ε and e = 1 + 2u(1 + 2^−10), |lo| + ε·|f| stays below it: f
// rounds to hi. Up to twice as many results fail this test as fail RoundsCleanly, so a caller
// tries RoundsCleanly on those. Needs ε ≤ 2^−58 and |hi| ≥ 2^−969.
constexpr double RoundingConstant(double relativeError) { return 1.0 + 0x1p55 * relativeError * (1.0 + 0x1p-10); }

inline bool RoundsToHead(DoubleDouble y, double roundingConstant) { return y.hi + y.lo * roundingConstant == y.hi; }

}  // namespace quorix::math
