// Correctly rounded reference values from GNU MPFR, with the double format's exponent range and
// subnormals emulated, for holding the library's own elementary functions to their promise.
#pragma once

namespace quorix::math::testing {

double ReferenceExp(double x);
double ReferenceSin(double x);
double ReferenceCos(double x);
double ReferenceAtan2(double y, double x);

}  // namespace quorix::math::testing
