// Double-double arithmetic: a value carried as an unevaluated sum hi + lo of two doubles, about 106
// bits, built from error-free transformations of plain double operations (Knuth's TwoSum, Dekker's
// FastTwoSum and product by splitting; T. J. Dekker, "A floating-point technique for extending the
// available precision", Numerische Mathematik 18, 1971). No fused multiply-add is used, so the
// results are the same with and without FMA hardware. They hold in round-to-nearest, which the
// floating-point guard of every entry point sets.
#pragma once

namespace quorix::math {

struct DoubleDouble {
  double hi;
  double lo;
};

// a + b exactly, for any a and b.
inline DoubleDouble TwoSum(double a, double b) {
  const double s = a + b;
  const double bPart = s - a;
  const double aPart = s - bPart;
  return DoubleDouble{s, (a - aPart) + (b - bPart)};
}

// a + b exactly, when |a| ≥ |b| (or a is 0).
inline DoubleDouble FastTwoSum(double a, double b) {
  const double s = a + b;
  return DoubleDouble{s, b - (s - a)};
}

// a · b exactly (barring overflow and underflow), by Veltkamp's split into 26-bit halves.
inline DoubleDouble TwoProduct(double a, double b) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double ca = kSplitter * a;
  const double aHigh = ca - (ca - a);
  const double aLow = a - aHigh;
  const double cb = kSplitter * b;
  const double bHigh = cb - (cb - b);
  const double bLow = b - bHigh;
  const double p = a * b;
  return DoubleDouble{p, ((aHigh * bHigh - p) + aHigh * bLow + aLow * bHigh) + aLow * bLow};
}

// a · b exactly when b has at most 26 significant bits: only a needs splitting (the same value as
// TwoProduct, whose split of such a b leaves it whole).
inline DoubleDouble TwoProductByShort(double a, double b) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double ca = kSplitter * a;
  const double aHigh = ca - (ca - a);
  const double aLow = a - aHigh;
  const double p = a * b;
  return DoubleDouble{p, (aHigh * b - p) + aLow * b};
}

}  // namespace quorix::math
