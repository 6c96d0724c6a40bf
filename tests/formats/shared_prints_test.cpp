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

// Used to turn atan2 radians into degrees.
constexpr double kPi = 3.14159265358979323846;
// Names both the directory of third-party ISO records and our own prints of the same fingers.
constexpr const char* kThirdPartySet = "fvc2002_db1_b";
// Pairing radius in pixels; a pair exactly this far apart still counts.
constexpr double kNearby = 10.0;

struct FormatCase {
  MinutiaFormat format;
  // One angle step of the format: 360 / 256 = 1.40625 degrees for ISO, 2 for ANSI, 1 for .xyt;
  // round trips must stay strictly below it.
  double unitDegrees;
};
constexpr FormatCase kFormats[] = {
    {MinutiaFormat::Iso19794_2, 360.0 / 256}, {MinutiaFormat::Ansi378, 2.0}, {MinutiaFormat::Xyt, 1.0}};

// Direction from a minutia to its direction point, y negated because screen rows grow downward: a
// point 21 pixels above gives 90 degrees.
double Degrees(const MinutiaPoint& m) { return std::atan2(-double(m.dirY - m.y), double(m.dirX - m.x)) * 180 / kPi; }

double AngleGap(double a, double b) {
  // std::remainder brings the difference into [-180, 180], so 179 against -179 is 2 degrees, not
  // 358.
  const double gap = std::fabs(std::remainder(a - b, 360.0));
  return gap;
}

std::vector<std::filesystem::path> Prints(const std::string& set) {
  std::vector<std::filesystem::path> prints;
  for (const auto& entry : std::filesystem::directory_iterator(test::FingerprintSetDir(set))) {
    if (entry.path().extension() == ".pgm") prints.push_back(entry.path());
  }
  // Sorted because directory order is unspecified; the stride and the captures' order depend on
  // it.
  std::sort(prints.begin(), prints.end());
  return prints;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as raw bytes.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

ImageView View(const test::GreyImage& image) { return ImageView{image.pixels, image.width, image.height}; }

TEST(SharedPrints, EveryFormatKeepsPositionsExactlyAndDirectionsWithinItsUnit) {
  int checked = 0;
  for (const std::string& set : test::FingerprintSets()) {
    if (!test::HaveDir(test::FingerprintSetDir(set))) continue;
    FingerprintEngine engine(kDefaultMode);
    const std::vector<std::filesystem::path> prints = Prints(set);
    // Every DataStride-th print of the sorted list is checked.
    for (std::size_t p = 0; p < prints.size(); p += static_cast<std::size_t>(test::DataStride())) {
      const test::GreyImage image = test::ReadPgm(prints[p]);
      const Result<std::vector<uint8_t>> code = engine.CreateFPCode(View(image));
      ASSERT_TRUE(code.ok());
      // The minutiae of the capture just coded; read after CreateFPCode so they belong to this
      // image.
      const std::vector<MinutiaPoint> ours = engine.Minutiae();
      for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(prints[p].string() + " as " + FormatName(c.format));
        const RecordBytes record = ExportMinutiae(ours, image.width, image.height, c.format);
        ASSERT_TRUE(record.ok()) << record.message;
        // Exporting straight from the engine must match exporting its minutiae with the image
        // size.
        EXPECT_EQ(ExportCapture(engine, c.format).bytes, record.bytes);
        ImportSettings reading;
        // .xyt needs the size to turn rows back into y; the binary formats carry it themselves.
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
        // Writing what was read must reproduce the record byte for byte.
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
  // With no shared data at all, the test is skipped rather than passed.
  if (checked == 0) GTEST_SKIP() << "no shared prints";
  std::printf("%d prints through the three formats and back\n", checked);
}

// Their record's frame (300 x 400) mapped onto our print (388 x 374): the extractor worked on the
// image stretched to that size, so positions scale by the ratio of the sides in each direction and
// a direction vector with them.
MinutiaPoint OntoPrint(const MinutiaPoint& m, double scaleX, double scaleY) {
  // The offset to the direction point is scaled and rounded on its own, so the direction turns
  // with an uneven stretch: with scaleX 388 / 300, x 100 becomes 129.
  MinutiaPoint mapped = m;
  mapped.x = static_cast<int32_t>(std::lround(m.x * scaleX));
  mapped.y = static_cast<int32_t>(std::lround(m.y * scaleY));
  mapped.dirX = mapped.x + static_cast<int32_t>(std::lround((m.dirX - m.x) * scaleX));
  mapped.dirY = mapped.y + static_cast<int32_t>(std::lround((m.dirY - m.y) * scaleY));
  return mapped;
}

// Of `theirs`, how many have one of `ours` within kNearby pixels; the direction gaps of those pairs
// (to the nearest of ours) go to `gaps`.
int CountNearby(const std::vector<MinutiaPoint>& theirs, const std::vector<MinutiaPoint>& ours,
                std::vector<double>* gaps) {
  // Each of theirs counts once, even when several pair with the same one of ours.
  int near = 0;
  for (const MinutiaPoint& t : theirs) {
    const MinutiaPoint* closest = nullptr;
    // Starting at kNearby keeps only candidates within the radius; with <=, a tie goes to the
    // later of ours.
    double closestDistance = kNearby;
    for (const MinutiaPoint& o : ours) {
      const double distance = std::hypot(t.x - o.x, t.y - o.y);
      if (distance <= closestDistance) {
        closest = &o;
        closestDistance = distance;
      }
    }
    if (closest == nullptr) continue;
    ++near;
    if (gaps != nullptr) gaps->push_back(AngleGap(Degrees(t), Degrees(*closest)));
  }
  return near;
}

// An empty whole gives 0 rather than dividing by zero.
double Percent(int part, int whole) { return whole == 0 ? 0.0 : 100.0 * part / whole; }

TEST(ThirdPartyRecords, AllReadScoreAgainstOurTemplatesAndLieNearOurMinutiae) {
  const std::filesystem::path dir = test::SharedDir() / "data" / "iso19794-2" / kThirdPartySet;
  if (!test::HaveDir(dir) || !test::HaveDir(test::FingerprintSetDir(kThirdPartySet))) GTEST_SKIP() << "no records";
  FingerprintEngine engine(kDefaultMode);
  // One Template per finger, enrolled from our own captures of it.
  std::map<std::string, TemplateRecord> templates;
  for (const std::filesystem::path& print : Prints(kThirdPartySet)) {
    // The first three characters of the stem name the finger.
    const std::string finger = print.stem().string().substr(0, 3);
    if (templates.count(finger) != 0) continue;
    // A stem ending in '1' starts an enrolment; captures are added until a step completes, and
    // later captures of a finger with a Template are skipped.
    if (print.stem().string().back() == '1') engine.StartEnrollment();
    const Result<EnrollmentStep> step = engine.AddEnrollmentCapture(View(test::ReadPgm(print)));
    ASSERT_TRUE(step.ok());
    if (step.value.complete) templates[finger] = step.value.templ;
  }
  ASSERT_FALSE(templates.empty());

  std::vector<std::filesystem::path> records;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".iso") records.push_back(entry.path());
  }
  std::sort(records.begin(), records.end());
  // The third-party set must be whole: 80 records.
  ASSERT_EQ(records.size(), 80u);
  int theirs = 0, nearStored = 0, nearMapped = 0, scored = 0, scoreStored = 0, scoreMapped = 0;
  std::vector<double> shares;  // per print, of their minutiae near ours once mapped
  std::vector<double> gaps;
  std::string table;
  for (const std::filesystem::path& path : records) {
    SCOPED_TRACE(path.string());
    const ImportedRecord read = ImportMinutiae(ReadBytes(path));
    ASSERT_TRUE(read.ok()) << read.message;
    EXPECT_EQ(read.format, MinutiaFormat::Iso19794_2);
    EXPECT_GE(read.minutiae.size(), 5u);
    for (const MinutiaPoint& m : read.minutiae) {
      EXPECT_TRUE(m.x >= 0 && m.x < read.width && m.y >= 0 && m.y < read.height);
    }
    const std::string name = path.stem().string();
    const test::GreyImage image = test::ReadPgm(test::FingerprintSetDir(kThirdPartySet) / (name + ".pgm"));
    ASSERT_TRUE(engine.CreateFPCode(View(image)).ok());
    const std::vector<MinutiaPoint> ours = engine.Minutiae();
    // Their frame and our print differ in size, so each side gets its own scale.
    const double scaleX = double(image.width) / read.width;
    const double scaleY = double(image.height) / read.height;
    std::vector<MinutiaPoint> mapped;
    for (const MinutiaPoint& m : read.minutiae) mapped.push_back(OntoPrint(m, scaleX, scaleY));

    const auto templ = templates.find(name.substr(0, 3));
    if (templ != templates.end()) {
      // Their FP code as stored, in their frame, scored against our Template of the finger.
      const Result<int> stored = engine.VerifyFPCode(read.fpCode, templ->second);
      ASSERT_TRUE(stored.ok());
      // Their minutiae mapped onto our print, made into an FP code of the print's size and scored
      // the same way.
      const RecordBytes code = ExportMinutiae(mapped, image.width, image.height, MinutiaFormat::FPCode);
      ASSERT_TRUE(code.ok()) << code.message;
      const Result<int> onPrint = engine.VerifyFPCode(code.bytes, templ->second);
      ASSERT_TRUE(onPrint.ok());
      scoreStored += stored.value;
      scoreMapped += onPrint.value;
      ++scored;
    }
    const int count = static_cast<int>(read.minutiae.size());
    // As stored counts without the mapping, for comparison; only the mapped pairs give direction
    // gaps.
    const int stored = CountNearby(read.minutiae, ours, nullptr);
    const int onPrint = CountNearby(mapped, ours, &gaps);
    char line[80];
    // A stem ending in '8' ends the table row, so each finger's records share a line.
    std::snprintf(line, sizeof line, "%s %d/%d%s", name.c_str(), onPrint, count, name.back() == '8' ? "\n" : "  ");
    table += line;
    shares.push_back(Percent(onPrint, count));
    theirs += count;
    nearStored += stored;
    nearMapped += onPrint;
  }
  std::sort(shares.begin(), shares.end());
  std::sort(gaps.begin(), gaps.end());
  // Index at * (n - 1), truncated: with 80 prints the lower quartile is the 20th smallest share
  // (index 19).
  const auto share = [&](double at) { return shares[static_cast<std::size_t>(at * (shares.size() - 1))]; };
  // Gaps are sorted, so upper_bound counts those of 15 degrees or less.
  const int closeInAngle = static_cast<int>(std::upper_bound(gaps.begin(), gaps.end(), 15.0) - gaps.begin());
  std::printf("Third-party minutiae with one of ours within 10 px, per print, their frame mapped onto the print:\n%s",
              table.c_str());
  std::printf(
      "Total: %d of %d (%.1f %%) mapped, %d (%.1f %%) as stored; per print min %.0f, quartiles %.0f %.0f %.0f, "
      "max %.0f %%\n",
      nearMapped, theirs, Percent(nearMapped, theirs), nearStored, Percent(nearStored, theirs), share(0.0), share(0.25),
      share(0.5), share(0.75), share(1.0));
  std::printf("Directions of those pairs: median gap %.1f degrees, %.1f %% within 15\n", gaps[gaps.size() / 2],
              Percent(closeInAngle, static_cast<int>(gaps.size())));
  std::printf("%d records scored against our Templates: mean %.1f as stored, %.1f mapped onto the print\n", scored,
              double(scoreStored) / scored, double(scoreMapped) / scored);
  // No target for the figures; these floors (about half of what is measured) only catch a position
  // or direction convention gone wrong, under which the two extractors would hardly ever agree.
  EXPECT_GT(Percent(nearMapped, theirs), 35.0);
  EXPECT_GT(Percent(closeInAngle, static_cast<int>(gaps.size())), 50.0);
}

}  // namespace
}  // namespace quorix
