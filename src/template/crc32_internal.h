// The one-byte-at-a-time CRC-32 step, the reference the eight-byte form is tested against.
#pragma once

#include <cstdint>

namespace quorix {

// Advances the register `crc` over `count` bytes, one table step per byte.
uint32_t Crc32Bytewise(const uint8_t* bytes, uint32_t count, uint32_t crc);

}  // namespace quorix
