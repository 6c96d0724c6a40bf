// The two steps of the library's own elementary functions, apart, so that tests can hold each to
// its promise: a fast step returns true only with the correctly rounded result, and an accurate
// step always returns it. Product code calls exact_math.h.
#pragma once

namespace quorix::math {

// Fast double-double steps: false when the argument is outside their range or their result lies
// too close to a rounding boundary to be sure of.
bool FastExp(double x, double& result);
bool FastSin(double x, double& result);
bool FastCos(double x, double& result);
bool FastAtan2(double y, double x, double& result);

// Accurate multi-word steps for every argument, special values included.
double AccurateExp(double x);
double AccurateSin(double x);
double AccurateCos(double x);
double AccurateAtan2(double y, double x);

}  // namespace quorix::math
