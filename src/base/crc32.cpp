// The checksum of both byte records: reflected CRC-32, polynomial 0xEDB88320, register start given
// by the caller and no final inversion, over a 16-bit byte count. Eight bytes are folded per step
// with eight derived tables (slicing-by-8); the one-byte step stays for the tail and as reference.
#include <array>

#include "base/crc32.h"
#include "base/byte_fields.h"

namespace quorix {
namespace {

constexpr uint32_t kCrcPolynomial = 0xEDB88320u;
constexpr int32_t kSlices = 8;

using CrcTables = std::array<std::array<uint32_t, 256>, kSlices>;

// Table k advances a byte that is followed by k more bytes: its entries are table 0's entries
// pushed through k further zero bytes.
constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1u) != 0 ? (value >> 1) ^ kCrcPolynomial : value >> 1;
    tables[0][i] = value;
  }
  for (int32_t k = 1; k < kSlices; ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t previous = tables[k - 1][i];
      tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFFu];
    }
  }
  return tables;
}

constexpr CrcTables kCrcTables = MakeCrcTables();
static_assert(kCrcTables[0][1] == 0x77073096u);

}  // namespace

uint32_t Crc32Bytewise(const uint8_t* bytes, uint32_t count, uint32_t crc) {
  for (uint32_t i = 0; i < count; ++i) crc = (crc >> 8) ^ kCrcTables[0][(crc ^ bytes[i]) & 0xFFu];
  return crc;
}

uint32_t Crc32(const uint8_t* bytes, int32_t length, uint32_t start) {
  // The records carry 16-bit lengths: a length of 65536 is 0 bytes, 65537 is one.
  uint32_t count = static_cast<uint16_t>(length);
  uint32_t crc = start;
  for (; count >= kSlices; count -= kSlices, bytes += kSlices) {
    const uint32_t low = crc ^ ReadU32(bytes);
    const uint32_t high = ReadU32(bytes + 4);
    crc = kCrcTables[7][low & 0xFFu] ^ kCrcTables[6][(low >> 8) & 0xFFu] ^ kCrcTables[5][(low >> 16) & 0xFFu] ^
          kCrcTables[4][low >> 24] ^ kCrcTables[3][high & 0xFFu] ^ kCrcTables[2][(high >> 8) & 0xFFu] ^
          kCrcTables[1][(high >> 16) & 0xFFu] ^ kCrcTables[0][high >> 24];
  }
  return Crc32Bytewise(bytes, count, crc);
}

}  // namespace quorix
