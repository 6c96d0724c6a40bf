// quorix evaluate: the error rates of hand-made score tables, and the whole evaluation on a small
// set made from shared prints: its counts, its scores (Verify's), and the same table for any
// number of threads.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "det_plot.h"
#include "error_rates.h"
#include "quorix.hpp"
#include "support/engine_fixture.h"
#include "tool_runner.h"

namespace quorix::test {
namespace {

using tool::ComputeErrorRates;
using tool::ErrorRates;

TEST(ErrorRates, FromScoreTables) {
  struct Case {
    const char* what;
    std::vector<int> genuine, impostor;
    std::vector<int> thresholds;  // the operating points listed
    double eer;
    int eerLow, eerHigh;
    int zeroFmrThreshold;
    double zeroFmrFnmr;
    int onePercentThreshold;
    double onePercentFnmr;
  };
  const std::vector<int> twoHundredImpostors = [] {
    std::vector<int> scores(198, 0);
    scores.insert(scores.end(), {16, 16});
    return scores;
  }();
  const Case cases[] = {
      // FMR = FNMR = 1/4 at threshold 8 itself.
      {"equal at a level", {0, 50, 50, 75}, {0, 0, 0, 8}, {0, 8, 50, 75, 101}, 0.25, 8, 8, 50, 0.25, 50, 0.25},
      // Threshold 16: FMR 0.3, FNMR 0.25; threshold 25: FMR 0.1, FNMR 0.5; they cross 1/9 of the way.
      {"interpolated",
       {0, 16, 33, 33},
       {0, 0, 0, 0, 0, 0, 0, 16, 16, 25},
       {0, 16, 25, 33, 101},
       0.3 - 0.2 / 9,
       16,
       25,
       33,
       0.5,
       33,
       0.5},
      // Every impostor and one genuine comparison at 0: accepting score 0 with probability p gives
      // FMR p and FNMR 0.2 (1 - p), equal at p = 1/6.
      {"tied at zero", {0, 58, 75, 75, 83}, {0, 0, 0}, {0, 58, 75, 83, 101}, 1.0 / 6.0, 0, 58, 58, 0.2, 58, 0.2},
      // Two false matches in 200 are 1 %: the 1 % point is lower than the no-false-match point.
      {"one percent", {8, 16, 33, 50}, twoHundredImpostors, {0, 8, 16, 33, 50, 101}, 0.01, 8, 16, 33, 0.5, 8, 0.0},
  };
  for (const Case& c : cases) {
    const ErrorRates rates = ComputeErrorRates(c.genuine, c.impostor);
    ASSERT_TRUE(rates.defined) << c.what;
    std::vector<int> thresholds;
    for (const tool::OperatingPoint& point : rates.points) thresholds.push_back(point.threshold);
    EXPECT_EQ(thresholds, c.thresholds) << c.what;
    EXPECT_NEAR(rates.eer.rate, c.eer, 1e-12) << c.what;
    EXPECT_EQ(rates.eer.lowThreshold, c.eerLow) << c.what;
    EXPECT_EQ(rates.eer.highThreshold, c.eerHigh) << c.what;
    EXPECT_EQ(rates.zeroFmr.threshold, c.zeroFmrThreshold) << c.what;
    EXPECT_EQ(rates.zeroFmr.fmr, 0.0) << c.what;
    EXPECT_DOUBLE_EQ(rates.zeroFmr.fnmr, c.zeroFmrFnmr) << c.what;
    EXPECT_EQ(rates.onePercentFmr.threshold, c.onePercentThreshold) << c.what;
    EXPECT_LE(rates.onePercentFmr.fmr, 0.01) << c.what;
    EXPECT_DOUBLE_EQ(rates.onePercentFmr.fnmr, c.onePercentFnmr) << c.what;
  }
  EXPECT_FALSE(ComputeErrorRates({}, std::vector<int>{0, 8}).defined);
  EXPECT_FALSE(ComputeErrorRates(std::vector<int>{50}, {}).defined);
}

TEST(DetPlot, ProbitScaleAndFile) {
  EXPECT_NEAR(tool::NormalDeviate(0.5), 0.0, 1e-9);
  EXPECT_NEAR(tool::NormalDeviate(0.975), 1.959963985, 1e-8);
  EXPECT_NEAR(tool::NormalDeviate(0.001), -3.090232306, 1e-8);
  EXPECT_NEAR(tool::NormalDeviate(1e-6), -4.753424309, 1e-7);
  const ErrorRates rates = ComputeErrorRates(std::vector<int>{0, 16, 33, 33}, std::vector<int>{0, 0, 16, 25});
  const std::string svg = tool::DetPlotSvg(rates, 4, 4, {"tiny & <set>", "4 and 4"});
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  EXPECT_NE(svg.find("DET: tiny &amp; &lt;set&gt;"), std::string::npos);
  EXPECT_NE(svg.find("EER 37.50 %"), std::string::npos) << svg;
  EXPECT_NE(svg.find("<polyline"), std::string::npos);
}

ImageView View(const GreyImage& image) { return ImageView{image.pixels, image.width, image.height}; }

// Three fingers of five impressions each, linked into a scratch folder; enrollment may take four.
class EvaluateOnPrints : public ::testing::Test {
 protected:
  static constexpr int kImpressions = 5;
  static constexpr int kEnrollLimit = 4;
  void SetUp() override {
    if (!HaveDir(FingerprintSetDir(kSet))) GTEST_SKIP() << "shared prints absent";
    LinkPrints(set, kSet, {std::begin(kFingers), std::end(kFingers)}, kImpressions);
    WriteBytes(set / "notes.txt", {'n', 'o', '\n'});
  }
  static constexpr const char* kSet = "fvc2002_db1_b";
  // 101 needs five captures, so with four it fails to enroll and its fifth impression is an impostor probe.
  static constexpr const char* kFingers[] = {"101", "103", "106"};
  ScratchDir dir;
  std::filesystem::path set = dir.path / "set";
};

TEST_F(EvaluateOnPrints, CountsAndScoresAreVerifysForAnyThreads) {
  // What the evaluation must find, from the C++ API: each finger enrolled from its first four
  // impressions, every unused impression scored with Verify against every Template.
  FingerprintEngine engine;
  std::map<std::string, std::vector<uint8_t>> templates;
  std::vector<std::string> unused;  // "103_5.pgm", in set order
  std::string failed;
  for (const char* finger : kFingers) {
    engine.StartEnrollment();
    int used = 0;
    while (used < kEnrollLimit) {
      const GreyImage image = ReadPgm(set / (std::string(finger) + "_" + std::to_string(++used) + ".pgm"));
      const Result<EnrollmentStep> step = engine.AddEnrollmentCapture(View(image));
      ASSERT_TRUE(step.ok());
      if (step.value.complete) {
        templates[finger].assign(step.value.templ.begin(), step.value.templ.end());
        break;
      }
    }
    if (templates.count(finger) == 0) failed += (failed.empty() ? "" : ", ") + std::string(finger);
    for (int i = used + 1; i <= kImpressions; ++i)
      unused.push_back(std::string(finger) + "_" + std::to_string(i) + ".pgm");
  }
  ASSERT_GE(templates.size(), 1u);
  ASSERT_LT(templates.size(), 3u) << "the set no longer has a finger that fails to enroll";
  std::vector<std::string> expectedRows = {"probe,probe_finger,template_finger,comparison,score"};
  size_t genuine = 0, impostor = 0;
  for (const std::string& probe : unused) {
    const std::string finger = probe.substr(0, 3);
    const GreyImage image = ReadPgm(set / probe);
    for (const auto& [owner, templ] : templates) {
      const bool same = owner == finger;
      (same ? genuine : impostor)++;
      expectedRows.push_back(probe + "," + finger + "," + owner + (same ? ",genuine," : ",impostor,") +
                             std::to_string(engine.Verify(View(image), templ).value));
    }
  }

  for (const char* threads : {"1", "4"}) {
    const std::string csv = dir / (std::string("scores-") + threads + ".csv");
    const std::string svg = dir / (std::string("det-") + threads + ".svg");
    const ToolRun run = RunTool({"evaluate", set.string(), "--enroll", std::to_string(kEnrollLimit), "--threads",
                                 threads, "--csv", csv, "--plot", svg});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadLines(csv), expectedRows) << threads;
    const std::vector<uint8_t> plot = ReadBytes(svg);
    EXPECT_EQ(std::string(plot.begin(), plot.begin() + 5), "<?xml");
    for (const std::string& line :
         {"Set " + set.string() + ": 3 fingers, 15 impressions (1 other file ignored: notes.txt)",
          "  enrolled             " + std::to_string(templates.size()) + " of 3 fingers; " +
              std::to_string(3 - templates.size()) + " failed to enroll",
          "  failed to enroll     " + failed + " (no complete Template from up to 4 impressions each)",
          "  genuine              " + std::to_string(genuine) +
              " (each finger's unused impressions against its own Template)",
          "  impostor             " + std::to_string(impostor) +
              " (every other finger's unused impressions against each Template)",
          std::string("Mode 2, ") + threads + (threads == std::string("1") ? " thread" : " threads")}) {
      EXPECT_NE(run.out.find(line + "\n"), std::string::npos) << "wanted '" << line << "' in:\n" << run.out;
    }
  }
}

// --mode all compares the modes, then writes the last mode's table and plot.
TEST_F(EvaluateOnPrints, ModeAllWritesTheLastModesFiles) {
  const ToolRun four = RunTool({"evaluate", set.string(), "--enroll", "4", "--mode", "4", "--csv", dir / "four.csv",
                                "--plot", dir / "four.svg"});
  ASSERT_EQ(four.exitCode, 0) << four.err;
  const ToolRun all = RunTool({"evaluate", set.string(), "--enroll", "4", "--mode", "all", "--csv", dir / "all.csv",
                               "--plot", dir / "all.svg"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  EXPECT_NE(all.out.find("Modes compared"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("\nScores: " + dir / "all.csv"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("DET plot: " + dir / "all.svg"), std::string::npos) << all.out;
  EXPECT_EQ(ReadBytes(dir / "all.csv"), ReadBytes(dir / "four.csv"));
  EXPECT_EQ(ReadBytes(dir / "all.svg"), ReadBytes(dir / "four.svg"));
}

// Problems that stop an evaluation, and a set where nothing enrolls, need no shared prints.
TEST(EvaluateErrors, UnusableSetsAreNamed) {
  ScratchDir dir;
  const GreyImage flat{64, 48, std::vector<uint8_t>(static_cast<size_t>(64) * 48, 140)};
  for (const char* folder : {"flat", "notes", "broken"}) std::filesystem::create_directory(dir.path / folder);
  for (const char* name : {"1_1.pgm", "1_2.pgm", "2_1.pgm", "2_2.pgm", "2_3.pgm"})
    WritePgm(dir.path / "flat" / name, flat);
  WriteBytes(dir.path / "notes" / "notes.txt", {'n', 'o', '\n'});
  WritePgm(dir.path / "broken" / "1_1.pgm", flat);
  WriteBytes(dir.path / "broken" / "1_2.pgm", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});

  struct Case {
    std::vector<std::string> arguments;  // the set folder first, in the scratch folder
    int exitCode;
    std::string where;  // text in standard error, or in standard output when the exit code is 0
  };
  const Case cases[] = {
      {{"flat", "--threads", "3"}, 0, "enrolled             0 of 2 fingers; 2 failed to enroll\n"},
      {{"flat"}, 0, "  none: there are 0 genuine comparisons and 0 impostor comparisons\n"},
      {{"missing"}, 2, "missing: cannot read the folder"},
      {{"notes"}, 2, "notes: no images named FINGER_IMPRESSION (like 101_1.pgm) in this folder\n"},
      {{"broken"}, 2, "1_2.pgm: not a readable image"},
      {{"flat", "--enroll", "0"}, 2, "--enroll takes a whole number from 1 to 1000, not '0'"},
      {{"flat", "--threads", "many"}, 2, "--threads takes a whole number from 1 to 1024, not 'many'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"evaluate", dir / c.arguments[0]};
    arguments.insert(arguments.end(), c.arguments.begin() + 1, c.arguments.end());
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[0] << ": " << run.err;
    const std::string& text = c.exitCode == 0 ? run.out : run.err;
    EXPECT_NE(text.find(c.where), std::string::npos) << "wanted '" << c.where << "' in:\n" << text;
  }
}

}  // namespace
}  // namespace quorix::test
