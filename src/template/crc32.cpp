// The checksum of both byte records: reflected CRC-32, polynomial 0xEDB88320, register start given
// by the caller and no final inversion, over a 16-bit byte count.
#include <array>

#include "template/template_format.h"

namespace quorix {
namespace {

constexpr uint32_t kCrcPolynomial = 0xEDB88320u;

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1u) != 0 ? (value >> 1) ^ kCrcPolynomial : value >> 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x77073096u);

}  // namespace

uint32_t Crc32(const uint8_t* bytes, int32_t length, uint32_t start) {
  // The records carry 16-bit lengths: a length of 65536 is 0 bytes, 65537 is one.
  const uint16_t count = static_cast<uint16_t>(length);
  uint32_t crc = start;
  for (uint32_t i = 0; i < count; ++i) crc = (crc >> 8) ^ kCrcTable[(crc ^ bytes[i]) & 0xFFu];
  return crc;
}

}  // namespace quorix
