// The formats on real prints. Our own minutiae survive every format: positions exactly, directions
// within the format's angle unit (and written again, the same bytes). Third-party ISO records of the
// same prints all read, score against our Templates, and land near our own minutiae (reported).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "quorix.hpp"
#include "quorix/formats.hpp"
#include "support/test_data.h"

namespace quorix {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kThirdPartySet = "fvc2002_db1_b";
constexpr double kNearby = 10.0;
// The third-party records describe a 300 x 400 frame centred on the 388 x 374 prints.
constexpr int32_t kFrameShiftX = 44;
constexpr int32_t kFrameShiftY = -13;

struct FormatCase {
  MinutiaFormat format;
  double unitDegrees;
};
constexpr FormatCase kFormats[] = {
    {MinutiaFormat::Iso19794_2, 360.0 / 256}, {MinutiaFormat::Ansi378, 2.0}, {MinutiaFormat::Xyt, 1.0}};

double Degrees(const MinutiaPoint& m) { return std::atan2(-double(m.dirY - m.y), double(m.dirX - m.x)) * 180 / kPi; }

double AngleGap(double a, double b) {
  const double gap = std::fabs(std::remainder(a - b, 360.0));
  return gap;
}

std::vector<std::filesystem::path> Prints(const std::string& set) {
  std::vector<std::filesystem::path> prints;
  for (const auto& entry : std::filesystem::directory_iterator(test::FingerprintSetDir(set))) {
    if (entry.path().extension() == ".pgm") prints.push_back(entry.path());
  }
  std::sort(prints.begin(), prints.end());
  return prints;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

ImageView View(const test::GreyImage& image) { return ImageView{image.pixels, image.width, image.height}; }

TEST(SharedPrints, EveryFormatKeepsPositionsExactlyAndDirectionsWithinItsUnit) {
  int checked = 0;
  for (const std::string& set : test::FingerprintSets()) {
    if (!test::HaveDir(test::FingerprintSetDir(set))) continue;
    FingerprintEngine engine(kDefaultMode);
    const std::vector<std::filesystem::path> prints = Prints(set);
    for (std::size_t p = 0; p < prints.size(); p += static_cast<std::size_t>(test::DataStride())) {
      const test::GreyImage image = test::ReadPgm(prints[p]);
      const Result<std::vector<uint8_t>> code = engine.CreateFPCode(View(image));
      ASSERT_TRUE(code.ok());
      const std::vector<MinutiaPoint> ours = engine.Minutiae();
      for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(prints[p].string() + " as " + FormatName(c.format));
        const RecordBytes record = ExportMinutiae(ours, image.width, image.height, c.format);
        ASSERT_TRUE(record.ok()) << record.message;
        EXPECT_EQ(ExportCapture(engine, c.format).bytes, record.bytes);
        ImportSettings reading;
        reading.width = image.width;
        reading.height = image.height;
        const ImportedRecord back = ImportMinutiae(record.bytes, reading);
        ASSERT_TRUE(back.ok()) << back.message;
        ASSERT_EQ(back.minutiae.size(), ours.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
          ASSERT_EQ(back.minutiae[i].x, ours[i].x);
          ASSERT_EQ(back.minutiae[i].y, ours[i].y);
          ASSERT_LT(AngleGap(Degrees(back.minutiae[i]), Degrees(ours[i])), c.unitDegrees) << "minutia " << i;
          if (c.format != MinutiaFormat::Xyt) {
            ASSERT_EQ(back.minutiae[i].type, ours[i].type);
          }
        }
        const RecordBytes again = ExportMinutiae(back.minutiae, back.width, back.height, c.format);
        ASSERT_EQ(again.bytes, record.bytes);
        // The FP code with the image size makes the same record, types unknown aside.
        const RecordBytes fromCode = ConvertRecord(code.value, c.format, reading);
        ASSERT_TRUE(fromCode.ok()) << fromCode.message;
        ASSERT_EQ(fromCode.bytes.size(), record.bytes.size());
      }
      ++checked;
    }
  }
  if (checked == 0) GTEST_SKIP() << "no shared prints";
  std::printf("%d prints through the three formats and back\n", checked);
}

TEST(ThirdPartyRecords, AllReadScoreAgainstOurTemplatesAndLieNearOurMinutiae) {
  const std::filesystem::path dir = test::SharedDir() / "data" / "iso19794-2" / kThirdPartySet;
  if (!test::HaveDir(dir) || !test::HaveDir(test::FingerprintSetDir(kThirdPartySet))) GTEST_SKIP() << "no records";
  FingerprintEngine engine(kDefaultMode);
  // One Template per finger, enrolled from our own captures of it.
  std::map<std::string, TemplateRecord> templates;
  for (const std::filesystem::path& print : Prints(kThirdPartySet)) {
    const std::string finger = print.stem().string().substr(0, 3);
    if (templates.count(finger) != 0) continue;
    if (print.stem().string().back() == '1') engine.StartEnrollment();
    const Result<EnrollmentStep> step = engine.AddEnrollmentCapture(View(test::ReadPgm(print)));
    ASSERT_TRUE(step.ok());
    if (step.value.complete) templates[finger] = step.value.templ;
  }
  ASSERT_FALSE(templates.empty());

  int records = 0, theirs = 0, nearRaw = 0, nearShifted = 0, scored = 0, scoreSum = 0;
  std::string table;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".iso") continue;
    SCOPED_TRACE(entry.path().string());
    const std::vector<uint8_t> bytes = ReadBytes(entry.path());
    const ImportedRecord read = ImportMinutiae(bytes);
    ASSERT_TRUE(read.ok()) << read.message;
    EXPECT_EQ(read.format, MinutiaFormat::Iso19794_2);
    EXPECT_GE(read.minutiae.size(), 5u);
    for (const MinutiaPoint& m : read.minutiae) {
      EXPECT_TRUE(m.x >= 0 && m.x < read.width && m.y >= 0 && m.y < read.height);
    }
    const std::string name = entry.path().stem().string();
    const auto templ = templates.find(name.substr(0, 3));
    if (templ != templates.end()) {
      const Result<int> score = engine.VerifyFPCode(read.fpCode, templ->second);
      ASSERT_TRUE(score.ok());
      scoreSum += score.value;
      ++scored;
    }
    ASSERT_TRUE(
        engine.CreateFPCode(View(test::ReadPgm(test::FingerprintSetDir(kThirdPartySet) / (name + ".pgm")))).ok());
    const std::vector<MinutiaPoint> ours = engine.Minutiae();
    int raw = 0, shifted = 0;
    for (const MinutiaPoint& t : read.minutiae) {
      bool rawHit = false, shiftedHit = false;
      for (const MinutiaPoint& o : ours) {
        rawHit |= std::hypot(t.x - o.x, t.y - o.y) <= kNearby;
        shiftedHit |= std::hypot(t.x + kFrameShiftX - o.x, t.y + kFrameShiftY - o.y) <= kNearby;
      }
      raw += rawHit;
      shifted += shiftedHit;
    }
    char line[96];
    std::snprintf(line, sizeof line, "%s %d/%zu (%d shifted), ours %zu\n", name.c_str(), raw, read.minutiae.size(),
                  shifted, ours.size());
    table += line;
    theirs += static_cast<int>(read.minutiae.size());
    nearRaw += raw;
    nearShifted += shifted;
    ++records;
  }
  EXPECT_EQ(records, 80);
  std::printf("Third-party minutiae with one of ours within 10 px, per print:\n%s", table.c_str());
  std::printf("Total: %d of %d as stored, %d of %d in the centred frame; %d records scored, mean score %.1f\n", nearRaw,
              theirs, nearShifted, theirs, scored, scored ? double(scoreSum) / scored : 0.0);
}

}  // namespace
}  // namespace quorix
