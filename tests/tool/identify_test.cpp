// quorix identify: a probe ranked against a gallery of Templates with the scores Verify and
// VerifyFPCode give, equal scores by file name, the same ranking for any number of threads, and
// one message per unusable gallery or Template.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "quorix.hpp"
#include "support/engine_fixture.h"
#include "tool_runner.h"

namespace quorix::test {
namespace {

// This is the fingerprint set the fixture reads; SetUp skips the tests when its folder is absent.
const char kSet[] = "fvc2002_db1_b";
// This order matches file name order, so index f is also the position of 10(f+1).tpl, which the
// score lookup below relies on.
const char* const kFingers[] = {"101", "102", "103", "104"};
const char kProbe[] = "101_8.pgm";  // not among 101's enrollment captures

struct RankLine {
  int rank = 0;
  int score = 0;
  std::string name;
};

// The ranking table of identify's output ("   1     58  101.tpl").
std::vector<RankLine> Ranking(const std::string& out) {
  std::vector<RankLine> ranking;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    RankLine entry;
    char name[256];
    // Only lines that start with two integers and a word are taken, so headers and summaries are
    // skipped; %255s keeps the name within the buffer.
    if (std::sscanf(line.c_str(), "%d %d %255s", &entry.rank, &entry.score, name) != 3) continue;
    entry.name = name;
    ranking.push_back(entry);
  }
  return ranking;
}

ImageView View(const GreyImage& image) { return ImageView{image.pixels, image.width, image.height}; }

// A finger enrolled from its impressions in order, as 'quorix enroll' does.
std::vector<uint8_t> EnrollFinger(const std::string& finger) {
  FingerprintEngine engine;
  engine.StartEnrollment();
  // Impressions 1 to 8 are fed in order to one enrollment; a step that is not ok is passed over,
  // and the Template of the first complete step is returned.
  for (int i = 1; i <= 8; ++i) {
    const GreyImage image = ReadPgm(FingerprintSetDir(kSet) / (finger + "_" + std::to_string(i) + ".pgm"));
    const Result<EnrollmentStep> step = engine.AddEnrollmentCapture(View(image));
    if (step.ok() && step.value.complete) return {step.value.templ.begin(), step.value.templ.end()};
  }
  // A finger that never completes fails the test but returns an empty Template, so SetUp can go
  // on.
  ADD_FAILURE() << "finger " << finger << " did not enroll";
  return {};
}

class IdentifyOnPrints : public ::testing::Test {
 protected:
  // Each finger's Template is kept in memory for the expected scores and written as <finger>.tpl
  // into the gallery folder.
  void SetUp() override {
    if (!HaveDir(FingerprintSetDir(kSet))) GTEST_SKIP() << "shared prints absent";
    std::filesystem::create_directory(dir.path / "gallery");
    for (const char* finger : kFingers) {
      templates.push_back(EnrollFinger(finger));
      WriteBytes(dir.path / "gallery" / (std::string(finger) + ".tpl"), templates.back());
    }
    probe = ReadPgm(FingerprintSetDir(kSet) / kProbe);
  }
  ScratchDir dir;
  std::vector<std::vector<uint8_t>> templates;  // in kFingers order, which is file name order
  GreyImage probe;
};

TEST_F(IdentifyOnPrints, RanksTheProbesFingerFirstWithVerifysScores) {
  FingerprintEngine engine;
  // The probe's FP code, written next to the gallery, is the second kind of probe that identify is
  // run on.
  const Result<std::vector<uint8_t>> code = engine.CreateFPCode(View(probe));
  ASSERT_TRUE(code.ok());
  WriteBytes(dir.path / "probe.fpc", code.value);
  // An image is scored as Verify scores it; an FP code as VerifyFPCode does.
  std::vector<int> imageScores, codeScores;
  for (const std::vector<uint8_t>& templ : templates) {
    // The expected scores come from the same engine, in kFingers order.
    imageScores.push_back(engine.Verify(View(probe), templ).value);
    codeScores.push_back(engine.VerifyFPCode(code.value, templ).value);
  }
  struct Case {
    std::string probe;
    const std::vector<int>* expected;
  };
  const Case cases[] = {{(FingerprintSetDir(kSet) / kProbe).string(), &imageScores}, {dir / "probe.fpc", &codeScores}};
  for (const Case& c : cases) {
    // --top 0 shows every Template, as the size check below requires.
    const ToolRun run = RunTool({"identify", c.probe, dir / "gallery", "--top", "0", "--threads", "2"});
    ASSERT_EQ(run.exitCode, 0) << c.probe << ": " << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<RankLine> ranking = Ranking(run.out);
    ASSERT_EQ(ranking.size(), templates.size()) << run.out;
    EXPECT_EQ(ranking[0].name, "101.tpl") << run.out;
    EXPECT_GT(ranking[0].score, ranking[1].score) << run.out;
    for (size_t r = 0; r < ranking.size(); ++r) {
      EXPECT_EQ(ranking[r].rank, static_cast<int>(r + 1));
      // The third character of "10N.tpl" maps '1' to 0 through '4' to 3, and the next check stops
      // any other name from indexing past the expected scores.
      const size_t finger = static_cast<size_t>(ranking[r].name[2] - '1');  // "10N.tpl"
      ASSERT_LT(finger, templates.size()) << ranking[r].name;
      EXPECT_EQ(ranking[r].score, (*c.expected)[finger]) << c.probe << " against " << ranking[r].name;
      if (r == 0) continue;
      // Highest score first, equal scores by name.
      const RankLine& before = ranking[r - 1];
      EXPECT_TRUE(before.score > ranking[r].score ||
                  (before.score == ranking[r].score && before.name < ranking[r].name))
          << run.out;
    }
  }
  // With --top 1, only the best row is shown, and the other three of the four Templates are
  // summarised.
  const ToolRun top = RunTool({"identify", cases[0].probe, dir / "gallery", "--top", "1"});
  EXPECT_EQ(Ranking(top.out).size(), 1u) << top.out;
  EXPECT_NE(top.out.find("(3 more with lower or equal scores"), std::string::npos) << top.out;
}

TEST_F(IdentifyOnPrints, FourThreadsRankAsOne) {
  // Enough copies that four workers each take a share (a worker per 64 Templates at most).
  constexpr int kCopies = 64;
  const std::filesystem::path big = dir.path / "big";
  std::filesystem::create_directory(big);
  // Sixty-four copies of four Templates make 256 files, and names like 101_07.tpl sort by finger
  // and then by copy number, so equal scores between copies have a fixed order.
  for (int copy = 0; copy < kCopies; ++copy) {
    for (size_t f = 0; f < templates.size(); ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "%s_%02d.tpl", kFingers[f], copy);
      WriteBytes(big / name, templates[f]);
    }
  }
  const std::string probePath = (FingerprintSetDir(kSet) / kProbe).string();
  const ToolRun one = RunTool({"identify", probePath, big.string(), "--top", "0", "--threads", "1"});
  const ToolRun four = RunTool({"identify", probePath, big.string(), "--top", "0", "--threads", "4"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  ASSERT_EQ(four.exitCode, 0) << four.err;
  EXPECT_NE(one.out.find(" on 1 thread"), std::string::npos) << one.out;
  EXPECT_NE(four.out.find(" on 4 threads"), std::string::npos) << four.out;
  const std::vector<RankLine> oneRanking = Ranking(one.out);
  const std::vector<RankLine> fourRanking = Ranking(four.out);
  // Both runs must list all 256 files, rank for rank, with the same names and scores.
  ASSERT_EQ(oneRanking.size(), kCopies * templates.size());
  ASSERT_EQ(fourRanking.size(), kCopies * templates.size());
  for (size_t r = 0; r < oneRanking.size(); ++r) {
    EXPECT_EQ(fourRanking[r].name, oneRanking[r].name) << "rank " << r + 1;
    EXPECT_EQ(fourRanking[r].score, oneRanking[r].score) << "rank " << r + 1;
  }
  // The copies of the probe's own Template come first, by name.
  EXPECT_EQ(oneRanking[0].name, "101_00.tpl");
  // Copies 00 to 63 of 101 fill ranks 1 to 64, since they share the top score and ties go by name.
  EXPECT_EQ(oneRanking[kCopies - 1].name, "101_63.tpl");
}

// Problems with the gallery need no prints: a flat image has no minutiae and scores 0 everywhere.
TEST(IdentifyErrors, UnusableGalleriesAndTemplatesAreNamed) {
  ScratchDir dir;
  WritePgm(dir.path / "flat.pgm", GreyImage{64, 48, std::vector<uint8_t>(static_cast<size_t>(64) * 48, 140)});
  const TemplateBytes good = MakeSyntheticTemplate();
  const std::vector<uint8_t> templ(good.begin(), good.end());
  std::vector<uint8_t> changed = templ;
  // Flipping one bit at byte 300 keeps the size right but breaks the checksum, while the truncated
  // copy keeps only 400 bytes.
  changed[300] ^= 0x40;
  for (const char* folder : {"empty", "notes", "damaged"}) std::filesystem::create_directory(dir.path / folder);
  WriteBytes(dir.path / "notes" / "README.txt", {'h', 'i', '\n'});
  // A .bak file is not a .tpl file, so this folder still counts as having no Templates.
  WriteBytes(dir.path / "notes" / "good.tpl.bak", templ);
  WriteBytes(dir.path / "damaged" / "a-good.tpl", templ);
  WriteBytes(dir.path / "damaged" / "b-changed.tpl", changed);
  WriteBytes(dir.path / "damaged" / "c-truncated.tpl", std::vector<uint8_t>(templ.begin(), templ.begin() + 400));
  // Entries that are no Template file at all: each is named too, never skipped without a word.
  std::filesystem::create_directory(dir.path / "odd");
  WriteBytes(dir.path / "odd" / "a-good.tpl", templ);
  // A link to itself fails to open with a loop error, and the next link points at nothing.
  std::filesystem::create_symlink("b-loop.tpl", dir.path / "odd" / "b-loop.tpl");
  std::filesystem::create_symlink("nowhere", dir.path / "odd" / "c-dangling.tpl");
  ASSERT_EQ(mkfifo((dir.path / "odd" / "d-fifo.tpl").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path / "odd" / "e-folder.tpl");
  WriteBytes(dir.path / "odd" / "f-sparse.tpl", {});
  // An empty file is extended to 3 << 30 = 3221225472 bytes, the number that appears in its
  // expected message.
  ASSERT_EQ(truncate((dir.path / "odd" / "f-sparse.tpl").c_str(), off_t{3} << 30), 0);

  struct Case {
    std::vector<std::string> arguments;  // file names are in the scratch folder
    std::vector<std::string> messages;   // each in standard error
    std::vector<std::string> ranked;     // the ranking still shown
  };
  // In the damaged and odd folders, only a-good.tpl can be scored; every other entry gets its own
  // line, followed by a count of failures out of all .tpl entries, for example 5 of 6.
  const Case cases[] = {
      {{"flat.pgm", "empty"}, {"empty: no Template files (*.tpl) in this folder"}, {}},
      {{"flat.pgm", "notes"}, {"notes: no Template files (*.tpl) in this folder"}, {}},
      {{"flat.pgm", "missing"}, {"missing: cannot read the folder"}, {}},
      {{"flat.pgm", "flat.pgm"}, {"flat.pgm: not a folder"}, {}},
      {{"damaged/a-good.tpl", "damaged"},
       {"a-good.tpl: this is a Template; identify takes an image or an FP code"},
       {}},
      {{"flat.pgm", "damaged"},
       {"b-changed.tpl: damaged Template: its checksum does not match its contents",
        "c-truncated.tpl: truncated Template: 400 bytes", "damaged: 2 of 3 Templates could not be scored"},
       {"a-good.tpl"}},
      {{"flat.pgm", "odd"},
       {"b-loop.tpl: cannot open: Too many levels of symbolic links",
        "c-dangling.tpl: cannot open: No such file or directory", "d-fifo.tpl: cannot read: not a regular file",
        "e-folder.tpl: cannot read: it is a folder", "f-sparse.tpl: cannot read: 3221225472 bytes",
        "odd: 5 of 6 Templates could not be scored"},
       {"a-good.tpl"}},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool({"identify", dir / c.arguments[0], dir / c.arguments[1]});
    // Exit code 2 is expected even when some Templates were ranked.
    EXPECT_EQ(run.exitCode, 2) << c.arguments[1] << ": " << run.out;
    // The number of error lines must equal the number of expected messages, so no entry is
    // reported twice and no extra line appears.
    EXPECT_EQ(run.ErrLines(), static_cast<int>(c.messages.size())) << run.err;
    for (const std::string& message : c.messages) {
      EXPECT_NE(run.err.find(message), std::string::npos) << "wanted '" << message << "' in: " << run.err;
    }
    const std::vector<RankLine> ranking = Ranking(run.out);
    // The ranking still lists the Templates that could be scored, in the expected order.
    ASSERT_EQ(ranking.size(), c.ranked.size()) << run.out;
    for (size_t r = 0; r < ranking.size(); ++r) EXPECT_EQ(ranking[r].name, c.ranked[r]);
  }
}

}  // namespace
}  // namespace quorix::test
