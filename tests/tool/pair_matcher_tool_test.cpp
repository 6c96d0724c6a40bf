// The pair matcher through the tool: enroll --keep-captures writes a finger record, compare and
// verify --matcher pairs score against it (images, FP codes, finger records), identify --matcher
// pairs ranks a folder of them, damaged and wrong inputs get a clear message, and evaluate runs both
// protocols with --mode all and writes their score tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "quorix.hpp"
#include "quorix/match.hpp"
#include "support/test_data.h"
#include "tool_runner.h"

namespace quorix::test {
namespace {

// Name of the shared print set every test here reads; SetUp turns a missing set folder into a
// skip, so without the data these tests are reported skipped rather than failed.
constexpr const char* kSet = "fvc2002_db1_b";

// Fixture that gives each test a fresh scratch folder and a way to name prints of the set by file
// name alone.
class PairTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDir(FingerprintSetDir(kSet))) GTEST_SKIP() << "shared prints absent";
  }
  // Only joins the name to the set folder, with no check that the file exists; a missing print
  // shows up as the tool's own error.
  static std::string Print(const std::string& name) { return (FingerprintSetDir(kSet) / name).string(); }
  // Holds every file a test writes (Templates, finger records, CSVs, plots); `dir / name` gives a
  // string usable both as a tool argument and inside expected message text, while `dir.path` is
  // the filesystem path.
  ScratchDir dir;
};

// The similarity printed by compare / verify --matcher pairs, or -1.
int SimilarityOf(const ToolRun& run) {
  const std::size_t at = run.out.find("similarity ");
  // Takes the first "similarity " in standard output and parses the integer right after its 11
  // characters; std::stoi stops at the first non-digit, so output "similarity 42, ..." gives 42.
  return at == std::string::npos ? -1 : std::stoi(run.out.substr(at + 11));
}

TEST_F(PairTool, EnrollKeepsCapturesAndTheFingerRecordMatchesItsFinger) {
  // Six impressions of finger 101 at mode 3; --keep-captures makes the tool also write the finger
  // record, named like the Template but with .qfr, which the next check looks for in the output.
  const ToolRun enroll =
      RunTool({"enroll", Print("101_1.pgm"), Print("101_2.pgm"), Print("101_3.pgm"), Print("101_4.pgm"),
               Print("101_5.pgm"), Print("101_6.pgm"), "-o", dir / "101.tpl", "--keep-captures", "--mode", "3"});
  ASSERT_EQ(enroll.exitCode, 0) << enroll.err;
  EXPECT_NE(enroll.out.find("Finger record: " + dir / "101.qfr"), std::string::npos) << enroll.out;

  // Writes 101_8.fpc into the scratch folder, used below as an FP-code probe; impression 8 took no
  // part in the enrollment.
  ASSERT_EQ(RunTool({"extract", Print("101_8.pgm"), "--mode", "3", "-o", dir.path.string()}).exitCode, 0);
  // high selects the bound: a similarity of at least 39 for the same finger, below 23 otherwise,
  // so no score between the two passes either kind of case.
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    bool high;
  };
  // Genuine image and FP code against the record, verify at threshold 31 for a genuine probe (exit
  // 0, since at least 39 clears 31) and a probe of finger 105 (exit 1, since below 23 misses 31),
  // and two images of different fingers with no record at all.
  const Case cases[] = {
      {{"compare", Print("101_7.pgm"), dir / "101.qfr", "--mode", "3"}, 0, true},
      {{"compare", dir / "101_8.fpc", dir / "101.qfr"}, 0, true},
      {{"verify", Print("101_7.pgm"), dir / "101.qfr", "--matcher", "pairs", "--mode", "3", "--threshold", "31"},
       0,
       true},
      {{"verify", Print("105_7.pgm"), dir / "101.qfr", "--matcher", "pairs", "--mode", "3", "--threshold", "31"},
       1,
       false},
      {{"compare", Print("104_1.pgm"), Print("106_1.pgm"), "--mode", "3"}, 0, false},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.arguments);
    // The probe argument and the error stream are printed on failure, so the failing case can be
    // told apart.
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[1] << run.err;
    const int similarity = SimilarityOf(run);
    if (c.high) {
      EXPECT_GE(similarity, 39) << c.arguments[1];
    } else {
      EXPECT_LT(similarity, 23) << c.arguments[1];
    }
  }
}

TEST_F(PairTool, WrongAndDamagedInputsGetOneMessage) {
  // Enrolled without --mode, unlike the test above, so the record comes from the tool's default
  // mode.
  ASSERT_EQ(RunTool({"enroll", Print("102_1.pgm"), Print("102_2.pgm"), Print("102_3.pgm"), Print("102_4.pgm"),
                     Print("102_5.pgm"), Print("102_6.pgm"), "-o", dir / "102.tpl", "--keep-captures"})
                .exitCode,
            0);
  // Flipping one bit at byte offset 20 must make the tool reject the record as damaged instead of
  // scoring it.
  std::vector<uint8_t> damaged = ReadBytes(dir / "102.qfr");
  damaged[20] ^= 0x10;
  WriteBytes(dir / "damaged.qfr", damaged);
  // A zero-length FP code; for this case the expected message is simply the file name.
  WriteBytes(dir / "empty.fpc", {});
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // A Template given where a print goes, a damaged record, an empty code, a single print, an
  // unknown matcher, an fvc protocol without the pairs matcher, and "all" given to --protocol,
  // which the next test shows is taken only by --mode.
  const Case cases[] = {
      {{"compare", Print("101_1.pgm"), dir / "102.tpl"}, "this is a Template"},
      {{"compare", Print("101_1.pgm"), dir / "damaged.qfr"}, "damaged finger record"},
      {{"compare", Print("101_1.pgm"), dir / "empty.fpc"}, "empty.fpc"},
      {{"compare", Print("101_1.pgm")}, "give two prints"},
      {{"verify", Print("101_1.pgm"), dir / "102.qfr", "--matcher", "fast"}, "--matcher takes exact or pairs"},
      {{"evaluate", FingerprintSetDir(kSet).string(), "--protocol", "fvc"}, "needs --matcher pairs"},
      {{"evaluate", FingerprintSetDir(kSet).string(), "--matcher", "pairs", "--protocol", "all"}, "--protocol takes"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.arguments);
    // Every one of these exits 2, whether it is a usage error or unreadable input.
    EXPECT_EQ(run.exitCode, 2) << c.message;
    // The first line says what is wrong (a usage error then shows the usage).
    EXPECT_NE(run.err.substr(0, run.err.find('\n')).find(c.message), std::string::npos) << run.err;
  }
}

TEST_F(PairTool, EvaluateRunsBothProtocolsAndRecommendsAMode) {
  // FVC protocol over the whole set, every mode, on two threads, with a plot written to det.svg.
  const ToolRun fvc = RunTool({"evaluate", FingerprintSetDir(kSet).string(), "--matcher", "pairs", "--protocol", "fvc",
                               "--mode", "all", "--threads", "2", "--plot", dir / "det.svg"});
  ASSERT_EQ(fvc.exitCode, 0) << fvc.err;
  // The counts fit a set of 10 fingers with 8 impressions each: 10 × 28 = 280 genuine pairs, 10 ×
  // 9 / 2 = 45 first-impression impostor pairs, and 80 × 79 / 2 − 280 = 2880 impostor pairs in
  // all; the runs of spaces are the report's column padding.
  for (const char* expected :
       {"genuine              280", "impostor             45", "impostor, all pairs  2880", "EER, all pairs", "FMR1000",
        "ZeroFMR", "mode 4: EER", "Recommended for this sensor: mode"}) {
    EXPECT_NE(fvc.out.find(expected), std::string::npos) << expected;
  }
  const std::vector<uint8_t> svg = ReadBytes(dir / "det.svg");
  // The plot's text must carry the failure-to-enroll figure, read here as raw bytes.
  EXPECT_NE(std::string(svg.begin(), svg.end()).find("failure to enroll"), std::string::npos);

  const ToolRun enrollment =
      RunTool({"evaluate", FingerprintSetDir(kSet).string(), "--matcher", "pairs", "--mode", "3", "--threads", "2"});
  ASSERT_EQ(enrollment.exitCode, 0) << enrollment.err;
  EXPECT_NE(enrollment.out.find("genuine              40"), std::string::npos) << enrollment.out;
  EXPECT_NE(enrollment.out.find("failure to enroll    0.00 % (0 of 10 fingers)"), std::string::npos);
}

// evaluate --matcher pairs --csv: every comparison of either protocol a line, in the order
// compared, its similarity the one compare gives for the same two prints, on any thread count;
// --mode all writes the last mode's table.
TEST_F(PairTool, EvaluateScoreTablesHoldCompareSimilarities) {
  // Three fingers keep the tables small enough to rebuild by running compare once per row.
  const std::vector<std::string> fingers = {"101", "102", "103"};
  LinkPrints(dir.path / "six", kSet, fingers, 6);  // enrollment protocol: 1 to 4 make each record, 5 and 6 probe
  LinkPrints(dir.path / "two", kSet, fingers, 2);  // FVC protocol: 3 genuine, 3 first-impression, 9 other pairs
  // The expected score of each row is whatever compare prints at mode 3 for the same two files, so
  // the test needs no fixed numbers, only agreement between evaluate and compare.
  const auto similarity = [&](const std::string& a, const std::string& b) {
    const ToolRun run = RunTool({"compare", a, b, "--mode", "3"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return std::to_string(SimilarityOf(run));
  };
  const std::string header = "probe,probe_finger,template_finger,comparison,score";

  // Enrollment protocol: each finger's record made as evaluate makes it, for compare to read.
  FingerprintEngine engine(3);
  std::vector<std::string> enrollmentTable = {header};
  for (const std::string& finger : fingers) {
    std::vector<std::vector<uint8_t>> codes;
    for (int i = 1; i <= 4; ++i) {
      const GreyImage image = ReadPgm(dir.path / "six" / (finger + "_" + std::to_string(i) + ".pgm"));
      const Result<std::vector<uint8_t>> code = engine.CreateFPCode({image.pixels, image.width, image.height});
      ASSERT_TRUE(code.ok());
      codes.push_back(code.value);
    }
    // The four codes become one finger record, written as <finger>.qfr so that compare reads it as
    // a record.
    const Result<std::vector<uint8_t>> record = MakeFingerRecord(codes);
    ASSERT_TRUE(record.ok());
    WriteBytes(dir.path / (finger + ".qfr"), record.value);
  }
  // Row order is probe finger, then impression 5 before 6, then each record in list order: 3 × 2 ×
  // 3 = 18 rows, 6 genuine and 12 impostor, and evaluate must write exactly this order.
  for (const std::string& finger : fingers) {
    for (const char* impression : {"_5.pgm", "_6.pgm"}) {
      for (const std::string& owner : fingers) {
        enrollmentTable.push_back(finger + impression + "," + finger + "," + owner +
                                  (owner == finger ? ",genuine," : ",impostor,") +
                                  similarity(dir / ("six/" + finger + impression), dir / (owner + ".qfr")));
      }
    }
  }
  // FVC protocol: every pair of impressions in the set's order, named by the first and the second's finger.
  std::vector<std::string> fvcTable = {header};
  const std::vector<std::string> prints = {"101_1", "101_2", "102_1", "102_2", "103_1", "103_2"};
  // The 15 pairs of six prints, first print before second: 101_1 with 101_2 is genuine, 101_1 with
  // 102_1 is a first-impression impostor, and 101_2 with 102_1 is impostor_other, giving 3, 3 and
  // 9.
  for (std::size_t a = 0; a < prints.size(); ++a) {
    for (std::size_t b = a + 1; b < prints.size(); ++b) {
      const bool genuine = prints[a].substr(0, 3) == prints[b].substr(0, 3);
      const bool firsts = prints[a].back() == '1' && prints[b].back() == '1';
      fvcTable.push_back(prints[a] + ".pgm," + prints[a].substr(0, 3) + "," + prints[b].substr(0, 3) +
                         (genuine  ? ",genuine,"
                          : firsts ? ",impostor,"
                                   : ",impostor_other,") +
                         similarity(dir / ("two/" + prints[a] + ".pgm"), dir / ("two/" + prints[b] + ".pgm")));
    }
  }

  struct Case {
    const char* set;
    std::vector<std::string> options;
    // A reference to the tables built above, which outlive the cases array.
    const std::vector<std::string>& table;
  };
  // The same FVC table at three threads and at one thread shows that the thread count changes
  // neither the row order nor the scores; the last case also writes a plot.
  const Case cases[] = {
      {"six", {"--mode", "3", "--threads", "2"}, enrollmentTable},
      {"two", {"--mode", "3", "--protocol", "fvc", "--threads", "3"}, fvcTable},
      {"two", {"--mode", "3", "--protocol", "fvc", "--threads", "1", "--plot", dir / "det.svg"}, fvcTable},
  };
  for (const Case& c : cases) {
    // Every case writes to the same scores.csv, so each check reads only the run just made.
    std::vector<std::string> arguments = {"evaluate", dir / c.set, "--matcher", "pairs", "--csv", dir / "scores.csv"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    // Labels the trace with the set and the last option, e.g. "six 2" or "two 3".
    SCOPED_TRACE(c.set + (" " + c.options.back()));
    const ToolRun run = RunTool(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("captures skipped"), std::string::npos) << "the records above assume none";
    // The comparison count is the table's rows without the header: 18 for the six-print set, 15
    // for the two-print set.
    EXPECT_NE(run.out.find("\nScores: " + dir / "scores.csv" + " (" + std::to_string(c.table.size() - 1) +
                           " comparisons, one a line)\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(ReadLines(dir.path / "scores.csv"), c.table);
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path / "det.svg"));

  // --mode all: the report of every mode, then the last mode's table.
  ASSERT_EQ(RunTool({"evaluate", dir / "two", "--matcher", "pairs", "--protocol", "fvc", "--mode", "4", "--csv",
                     dir / "four.csv"})
                .exitCode,
            0);
  const ToolRun all = RunTool(
      {"evaluate", dir / "two", "--matcher", "pairs", "--protocol", "fvc", "--mode", "all", "--csv", dir / "all.csv"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  EXPECT_NE(all.out.find("Recommended for this sensor"), std::string::npos) << all.out;
  EXPECT_EQ(ReadLines(dir.path / "all.csv"), ReadLines(dir.path / "four.csv"));
}

// identify --matcher pairs ranks the finger records of a folder: the probe's finger first, the
// same ranking on any thread count, and a damaged record named and left out (exit status 2).
TEST_F(PairTool, IdentifyRanksTheFingerRecordsOfAFolder) {
  // All six impressions of each finger, with captures kept, so the scratch folder ends up holding
  // 101.qfr, 102.qfr and 103.qfr beside their Templates.
  for (const char* finger : {"101", "102", "103"}) {
    std::vector<std::string> arguments{"enroll"};
    for (int impression = 1; impression <= 6; ++impression) {
      arguments.push_back(Print(std::string(finger) + "_" + std::to_string(impression) + ".pgm"));
    }
    for (const std::string& more :
         {std::string("-o"), dir / (std::string(finger) + ".tpl"), std::string("--keep-captures")}) {
      arguments.push_back(more);
    }
    ASSERT_EQ(RunTool(arguments).exitCode, 0) << finger;
  }
  // Everything from the ranking header on.
  const auto ranking = [](const ToolRun& run) { return run.out.substr(run.out.find("rank  similarity")); };
  // Impression 8 took no part in any enrollment, so the probe is new to every record.
  const ToolRun one =
      RunTool({"identify", Print("102_8.pgm"), dir.path.string(), "--matcher", "pairs", "--threads", "1"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_NE(one.out.find("Gallery " + dir.path.string() + ": 3 finger records"), std::string::npos) << one.out;
  const std::string ranked = ranking(one);
  // The first ranked line starts right after the header line with rank 1 in a four-wide field.
  EXPECT_EQ(ranked.find("   1"), ranked.find('\n') + 1) << ranked;
  EXPECT_NE(ranked.find("102.qfr"), std::string::npos);
  EXPECT_LT(ranked.find("102.qfr"), ranked.find("101.qfr")) << ranked;
  EXPECT_LT(ranked.find("102.qfr"), ranked.find("103.qfr")) << ranked;
  const ToolRun three =
      RunTool({"identify", Print("102_8.pgm"), dir.path.string(), "--matcher", "pairs", "--threads", "3"});
  // Only the part before "thresholds" is compared across thread counts.
  EXPECT_EQ(ranking(three).substr(0, ranking(three).find("thresholds")), ranked.substr(0, ranked.find("thresholds")));

  std::vector<uint8_t> damaged = ReadBytes(dir / "103.qfr");
  // Damages the record in place, so the same folder now holds two sound records and one unsound
  // one.
  damaged[30] ^= 0x01;
  WriteBytes(dir / "103.qfr", damaged);
  const ToolRun partial = RunTool({"identify", Print("102_8.pgm"), dir.path.string(), "--matcher", "pairs"});
  // Identify still ranks the sound records but exits 2; the damaged file is named on stderr only
  // and left out of the ranking.
  EXPECT_EQ(partial.exitCode, 2);
  EXPECT_NE(partial.err.find("103.qfr: not a sound finger record"), std::string::npos) << partial.err;
  EXPECT_EQ(partial.out.find("103.qfr"), std::string::npos) << partial.out;
  EXPECT_NE(partial.out.find("102.qfr"), std::string::npos) << partial.out;

  // No g.db was ever made in this test's fresh scratch folder, so exit status 2 is expected.
  const ToolRun withFile = RunTool({"identify", Print("102_8.pgm"), "--gallery", dir / "g.db", "--matcher", "pairs"});
  EXPECT_EQ(withFile.exitCode, 2);
}

// identify --matcher pairs --gallery searches the captures an enrollment kept in a gallery file:
// the same similarities, in the same order, as the folder of the same finger records, enrollees
// kept without captures counted, and the load time and scoring rate printed.
TEST_F(PairTool, IdentifyWithAGalleryFileRanksAsTheFolderOfItsFingerRecords) {
  ASSERT_EQ(RunTool({"gallery", "create", dir / "g.db"}).exitCode, 0);
  for (const char* finger : {"101", "102", "103", "104", "105"}) {
    std::vector<std::string> arguments{"enroll"};
    for (int impression = 1; impression <= 6; ++impression) {
      arguments.push_back(Print(std::string(finger) + "_" + std::to_string(impression) + ".pgm"));
    }
    // Finger 105 goes into the gallery without captures and without a Template or record file, so
    // the pair matcher has four enrollees to search.
    const bool keep = std::string(finger) != "105";
    for (const std::string& more : {std::string("--gallery"), dir / "g.db", std::string("--id"), std::string(finger)}) {
      arguments.push_back(more);
    }
    if (keep) {
      for (const std::string& more :
           {std::string("-o"), dir / (std::string(finger) + ".tpl"), std::string("--keep-captures")}) {
        arguments.push_back(more);
      }
    }
    const ToolRun enrolled = RunTool(arguments);
    ASSERT_EQ(enrolled.exitCode, 0) << finger << enrolled.err;
  }
  // "rank similarity name" lines with the folder's ".qfr" taken off the names.
  const auto ranking = [](const ToolRun& run) {
    // Drops the header line and everything from "thresholds" on, leaving only the ranked lines.
    std::string lines = run.out.substr(run.out.find("rank  similarity"));
    lines = lines.substr(lines.find('\n') + 1);
    lines = lines.substr(0, lines.find("thresholds"));
    // Erases every ".qfr", so folder names read as bare finger ids like the gallery's.
    for (std::size_t at; (at = lines.find(".qfr")) != std::string::npos;) lines.erase(at, 4);
    return lines;
  };
  for (const char* probe : {"102_8.pgm", "104_7.pgm"}) {
    // --top 0 is given to both runs, so the two lists are compared under the same option.
    const ToolRun folder = RunTool({"identify", Print(probe), dir.path.string(), "--matcher", "pairs", "--top", "0"});
    ASSERT_EQ(folder.exitCode, 0) << folder.err;
    const ToolRun file = RunTool(
        {"identify", Print(probe), "--gallery", dir / "g.db", "--matcher", "pairs", "--top", "0", "--threads", "2"});
    ASSERT_EQ(file.exitCode, 0) << file.err;
    EXPECT_EQ(ranking(file), ranking(folder)) << file.out << folder.out;
    const std::string first = ranking(file).substr(0, ranking(file).find('\n'));
    // The last word of the first ranked line is the name, and it must equal the first three
    // characters of the probe's file name, which are its finger id.
    EXPECT_EQ(first.substr(first.rfind(' ') + 1), std::string(probe).substr(0, 3)) << "the probe's finger first";
    // Four records, not five: the enrollee kept without captures is left out and reported on
    // stderr.
    EXPECT_NE(file.out.find("Gallery " + dir / "g.db" + ": 4 finger records"), std::string::npos) << file.out;
    EXPECT_NE(file.out.find("loaded and prepared in"), std::string::npos) << file.out;
    EXPECT_NE(file.out.find(" per second) on 2 threads"), std::string::npos) << file.out;
    EXPECT_NE(file.err.find("1 enrollee(s) stored without their captures"), std::string::npos) << file.err;
  }
  const ToolRun top =
      RunTool({"identify", Print("103_8.pgm"), "--gallery", dir / "g.db", "--matcher", "pairs", "--top", "1"});
  ASSERT_EQ(top.exitCode, 0) << top.err;
  // With --top 1 over four records, the other 3 are summarised in a single line.
  EXPECT_NE(top.out.find("(3 more with lower or equal similarities"), std::string::npos) << top.out;

  // The listing says which enrollees the pair matcher sees.
  const ToolRun listed = RunTool({"gallery", "list", dir / "g.db"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  // Finds the line that starts with the id and a space and parses the last space-separated field
  // on it; gives -1 when no such line is listed.
  const auto capturesOf = [&listed](const std::string& id) {
    const std::size_t line = listed.out.find("\n" + id + " ");
    const std::size_t end = listed.out.find('\n', line + 1);
    return line == std::string::npos ? -1 : std::stoi(listed.out.substr(listed.out.rfind(' ', end) + 1));
  };
  EXPECT_GT(capturesOf("101"), 0) << listed.out;
  EXPECT_EQ(capturesOf("105"), 0) << listed.out;

  // Export writes each kept finger record beside its Template, byte for byte the one enroll wrote;
  // import takes it back, so the re-imported gallery ranks alike.
  const ToolRun exported = RunTool({"gallery", "export", dir / "out", dir / "g.db"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  // Five Templates, but only four carry a finger record, since 105 was enrolled without captures.
  EXPECT_NE(exported.out.find("5 Template(s) exported"), std::string::npos) << exported.out;
  EXPECT_NE(exported.out.find("4 with the finger record"), std::string::npos) << exported.out;
  for (const char* finger : {"101", "102", "103", "104"}) {
    // Each exported record must be byte for byte the .qfr file that enroll wrote.
    EXPECT_EQ(ReadBytes(dir.path / "out" / (std::string(finger) + ".qfr")),
              ReadBytes(dir / (std::string(finger) + ".qfr")))
        << finger;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path / "out" / "105.qfr"));
  ASSERT_EQ(RunTool({"gallery", "create", dir / "again.db"}).exitCode, 0);
  const ToolRun imported = RunTool({"gallery", "import", dir / "out", dir / "again.db"});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_NE(imported.out.find("4 with the captures"), std::string::npos) << imported.out;
  // The original and the re-imported gallery must give the same ranking for the same probe.
  const ToolRun before = RunTool({"identify", Print("103_8.pgm"), "--gallery", dir / "g.db", "--matcher", "pairs"});
  const ToolRun after = RunTool({"identify", Print("103_8.pgm"), "--gallery", dir / "again.db", "--matcher", "pairs"});
  ASSERT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(ranking(after), ranking(before));

  // A damaged finger record beside a sound Template stops the import whole.
  std::vector<uint8_t> damaged = ReadBytes(dir.path / "out" / "102.qfr");
  // One flipped bit in one exported record must make the whole import fail, naming that file and
  // importing nothing.
  damaged[40] ^= 0x04;
  WriteBytes(dir.path / "out" / "102.qfr", damaged);
  ASSERT_EQ(RunTool({"gallery", "create", dir / "third.db"}).exitCode, 0);
  const ToolRun refused = RunTool({"gallery", "import", dir / "out", dir / "third.db"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("102.qfr: not a sound finger record"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("nothing imported"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace quorix::test
