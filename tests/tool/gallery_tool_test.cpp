// quorix gallery, enroll --gallery and identify --gallery: Templates enrolled into a gallery file
// rank a probe (image or FP code) exactly as the same Templates do as a folder of .tpl files, the
// output keeps its load time and scoring rate, and what the file refuses (a damaged Template in an
// import, an id taken, a file that is no gallery) is named while nothing stored is lost.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "support/test_data.h"
#include "tool_runner.h"

namespace quorix::test {
namespace {

const char kSet[] = "fvc2002_db1_b";

// id (or file name without .tpl) -> score, from identify's ranking table.
std::map<std::string, int> Scores(const std::string& out) {
  std::map<std::string, int> scores;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    int rank = 0, score = 0;
    char name[256];
    if (std::sscanf(line.c_str(), "%d %d %255s", &rank, &score, name) != 3) continue;
    std::string id = name;
    if (id.size() > 4 && id.substr(id.size() - 4) == ".tpl") id.resize(id.size() - 4);
    scores[id] = score;
  }
  return scores;
}

std::string Print(const std::string& name) { return (FingerprintSetDir(kSet) / name).string(); }

TEST(GalleryTool, RanksAsTheSameTemplatesInAFolder) {
  if (!HaveDir(FingerprintSetDir(kSet))) GTEST_SKIP() << "shared prints absent";
  ScratchDir dir;
  const std::string db = dir / "people.db";
  ASSERT_EQ(RunTool({"gallery", "create", db}).exitCode, 0);
  for (const char* finger : {"101", "102", "103", "104", "105"}) {
    std::vector<std::string> arguments = {"enroll"};
    for (int i = 1; i <= 7; ++i) arguments.push_back(Print(std::string(finger) + "_" + std::to_string(i) + ".pgm"));
    for (const char* option : {"--gallery", db.c_str(), "--id"}) arguments.push_back(option);
    arguments.push_back(std::string("finger-") + finger);
    const ToolRun enrolled = RunTool(arguments);
    ASSERT_EQ(enrolled.exitCode, 0) << enrolled.err;
  }
  ASSERT_EQ(RunTool({"gallery", "export", dir / "folder", db}).exitCode, 0);
  ASSERT_EQ(RunTool({"extract", Print("101_8.pgm"), "-o", dir / "codes"}).exitCode, 0);
  const std::string code = dir / "codes/101_8.fpc";

  for (const std::string& probe : {Print("101_8.pgm"), code, Print("103_8.pgm")}) {
    const ToolRun fromFile = RunTool({"identify", probe, "--gallery", db, "--top", "0", "--threads", "2"});
    const ToolRun fromFolder = RunTool({"identify", probe, dir / "folder", "--top", "0"});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    ASSERT_EQ(fromFolder.exitCode, 0) << fromFolder.err;
    const auto scores = Scores(fromFile.out);
    EXPECT_EQ(scores.size(), 5u) << fromFile.out;
    EXPECT_EQ(scores, Scores(fromFolder.out)) << probe;
    EXPECT_NE(fromFile.out.find("loaded in"), std::string::npos) << fromFile.out;
    EXPECT_NE(fromFile.out.find(" per second)"), std::string::npos) << fromFile.out;
  }
  EXPECT_GT(Scores(RunTool({"identify", Print("101_8.pgm"), "--gallery", db}).out)["finger-101"], 0);
}

TEST(GalleryTool, RefusalsAreNamedAndLoseNothing) {
  if (!HaveDir(FingerprintSetDir(kSet))) GTEST_SKIP() << "shared prints absent";
  ScratchDir dir;
  const std::string db = dir / "g.db";
  ASSERT_EQ(RunTool({"gallery", "create", db}).exitCode, 0);
  const ToolRun again = RunTool({"gallery", "create", db});
  EXPECT_EQ(again.exitCode, 2);
  EXPECT_NE(again.err.find("exists"), std::string::npos) << again.err;

  std::vector<std::string> enroll = {"enroll"};
  for (int i = 1; i <= 7; ++i) enroll.push_back(Print("102_" + std::to_string(i) + ".pgm"));
  const std::string kept = dir / "kept.tpl";
  for (const std::string& word :
       {std::string("--gallery"), db, std::string("--id"), std::string("kept"), std::string("-o"), kept}) {
    enroll.push_back(word);
  }
  ASSERT_EQ(RunTool(enroll).exitCode, 0);
  const ToolRun taken = RunTool(enroll);
  EXPECT_EQ(taken.exitCode, 2);
  EXPECT_NE(taken.err.find("'kept'"), std::string::npos) << taken.err;

  // A folder with one sound Template, a damaged one and a dangling link: nothing imported, the
  // damaged one and the link named.
  std::filesystem::create_directories(dir.path / "in");
  std::vector<uint8_t> bytes = ReadBytes(dir / "kept.tpl");
  WriteBytes(dir.path / "in" / "sound.tpl", bytes);
  bytes[400] ^= 0x10;
  WriteBytes(dir.path / "in" / "damaged.tpl", bytes);
  std::filesystem::create_symlink("nowhere", dir.path / "in" / "gone.tpl");
  const ToolRun imported = RunTool({"gallery", "import", dir / "in", db});
  EXPECT_EQ(imported.exitCode, 2);
  EXPECT_NE(imported.err.find("damaged.tpl"), std::string::npos) << imported.err;
  EXPECT_NE(imported.err.find("gone.tpl: cannot open"), std::string::npos) << imported.err;
  EXPECT_NE(imported.err.find("nothing imported"), std::string::npos) << imported.err;
  const ToolRun listed = RunTool({"gallery", "list", db});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_NE(listed.out.find("1 Template(s)"), std::string::npos) << listed.out;

  WriteBytes(dir.path / "text.db", std::vector<uint8_t>(100, 'x'));
  const ToolRun notGallery = RunTool({"gallery", "list", dir / "text.db"});
  EXPECT_EQ(notGallery.exitCode, 2);
  EXPECT_NE(notGallery.err.find("not a quorix gallery"), std::string::npos) << notGallery.err;
  const ToolRun missing = RunTool({"identify", Print("102_8.pgm"), "--gallery", dir / "none.db"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("no such gallery file"), std::string::npos) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "none.db"));
  EXPECT_EQ(RunTool({"gallery", "remove", "nobody", db}).exitCode, 2);
  EXPECT_EQ(RunTool({"gallery", "remove", "kept", db}).exitCode, 0);
}

}  // namespace
}  // namespace quorix::test
