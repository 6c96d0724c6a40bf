// The quorix tool on real prints and on bad input: its records are the C exports' records byte
// for byte, and every problem gives one message naming the file, a nonzero status and no file.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <string>
#include <vector>

#include "image_io.h"
#include "quorixc.h"
#include "support/engine_fixture.h"
#include "tool_runner.h"

namespace quorix::test {
namespace {

// Name of the shared print set used by every test below.
const char kSet[] = "fvc2002_db1_b";

class ToolOnPrints : public ::testing::Test {
 protected:
  void SetUp() override {
    // InitQuorix(2) sets this process's engine to mode 2 before any C export runs here, so the
    // expected records below are made in that mode.
    if (!HaveDir(FingerprintSetDir(kSet))) GTEST_SKIP() << "shared prints absent";
    InitQuorix(2);
  }
  // Full path of a print in the shared set, passed to the tool as an argument.
  static std::string Print(const std::string& name) { return (FingerprintSetDir(kSet) / name).string(); }
  ScratchDir dir;
};

// Fills a buffer of the largest FP code size, then cuts it to the length CreateFPCode returns. A
// length that is not positive is recorded as a test failure.
std::vector<uint8_t> CExportFPCode(const GreyImage& image) {
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
  const int16_t length = CreateFPCode(image.pixels.data(), image.width, image.height, code.data());
  EXPECT_GT(length, 0);
  code.resize(static_cast<uint16_t>(length));
  return code;
}

// The leading :: selects the global C export rather than any Verify in quorix::test.
int CExportVerify(const std::string& probe, const std::vector<uint8_t>& templ) {
  const GreyImage image = ReadPgm(probe);
  return ::Verify(image.pixels.data(), image.width, image.height, templ.data());
}

// The C exports' Template of the first impressions of a finger, fed in order.
std::vector<uint8_t> CExportTemplate(const std::vector<std::string>& paths) {
  // The buffer and counter carry over between CreateTemplate calls. The first return of 1 ends
  // enrollment, and any later paths are never read. If no call returns 1, an empty vector comes
  // back.
  std::vector<uint8_t> templ(QUORIX_TEMPLATE_SIZE);
  int16_t counter = 0;
  for (const std::string& path : paths) {
    const GreyImage image = ReadPgm(path);
    if (CreateTemplate(image.pixels.data(), image.width, image.height, templ.data(), &counter) == 1) return templ;
  }
  ADD_FAILURE() << "enrollment did not complete";
  return {};
}

TEST_F(ToolOnPrints, ExtractWritesTheFPCodesOfTheCExports) {
  const std::vector<std::string> names = {"101_1.pgm", "102_3.pgm", "107_5.pgm"};
  std::vector<std::string> arguments = {"extract"};
  for (const auto& name : names) arguments.push_back(Print(name));
  // With -o the tool writes one <stem>.fpc per input into that directory.
  arguments.insert(arguments.end(), {"-o", dir / "codes"});
  const ToolRun run = RunTool(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const auto& name : names) {
    const std::vector<uint8_t> expected = CExportFPCode(ReadPgm(Print(name)));
    // Drops the ".pgm" extension: 102_3.pgm becomes 102_3.
    const std::string stem = name.substr(0, name.size() - 4);
    EXPECT_EQ(ReadBytes(dir.path / "codes" / (stem + ".fpc")), expected) << name;
    // An FP code is a 9-byte header plus 8 bytes per minutia, so 249 bytes give (249 - 9) / 8 = 30
    // minutiae.
    const std::string line = ": " + std::to_string((expected.size() - 9) / 8) + " minutiae (";
    EXPECT_NE(run.out.find(name + line), std::string::npos) << run.out;
  }
}

TEST_F(ToolOnPrints, ExtractJsonListsEveryMinutiaOfTheFPCode) {
  const ToolRun run = RunTool({"extract", Print("103_2.pgm"), "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<uint8_t> code = CExportFPCode(ReadPgm(Print("103_2.pgm")));
  const size_t count = (code.size() - 9) / 8;
  size_t shown = 0, typed = 0;
  // Each search starts one character past the last match, so each object opening is counted once.
  for (size_t at = run.out.find("{\"x\": "); at != std::string::npos; at = run.out.find("{\"x\": ", at + 1)) ++shown;
  // Every minutia must carry one of the two type strings, so the number of typed entries equals
  // the number of objects.
  for (const char* type : {"\"type\": \"ending\"", "\"type\": \"bifurcation\""}) {
    for (size_t at = run.out.find(type); at != std::string::npos; at = run.out.find(type, at + 1)) ++typed;
  }
  EXPECT_EQ(shown, count);
  EXPECT_EQ(typed, count);
  // The first record, as the FP code stores it.
  const auto field = [&](int offset) {
    // Reads a little-endian signed 16-bit field of the first 8-byte record. Offset 0 is x and
    // offset 2 is y; bytes 0x2C 0x01 give 300.
    return std::to_string(static_cast<int16_t>(code[9 + offset] | code[10 + offset] << 8));
  };
  const std::string first = "{\"x\": " + field(0) + ", \"y\": " + field(2) + ", \"type\": ";
  EXPECT_NE(run.out.find(first), std::string::npos) << run.out.substr(0, 400);
  // Taken together with the next line, the output is one JSON array ending in "]\n".
  EXPECT_EQ(run.out.front(), '[');
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "]\n");
}

TEST_F(ToolOnPrints, EveryImageFormatGivesThePgmFPCode) {
  const std::string source = Print("104_4.pgm");
  const GreyImage grey = ReadPgm(source);
  const std::vector<uint8_t> expected = CExportFPCode(grey);
  // The fields are width, height, channel count and pixels; the RGB pictures are filled pixel by
  // pixel below.
  tool::Picture greyPicture{grey.width, grey.height, 1, grey.pixels};
  tool::Picture rgbPicture{grey.width, grey.height, 3, {}};
  tool::Picture tintedPicture{grey.width, grey.height, 3, {}};
  for (const uint8_t value : grey.pixels) {
    rgbPicture.pixels.insert(rgbPicture.pixels.end(), {value, value, value});
    // Halving the blue channel makes the picture no longer grey, so the tool must convert it and
    // say so, and its pixels need not match the PGM.
    tintedPicture.pixels.insert(tintedPicture.pixels.end(), {value, value, static_cast<uint8_t>(value / 2)});
  }
  // kEither is for JPEG: the loss from compression decides the pixels, so the colour notice is
  // neither required nor forbidden.
  enum Notice { kNoNotice, kColourNotice, kEither };
  struct Case {
    const char* name;
    const tool::Picture* picture;
    Notice notice;
    bool samePixels;  // lossless and grey: the PGM's FP code
  };
  const Case cases[] = {
      {"grey.png", &greyPicture, kNoNotice, true},          {"grey.bmp", &greyPicture, kNoNotice, true},
      {"grey.tif", &greyPicture, kNoNotice, true},          {"rgb.png", &rgbPicture, kNoNotice, true},
      {"rgb.tiff", &rgbPicture, kNoNotice, true},           {"tinted.png", &tintedPicture, kColourNotice, false},
      {"tinted.tif", &tintedPicture, kColourNotice, false}, {"grey.jpg", &greyPicture, kEither, false}};
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(tool::WritePicture(dir / c.name, *c.picture, error)) << c.name << ": " << error;
    const ToolRun run = RunTool({"extract", dir / c.name, "-o", dir / "out"});
    ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
    // stem() drops only the last extension: "rgb.tiff" gives "rgb".
    const std::string stem = std::filesystem::path(c.name).stem();
    const std::vector<uint8_t> code = ReadBytes(dir.path / "out" / (stem + ".fpc"));
    if (c.samePixels) {
      EXPECT_EQ(code, expected) << c.name;
    } else {
      // For inputs that change the pixels, only a file at least as long as the 9-byte header is
      // required.
      EXPECT_GE(code.size(), 9u) << c.name;
    }
    if (c.notice == kEither) continue;
    // The notice must appear exactly for the tinted cases; grey and equal-channel RGB inputs must
    // not produce it.
    EXPECT_EQ(run.err.find("colour image converted to grey") != std::string::npos, c.notice == kColourNotice)
        << c.name << ": " << run.err;
  }
}

TEST_F(ToolOnPrints, EnrollWritesTheCExportsTemplateAndVerifyScoresAsTheyDo) {
  std::vector<std::string> captures;
  // The tool gets all eight captures, just as CExportTemplate does, so both stop at the same
  // capture.
  for (int i = 1; i <= 8; ++i) captures.push_back(Print("101_" + std::to_string(i) + ".pgm"));
  const std::vector<uint8_t> expected = CExportTemplate(captures);
  std::vector<std::string> arguments = {"enroll"};
  arguments.insert(arguments.end(), captures.begin(), captures.end());
  arguments.insert(arguments.end(), {"-o", dir / "101.tpl"});
  const ToolRun enroll = RunTool(arguments);
  ASSERT_EQ(enroll.exitCode, 0) << enroll.err;
  EXPECT_EQ(ReadBytes(dir.path / "101.tpl"), expected);
  EXPECT_NE(enroll.out.find("capture 1 ("), std::string::npos);
  EXPECT_NE(enroll.out.find("enrollment complete"), std::string::npos) << enroll.out;
  EXPECT_NE(enroll.out.find("quality " + std::to_string(GetQualityTemplate(expected.data()))), std::string::npos);
  // The template must be the only file in the output directory after enrollment.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"101.tpl"}) << "no temporary file left";

  struct Case {
    std::string probe;
    std::string threshold;
    int exitCode;
    const char* decision;
  };
  // Expected scores come from the C exports in this process. genuine must be greater than impostor
  // for the thresholds below to separate them.
  const int genuine = CExportVerify(Print("101_8.pgm"), expected);
  const int impostor = CExportVerify(Print("102_1.pgm"), expected);
  ASSERT_GT(genuine, impostor);
  // A threshold equal to the score is accepted and one above it is rejected with exit 1. If
  // genuine is 57, threshold 57 is accepted and 58 is rejected. With no threshold the exit is 0
  // and no decision is checked.
  const Case cases[] = {
      {Print("101_8.pgm"), "", 0, nullptr},
      {Print("101_8.pgm"), std::to_string(genuine), 0, "accepted"},
      {Print("101_8.pgm"), std::to_string(genuine + 1), 1, "rejected"},
      {Print("102_1.pgm"), std::to_string(impostor + 1), 1, "rejected"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> verify = {"verify", c.probe, dir / "101.tpl"};
    if (!c.threshold.empty()) verify.insert(verify.end(), {"--threshold", c.threshold});
    const ToolRun run = RunTool(verify);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.probe << " " << c.threshold << ": " << run.out << run.err;
    // Only the score for the matching probe is expected, whichever threshold is used.
    const int expectedScore = c.probe == Print("101_8.pgm") ? genuine : impostor;
    EXPECT_NE(run.out.find("score " + std::to_string(expectedScore) + " of 100"), std::string::npos) << run.out;
    if (c.decision != nullptr) {
      EXPECT_NE(run.out.find(c.decision), std::string::npos) << run.out;
    }
  }

  // An FP code probe scores as VerifyFPCode does.
  const GreyImage probe = ReadPgm(Print("101_6.pgm"));
  // The probe is an FP code file rather than an image. VerifyFPCode is given the width and height
  // of the image the code came from.
  const std::vector<uint8_t> code = CExportFPCode(probe);
  WriteBytes(dir.path / "probe.fpc", code);
  const int expectedScore = VerifyFPCode(code.data(), probe.width, probe.height, expected.data());
  const ToolRun run = RunTool({"verify", dir / "probe.fpc", dir / "101.tpl"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("score " + std::to_string(expectedScore) + " of 100"), std::string::npos) << run.out;
}

TEST_F(ToolOnPrints, EnrollSaysSoWhenTheImagesRunOut) {
  // Three captures can never complete an enrollment; nor do all eight of this finger in mode 2.
  std::vector<std::vector<std::string>> attempts = {{Print("101_1.pgm"), Print("101_2.pgm"), Print("101_3.pgm")}};
  // The second attempt runs only when the db3 set is present; otherwise only the three-capture
  // attempt is tried.
  if (HaveDir(FingerprintSetDir("fvc2002_db3_b"))) {
    std::vector<std::string> all;
    for (int i = 1; i <= 8; ++i)
      all.push_back((FingerprintSetDir("fvc2002_db3_b") / ("105_" + std::to_string(i) + ".pgm")).string());
    attempts.push_back(all);
  }
  for (const auto& images : attempts) {
    std::vector<std::string> arguments = {"enroll"};
    arguments.insert(arguments.end(), images.begin(), images.end());
    arguments.insert(arguments.end(), {"-o", dir / "never.tpl"});
    const ToolRun run = RunTool(arguments);
    // Failure means exit 2, one error line naming the output file and how many images were used,
    // nothing on standard output about completion, and no file left.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(
        run.err.find("never.tpl: not written: enrollment did not complete after " + std::to_string(images.size())),
        std::string::npos)
        << run.err;
    EXPECT_EQ(run.ErrLines(), 1) << run.err;
    EXPECT_EQ(run.out.find("enrollment complete"), std::string::npos);
    EXPECT_TRUE(dir.Names().empty());
  }
}

TEST_F(ToolOnPrints, ShowDrawsBothKindsOfMinutiaeAndTheSkeleton) {
  // --scale 3 makes the picture three times the print's size in each direction, as checked below.
  const ToolRun run = RunTool({"show", Print("101_1.pgm"), "-o", dir / "minutiae.png", "--skeleton", "--scale", "3"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("picture: " + (dir / "minutiae.png")), std::string::npos) << run.out;
  const std::vector<uint8_t> bytes = ReadBytes(dir.path / "minutiae.png");
  int width = 0, height = 0, channels = 0;
  // Requesting 0 channels keeps the file's own channel count, which must be 3.
  uint8_t* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 0);
  ASSERT_NE(pixels, nullptr);
  const GreyImage print = ReadPgm(Print("101_1.pgm"));
  EXPECT_EQ(width, 3 * print.width);
  EXPECT_EQ(height, 3 * print.height);
  ASSERT_EQ(channels, 3);
  int red = 0, blue = 0, green = 0;
  for (int i = 0; i < width * height; ++i) {
    const uint8_t* p = pixels + 3 * i;
    // Each colour is counted only on an exact RGB match. Green must cover more than 1000 pixels,
    // red and blue each more than 100.
    red += p[0] == 230 && p[1] == 25 && p[2] == 25;
    blue += p[0] == 20 && p[1] == 90 && p[2] == 255;
    green += p[0] == 0 && p[1] == 170 && p[2] == 60;
  }
  stbi_image_free(pixels);
  EXPECT_GT(red, 100);
  EXPECT_GT(blue, 100);
  EXPECT_GT(green, 1000);
}

TEST_F(ToolOnPrints, InspectShowsHeaderChecksAndEntries) {
  std::vector<std::string> captures;
  for (int i = 1; i <= 8; ++i) captures.push_back(Print("102_" + std::to_string(i) + ".pgm"));
  const std::vector<uint8_t> templ = CExportTemplate(captures);
  WriteBytes(dir.path / "102.tpl", templ);
  const ToolRun run = RunTool({"inspect", dir / "102.tpl"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // 825 bytes is the 9-byte header plus 12 entries of 68 bytes each.
  for (const std::string& expected :
       std::vector<std::string>{"Template, 825 bytes", "kind         ok", "entry count  ok", "checksum     ok",
                                "length   825", "quality  " + std::to_string(GetQualityTemplate(templ.data()))}) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  }
  // Length of the text from "entries:" to the end, used only as a lower bound on how much the
  // entry listing prints.
  const size_t entries = run.out.substr(run.out.find("entries:")).size();
  EXPECT_GT(entries, 12u * 60u) << "twelve entries with eleven relations each";

  const std::vector<uint8_t> code = CExportFPCode(ReadPgm(Print("102_1.pgm")));
  WriteBytes(dir.path / "102_1.fpc", code);
  const ToolRun fp = RunTool({"inspect", dir / "102_1.fpc"});
  ASSERT_EQ(fp.exitCode, 0) << fp.err;
  EXPECT_NE(fp.out.find("FP code, " + std::to_string(code.size()) + " bytes"), std::string::npos) << fp.out;
  // The minutia count shown must follow the same header-plus-8-bytes rule as the FP code length.
  EXPECT_NE(fp.out.find("minutiae      " + std::to_string((code.size() - 9) / 8)), std::string::npos) << fp.out;
  EXPECT_NE(fp.out.find("checksum      ok"), std::string::npos) << fp.out;
}

}  // namespace
}  // namespace quorix::test
