// Integer geometry between minutiae: a table-driven arctangent in whole degrees, an integer
// Euclidean distance and the relative angle. No floating point, so every platform agrees.
#pragma once

#include <cstdint>

#include "base/minutia.h"

namespace quorix {

int32_t OctantAngle(int64_t n, int64_t d);   // 0 <= n <= d, d > 0: degrees 0..45
int32_t IntegerAtan2(int64_t a, int64_t b);  // angle of (cos b, sin a): degrees -180..180
int32_t MinutiaDistance(const Minutia& p, const Minutia& q);
int32_t RelativeAngle(const Minutia& p, const Minutia& q);  // 1..360

}  // namespace quorix
