// The library's own exp, cos, sin and atan2: correctly rounded (round to nearest, ties to even) for
// every double argument, so every platform, compiler and release computes the same bits, whatever
// the platform's libm does. They assume the round-to-nearest mode of the floating-point guard
// (base/float_environment_guard.h) that every entry point sets.
//
// Each follows Ziv's strategy (A. Ziv, "Fast evaluation of elementary mathematical functions with
// correctly rounded last bit", ACM TOMS 17(3), 1991): a fast double-double step with a proven error
// bound, whose result is taken when the bound keeps it clear of every rounding boundary; otherwise
// an accurate step in multi-word fixed point with growing precision until it is. Argument
// reduction and tables follow J.-M. Muller, "Elementary Functions: Algorithms and Implementation"
// (Birkhäuser, 3rd ed. 2016): Cody–Waite reduction for the ranges the fast steps take, Payne–Hanek
// reduction (M. Payne and R. Hanek, ACM SIGNUM Newsletter 18(1), 1983) for large sine and cosine
// arguments, Tang's table-driven method for exp (P. T. P. Tang, ACM TOMS 15(2), 1989).
#pragma once

namespace quorix::math {

double Exp(double x);
double Cos(double x);
double Sin(double x);
double Atan2(double y, double x);

}  // namespace quorix::math
