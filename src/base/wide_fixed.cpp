// Multi-word fixed-point arithmetic for the accurate step of the library's own elementary
// functions. Words are stored most significant first in WideFixed; the products and the rounding
// work on little-endian copies, where the schoolbook loops read most naturally.
#include "base/wide_fixed.h"

#include <bit>

namespace quorix::math {
namespace {

constexpr int32_t kWordBits = 32;
constexpr int32_t kBigWords = 2 * kWideMaxLimbs + 2;  // a full product, or a value with its carry word

// Little-endian copy: word k of the result is a.limb[n − 1 − k].
void ToLittle(const WideFixed& a, int32_t n, uint32_t* little) {
  for (int32_t k = 0; k < n; ++k) little[k] = a.limb[n - 1 - k];
}

void FromLittle(const uint32_t* little, int32_t n, WideFixed& a) {
  for (int32_t k = 0; k < n; ++k) a.limb[n - 1 - k] = little[k];
}

bool BitOf(const uint32_t* little, int32_t position) {
  return ((little[position / kWordBits] >> (position % kWordBits)) & 1u) != 0;
}

// Index of the highest set bit, or −1 for zero.
int32_t HighestBit(const uint32_t* little, int32_t words) {
  for (int32_t k = words - 1; k >= 0; --k) {
    if (little[k] != 0) return k * kWordBits + (kWordBits - 1 - std::countl_zero(little[k]));
  }
  return -1;
}

// 2^exponent for −1074 ≤ exponent ≤ 1023, built from its bits.
double PowerOfTwo(int32_t exponent) {
  if (exponent >= -1022) return std::bit_cast<double>(static_cast<uint64_t>(exponent + 1023) << 52);
  return std::bit_cast<double>(uint64_t{1} << (exponent + 1074));
}

// The double nearest to V·2^scale (ties to even), V the little-endian integer of `words` words.
double NearestDouble(const uint32_t* little, int32_t words, int32_t scale) {
  const int32_t top = HighestBit(little, words);
  if (top < 0) return 0.0;
  const int32_t lowestKept = top + scale - 52 > -1074 ? top + scale - 52 : -1074;  // exponent of the last kept bit
  int32_t dropped = lowestKept - scale;
  uint64_t mantissa = 0;
  if (dropped <= 0) {
    for (int32_t p = top; p >= 0; --p) mantissa = (mantissa << 1) | (BitOf(little, p) ? 1u : 0u);
    dropped = 0;
  } else {
    for (int32_t p = top; p >= dropped; --p) mantissa = (mantissa << 1) | (BitOf(little, p) ? 1u : 0u);
    const bool half = BitOf(little, dropped - 1);
    bool sticky = false;
    for (int32_t p = dropped - 2; p >= 0 && !sticky; --p) sticky = BitOf(little, p);
    if (half && (sticky || (mantissa & 1u) != 0)) ++mantissa;
    if (mantissa == (uint64_t{1} << 53)) {
      mantissa >>= 1;
      ++dropped;
    }
  }
  const int32_t exponent = scale + dropped;
  const int32_t mantissaTop = 63 - std::countl_zero(mantissa);
  if (mantissaTop + exponent >= 1024) return std::bit_cast<double>(uint64_t{0x7FF0000000000000});
  return static_cast<double>(mantissa) * PowerOfTwo(exponent);
}

// little += k at word 0, carrying through `words` words.
void AddSmall(uint32_t* little, int32_t words, uint32_t k) {
  uint64_t carry = k;
  for (int32_t i = 0; i < words && carry != 0; ++i) {
    const uint64_t sum = static_cast<uint64_t>(little[i]) + carry;
    little[i] = static_cast<uint32_t>(sum);
    carry = sum >> kWordBits;
  }
}

// little −= k; false when the result would be negative (little unchanged then).
bool SubtractSmall(uint32_t* little, int32_t words, uint32_t k) {
  if (HighestBit(little, words) < kWordBits && little[0] < k) return false;
  uint64_t borrow = k;
  for (int32_t i = 0; i < words && borrow != 0; ++i) {
    const uint64_t word = little[i];
    little[i] = static_cast<uint32_t>(word - borrow);
    borrow = word < borrow ? 1 : 0;
  }
  return true;
}

// Comparison and subtraction of little-endian integers of equal length.
bool NotBelow(const uint32_t* a, const uint32_t* b, int32_t words) {
  for (int32_t i = words - 1; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] > b[i];
  }
  return true;
}

void SubtractInPlace(uint32_t* a, const uint32_t* b, int32_t words) {
  uint64_t borrow = 0;
  for (int32_t i = 0; i < words; ++i) {
    const uint64_t subtrahend = static_cast<uint64_t>(b[i]) + borrow;
    borrow = a[i] < subtrahend ? 1 : 0;
    a[i] = static_cast<uint32_t>(static_cast<uint64_t>(a[i]) - subtrahend);
  }
}

}  // namespace

void WideSetInteger(WideFixed& a, uint32_t value, int32_t n) {
  a.limb[0] = value;
  for (int32_t i = 1; i < n; ++i) a.limb[i] = 0;
}

void WideSetScaled(WideFixed& a, uint64_t magnitude, int32_t shift, int32_t n) {
  uint32_t little[kWideMaxLimbs] = {};
  const int32_t offset = shift + kWordBits * (n - 1);  // bit position of magnitude's bit 0
  for (int32_t i = 0; i < 64; ++i) {
    const int32_t p = i + offset;
    if (((magnitude >> i) & 1u) == 0 || p < 0 || p >= kWordBits * n) continue;
    little[p / kWordBits] |= 1u << (p % kWordBits);
  }
  FromLittle(little, n, a);
}

void WideSetConstant(WideFixed& a, const uint32_t* words, int32_t n) {
  for (int32_t i = 0; i < n; ++i) a.limb[i] = words[i];
}

bool WideIsZero(const WideFixed& a, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (a.limb[i] != 0) return false;
  }
  return true;
}

int32_t WideCompare(const WideFixed& a, const WideFixed& b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  }
  return 0;
}

void WideAdd(const WideFixed& a, const WideFixed& b, WideFixed& out, int32_t n) {
  uint64_t carry = 0;
  for (int32_t i = n - 1; i >= 0; --i) {
    const uint64_t sum = static_cast<uint64_t>(a.limb[i]) + b.limb[i] + carry;
    out.limb[i] = static_cast<uint32_t>(sum);
    carry = sum >> kWordBits;
  }
}

void WideSubtract(const WideFixed& a, const WideFixed& b, WideFixed& out, int32_t n) {
  uint64_t borrow = 0;
  for (int32_t i = n - 1; i >= 0; --i) {
    const uint64_t subtrahend = static_cast<uint64_t>(b.limb[i]) + borrow;
    borrow = a.limb[i] < subtrahend ? 1 : 0;
    out.limb[i] = static_cast<uint32_t>(static_cast<uint64_t>(a.limb[i]) - subtrahend);
  }
}

void WideMultiply(const WideFixed& a, const WideFixed& b, WideFixed& out, int32_t n) {
  uint32_t x[kWideMaxLimbs];
  uint32_t y[kWideMaxLimbs];
  uint32_t product[kBigWords] = {};
  ToLittle(a, n, x);
  ToLittle(b, n, y);
  for (int32_t i = 0; i < n; ++i) {
    uint64_t carry = 0;
    for (int32_t j = 0; j < n; ++j) {
      const uint64_t t = static_cast<uint64_t>(x[i]) * y[j] + product[i + j] + carry;
      product[i + j] = static_cast<uint32_t>(t);
      carry = t >> kWordBits;
    }
    product[i + n] = static_cast<uint32_t>(carry);
  }
  // The full product carries 2F fraction bits: dropping the low n − 1 words keeps F.
  FromLittle(product + (n - 1), n, out);
}

void WideMultiplySmall(const WideFixed& a, uint32_t k, WideFixed& out, int32_t n) {
  uint64_t carry = 0;
  for (int32_t i = n - 1; i >= 0; --i) {
    const uint64_t t = static_cast<uint64_t>(a.limb[i]) * k + carry;
    out.limb[i] = static_cast<uint32_t>(t);
    carry = t >> kWordBits;
  }
}

void WideDivideSmall(const WideFixed& a, uint32_t k, WideFixed& out, int32_t n) {
  uint64_t remainder = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint64_t t = (remainder << kWordBits) | a.limb[i];
    out.limb[i] = static_cast<uint32_t>(t / k);
    remainder = t % k;
  }
}

void WideDivide(const WideFixed& a, const WideFixed& b, WideFixed& out, int32_t n) {
  // Restoring division, one quotient bit at a time: the bits of a, then F more zero bits, shift
  // through the remainder; the low 32n quotient bits are the fixed-point quotient.
  uint32_t dividend[kWideMaxLimbs];
  uint32_t divisor[kWideMaxLimbs + 1] = {};
  uint32_t remainder[kWideMaxLimbs + 1] = {};
  uint32_t quotient[kWideMaxLimbs] = {};
  ToLittle(a, n, dividend);
  ToLittle(b, n, divisor);
  const int32_t fractionBits = kWordBits * (n - 1);
  const int32_t steps = kWordBits * n + fractionBits;
  for (int32_t step = 0; step < steps; ++step) {
    const int32_t position = kWordBits * n - 1 - step;  // bit of the dividend shifted in, if any
    uint32_t in = position >= 0 && BitOf(dividend, position) ? 1u : 0u;
    for (int32_t i = 0; i <= n; ++i) {
      const uint32_t out_bit = remainder[i] >> (kWordBits - 1);
      remainder[i] = (remainder[i] << 1) | in;
      in = out_bit;
    }
    const int32_t q = steps - 1 - step;  // quotient bit this step decides
    if (NotBelow(remainder, divisor, n + 1)) {
      SubtractInPlace(remainder, divisor, n + 1);
      if (q < kWordBits * n) quotient[q / kWordBits] |= 1u << (q % kWordBits);
    }
  }
  FromLittle(quotient, n, out);
}

void WideShiftRight(const WideFixed& a, int32_t bits, WideFixed& out, int32_t n) {
  const int32_t words = bits / kWordBits;
  const int32_t rest = bits % kWordBits;
  for (int32_t i = n - 1; i >= 0; --i) {
    const int32_t from = i - words;
    const uint64_t word = from >= 0 ? a.limb[from] : 0;
    const uint64_t above = from - 1 >= 0 ? a.limb[from - 1] : 0;  // the more significant neighbour
    const uint64_t pair = (above << kWordBits) | word;
    out.limb[i] = static_cast<uint32_t>(pair >> rest);
  }
}

bool WideRoundsTo(const WideFixed& value, int32_t n, uint32_t errorUlps, int32_t exponent, bool negative,
                  double& result) {
  uint32_t lower[kWideMaxLimbs + 1] = {};
  uint32_t upper[kWideMaxLimbs + 1] = {};
  ToLittle(value, n, lower);
  ToLittle(value, n, upper);
  if (!SubtractSmall(lower, n + 1, errorUlps)) return false;
  AddSmall(upper, n + 1, errorUlps);
  const int32_t scale = exponent - kWordBits * (n - 1);
  const double low = NearestDouble(lower, n + 1, scale);
  const double high = NearestDouble(upper, n + 1, scale);
  if (std::bit_cast<uint64_t>(low) != std::bit_cast<uint64_t>(high)) return false;
  result = negative ? -low : low;
  return true;
}

}  // namespace quorix::math
