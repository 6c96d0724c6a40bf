// The checksum of both byte records: reflected CRC-32 (polynomial 0xEDB88320) with the register start
// given by the caller and no final inversion.
#pragma once

#include <cstdint>

namespace quorix {

// Only the low 16 bits of `length` count: the records carry 16-bit lengths.
uint32_t Crc32(const uint8_t* bytes, int32_t length, uint32_t start);

// Advances the register `crc` over `count` bytes, one table step per byte: the tail of `Crc32` and
// the reference its eight-byte form is tested against.
uint32_t Crc32Bytewise(const uint8_t* bytes, uint32_t count, uint32_t crc);

}  // namespace quorix
