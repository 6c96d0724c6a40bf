/*
 * Checks Crc32 against known strings, against the checksums stored in two FP code headers, for how
 * it treats its length, and against Crc32Bytewise, the byte-at-a-time form, over many lengths,
 * starting registers and alignments.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "base/crc32.h"
#include "template/template_format.h"

namespace quorix {
namespace {

constexpr uint32_t kStart = 0xFFFFFFFFu;

TEST(Crc32, KnownVectors) {
  struct Case {
    const char* text;
    uint32_t start;
    uint32_t expected;
  };
  // These are the bitwise complements of the standard CRC-32 check values (0xCBF43926 for
  // "123456789"), so Crc32 returns the register without the final inversion, and empty input
  // leaves the start unchanged.
  const Case cases[] = {
      {"", kStart, 0xFFFFFFFFu},
      {"abc", kStart, 0xCADBBE3Du},
      {"123456789", kStart, 0x340BC6D9u},
      {"\x01", 0, 0x77073096u},  // one step from register 0 reads table entry 1
  };
  for (const Case& c : cases) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.text);
    const int32_t length = static_cast<int32_t>(std::strlen(c.text));
    EXPECT_EQ(Crc32(bytes, length, c.start), c.expected) << '"' << c.text << '"';
  }
}

TEST(Crc32, CoversFpCodeHeadersFromOffsetFour) {
  // The checksums of two FP codes: one minutia at (100, 200) pointing to (110, 215), and none.
  const std::vector<uint8_t> one = {0x25, 0x4B, 0xF8, 0xE9, 0x01, 0x11, 0x00, 0x01, 0x00,
                                    0x64, 0x00, 0xC8, 0x00, 0x6E, 0x00, 0xD7, 0x00};
  const std::vector<uint8_t> none = {0xD8, 0x6E, 0xB5, 0x79, 0x01, 0x09, 0x00, 0x00, 0x00};
  // The stored CRC sits low byte first in bytes 0 to 3 and covers the rest: 13 = 17 - 4 and 5 = 9
  // - 4 bytes.
  EXPECT_EQ(Crc32(one.data() + 4, 13, kStart), 0xE9F84B25u);
  EXPECT_EQ(Crc32(none.data() + 4, 5, kStart), 0x79B56ED8u);
}

TEST(Crc32, OnlyTheLowSixteenBitsOfTheLengthCount) {
  const uint8_t bytes[2] = {'a', 'b'};
  // 65536 has zero low sixteen bits, so nothing is read; 65537 reads one byte.
  EXPECT_EQ(Crc32(bytes, 65536, kStart), kStart);
  EXPECT_EQ(Crc32(bytes, 65537, kStart), Crc32(bytes, 1, kStart));
  EXPECT_NE(Crc32(bytes, 1, kStart), kStart);
}

// Eight bytes per step must give the byte-at-a-time register for every length, start and content.
TEST(Crc32, EightByteStepsMatchTheByteStep) {
  std::mt19937 random(5);
  std::vector<uint8_t> bytes(1100);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  for (int32_t offset = 0; offset < 8; ++offset) {
    // Lengths 0 to 39 one by one, then every 37th up to 1002, each from all eight alignments.
    for (int32_t length = 0; length <= 1024; length += length < 40 ? 1 : 37) {
      const uint32_t start = static_cast<uint32_t>(random());
      EXPECT_EQ(Crc32(bytes.data() + offset, length, start),
                Crc32Bytewise(bytes.data() + offset, static_cast<uint32_t>(length), start))
          << "offset " << offset << ", length " << length;
    }
  }
}

}  // namespace
}  // namespace quorix
