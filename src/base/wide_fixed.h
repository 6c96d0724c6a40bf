// Multi-word fixed-point numbers for the accurate step of the library's own exp, cos, sin and
// atan2: the step Ziv's strategy falls back on when the double-double result lies too close to a
// rounding boundary. Plain unsigned arithmetic on 32-bit words, so the result is the same on every
// platform; speed matters little, as the step runs for a few calls in a thousand.
//
// A WideFixed of n words holds limb[0] + limb[1]·2^−32 + … + limb[n−1]·2^−32(n−1): one integer word
// and n − 1 fraction words, F = 32(n − 1) fraction bits. One unit in the last place (ulp) is 2^−F.
// Every operation truncates, so each loses less than one ulp; callers add up their error in ulps.
#pragma once

#include <cstdint>

namespace quorix::math {

constexpr int32_t kWideMaxLimbs = 36;  // 1120 fraction bits, the most any accurate step asks for

struct WideFixed {
  uint32_t limb[kWideMaxLimbs];
};

// The precisions, in words, that the accurate steps try in turn.
constexpr int32_t kWideLevels[] = {6, 10, 18, kWideMaxLimbs};

void WideSetInteger(WideFixed& a, uint32_t value, int32_t n);
// Sets a to magnitude · 2^shift, truncated to the F fraction bits.
void WideSetScaled(WideFixed& a, uint64_t magnitude, int32_t shift, int32_t n);
// The first n words of a constant given with more words (truncated).
void WideSetConstant(WideFixed& a, const uint32_t* words, int32_t n);

bool WideIsZero(const WideFixed& a, int32_t n);
int32_t WideCompare(const WideFixed& a, const WideFixed& b, int32_t n);  // −1, 0 or 1

// out = a + b and out = a − b (a ≥ b); exact. out may be a or b.
void WideAdd(const WideFixed& a, const WideFixed& b, WideFixed& out, int32_t n);
void WideSubtract(const WideFixed& a, const WideFixed& b, WideFixed& out, int32_t n);
// out = a · b, truncated; the product must stay below 2^32. out may be a or b.
void WideMultiply(const WideFixed& a, const WideFixed& b, WideFixed& out, int32_t n);
// out = a · k (exact, must stay below 2^32) and out = a / k (truncated), k > 0.
void WideMultiplySmall(const WideFixed& a, uint32_t k, WideFixed& out, int32_t n);
void WideDivideSmall(const WideFixed& a, uint32_t k, WideFixed& out, int32_t n);
// out = a / b, truncated; b > 0 and the quotient below 2^32.
void WideDivide(const WideFixed& a, const WideFixed& b, WideFixed& out, int32_t n);
// out = a · 2^−bits, truncated.
void WideShiftRight(const WideFixed& a, int32_t bits, WideFixed& out, int32_t n);

// Ziv's rounding test on the accurate step: value·2^exponent is known to within errorUlps ulps.
// When both ends of that interval round (to nearest, even on a tie, subnormals and overflow
// included) to the same double, stores it, negated when `negative`, and returns true.
bool WideRoundsTo(const WideFixed& value, int32_t n, uint32_t errorUlps, int32_t exponent, bool negative,
                  double& result);

}  // namespace quorix::math
