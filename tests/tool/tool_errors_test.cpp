// Bad input for the quorix tool: every file problem and every failing check becomes one message
// naming the file and what is wrong, exit status 2, and nothing written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "tool_runner.h"

namespace quorix::test {
namespace {

// A uniform grey picture with every pixel 140 and no print in it. The size is computed in size_t
// so that width times height cannot overflow int32_t.
GreyImage Flat(int32_t width, int32_t height) {
  return GreyImage{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 140)};
}

// An FP code of two minutiae, sealed.
std::vector<uint8_t> TwoMinutiaFPCode() {
  // The record is 9 header bytes plus 8 two-byte values, 25 bytes in all. Cutting the last 3 below
  // leaves the 22 that the truncated.fpc case expects.
  std::vector<uint8_t> code = {0, 0, 0, 0, 1, 25, 0, 2, 0};
  for (const int value : {100, 120, 110, 135, 200, 90, 185, 80}) code.insert(code.end(), {uint8_t(value), 0});
  SealFPCode(code);
  return code;
}

// Each test gets a fresh scratch folder holding one file for each kind of bad input. fixtures
// records the folder's names once setup is done, so a test can show the tool created nothing.
class ToolErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both pictures have the same height but different widths. Enrolling flat then wide must fail
    // on the mismatch: 80 x 48 against the first capture's 64 x 48.
    WritePgm(dir.path / "flat.pgm", Flat(64, 48));
    WritePgm(dir.path / "wide.pgm", Flat(80, 48));
    WriteBytes(dir.path / "garbage.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    WriteBytes(dir.path / "empty.pgm", {});
    const TemplateBytes good = MakeSyntheticTemplate();
    std::vector<uint8_t> templ(good.begin(), good.end());
    WriteBytes(dir.path / "good.tpl", templ);
    // Keeps only the first 400 bytes of the good Template. The expected message gives 825 as the
    // size of a whole Template.
    WriteBytes(dir.path / "truncated.tpl", std::vector<uint8_t>(templ.begin(), templ.begin() + 400));
    std::vector<uint8_t> changed = templ;
    // Flips one bit and does not reseal the record, so only the checksum can reveal the change.
    changed[300] ^= 0x40;
    WriteBytes(dir.path / "changed.tpl", changed);
    std::vector<uint8_t> otherKind = templ;
    // This record is not resealed either. Even so, the kind.tpl case expects the message about the
    // kind byte, not the checksum message.
    otherKind[4] = 2;
    WriteBytes(dir.path / "kind.tpl", otherKind);
    const std::vector<uint8_t> code = TwoMinutiaFPCode();
    WriteBytes(dir.path / "good.fpc", code);
    std::vector<uint8_t> changedCode = code;
    // Flips one bit among the minutia values and leaves the seal alone, so the checksum no longer
    // matches.
    changedCode[12] ^= 0x01;
    WriteBytes(dir.path / "changed.fpc", changedCode);
    WriteBytes(dir.path / "truncated.fpc", std::vector<uint8_t>(code.begin(), code.end() - 3));
    std::vector<uint8_t> negative = code;  // a count negative as 16 bits, sealed
    // Read as a little-endian signed 16-bit count, 0x00 then 0x80 is -32768, the number both
    // negative.fpc cases expect. Resealing keeps the checksum valid, so the count itself is what
    // the tool must refuse.
    negative[7] = 0x00;
    negative[8] = 0x80;
    SealFPCode(negative);
    WriteBytes(dir.path / "negative.fpc", negative);
    // The snapshot is taken after every fixture is written. Both file tests compare the folder
    // against it at the end.
    fixtures = dir.Names();
  }
  ScratchDir dir;
  std::vector<std::string> fixtures;
};

TEST_F(ToolErrors, FileProblemsGiveOneMessageNamingTheFile) {
  struct Case {
    std::vector<std::string> arguments;  // file names are in the scratch folder
    std::string message;                 // "FILE: what is wrong"
  };
  const Case cases[] = {
      {{"extract", "missing.pgm"}, "missing.pgm: cannot open: No such file or directory"},
      {{"extract", "garbage.png"}, "garbage.png: not a readable image"},
      {{"extract", "empty.pgm"}, "empty.pgm: not a readable image: the file is empty"},
      {{"show", "garbage.png", "-o", "picture.png"}, "garbage.png: not a readable image"},
      {{"show", "flat.pgm", "-o", "no-folder/picture.png"}, "no-folder/picture.png: cannot write: No such file"},
      {{"show", "flat.pgm", "-o", "picture.xyz"}, "picture.xyz: cannot write this format"},
      {{"inspect", "missing.tpl"}, "missing.tpl: cannot open"},
      {{"inspect", "truncated.tpl"}, "truncated.tpl: truncated Template: 400 bytes, a Template has 825 bytes"},
      {{"inspect", "changed.tpl"}, "changed.tpl: damaged Template: its checksum does not match its contents"},
      {{"inspect", "kind.tpl"}, "kind.tpl: not a Template: its kind byte is 2"},
      {{"inspect", "changed.fpc"}, "changed.fpc: damaged FP code: its checksum does not match its contents"},
      {{"inspect", "truncated.fpc"}, "truncated.fpc: truncated FP code: its header says 25 bytes, the file has 22"},
      {{"inspect", "flat.pgm"}, "flat.pgm: this is an image"},
      {{"verify", "flat.pgm", "changed.tpl"}, "changed.tpl: damaged Template: its checksum does not match"},
      {{"verify", "flat.pgm", "truncated.tpl"}, "truncated.tpl: truncated Template"},
      {{"verify", "flat.pgm", "good.fpc"}, "good.fpc: this is an FP code, not a Template"},
      {{"verify", "changed.fpc", "good.tpl"}, "changed.fpc: damaged FP code: its checksum does not match"},
      {{"verify", "truncated.fpc", "good.tpl"}, "truncated.fpc: truncated FP code"},
      // Inspecting and scoring judge a negative count alike (the SDK's verify checks the record first).
      {{"inspect", "negative.fpc"}, "negative.fpc: damaged FP code: it says -32768 minutiae, which do not fit"},
      {{"verify", "negative.fpc", "good.tpl"}, "negative.fpc: damaged FP code: it says -32768 minutiae"},
      {{"verify", "good.tpl", "good.tpl"}, "good.tpl: this is a Template; verify takes an image or an FP code first"},
      {{"verify", "missing.pgm", "good.tpl"}, "missing.pgm: cannot open"},
      {{"verify", "garbage.png", "good.tpl"}, "garbage.png: not a readable image"},
      {{"enroll", "flat.pgm", "wide.pgm", "-o", "finger.tpl"},
       "wide.pgm: the image is 80 x 48 pixels but the first capture was 64 x 48"},
      {{"enroll", "flat.pgm", "missing.pgm", "-o", "finger.tpl"}, "missing.pgm: cannot open"},
      {{"enroll", "flat.pgm", "flat.pgm", "-o", "finger.tpl"}, "finger.tpl: not written: enrollment did not complete"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {c.arguments[0]};
    for (size_t i = 1; i < c.arguments.size(); ++i) {
      // Words starting with '-' pass through unchanged, and every other word becomes a path in the
      // scratch folder. So "-o" stays as it is, while "finger.tpl" and the never-created
      // "missing.pgm" both name scratch paths.
      arguments.push_back(c.arguments[i][0] == '-' ? c.arguments[i] : dir / c.arguments[i]);
    }
    const ToolRun run = RunTool(arguments);
    // The command and its first argument label any failure.
    const std::string what = c.arguments[0] + " " + c.arguments[1];
    EXPECT_EQ(run.exitCode, 2) << what;
    // This is a substring match, so a case may give only the start of the message, as the shorter
    // verify cases do.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << what << "\n" << run.err;
    // rfind from position 0 matches only a prefix, so stderr must begin with the tool's name.
    EXPECT_EQ(run.err.rfind("quorix: ", 0), 0u) << what << "\n" << run.err;
    EXPECT_EQ(run.ErrLines(), 1) << what << "\n" << run.err;
  }
  // Comparing with the snapshot from SetUp shows that no output and no temporary file from a
  // refused write remain.
  EXPECT_EQ(dir.Names(), fixtures) << "nothing written, no temporary file left";
}

TEST_F(ToolErrors, UsageErrorsPointToTheHelp) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"extract"}, "quorix extract: no IMAGE given"},
      {{"extract", "flat.pgm", "--frobnicate"}, "quorix extract: unknown option --frobnicate"},
      {{"extract", "flat.pgm", "--mode", "two"}, "--mode takes 1, 2, 3 or 4"},
      {{"extract", "flat.pgm", "--mode", "5"}, "--mode takes 1, 2, 3 or 4"},
      {{"show", "flat.pgm"}, "quorix show: no picture named"},
      {{"show", "flat.pgm", "-o", "p.png", "--scale", "9"}, "--scale takes a whole number from 1 to 8"},
      {{"enroll", "flat.pgm"}, "quorix enroll: no Template named"},
      {{"verify", "flat.pgm"}, "quorix verify: give a PROBE and a TEMPLATE"},
      {{"verify", "flat.pgm", "good.tpl", "--threshold", "101"}, "--threshold takes a whole number from 0 to 100"},
      {{"inspect"}, "quorix inspect: give one FILE"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {c.arguments[0]};
    for (size_t i = 1; i < c.arguments.size(); ++i) {
      // Only names containing .pgm or .tpl are placed in the scratch folder. "p.png", option
      // values and the unknown command pass through as written.
      const bool file =
          c.arguments[i].find(".pgm") != std::string::npos || c.arguments[i].find(".tpl") != std::string::npos;
      arguments.push_back(file ? dir / c.arguments[i] : c.arguments[i]);
    }
    const ToolRun run = RunTool(arguments);
    // Usage errors exit with status 2, the same as file errors.
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // No usage error may leave anything behind in the scratch folder.
  EXPECT_EQ(dir.Names(), fixtures);
}

// Each subcommand's --help must exit 0, start its output with "Usage: quorix <command>" and
// include an example.
TEST(ToolHelp, EverySubcommandDescribesItself) {
  for (const std::string command : {"extract", "show", "enroll", "verify", "inspect"}) {
    const ToolRun run = RunTool({command, "--help"});
    EXPECT_EQ(run.exitCode, 0) << command;
    EXPECT_EQ(run.out.rfind("Usage: quorix " + command, 0), 0u) << run.out;
    EXPECT_NE(run.out.find("Example:"), std::string::npos) << run.out;
  }
  const ToolRun overview = RunTool({"--help"});
  EXPECT_EQ(overview.exitCode, 0);
  for (const char* command : {"extract", "show", "enroll", "verify", "inspect"}) {
    // The general help must list each command indented by two spaces.
    EXPECT_NE(overview.out.find(std::string("  ") + command), std::string::npos) << overview.out;
  }
  const ToolRun version = RunTool({"--version"});
  // The version output is compared byte for byte, trailing newline included.
  EXPECT_EQ(version.out, "quorix 1.0.0 (Version 1.01.02 quorixc.dll)\n");
}

}  // namespace
}  // namespace quorix::test
