// The FP code's bytes, its round trip, and what the reader says about damaged records.
#include <gtest/gtest.h>

#include <vector>

#include "base/allocation.h"
#include "engine/capture_pipeline.h"
#include "engine/export_sequences.h"
#include "engine/fp_code.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "quorixc.h"
#include "support/engine_fixture.h"

namespace quorix::test {
namespace {

// One minutia at (100, 200) pointing at (110, 215).
const std::vector<uint8_t> kOneMinutia = {0x25, 0x4B, 0xF8, 0xE9, 0x01, 0x11, 0x00, 0x01, 0x00,
                                          0x64, 0x00, 0xC8, 0x00, 0x6E, 0x00, 0xD7, 0x00};
const std::vector<uint8_t> kEmpty = {0xD8, 0x6E, 0xB5, 0x79, 0x01, 0x09, 0x00, 0x00, 0x00};

// A flat 64 x 48 image of one grey value yields a record with no minutiae, and CreateFPCode writes
// only that record.
TEST(FPCode, FlatImageGivesTheEmptyCode) {
  ScopedEngine scoped;
  const std::vector<uint8_t> image(64 * 48, 77);
  // Filled with 0xAA so a byte written past the record would show at code[9].
  std::vector<uint8_t> code(64, 0xAA);
  // The return value is the record's length in bytes: 9 for the header alone.
  ASSERT_EQ(CreateFPCode(scoped.engine, image.data(), 64, 48, code.data()), 9);
  EXPECT_EQ(std::vector<uint8_t>(code.begin(), code.begin() + 9), kEmpty);
  EXPECT_EQ(code[9], 0xAA) << "nothing written beyond the record";
  EXPECT_EQ(scoped.engine.status, 0);
}

TEST(FPCode, ReadsBackAndWritesTheSameBytes) {
  const TemplateBytes templ = MakeSyntheticTemplate();
  // Both records go through the same read and write, so each must come back byte for byte.
  for (const auto& record : {kOneMinutia, kEmpty}) {
    ScopedEngine scoped;
    Engine& engine = scoped.engine;
    EXPECT_EQ(VerifyFPCode(engine, record.data(), 388, 374, templ.data()), 0);
    // Reading the record makes exactly one capture, and WriteFPCode serializes that capture.
    ASSERT_EQ(engine.captureCount, 1);
    // The 8 spare bytes keep any overlong write inside the buffer; they are cut off before the
    // comparison.
    std::vector<uint8_t> written(record.size() + 8, 0);
    EXPECT_EQ(WriteFPCode(engine, written.data()), static_cast<int16_t>(record.size()));
    written.resize(record.size());
    EXPECT_EQ(written, record);
  }
  ScopedEngine scoped;
  VerifyFPCode(scoped.engine, kOneMinutia.data(), 388, 374, templ.data());
  // Each record holds only four 16-bit fields per minutia, as the writer in the probe limit tests
  // lays them out, so the type comes back as MinutiaUnknown.
  const Minutia& m = scoped.engine.currentMinutiae[0];
  EXPECT_EQ(m.x, 100);
  EXPECT_EQ(m.y, 200);
  EXPECT_EQ(m.dirX, 110);
  EXPECT_EQ(m.dirY, 215);
  EXPECT_EQ(m.type, MinutiaUnknown);
}

TEST(FPCode, NegativeCoordinatesSurviveTheRoundTrip) {
  std::vector<uint8_t> record = kOneMinutia;
  // Offset 9 is the first record's x; offset 15 = 9 + 6 is its dirY, set here to the smallest
  // 16-bit value.
  WriteI16(record.data() + 9, -3);
  WriteI16(record.data() + 15, -32768);
  // Recomputes the CRC after the edits, so the record is not refused as StatusBadCrc.
  SealFPCode(record);
  ScopedEngine scoped;
  // The 10 x 10 size is smaller than the coordinates, and the record is still read; any score
  // passes.
  ASSERT_GE(VerifyFPCode(scoped.engine, record.data(), 10, 10, MakeSyntheticTemplate().data()), 0);
  EXPECT_EQ(scoped.engine.currentMinutiae[0].x, -3);
  EXPECT_EQ(scoped.engine.currentMinutiae[0].dirY, -32768);
}

TEST(FPCode, DamagedRecordsGiveTheirCodes) {
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
    int16_t expected;
  };
  // Each case damages a fresh copy of kOneMinutia and names the status VerifyFPCode must return.
  const Case cases[] = {
      {"kind 2", [](std::vector<uint8_t>& b) { b[4] = 2; }, StatusBadKind},
      {"kind 2 with a matching crc",
       [](std::vector<uint8_t>& b) {
         // The unsealed kind 2 above already gives StatusBadKind and not StatusBadCrc; sealing
         // shows that a valid CRC does not let the kind through.
         b[4] = 2;
         SealFPCode(b);
       },
       StatusBadKind},
      {"crc byte", [](std::vector<uint8_t>& b) { b[0] ^= 1; }, StatusBadCrc},
      {"minutiaCount byte", [](std::vector<uint8_t>& b) { b[7] = 2; }, StatusBadCrc},
      {"record byte", [](std::vector<uint8_t>& b) { b[12] ^= 0x40; }, StatusBadCrc},
      {"totalLength below 9", [](std::vector<uint8_t>& b) { WriteU16(b.data() + 5, 8); }, StatusBadCount},
      {"totalLength 0", [](std::vector<uint8_t>& b) { WriteU16(b.data() + 5, 0); }, StatusBadCount},
      {"records past totalLength",
       [](std::vector<uint8_t>& b) {
         // Two records need 9 + 2 * 8 = 25 bytes, more than the 17 that totalLength allows.
         WriteU16(b.data() + 7, 2);
         SealFPCode(b);
       },
       StatusBadCount},
      {"minutiaCount 0x8000 with a matching crc",
       [](std::vector<uint8_t>& b) {
         // 0x8000 is negative as a 16-bit count, and it ends as a capture that cannot be
         // allocated.
         WriteU16(b.data() + 7, 0x8000);
         SealFPCode(b);
       },
       StatusNoMemory},
      {"trailing bytes after the records",
       [](std::vector<uint8_t>& b) {
         // 21 = 17 + 4: four zero bytes follow the record and are accepted, with score 0.
         WriteU16(b.data() + 5, 21);
         SealFPCode(b);
       },
       0},
  };
  const TemplateBytes templ = MakeSyntheticTemplate();
  for (const Case& c : cases) {
    std::vector<uint8_t> record = kOneMinutia;
    // The zero bytes make room for the 21-byte totalLength case.
    record.resize(32, 0);  // room for the trailing-bytes case
    c.damage(record);
    ScopedEngine scoped;
    EXPECT_EQ(VerifyFPCode(scoped.engine, record.data(), 388, 374, templ.data()), c.expected) << c.what;
    EXPECT_EQ(scoped.engine.status, c.expected) << c.what;
    // A successful read leaves one capture; every refusal leaves none.
    EXPECT_EQ(scoped.engine.captureCount, c.expected >= 0 ? 1 : 0) << c.what;
  }
}

// The Template is damaged and the record has a bad kind; StatusBadCrc shows that the Template is
// checked first.
TEST(FPCode, TemplateChecksComeFirst) {
  std::vector<uint8_t> record = kOneMinutia;
  record[4] = 2;
  TemplateBytes templ = MakeSyntheticTemplate();
  templ[100] ^= 1;
  ScopedEngine scoped;
  EXPECT_EQ(VerifyFPCode(scoped.engine, record.data(), 388, 374, templ.data()), StatusBadCrc);
}

// Gives the engine a counted capture of `count` minutiae without relations, as the pipeline would
// before building them; enough for the writer, which reads only the nodes' minutiae.
void AddBareCapture(Engine& engine, int32_t count) {
  // Grows the capture arrays so that slot k = captureCount exists.
  ASSERT_TRUE(GrowCaptureArrays(engine));
  const int16_t k = engine.captureCount;
  engine.tables[k] = AllocateArray<MinutiaTable>(1);
  *engine.tables[k] = MinutiaTable{};
  MinutiaTable& table = *engine.tables[k];
  table.minutiae = AllocateArray<Minutia>(count);
  table.count = table.capacity = count;
  Capture& capture = engine.captures[k];
  capture.nodes = AllocateArray<MinutiaNode>(count);
  capture.nodeCount = static_cast<int16_t>(count);
  for (int32_t i = 0; i < count; ++i) {
    // Positions fill rows of 300 along x, so the coordinates stay distinct for any count.
    table.minutiae[i] = Minutia{i % 300, i / 300, MinutiaEnding, 1, 2};
    // Each node points into the table and has no relations.
    capture.nodes[i] = MinutiaNode{&table.minutiae[i], nullptr, 0};
  }
  // Makes the new slot the current capture and counts it, as WriteFPCode reads the current
  // capture.
  engine.currentCapture = k;
  engine.captureCount = static_cast<int16_t>(k + 1);
}

TEST(FPCode, LargestCapturesFitAndLargerOnesAreRefused) {
  struct Case {
    int32_t count;
    int16_t result;
  };
  // 8190 minutiae make 65529 bytes, whose length reads back as -7 in 16 bits; 8191 cannot be held.
  const Case cases[] = {{4094, 32761}, {4095, -32767}, {8190, -7}, {8191, StatusNoMemory}};
  for (const Case& c : cases) {
    ScopedEngine scoped;
    Engine& engine = scoped.engine;
    ASSERT_TRUE(ResetForImage(engine, 400, 400));
    AddBareCapture(engine, c.count);
    // The extra 16 bytes of 0xAA show any byte written past the record.
    std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE + 16, 0xAA);
    EXPECT_EQ(WriteFPCode(engine, code.data()), c.result) << c.count;
    if (c.result == StatusNoMemory) {
      EXPECT_EQ(code[0], 0xAA) << "nothing written";
      EXPECT_EQ(engine.status, StatusNoMemory);
    } else {
      // Read unsigned, the length field holds the true size even when the returned int16 is
      // negative.
      EXPECT_EQ(ReadU16(code.data() + 5), 9 + 8 * c.count);
      EXPECT_EQ(code[9 + 8 * c.count], 0xAA);
    }
  }
}

}  // namespace
}  // namespace quorix::test
