// FP codes crowded with more minutiae than a finger gives are refused as probes: their minutiae
// match either type and the score never counts the probe minutiae left over, so without the limit
// a few hundred random minutiae reach any Template. No random or lattice code of any count may
// score 25 against the enrolled shared Templates.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "base/byte_fields.h"
#include "base/record_layout.h"
#include "engine/export_sequences.h"
#include "quorixc.h"
#include "support/engine_fixture.h"

namespace quorix::test {
namespace {

struct Point4 {
  int32_t x, y, dirX, dirY;
};

std::vector<uint8_t> MakeFPCode(const std::vector<Point4>& minutiae) {
  std::vector<uint8_t> code(static_cast<size_t>(QUORIX_FPCODE_SIZE(minutiae.size())));
  for (size_t i = 0; i < minutiae.size(); ++i) {
    uint8_t* record = code.data() + 9 + 8 * i;
    WriteI16(record, static_cast<int16_t>(minutiae[i].x));
    WriteI16(record + 2, static_cast<int16_t>(minutiae[i].y));
    WriteI16(record + 4, static_cast<int16_t>(minutiae[i].dirX));
    WriteI16(record + 6, static_cast<int16_t>(minutiae[i].dirY));
  }
  code[4] = 1;
  WriteU16(code.data() + 5, static_cast<uint16_t>(code.size()));
  WriteI16(code.data() + 7, static_cast<int16_t>(minutiae.size()));
  SealFPCode(code);
  return code;
}

// A direction point 20 pixels away at `radians`.
Point4 Pointing(int32_t x, int32_t y, double radians) {
  return Point4{x, y, x + static_cast<int32_t>(std::lround(20 * std::cos(radians))),
                y + static_cast<int32_t>(std::lround(20 * std::sin(radians)))};
}

std::vector<Point4> RandomMinutiae(std::mt19937& random, int32_t count, int32_t side) {
  std::uniform_int_distribution<int32_t> position(0, side - 1);
  std::uniform_real_distribution<double> angle(0.0, 2 * std::numbers::pi);
  std::vector<Point4> minutiae;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = position(random);
    const int32_t y = position(random);
    minutiae.push_back(Pointing(x, y, angle(random)));
  }
  return minutiae;
}

// A square lattice of `spacing` with `directions` minutiae at every point, turned evenly: every
// distance and angle the tolerance lets a relation stand for is offered at once.
std::vector<Point4> Lattice(int32_t side, int32_t spacing, int32_t directions) {
  std::vector<Point4> minutiae;
  for (int32_t y = 0; y < side; y += spacing) {
    for (int32_t x = 0; x < side; x += spacing) {
      for (int32_t d = 0; d < directions; ++d)
        minutiae.push_back(Pointing(x, y, 2 * std::numbers::pi * d / directions));
    }
  }
  return minutiae;
}

TEST(ProbeLimit, CrowdedCodesAreRefusedAsABadCount) {
  ScopedEngine scoped;
  Engine& engine = scoped.engine;
  const TemplateBytes templ = MakeSyntheticTemplate();
  std::mt19937 random(41);
  const auto at = [&](int32_t count) { return MakeFPCode(RandomMinutiae(random, count, 300)); };
  std::vector<uint8_t> code = at(kFPCodeProbeMaxMinutiae);
  const int16_t score = VerifyFPCode(engine, code.data(), 300, 300, templ.data());
  EXPECT_TRUE(score >= 0 && score <= 100) << score;
  for (int32_t count : {kFPCodeProbeMaxMinutiae + 1, 400, kFPCodeMaxMinutiae}) {
    code = at(count);
    EXPECT_EQ(VerifyFPCode(engine, code.data(), 300, 300, templ.data()), StatusBadCount) << count;
    EXPECT_EQ(engine.status, StatusBadCount);
    EXPECT_EQ(engine.captureCount, 0) << "refused before any capture is made";
  }
  // The checks before it keep their order: a damaged crowded code is a bad CRC.
  code = at(400);
  code[20] ^= 1;
  EXPECT_EQ(VerifyFPCode(engine, code.data(), 300, 300, templ.data()), StatusBadCrc);
  // A count negative as 16 bits stays what it was: a capture that cannot be allocated.
  code = at(0);
  WriteU16(code.data() + 7, 0x8000);
  SealFPCode(code);
  EXPECT_EQ(VerifyFPCode(engine, code.data(), 300, 300, templ.data()), StatusNoMemory);
}

// CreateFPCode writes what it finds, also past the probe limit; only scoring refuses the record.
TEST(ProbeLimit, CreateFPCodeStillWritesCrowdedCaptures) {
  ScopedEngine scoped(1);
  std::vector<uint8_t> image(300 * 300);
  uint32_t state = 0x2545F491u;
  for (uint8_t& pixel : image) {
    state = state * 1664525u + 1013904223u;
    pixel = static_cast<uint8_t>(state >> 24);
  }
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
  const int16_t length = CreateFPCode(scoped.engine, image.data(), 300, 300, code.data());
  const int32_t count = ReadI16(code.data() + 7);
  ASSERT_GT(count, kFPCodeProbeMaxMinutiae) << "the noise no longer crowds the capture";
  EXPECT_EQ(length, QUORIX_FPCODE_SIZE(count));
  const TemplateBytes templ = MakeSyntheticTemplate();
  EXPECT_EQ(VerifyFPCode(scoped.engine, code.data(), 300, 300, templ.data()), StatusBadCount);
}

TEST(ProbeLimit, NoRandomOrLatticeCodeScoresTwentyFiveOnSharedTemplates) {
  if (!HaveDir(ConformanceDir())) GTEST_SKIP() << "shared conformance data absent";
  std::vector<std::vector<uint8_t>> templates;
  const auto rows = ReadTsv(ConformanceDir() / "templates.tsv");
  for (size_t r = 0; r < rows.size(); r += static_cast<size_t>(DataStride())) {
    if (rows[r][4] != "-") templates.push_back(FromHex(rows[r][4]));
  }
  ASSERT_FALSE(templates.empty());

  std::vector<std::vector<Point4>> probes;
  std::mt19937 random(43);
  // Random codes below the limit on squares from crowded to print-sized, and far above it.
  for (int32_t side : {100, 150, 300}) {
    for (int32_t count : {12, 64, 100, kFPCodeProbeMaxMinutiae}) {
      for (int32_t trial = 0; trial < 3; ++trial) probes.push_back(RandomMinutiae(random, count, side));
    }
  }
  for (int32_t count : {kFPCodeProbeMaxMinutiae + 1, 180, 300, 800, 1500})
    probes.push_back(RandomMinutiae(random, count, 150));
  // Lattices of every spacing and number of directions the tolerance of 9 makes worth trying.
  for (int32_t side : {60, 120, 300}) {
    for (int32_t spacing : {6, 10, 18, 30}) {
      for (int32_t directions : {1, 4, 20}) {
        std::vector<Point4> lattice = Lattice(side, spacing, directions);
        if (lattice.size() <= static_cast<size_t>(kFPCodeMaxMinutiae)) probes.push_back(std::move(lattice));
      }
    }
  }

  ScopedEngine scoped;
  for (const std::vector<Point4>& probe : probes) {
    const std::vector<uint8_t> code = MakeFPCode(probe);
    for (size_t t = 0; t < templates.size(); ++t) {
      const int16_t result = VerifyFPCode(scoped.engine, code.data(), 300, 300, templates[t].data());
      if (probe.size() > static_cast<size_t>(kFPCodeProbeMaxMinutiae)) {
        ASSERT_EQ(result, StatusBadCount) << probe.size() << " minutiae";
        break;  // refused before the Template matters
      }
      ASSERT_TRUE(result >= 0 && result < 25) << probe.size() << " minutiae score " << result << " on Template " << t;
    }
  }
}

}  // namespace
}  // namespace quorix::test
