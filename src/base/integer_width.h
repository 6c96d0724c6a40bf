// The fixed-width truncations the record formats and counts depend on, in one place, so that no
// arithmetic ever relies on signed overflow.
#pragma once

#include <cstdint>

namespace quorix {

// Keeps the low 16 bits as a signed value (two's complement wrap).
constexpr int16_t Low16(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// Keeps the low 32 bits as a signed value.
constexpr int32_t Low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

}  // namespace quorix
