/*
 * Builds an 825-byte Template made of a 9-byte header and twelve 68-byte entries. Each entry holds
 * a score, a type and eleven 6-byte triples. SealTemplate computes the CRC over the 816-byte body
 * only. SealFPCode covers every byte after the CRC field, up to the stored total length.
 */
#include "support/synthetic_template.h"

#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "template/template_format.h"

namespace quorix::test {

TemplateBytes MakeSyntheticTemplate(uint8_t score, uint8_t type) {
  TemplateBytes bytes{};
  for (int e = 0; e < 12; ++e) {
    uint8_t* entry = bytes.data() + 9 + 68 * e;
    entry[0] = score;
    entry[1] = type;
    for (int r = 0; r < 11; ++r) {
      WriteI16(entry + 2 + 6 * r, static_cast<int16_t>(20 + 10 * e + r));
      // Both angle fields stay in 1..360 for every entry and triple.
      WriteI16(entry + 4 + 6 * r, static_cast<int16_t>(1 + (37 * e + 13 * r) % 360));
      WriteI16(entry + 6 + 6 * r, static_cast<int16_t>(1 + (53 * e + 29 * r) % 360));
    }
  }
  bytes[4] = 1;
  WriteU16(bytes.data() + 5, 816);
  bytes[7] = 0;
  bytes[8] = 12;
  // Sealing comes last because the CRC covers the body written above, and its length is read back
  // from bytes 5..6.
  SealTemplate(bytes);
  return bytes;
}

void SealTemplate(TemplateBytes& bytes) {
  WriteU32(bytes.data(), Crc32(bytes.data() + 9, ReadU16(bytes.data() + 5), 0xFFFFFFFFu));
}

void SealFPCode(std::vector<uint8_t>& bytes) {
  const uint16_t totalLength = ReadU16(bytes.data() + 5);
  // Here the CRC starts at byte 4, so unlike a Template's it covers the header fields too; the
  // length is the total minus the 4 CRC bytes.
  WriteU32(bytes.data(), Crc32(bytes.data() + 4, static_cast<int32_t>(totalLength) - 4, 0xFFFFFFFFu));
}

}  // namespace quorix::test
