// Damaged and hostile records are refused with a message naming the field at fault, and nothing is
// read past the bytes given: every case is a vector of exactly its own bytes, which the sanitizer
// build watches. Also: records of several views with extended data, where the view chosen is read.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "quorix/formats.hpp"

namespace quorix {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes v big-endian, high byte first: 0x4000 | 400 = 0x4190 goes in as 0x41 then 0x90.
void PutU16(Bytes& b, std::size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

// One finger view as IsoRecord lays it out: a 4-byte view header, 6 raw bytes per minutia, then a
// 2-byte big-endian length and that many bytes of extended data.
struct View {
  uint8_t finger;
  std::vector<std::array<uint8_t, 6>> minutiae;
  Bytes extended;  // the extended data after the length field
};

// An ISO record of 400 x 300 at 197 pixels per cm with the given views, length field correct.
Bytes IsoRecord(const std::vector<View>& views) {
  // The header is 24 bytes: identifier and version (0-7), record length (8-11, low two bytes
  // patched below), capture equipment (12-13), width 0x0190 = 400 and height 0x012C = 300 (14-17),
  // resolution 197 across and down (18-21), view count (22) and a reserved byte (23).
  Bytes b = {'F',
             'M',
             'R',
             0,
             ' ',
             '2',
             '0',
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0x01,
             0x90,
             0x01,
             0x2C,
             0,
             197,
             0,
             197,
             static_cast<uint8_t>(views.size()),
             0};
  // Each view header is the finger, two zero bytes and the minutia count, so a view's count sits 3
  // bytes after its start: byte 27 for the first view.
  for (const View& view : views) {
    b.insert(b.end(), {view.finger, 0, 0, static_cast<uint8_t>(view.minutiae.size())});
    for (const auto& m : view.minutiae) b.insert(b.end(), m.begin(), m.end());
    b.push_back(static_cast<uint8_t>(view.extended.size() >> 8));
    b.push_back(static_cast<uint8_t>(view.extended.size()));
    b.insert(b.end(), view.extended.begin(), view.extended.end());
  }
  // Only the low two bytes of the length field are written, so these records stay under 65536
  // bytes; bytes 8 and 9 remain 0.
  b[10] = static_cast<uint8_t>(b.size() >> 8);
  b[11] = static_cast<uint8_t>(b.size());
  return b;
}

// Ending at (300, 50) pointing east; ending at (100, 60) pointing north.
const std::array<uint8_t, 6> kEast = {0x41, 0x2C, 0x00, 0x32, 0x00, 0x00};
// Angle byte 0x40 = 64 of 256 units is 90 degrees counter-clockwise, up the screen; both minutiae
// carry type bits 01 above their 14-bit x.
const std::array<uint8_t, 6> kNorth = {0x40, 0x64, 0x00, 0x3C, 0x40, 0x00};

// 42 bytes: the header (0-23), view header (24-27, count 2 at 27), minutia 0 (28-33, y at 30),
// minutia 1 (34-39, y at 36) and the extended data length at 40-41.
Bytes OneViewIso() { return IsoRecord({View{1, {kEast, kNorth}, {}}}); }

// The text's bytes as they are, with no terminator, for the .xyt cases.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct BadCase {
  const char* name;
  // Built fresh on each call, so every case damages its own copy of the record.
  std::function<Bytes()> make;
  const char* field;  // the message must contain this
};

const BadCase kBadCases[] = {
    {"TruncatedHeader",
     [] {
       Bytes b = OneViewIso();
       // Cut inside the resolution field, before the view count; the length field still claims 42.
       b.resize(20);
       return b;
     },
     "truncated"},
    {"TruncatedMinutiae",
     [] {
       Bytes b = OneViewIso();
       // 38 bytes: this drops the extended data length and the last 2 bytes of minutia 1, and the
       // length field is made to agree, so only the count of 2 no longer fits.
       b.resize(b.size() - 4);
       b[11] = static_cast<uint8_t>(b.size());
       return b;
     },
     "number of minutiae"},
    {"WrongMagic",
     [] {
       Bytes b = OneViewIso();
       b[2] = 'X';
       return b;
     },
     "not a minutiae record"},
    {"WrongVersion",
     [] {
       Bytes b = OneViewIso();
       b[5] = '3';
       return b;
     },
     "version"},
    {"LengthLies",
     [] {
       Bytes b = OneViewIso();
       // The length field now claims one byte more than is given.
       b[11] = static_cast<uint8_t>(b[11] + 1);
       return b;
     },
     "record length field"},
    {"CountBeyondTheBytes",
     [] {
       Bytes b = OneViewIso();
       // Nine minutiae would need 54 bytes where 12 follow the view header.
       b[27] = 9;
       return b;
     },
     "number of minutiae of finger view 0 is 9"},
    {"ZeroMinutiae",
     [] {
       return IsoRecord({View{1, {}, {}}});
     },
     "number of minutiae of finger view 0 is 0"},
    {"ZeroViews",
     [] {
       Bytes b = OneViewIso();
       b[22] = 0;
       return b;
     },
     "number of finger views is 0"},
    {"XOutsideTheImage",
     [] {
       Bytes b = OneViewIso();
       // x equal to the width lies one past the last column 399; 0x4000 keeps the ending type
       // bits.
       PutU16(b, 28, 0x4000 | 400);
       return b;
     },
     "minutia 0: x 400 lies outside the image width 400"},
    {"YOutsideTheImage",
     [] {
       Bytes b = OneViewIso();
       // The y field of minutia 1 has no type bits, so 300 is the plain row, one past the last.
       PutU16(b, 36, 300);
       return b;
     },
     "minutia 1: y 300"},
    {"ReservedType",
     [] {
       Bytes b = OneViewIso();
       // Type bits 11 give type 3, which no minutia type uses.
       b[28] |= 0xC0;
       return b;
     },
     "minutia 0: type 3"},
    {"ZeroImageSide",
     [] {
       Bytes b = OneViewIso();
       // The width becomes 0, hence the expected "0x300".
       PutU16(b, 14, 0);
       return b;
     },
     "image size 0x300"},
    {"ZeroResolution",
     [] {
       Bytes b = OneViewIso();
       PutU16(b, 18, 0);
       return b;
     },
     "resolution"},
    {"ExtendedDataBeyondTheEnd",
     [] {
       Bytes b = OneViewIso();
       // The last two bytes are the extended data length; 7 bytes are claimed and none follow.
       PutU16(b, b.size() - 2, 7);
       return b;
     },
     "extended data length of finger view 0 is 7"},
    {"SecondViewMissing",
     [] {
       Bytes b = OneViewIso();
       // The view count says 2, but the bytes end after the first view.
       b[22] = 2;
       return b;
     },
     "finger view 1: its header lies beyond"},
    {"AnsiAngleBeyond179",
     [] {
       // A 38-byte ANSI record: short length at 8-9, product identifier at 10-13, one view with
       // count 1 at byte 29, and minutia 0 at 30-35 whose angle byte 34 is 180, past the top code
       // 179 of the 2-degree unit.
       Bytes b = {'F',  'M', 'R', 0, ' ', '2', '0', 0, 0, 38, 0, 0,    0,    0,    0,    0,   0x01, 0x90, 0x01,
                  0x2C, 0,   197, 0, 197, 1,   0,   0, 0, 0,  1, 0x41, 0x2C, 0x00, 0x32, 180, 0,    0,    0};
       return b;
     },
     "minutia 0: angle 180"},
    {"XytLetters", [] { return Text("10 20 30\n10 2O 30\n"); }, "not a minutiae record"},
    {"XytTooFewNumbers", [] { return Text("10 20 30 40\n10 20\n"); }, ".xyt line 2: 2 numbers"},
    {"XytNegative", [] { return Text("10 -20 30\n"); }, "y is negative"},
    {"XytThetaBeyond359", [] { return Text("10 20 360 5\n"); }, "theta 360"},
    {"XytRowZero", [] { return Text("10 0 30 5\n"); }, "y 0 lies below the image"},
    {"XytFiveNumbers", [] { return Text("1 2 3 4 5\n"); }, "more than 4 numbers"},
    {"XytNoLines", [] { return Text("\n\n  \n"); }, "not a minutiae record"},
    {"Empty", [] { return Bytes{}; }, "not a minutiae record"},
    {"FPCodeWithoutMinutiae", [] { return Bytes{0xD8, 0x6E, 0xB5, 0x79, 0x01, 0x09, 0x00, 0x00, 0x00}; },
     "minutia count is 0"},
};

class BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInput, IsRefusedNamingTheField) {
  const Bytes bytes = GetParam().make();
  // No settings, so the format is detected from the bytes themselves.
  const ImportedRecord read = ImportMinutiae(bytes);
  EXPECT_EQ(read.status, Status::BadRecord);
  EXPECT_NE(read.message.find(GetParam().field), std::string::npos) << read.message;
  // A refused record carries no FP code.
  EXPECT_TRUE(read.fpCode.empty());
}

// Each case is reported under its own name, such as Records/BadInput/TruncatedHeader.
INSTANTIATE_TEST_SUITE_P(Records, BadInput, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the format stated, the same damaged identifier is reported as the format identifier rather
// than as "not a minutiae record".
TEST(BadInput, AWrongMagicIsNamedWhenTheFormatIsGiven) {
  Bytes bytes = OneViewIso();
  bytes[2] = 'X';
  ImportSettings settings;
  settings.format = MinutiaFormat::Iso19794_2;
  const ImportedRecord read = ImportMinutiae(bytes, settings);
  EXPECT_EQ(read.status, Status::BadRecord);
  EXPECT_NE(read.message.find("format identifier"), std::string::npos) << read.message;
}

TEST(BadInput, XytOutsideAGivenImageSize) {
  const Bytes bytes = Text("399 300 0 0\n400 1 0 0\n");
  ImportSettings settings;
  settings.width = 400;
  settings.height = 300;
  ImportedRecord read = ImportMinutiae(bytes, settings);
  EXPECT_EQ(read.status, Status::BadRecord);
  EXPECT_NE(read.message.find(".xyt line 2: x 400 lies outside the image width 400"), std::string::npos)
      << read.message;
  // The first line's row 300 reads as y 0 and row 1 as y 299, rows counted up from the bottom;
  // with width 0 the image is the smallest holding them: the largest x plus one, 401, by the
  // largest row, 300.
  settings.width = 0;  // no size: the smallest image holding them
  read = ImportMinutiae(bytes, settings);
  ASSERT_TRUE(read.ok()) << read.message;
  EXPECT_EQ(read.width, 401);
  EXPECT_EQ(read.height, 300);
  EXPECT_EQ(read.minutiae[0].y, 0);
  EXPECT_EQ(read.minutiae[1].y, 299);
}

TEST(BadInput, FPCodesNeedTheirImageSizeAndAnIntactChecksum) {
  // An FP code records no image size, so reading one needs the size in the settings.
  const RecordBytes code = ExportMinutiae({{10, 20, MinutiaType::Ending, 31, 20}}, 50, 50, MinutiaFormat::FPCode);
  ASSERT_TRUE(code.ok());
  ImportedRecord read = ImportMinutiae(code.bytes);
  EXPECT_EQ(read.status, Status::BadRecord);
  EXPECT_NE(read.message.find("image size 0x0"), std::string::npos) << read.message;
  ImportSettings settings;
  settings.width = 50;
  settings.height = 50;
  Bytes damaged = code.bytes;
  // Flipping one bit of byte 12 must fail the checksum, not parse as other minutiae.
  damaged[12] ^= 1;
  read = ImportMinutiae(damaged, settings);
  EXPECT_NE(read.message.find("checksum"), std::string::npos) << read.message;
  read = ImportMinutiae(code.bytes, settings);
  ASSERT_TRUE(read.ok()) << read.message;
  // Read with its size, the code comes back unchanged as the record's FP code.
  EXPECT_EQ(read.fpCode, code.bytes);
}

TEST(BadInput, ExportRefusesWhatTheFormatCannotHold) {
  // ISO holds its minutia count in one byte, so 256 is one too many.
  std::vector<MinutiaPoint> many(256, MinutiaPoint{5, 5, MinutiaType::Ending, 26, 5});
  RecordBytes written = ExportMinutiae(many, 50, 50, MinutiaFormat::Iso19794_2);
  EXPECT_EQ(written.status, Status::CannotHold);
  EXPECT_NE(written.message.find("256 minutiae"), std::string::npos) << written.message;
  // x 50 on a 50-pixel-wide image lies one past the last column 49.
  written = ExportMinutiae({{50, 5, MinutiaType::Ending, 26, 5}}, 50, 50, MinutiaFormat::Ansi378);
  EXPECT_EQ(written.status, Status::CannotHold);
  EXPECT_NE(written.message.find("minutia 0 at (50, 5) lies outside"), std::string::npos) << written.message;
}

TEST(Views, TheChosenViewIsReadPastTheExtendedDataOfTheOthers) {
  // View 0 carries 5 bytes of extended data; reading view 1 has to step over them by their length
  // field.
  const Bytes bytes = IsoRecord({View{1, {kEast}, {0x01, 0x01, 0x00, 0x01, 0xAA}}, View{2, {kNorth, kEast}, {}}});
  ImportedRecord read = ImportMinutiae(bytes);
  ASSERT_TRUE(read.ok()) << read.message;
  EXPECT_EQ(read.viewCount, 2);
  ASSERT_EQ(read.minutiae.size(), 1u);
  EXPECT_EQ(read.minutiae[0].x, 300);
  ImportSettings second;
  second.view = 1;
  read = ImportMinutiae(bytes, second);
  ASSERT_TRUE(read.ok()) << read.message;
  ASSERT_EQ(read.minutiae.size(), 2u);
  EXPECT_EQ(read.minutiae[0].x, 100);
  // Views count from 0, so 2 is past the end of a two-view record.
  second.view = 2;
  read = ImportMinutiae(bytes, second);
  EXPECT_NE(read.message.find("finger view 2 asked for; the record has 2"), std::string::npos) << read.message;
}

}  // namespace
}  // namespace quorix
