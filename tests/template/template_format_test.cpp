/*
 * Tests the three template readers on damaged records, the quality figure, how ReadTemplate lays a
 * record out in a builder, and where CopyTemplate stops. Every case starts from a freshly encoded
 * twelve-entry template and changes single bytes, so each expectation traces back to one field.
 * The fields are the CRC at bytes 0 to 3, the kind at 4, the body length at 5 and 6, a reserved
 * byte at 7, the entry count at 8 and the body from 9.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "builder_fixtures.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "template/template_format.h"

namespace quorix {
namespace {

using test::BuilderHolder;
using test::EncodeTemplate;
using test::IdentityTemplateEntries;

std::vector<uint8_t> SoundTemplate() { return EncodeTemplate(IdentityTemplateEntries()); }

// Writes a new body length at offset 5 and a CRC over that many body bytes, so the CRC check
// passes and only the length disagrees with the real 816-byte body.
void SetBodyLengthWithCrc(std::vector<uint8_t>& bytes, uint16_t bodyLength) {
  WriteU16(bytes.data() + 5, bodyLength);
  WriteU32(bytes.data(), Crc32(bytes.data() + kRecordHeaderSize, bodyLength, 0xFFFFFFFFu));
}

// Every reader checks kind, entry count, body length and CRC in that order; the length inspector
// reports the first two with exchanged codes. Buffers are exactly 825 bytes, so a read beyond them
// shows under the address sanitizer.
TEST(TemplateChecks, ThreeReadersOneOrderTheirOwnCodes) {
  // Holds the expected results of CheckedTemplateLength, CheckedTemplateQuality and ReadTemplate,
  // in that order.
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    int16_t length;
    int16_t quality;
    int16_t read;
  };
  // Kind errors give -4 from the length inspector and -5 from the others, and count errors give
  // the reverse. The kind code wins over a count or CRC error, and the count code wins over a bad
  // length. With a matching CRC, the length inspector returns 9 plus the stated length, for
  // example 109 for 100.
  const Case cases[] = {
      {"sound", [](auto&) {}, 825, 100, 0},
      {"kind 2", [](auto& b) { b[4] = 2; }, -4, -5, -5},
      {"kind 0", [](auto& b) { b[4] = 0; }, -4, -5, -5},
      {"count 11", [](auto& b) { b[8] = 11; }, -5, -4, -4},
      {"kind 2 and count 11", [](auto& b) { b[4] = 2, b[8] = 11; }, -4, -5, -5},
      {"kind 2 and bad body", [](auto& b) { b[4] = 2, b[300] ^= 1; }, -4, -5, -5},
      {"count 11 and body length 0xFFFF", [](auto& b) { b[8] = 11, WriteU16(&b[5], 0xFFFF); }, -5, -4, -4},
      {"first body byte", [](auto& b) { b[9] ^= 0x80; }, -3, -3, -3},
      {"last body byte", [](auto& b) { b[824] ^= 1; }, -3, -3, -3},
      {"crc byte", [](auto& b) { b[2] ^= 4; }, -3, -3, -3},
      {"reserved byte", [](auto& b) { b[7] = 0xAB; }, 825, 100, 0},
      {"body length 817", [](auto& b) { WriteU16(&b[5], 817); }, -3, -3, -3},
      {"body length 0x8000", [](auto& b) { WriteU16(&b[5], 0x8000); }, -3, -3, -3},
      {"body length 0xFFFF", [](auto& b) { WriteU16(&b[5], 0xFFFF); }, -3, -3, -3},
      // A shorter body whose CRC matches satisfies the inspectors but not the reader.
      {"body length 100, crc matching", [](auto& b) { SetBodyLengthWithCrc(b, 100); }, 109, 100, -3},
      {"body length 0, crc matching", [](auto& b) { SetBodyLengthWithCrc(b, 0); }, 9, 100, -3},
      {"body length 815, crc matching", [](auto& b) { SetBodyLengthWithCrc(b, 815); }, 824, 100, -3},
  };
  // Each case gets fresh bytes and a fresh builder, so no change or decoded state carries over.
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = SoundTemplate();
    c.change(bytes);
    EXPECT_EQ(CheckedTemplateLength(bytes.data()), c.length) << c.name;
    EXPECT_EQ(CheckedTemplateQuality(bytes.data()), c.quality) << c.name;
    BuilderHolder holder;
    EXPECT_EQ(ReadTemplate(holder.builder, bytes.data()), c.read) << c.name;
  }
}

TEST(TemplateChecks, QualityIsTheTruncatedMeanOfTheScoreBytes) {
  struct Case {
    std::vector<uint8_t> scores;
    int16_t expected;
  };
  const Case cases[] = {
      {{100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 50}, 95},  // 1150 / 12
      {{255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}, 255},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 0},
      {{66, 66, 66, 66, 100, 100, 100, 100, 100, 100, 100, 100}, 88},  // 1064 / 12
  };
  for (const Case& c : cases) {
    std::vector<test::TemplateEntrySpec> entries = IdentityTemplateEntries();
    // These scores replace the per-entry score bytes; quality is their sum divided by 12 and
    // truncated, so eleven 1s give 0 and twelve 255s give 255.
    for (size_t e = 0; e < entries.size(); ++e) entries[e].score = c.scores[e];
    const std::vector<uint8_t> bytes = EncodeTemplate(entries);
    EXPECT_EQ(CheckedTemplateQuality(bytes.data()), c.expected);
  }
}

TEST(ReadTemplate, DecodesEveryEntryIntoColumnZero) {
  std::vector<test::TemplateEntrySpec> entries(kTemplateEntryCount);
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    entries[e].score = static_cast<uint8_t>(e);
    entries[e].type = e % 3 == 0 ? MinutiaBifurcation : MinutiaEnding;
    for (int32_t r = 0; r < kTripleCount; ++r) {
      // For entry 0 the distances 1000e - 37r - 300 run -300, -337 and so on, negative and
      // falling, so any sorting by the reader would show; the angles differ per relation and per
      // entry.
      entries[e].triples[r] = TemplateTriple{static_cast<int16_t>(1000 * e - 37 * r - 300),
                                             static_cast<int16_t>(360 - r), static_cast<int16_t>(r + e + 1)};
    }
  }
  const std::vector<uint8_t> bytes = EncodeTemplate(entries);
  BuilderHolder holder;
  const TemplateBuilder& builder = holder.builder;
  ASSERT_EQ(ReadTemplate(holder.builder, bytes.data()), 0);

  EXPECT_EQ(builder.rowCount, 12);
  // Reading alone fills one column: row e holds capture node e, whose minutia is
  // templateMinutiae[e].
  EXPECT_EQ(builder.columnCount, 1);
  EXPECT_EQ(builder.templateCapture.nodeCount, 12);
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    const MinutiaNode& node = builder.templateCapture.nodes[e];
    EXPECT_EQ(CellNode(builder, e, 0), &node);
    EXPECT_EQ(node.minutia, &builder.templateMinutiae[e]);
    EXPECT_EQ(node.minutia->type, entries[e].type);
    ASSERT_EQ(node.relationCount, 11);
    // Template order, unsorted (entry 0's distances are negative and fall), no targets.
    for (int32_t r = 0; r < kTripleCount; ++r) {
      EXPECT_EQ(node.relations[r].distance, entries[e].triples[r].distance);
      EXPECT_EQ(node.relations[r].angleAtOwner, entries[e].triples[r].angleAtOwner);
      EXPECT_EQ(node.relations[r].angleAtTarget, entries[e].triples[r].angleAtTarget);
      // Template relations carry only numbers, and no target node is linked.
      EXPECT_EQ(node.relations[r].target, nullptr);
    }
  }
}

TEST(CopyTemplate, CopiesHeaderAndBodyOnly) {
  BuilderHolder holder;
  TemplateBuilder& builder = holder.builder;
  // The whole output buffer gets a pattern (i * 7, wrapping through the cast), and the
  // destination's sentinel byte after kTemplateSize must stay 0xEE, which shows the copy stops at
  // header plus body.
  for (int32_t i = 0; i < kTemplateOutputCapacity; ++i) builder.outputBuffer[i] = static_cast<uint8_t>(i * 7);
  builder.outputLength = kTemplateBodySize;
  std::vector<uint8_t> destination(kTemplateSize + 1, 0xEE);
  CopyTemplate(builder, destination.data());
  for (int32_t i = 0; i < kTemplateSize; ++i) ASSERT_EQ(destination[i], builder.outputBuffer[i]) << i;
  EXPECT_EQ(destination[kTemplateSize], 0xEE);
}

}  // namespace
}  // namespace quorix
