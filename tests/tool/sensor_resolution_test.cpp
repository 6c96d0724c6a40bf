// --dpi in the tool: prints drawn at 1000 ppi (each pixel doubled) and read with --dpi 1000 give
// exactly the records and scores of the prints themselves, in enroll, verify, compare and
// identify; --dpi 500 changes nothing; resolutions out of range are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_data.h"
#include "tool_runner.h"

namespace quorix::test {
namespace {

constexpr const char* kSet = "fvc2002_db1_b";

// The output from the first line that names a score or similarity, without the file names.
std::string Scores(const ToolRun& run, const std::string& probe) {
  std::string out = run.out;
  for (size_t at = out.find(probe); at != std::string::npos; at = out.find(probe)) out.erase(at, probe.size());
  return out.substr(0, out.find(" in "));  // timings last
}

TEST(SensorResolution, DoubledPrintsReadAt1000PpiScoreAsThePrints) {
  if (!HaveDir(FingerprintSetDir(kSet))) GTEST_SKIP() << "shared prints absent";
  ScratchDir dir;
  const std::string original = (FingerprintSetDir(kSet) / "101_7.pgm").string();
  WritePgm(dir / "big.pgm", PixelsDoubled(SharedPrint(kSet, "101_7.pgm")));
  std::vector<std::string> enroll{"enroll"};
  for (int i = 1; i <= 6; ++i)
    enroll.push_back((FingerprintSetDir(kSet) / ("101_" + std::to_string(i) + ".pgm")).string());
  for (const std::string& more : {std::string("-o"), dir / "101.tpl", std::string("--keep-captures")}) {
    enroll.push_back(more);
  }
  ASSERT_EQ(RunTool(enroll).exitCode, 0);
  // The same captures drawn at 1000 ppi and enrolled with --dpi 1000: the very Template and finger record.
  std::vector<std::string> enrollBig{"enroll"};
  for (int i = 1; i <= 6; ++i) {
    const std::string name = "101_" + std::to_string(i) + ".pgm";
    WritePgm(dir / ("big_" + name), PixelsDoubled(SharedPrint(kSet, name)));
    enrollBig.push_back(dir / ("big_" + name));
  }
  for (const std::string& more : {std::string("-o"), dir / "big.tpl", std::string("--keep-captures"),
                                  std::string("--dpi"), std::string("1000")}) {
    enrollBig.push_back(more);
  }
  ASSERT_EQ(RunTool(enrollBig).exitCode, 0);
  EXPECT_EQ(ReadBytes(dir / "big.tpl"), ReadBytes(dir / "101.tpl"));
  EXPECT_EQ(ReadBytes(dir / "big.qfr"), ReadBytes(dir / "101.qfr"));

  const std::vector<std::vector<std::string>> commands = {
      {"verify", "PROBE", dir / "101.tpl"},
      {"verify", "PROBE", dir / "101.qfr", "--matcher", "pairs"},
      {"compare", "PROBE", dir / "101.qfr"},
      {"identify", "PROBE", dir.path.string()},
      {"identify", "PROBE", dir.path.string(), "--matcher", "pairs"},
  };
  for (std::vector<std::string> arguments : commands) {
    arguments[1] = original;
    const ToolRun plain = RunTool(arguments);
    ASSERT_EQ(plain.exitCode, 0) << arguments[0] << plain.err;
    arguments.push_back("--dpi");
    arguments.push_back("500");
    const ToolRun at500 = RunTool(arguments);
    EXPECT_EQ(at500.err, plain.err) << arguments[0];
    EXPECT_EQ(Scores(at500, original), Scores(plain, original)) << arguments[0];
    arguments[1] = dir / "big.pgm";
    arguments.back() = "1000";
    const ToolRun big = RunTool(arguments);
    ASSERT_EQ(big.exitCode, 0) << arguments[0] << big.err;
    EXPECT_NE(big.err.find("resampled from 1000 ppi"), std::string::npos) << big.err;
    EXPECT_EQ(Scores(big, dir / "big.pgm"), Scores(plain, original)) << arguments[0];
  }
}

TEST(SensorResolution, ResolutionsOutOfRangeAreRefused) {
  for (const char* dpi : {"199", "2001", "x"}) {
    const ToolRun run = RunTool({"compare", "a.pgm", "b.pgm", "--dpi", dpi});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--dpi takes a resolution from 200 to 2000"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace quorix::test
