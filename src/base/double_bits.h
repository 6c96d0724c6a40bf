// A finite double taken apart into its integer significand and binary exponent, straight from its
// bits (no library call): |x| = significand · 2^exponent, significand < 2^53.
#pragma once

#include <bit>
#include <cstdint>

namespace quorix::math {

struct DoubleParts {
  uint64_t significand;
  int32_t exponent;
};

inline DoubleParts Decompose(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const auto biased = static_cast<int32_t>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0) return DoubleParts{fraction, -1074};  // subnormal or zero
  return DoubleParts{fraction | (uint64_t{1} << 52), biased - 1075};
}

constexpr double kPositiveInfinity = std::bit_cast<double>(uint64_t{0x7FF0000000000000});

}  // namespace quorix::math
