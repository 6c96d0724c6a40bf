// Records written byte by byte from the published layouts pin the conventions: big-endian fields,
// the 14-bit coordinates under the 2-bit type, angles counter-clockwise as seen on the screen in
// each format's unit, .xyt rows counted up from the bottom. One minutia in each quadrant, each
// pointing another way; the south-east one lies on a boundary of the 2-degree unit (rounded up).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "quorix/formats.hpp"

namespace quorix {
namespace {

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 300;
constexpr int16_t kRidgeMode = 3;  // the traced lines are the ridges: types pass unchanged

const std::vector<MinutiaPoint> kMinutiae = {
    {300, 50, MinutiaType::Ending, 321, 50},       // upper right, east
    {100, 60, MinutiaType::Bifurcation, 100, 39},  // upper left, north (up on the screen)
    {80, 250, MinutiaType::Unknown, 59, 250},      // lower left, west
    {350, 200, MinutiaType::Ending, 365, 215},     // lower right, south-east
    {150, 120, MinutiaType::Ending, 170, 113},     // upper left, 19.29 degrees
};

const std::vector<uint8_t> kIso = {
    'F',  'M',  'R',  0,    ' ',  '2',  '0', 0,  // identifier, version
    0x00, 0x00, 0x00, 0x3C,                      // record length 60
    0x00, 0x00,                                  // capture equipment
    0x01, 0x90, 0x01, 0x2C,                      // 400 x 300
    0x00, 0xC5, 0x00, 0xC5,                      // 197 pixels per cm (500 ppi)
    0x01, 0x00,                                  // one view, reserved
    0x00, 0x00, 0x00, 0x05,                      // finger 0, view 0 / plain live-scan, quality 0, 5 minutiae
    0x41, 0x2C, 0x00, 0x32, 0x00, 0x00,          // ending (300, 50), 0
    0x80, 0x64, 0x00, 0x3C, 0x40, 0x00,          // bifurcation (100, 60), 64 x 1.40625 = 90
    0x00, 0x50, 0x00, 0xFA, 0x80, 0x00,          // other (80, 250), 180
    0x41, 0x5E, 0x00, 0xC8, 0xE0, 0x00,          // ending (350, 200), 315
    0x40, 0x96, 0x00, 0x78, 0x0E, 0x00,          // ending (150, 120), 14 x 1.40625 = 19.7
    0x00, 0x00,                                  // no extended data
};

const std::vector<uint8_t> kAnsi = {
    'F',  'M',  'R',  0,    ' ',  '2',  '0', 0,  // identifier, version
    0x00, 0x3E,                                  // record length 62
    0x00, 0x00, 0x00, 0x00,                      // CBEFF product identifier
    0x00, 0x00,                                  // capture equipment
    0x01, 0x90, 0x01, 0x2C,                      // 400 x 300
    0x00, 0xC5, 0x00, 0xC5,                      // 197 pixels per cm
    0x01, 0x00,                                  // one view, reserved
    0x00, 0x00, 0x00, 0x05,                      // view header
    0x41, 0x2C, 0x00, 0x32, 0x00, 0x00,          // 0 degrees
    0x80, 0x64, 0x00, 0x3C, 0x2D, 0x00,          // 45 x 2 = 90
    0x00, 0x50, 0x00, 0xFA, 0x5A, 0x00,          // 90 x 2 = 180
    0x41, 0x5E, 0x00, 0xC8, 0x9E, 0x00,          // 315 lies between 157 and 158: 158 x 2
    0x40, 0x96, 0x00, 0x78, 0x0A, 0x00,          // 10 x 2 = 20
    0x00, 0x00,
};

const std::string kXyt =
    "300 250 0 0\n"
    "100 240 90 0\n"
    "80 50 180 0\n"
    "350 100 315 0\n"
    "150 180 19 0\n";

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

struct Case {
  MinutiaFormat format;
  std::vector<uint8_t> expected;
};

class HandMade : public ::testing::TestWithParam<Case> {};

TEST_P(HandMade, WritesTheKnownBytes) {
  ExportSettings settings;
  settings.mode = kRidgeMode;
  const RecordBytes written = ExportMinutiae(kMinutiae, kWidth, kHeight, GetParam().format, settings);
  ASSERT_TRUE(written.ok()) << written.message;
  EXPECT_EQ(written.bytes, GetParam().expected);
}

TEST_P(HandMade, ReadsThemBackAndWritesThemAgainUnchanged) {
  const std::vector<uint8_t>& bytes = GetParam().expected;
  EXPECT_EQ(DetectFormat(bytes), GetParam().format);
  ImportSettings reading;
  reading.mode = kRidgeMode;
  if (GetParam().format == MinutiaFormat::Xyt) {
    reading.width = kWidth;
    reading.height = kHeight;
  }
  const ImportedRecord read = ImportMinutiae(bytes, reading);
  ASSERT_TRUE(read.ok()) << read.message;
  EXPECT_EQ(read.width, kWidth);
  EXPECT_EQ(read.height, kHeight);
  ASSERT_EQ(read.minutiae.size(), kMinutiae.size());
  for (std::size_t i = 0; i < kMinutiae.size(); ++i) {
    EXPECT_EQ(read.minutiae[i].x, kMinutiae[i].x) << i;
    EXPECT_EQ(read.minutiae[i].y, kMinutiae[i].y) << i;
    if (GetParam().format != MinutiaFormat::Xyt) {
      EXPECT_EQ(read.minutiae[i].type, kMinutiae[i].type) << i;
    }
  }
  // The axis directions come back as exact axis vectors 21 pixels long.
  EXPECT_EQ(read.minutiae[0].dirX - read.minutiae[0].x, 21);
  EXPECT_EQ(read.minutiae[1].dirY - read.minutiae[1].y, -21);
  EXPECT_EQ(read.minutiae[2].dirX - read.minutiae[2].x, -21);
  ExportSettings writing;
  writing.mode = kRidgeMode;
  const RecordBytes again = ExportMinutiae(read.minutiae, read.width, read.height, GetParam().format, writing);
  ASSERT_TRUE(again.ok()) << again.message;
  EXPECT_EQ(again.bytes, bytes);
}

INSTANTIATE_TEST_SUITE_P(Formats, HandMade,
                         ::testing::Values(Case{MinutiaFormat::Iso19794_2, kIso}, Case{MinutiaFormat::Ansi378, kAnsi},
                                           Case{MinutiaFormat::Xyt, Bytes(kXyt)}),
                         [](const auto& info) {
                           return std::string(info.param.format == MinutiaFormat::Iso19794_2 ? "Iso"
                                              : info.param.format == MinutiaFormat::Ansi378  ? "Ansi"
                                                                                             : "Xyt");
                         });

// The light-line modes write the library's endings as ridge bifurcations and the other way round.
TEST(RidgeConvention, LightLineModesSwapTheTypes) {
  for (const int16_t mode : {1, 2, 4}) {
    ExportSettings settings;
    settings.mode = mode;
    const RecordBytes written = ExportMinutiae(kMinutiae, kWidth, kHeight, MinutiaFormat::Iso19794_2, settings);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.bytes[28] >> 6, 2) << "an ending of the light line is a ridge bifurcation";
    EXPECT_EQ(written.bytes[34] >> 6, 1) << "a bifurcation of the light line is a ridge ending";
    EXPECT_EQ(written.bytes[40] >> 6, 0) << "unknown stays other";
    ImportSettings reading;
    reading.mode = mode;
    const ImportedRecord read = ImportMinutiae(written.bytes, reading);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.minutiae[0].type, MinutiaType::Ending);
    EXPECT_EQ(read.minutiae[1].type, MinutiaType::Bifurcation);
  }
}

// Reading scales a record to 500 ppi in each direction by its own resolution field; within 1 % of
// 500 ppi nothing is scaled. The hand-made ISO record with its resolution fields changed.
TEST(Resolution, RecordsAreReadAt500PpiWhateverTheyState) {
  struct Case {
    uint16_t perCmX, perCmY;
    int32_t width, height;   // the 400 x 300 image as read
    int32_t x0, y0, x3, y3;  // minutiae 0 (300, 50) and 3 (350, 200) as read
  };
  const Case cases[] = {
      {197, 197, 400, 300, 300, 50, 350, 200},  // 500 ppi
      {195, 198, 400, 300, 300, 50, 350, 200},  // within 1 %: the same grid
      {394, 394, 200, 150, 150, 25, 175, 100},  // 1000 ppi: halved
      {394, 197, 200, 300, 150, 50, 175, 200},  // finer across than down: only x halved
      {99, 197, 796, 300, 597, 50, 696, 200},   // 251 ppi across: x about doubled, rounded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.perCmX) + " x " + std::to_string(c.perCmY));
    std::vector<uint8_t> bytes = kIso;
    bytes[18] = static_cast<uint8_t>(c.perCmX >> 8);
    bytes[19] = static_cast<uint8_t>(c.perCmX);
    bytes[20] = static_cast<uint8_t>(c.perCmY >> 8);
    bytes[21] = static_cast<uint8_t>(c.perCmY);
    const ImportedRecord read = ImportMinutiae(bytes);
    ASSERT_TRUE(read.ok()) << read.message;
    EXPECT_EQ(read.width, c.width);
    EXPECT_EQ(read.height, c.height);
    EXPECT_EQ(read.minutiae[0].x, c.x0);
    EXPECT_EQ(read.minutiae[0].y, c.y0);
    EXPECT_EQ(read.minutiae[3].x, c.x3);
    EXPECT_EQ(read.minutiae[3].y, c.y3);
  }
}

// Converting to a record at another resolution states it and scales the positions to it, angles
// unchanged, so the record reads back at 500 ppi where it started (exactly when going finer).
TEST(Resolution, ConvertingToAnotherDpiScalesThePositions) {
  struct Case {
    int32_t dpi;
    uint8_t perCm;  // low byte of the resolution field (high byte 1 for 394)
    int32_t width, height, x0, y3;
    int32_t backTolerance;
  };
  const Case cases[] = {{1000, 0x8A, 800, 600, 600, 400, 0}, {250, 98, 199, 149, 149, 99, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    ExportSettings writing;
    writing.dpi = c.dpi;
    const RecordBytes scaled = ConvertRecord(kIso, MinutiaFormat::Iso19794_2, {}, writing);
    ASSERT_TRUE(scaled.ok()) << scaled.message;
    ASSERT_EQ(scaled.bytes.size(), kIso.size());
    EXPECT_EQ(scaled.bytes[19], c.perCm);
    EXPECT_EQ((scaled.bytes[14] << 8) | scaled.bytes[15], c.width);
    EXPECT_EQ((scaled.bytes[16] << 8) | scaled.bytes[17], c.height);
    EXPECT_EQ(((scaled.bytes[28] & 0x3F) << 8) | scaled.bytes[29], c.x0);
    EXPECT_EQ((scaled.bytes[48] << 8) | scaled.bytes[49], c.y3);
    for (std::size_t i = 0; i < kMinutiae.size(); ++i) EXPECT_EQ(scaled.bytes[32 + 6 * i], kIso[32 + 6 * i]) << i;
    const ImportedRecord back = ImportMinutiae(scaled.bytes);
    ASSERT_TRUE(back.ok()) << back.message;
    EXPECT_EQ(back.width, kWidth);
    EXPECT_EQ(back.height, kHeight);
    for (std::size_t i = 0; i < kMinutiae.size(); ++i) {
      EXPECT_LE(std::abs(back.minutiae[i].x - kMinutiae[i].x), c.backTolerance) << i;
      EXPECT_LE(std::abs(back.minutiae[i].y - kMinutiae[i].y), c.backTolerance) << i;
    }
  }
  // An FP code and .xyt state no resolution: their positions stay at 500 ppi.
  ExportSettings writing;
  writing.dpi = 1000;
  const RecordBytes text = ConvertRecord(kIso, MinutiaFormat::Xyt, {}, writing);
  ASSERT_TRUE(text.ok()) << text.message;
  EXPECT_EQ(std::string(text.bytes.begin(), text.bytes.end()), kXyt);
}

// ANSI's long form: a record length of 0 followed by the length in 4 bytes, the rest shifted.
TEST(HandMadeAnsi, TheLongLengthFormReadsAsTheShortOne) {
  std::vector<uint8_t> bytes = kAnsi;
  bytes[8] = 0;
  bytes[9] = 0;
  const uint8_t longLength[4] = {0, 0, 0, static_cast<uint8_t>(kAnsi.size() + 4)};
  bytes.insert(bytes.begin() + 10, longLength, longLength + 4);
  EXPECT_EQ(DetectFormat(bytes), MinutiaFormat::Ansi378);
  ImportSettings reading;
  reading.mode = kRidgeMode;
  const ImportedRecord longForm = ImportMinutiae(bytes, reading);
  ASSERT_TRUE(longForm.ok()) << longForm.message;
  const ImportedRecord shortForm = ImportMinutiae(kAnsi, reading);
  ASSERT_TRUE(shortForm.ok());
  EXPECT_EQ(longForm.width, kWidth);
  ASSERT_EQ(longForm.minutiae.size(), shortForm.minutiae.size());
  for (std::size_t i = 0; i < kMinutiae.size(); ++i) {
    EXPECT_EQ(longForm.minutiae[i].x, shortForm.minutiae[i].x);
    EXPECT_EQ(longForm.minutiae[i].dirY, shortForm.minutiae[i].dirY);
    EXPECT_EQ(longForm.minutiae[i].type, shortForm.minutiae[i].type);
  }
}

}  // namespace
}  // namespace quorix
