// The tool with the standard minutiae records: extract writes them, convert turns any into any,
// and verify, identify and compare take them as probes, recognised by content whatever the file is
// called.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/test_data.h"
#include "tool_runner.h"

namespace quorix::test {
namespace {

// The print set read by the first test; the second test reads ISO records kept under the same set
// name.
const char kSet[] = "fvc2002_db1_b";

std::string Print(const std::string& name) { return (FingerprintSetDir(kSet) / name).string(); }

// Text from "score " up to " of 100", e.g. "score 57 of 100" gives "score 57"; empty when no score
// is printed, and without " of 100" it runs to the end of the output.
std::string ScoreText(const ToolRun& run) {
  const std::size_t at = run.out.find("score ");
  return at == std::string::npos ? "" : run.out.substr(at, run.out.find(" of 100", at) - at);
}

// Parses the integer after the first "similarity ", or gives -1 when none is printed.
int Similarity(const ToolRun& run) {
  const std::size_t at = run.out.find("similarity ");
  return at == std::string::npos ? -1 : std::stoi(run.out.substr(at + 11));
}

TEST(ToolRecordFormats, EveryFormatWrittenByExtractScoresAsTheFPCode) {
  if (!HaveDir(FingerprintSetDir(kSet))) GTEST_SKIP() << "shared prints absent";
  ScratchDir dir;
  std::vector<std::string> enroll = {"enroll"};
  // Impressions 2 to 8 make the Template, so impression 1 can serve as the probe.
  for (int i = 2; i <= 8; ++i) enroll.push_back(Print("101_" + std::to_string(i) + ".pgm"));
  enroll.insert(enroll.end(), {"-o", dir / "gallery/101.tpl"});
  std::filesystem::create_directories(dir.path / "gallery");
  ASSERT_EQ(RunTool(enroll).exitCode, 0);

  // The score of the image itself is the reference that every record format must reproduce.
  const ToolRun fpc = RunTool({"verify", Print("101_1.pgm"), dir / "gallery/101.tpl"});
  ASSERT_EQ(fpc.exitCode, 0) << fpc.err;
  const std::string expected = ScoreText(fpc);
  ASSERT_FALSE(expected.empty());
  // The default format writes out/101_1.fpc, against which each record is compared below.
  ASSERT_EQ(RunTool({"extract", Print("101_1.pgm"), "-o", dir / "out"}).exitCode, 0);
  struct Case {
    const char* format;
    const char* extension;
  };
  // Each standard format, with the extension extract gives its file.
  for (const Case& c : {Case{"iso19794-2", ".iso"}, Case{"ansi378", ".ansi"}, Case{"xyt", ".xyt"}}) {
    SCOPED_TRACE(c.format);
    const ToolRun extract = RunTool({"extract", Print("101_1.pgm"), "-o", dir / "out", "--format", c.format});
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    const std::string written = dir / (std::string("out/101_1") + c.extension);
    ASSERT_TRUE(std::filesystem::exists(written)) << extract.out;
    // A neutral name: the content alone must tell what it is.
    std::filesystem::rename(written, dir.path / "probe.bin");
    const ToolRun verify = RunTool({"verify", dir / "probe.bin", dir / "gallery/101.tpl"});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    // The same score text as the image gives, so the record loses nothing the score depends on.
    EXPECT_EQ(ScoreText(verify), expected) << verify.out;
    const ToolRun compare = RunTool({"compare", dir / "probe.bin", dir / "out/101_1.fpc"});
    EXPECT_EQ(compare.exitCode, 0) << compare.err;
    // Directions come back within one angle unit, so the record matches its own FP code closely.
    EXPECT_GE(Similarity(compare), 90) << compare.out;
    // Each print is named by what it was read as.
    EXPECT_EQ(compare.out.rfind(dir / "probe.bin (" + c.format + " record, ", 0), 0u) << compare.out;
    EXPECT_NE(compare.out.find(dir / "out/101_1.fpc (FP code, "), std::string::npos) << compare.out;
    const ToolRun identify = RunTool({"identify", dir / "probe.bin", dir / "gallery"});
    EXPECT_EQ(identify.exitCode, 0) << identify.err;
    // substr(6) drops "score ", leaving the number, which identify must print followed by two
    // spaces and the Template's name.
    EXPECT_NE(identify.out.find(expected.substr(6) + "  101.tpl"), std::string::npos) << identify.out;
  }
}

// Every third-party record converts to the other formats and back; ISO to ISO gives the same bytes
// (the same positions, types and angle units, the same header fields).
TEST(ToolRecordFormats, ConvertsTheThirdPartyRecords) {
  const std::filesystem::path records = SharedDir() / "data" / "iso19794-2" / kSet;
  if (!HaveDir(records)) GTEST_SKIP() << "third-party records absent";
  ScratchDir dir;
  int converted = 0;
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(records)) {
    // seen counts every .iso file, but only every DataStride()-th one is converted; which files
    // fall on the stride depends on directory iteration order, which is unspecified, but the
    // counts do not.
    if (entry.path().extension() != ".iso" || seen++ % DataStride() != 0) continue;
    SCOPED_TRACE(entry.path().string());
    const std::string in = entry.path().string();
    ASSERT_EQ(RunTool({"convert", in, dir / "a.ansi", "--to", "ansi378"}).exitCode, 0);
    ASSERT_EQ(RunTool({"convert", in, dir / "a.xyt", "--to", "xyt"}).exitCode, 0);
    ASSERT_EQ(RunTool({"convert", in, dir / "a.fpc", "--to", "fpc"}).exitCode, 0);
    const ToolRun back = RunTool({"convert", dir / "a.ansi", dir / "b.iso", "--to", "iso19794-2"});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    ASSERT_EQ(RunTool({"convert", in, dir / "c.iso", "--to", "iso19794-2"}).exitCode, 0);
    // Converting ISO to ISO must reproduce the shared record exactly.
    EXPECT_EQ(ReadBytes(dir.path / "c.iso"), ReadBytes(entry.path()));
    ++converted;
  }
  EXPECT_EQ(seen, 80);
  // Ceiling division: with a stride of 3, indices 0, 3, … 78 of 80 give (80 + 2) / 3 = 27
  // conversions.
  EXPECT_EQ(converted, (80 + DataStride() - 1) / DataStride());
  // At 1000 ppi the record states 394 pixels per cm and twice the positions; read back, the same.
  const std::string first = (records / "101_1.iso").string();
  ASSERT_EQ(RunTool({"convert", first, dir / "d.ansi", "--to", "ansi378", "--dpi", "1000"}).exitCode, 0);
  EXPECT_EQ(ReadBytes(dir.path / "d.ansi")[23], 0x8A);
  ASSERT_EQ(RunTool({"convert", dir / "d.ansi", dir / "e.iso", "--to", "iso19794-2"}).exitCode, 0);
  ASSERT_EQ(RunTool({"convert", first, dir / "g.ansi", "--to", "ansi378"}).exitCode, 0);
  ASSERT_EQ(RunTool({"convert", dir / "g.ansi", dir / "f.iso", "--to", "iso19794-2"}).exitCode, 0);
  // Going through ANSI at 1000 ppi and back must give the same ISO bytes as going through ANSI at
  // the default resolution.
  EXPECT_EQ(ReadBytes(dir.path / "e.iso"), ReadBytes(dir.path / "f.iso"));
  const ToolRun inspect = RunTool({"inspect", (records / "101_1.iso").string()});
  EXPECT_EQ(inspect.exitCode, 0) << inspect.err;
  EXPECT_NE(inspect.out.find("iso19794-2 record, 180 bytes\nimage 300 x 400 at 500 ppi"), std::string::npos)
      << inspect.out;
  EXPECT_NE(inspect.out.find("ridge bifurcation"), std::string::npos) << inspect.out;
}

TEST(ToolRecordFormats, ProblemsNameTheFieldAndWriteNothing) {
  ScratchDir dir;
  WriteBytes(dir.path / "short.iso", {'F', 'M', 'R', 0, ' ', '2', '0', 0, 0, 0, 0, 40});
  // An FP code file; converting it to xyt asks for --size.
  WriteBytes(dir.path / "code.fpc", {0xD8, 0x6E, 0xB5, 0x79, 0x01, 0x09, 0x00, 0x00, 0x00});
  const TemplateBytes templ = MakeSyntheticTemplate();
  WriteBytes(dir.path / "sound.tpl", std::vector<uint8_t>(templ.begin(), templ.end()));
  const std::string text = "10 20 30 0\n10 20\n";
  WriteBytes(dir.path / "bad.xyt", std::vector<uint8_t>(text.begin(), text.end()));
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"convert", dir / "short.iso", dir / "out.xyt", "--to", "xyt"}, "truncated ISO/IEC 19794-2 record"},
      {{"convert", dir / "code.fpc", dir / "out.xyt", "--to", "xyt"}, "--size"},
      {{"convert", dir / "bad.xyt", dir / "out.iso", "--to", "iso19794-2"}, ".xyt line 2"},
      {{"convert", dir / "bad.xyt", dir / "out.iso"}, "--to FORMAT is needed"},
      {{"convert", dir / "bad.xyt", dir / "out.iso", "--to", "iso"}, "--to takes fpc, iso19794-2"},
      {{"verify", dir / "short.iso", dir / "sound.tpl"}, "truncated ISO/IEC 19794-2 record"},
      {{"inspect", dir / "short.iso"}, "truncated ISO/IEC 19794-2 record"},
      {{"identify", dir / "bad.xyt", dir.path.string()}, ".xyt line 2"},
      {{"extract", "x.pgm", "--format", "png"}, "--format takes"},
      {{"extract", "x.pgm", "--format", "ansi378", "--dpi", "1"}, "--dpi takes pixels per inch from 2"},
      // FP codes and .xyt state no resolution: a --dpi there would be lost without a word.
      {{"extract", "x.pgm", "--dpi", "1000"}, "--dpi is stated only by iso19794-2 and ansi378"},
      {{"convert", dir / "bad.xyt", dir / "out.xyt", "--to", "xyt", "--dpi", "1000"}, "xyt positions are at 500 ppi"},
  };
  // Each problem exits 2, and stderr must contain the field or option at fault.
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments[1];
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // None of the failed conversions may leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path / "out.xyt"));
  EXPECT_FALSE(std::filesystem::exists(dir.path / "out.iso"));
}

}  // namespace
}  // namespace quorix::test
