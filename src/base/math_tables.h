// The constant tables of the library's own exp, cos, sin and atan2.
#pragma once

#include <cstdint>

#include "base/double_double.h"

namespace quorix::math {

constexpr int32_t kExp2TableSize = 128;   // 2^(j/128), j = 0..127, hi to 27 bits
constexpr int32_t kAtanTableSize = 129;   // atan(j/128), j = 0..128
constexpr int32_t kSinCosTableSize = 52;  // sin(j/64) and cos(j/64), j = 0..51 (past π/4)
extern const DoubleDouble kExp2Table[kExp2TableSize];
extern const DoubleDouble kAtanTable[kAtanTableSize];
extern const DoubleDouble kSinTable[kSinCosTableSize];
extern const DoubleDouble kCosTable[kSinCosTableSize];

// Binary expansions, one integer word then fraction words of 32 bits, most significant first.
constexpr int32_t kConstantWords = 40;
constexpr int32_t kTwoOverPiWordCount = 80;  // room for Payne–Hanek reduction of every double
extern const uint32_t kPiWords[kConstantWords];
extern const uint32_t kLn2Words[kConstantWords];
extern const uint32_t kTwoOverPiWords[kTwoOverPiWordCount];

}  // namespace quorix::math
