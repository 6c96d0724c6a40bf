/*
 * Computes each reference by running an MPFR function at 53-bit precision, with MPFR's exponent
 * range narrowed to that of doubles. The result is then subnormalized and read as a double, so it
 * is rounded once to nearest, as a correct double operation would be.
 */
#include "mpfr_reference.h"

#include <mpfr.h>

namespace quorix::math::testing {
namespace {

// MPFR numbers of 53 bits with the exponent range of doubles: results round exactly as a double
// operation would, subnormals included.
struct DoubleRange {
  DoubleRange() {
    // MPFR significands lie in [0.5, 1), so emin −1073 reaches 2^−1074, the least subnormal, and
    // emax 1024 stops just above the largest double.
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
  }
};

template <class Function>
double Rounded(Function function) {
  // The static sets the global exponent range on the first call, before any reference value is
  // formed.
  static const DoubleRange range;
  mpfr_t result;
  mpfr_init2(result, 53);
  const int inexact = function(result);
  // Passing the ternary value lets subnormalization round a subnormal result without rounding it
  // twice.
  mpfr_subnormalize(result, inexact, MPFR_RNDN);
  const double value = mpfr_get_d(result, MPFR_RNDN);
  mpfr_clear(result);
  return value;
}

double Unary(double x, int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {
  return Rounded([&](mpfr_ptr result) {
    mpfr_t in;
    mpfr_init2(in, 53);
    mpfr_set_d(in, x, MPFR_RNDN);
    const int inexact = f(result, in, MPFR_RNDN);
    mpfr_clear(in);
    return inexact;
  });
}

}  // namespace

double ReferenceExp(double x) { return Unary(x, mpfr_exp); }
double ReferenceSin(double x) { return Unary(x, mpfr_sin); }
double ReferenceCos(double x) { return Unary(x, mpfr_cos); }

double ReferenceAtan2(double y, double x) {
  return Rounded([&](mpfr_ptr result) {
    mpfr_t a;
    mpfr_t b;
    mpfr_init2(a, 53);
    mpfr_init2(b, 53);
    mpfr_set_d(a, y, MPFR_RNDN);
    mpfr_set_d(b, x, MPFR_RNDN);
    const int inexact = mpfr_atan2(result, a, b, MPFR_RNDN);
    mpfr_clear(a);
    mpfr_clear(b);
    return inexact;
  });
}

}  // namespace quorix::math::testing
