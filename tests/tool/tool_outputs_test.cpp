// The files the quorix tool writes: never one of its own inputs nor one file twice, an existing
// file's mode kept, new records private to their owner, symbolic links written through, and no
// temporary left behind when a signal ends the tool mid-write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "file_io.h"
#include "image_io.h"
#include "support/engine_fixture.h"
#include "tool_runner.h"

namespace quorix::test {
namespace {

// Returns only the permission bits; the mask drops the file type and the setuid, setgid and sticky
// bits. A failed stat is recorded as a test failure, and the zeroed struct then gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// lstat does not follow the last link, so this reports the link itself. A missing path gives
// false.
bool IsLink(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Sets the umask for one test and puts the old one back.
struct ScopedUmask {
  // Holds the mask that umask returned when this object was made. The destructor puts it back,
  // because the umask is shared by the whole process and would otherwise carry into later tests.
  mode_t previous;
  explicit ScopedUmask(mode_t mask) : previous(umask(mask)) {}
  ~ScopedUmask() { umask(previous); }
};

// Each test starts with the same 64 x 48 grey picture written as PNG and PGM, an image disguised
// under a record's extension, a minutiae text file, and a four-print evaluation set.
class ToolOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A single-channel picture, one byte per pixel.
    tool::Picture picture{64, 48, 1, std::vector<uint8_t>(64 * 48, 140)};
    std::string error;
    ASSERT_TRUE(tool::WritePicture(dir / "flat.png", picture, error)) << error;
    WritePgm(dir.path / "flat.pgm", GreyImage{64, 48, picture.pixels});
    // The bytes are a PGM but the name ends in .fpc. When extract writes its output into the same
    // folder, that output would land on this input.
    std::filesystem::copy_file(dir.path / "flat.pgm", dir.path / "image.fpc");  // an image, whatever its name
    // Two lines of three numbers each, the input used by convert.
    const std::string xyt = "10 20 30\n40 30 90\n";
    WriteBytes(dir.path / "minutiae.xyt", std::vector<uint8_t>(xyt.begin(), xyt.end()));
    std::filesystem::create_directory(dir.path / "set");
    // Four identical copies, so every file in the set matches flat.pgm byte for byte.
    for (const char* name : {"1_1.pgm", "1_2.pgm", "2_1.pgm", "2_2.pgm"}) {
      std::filesystem::copy_file(dir.path / "flat.pgm", dir.path / "set" / name);
    }
  }
  // The tool's arguments with scratch files named by their place in the folder.
  std::vector<std::string> Arguments(const std::vector<std::string>& words) const {
    std::vector<std::string> arguments = {words[0]};
    for (size_t i = 1; i < words.size(); ++i) {
      // A word counts as a file when it does not start with '-' and contains a dot. So
      // "./set/../flat.pgm" becomes a scratch path that resolves to flat.pgm, while "iso19794-2",
      // "x" and "out" pass through unchanged.
      const bool file = words[i][0] != '-' && words[i].find('.') != std::string::npos;
      arguments.push_back(file || words[i] == "set" ? dir / words[i] : words[i]);
    }
    return arguments;
  }
  ScratchDir dir;
};

TEST_F(ToolOutputs, NeverWriteOntoAnInputOrTwiceOntoOneFile) {
  // The relative link resolves to the scratch flat.pgm, so writing through link.tpl would
  // overwrite an input.
  std::filesystem::create_symlink("flat.pgm", dir.path / "link.tpl");
  // Taken after the link is made, so the link counts as an expected name.
  const std::vector<std::string> before = dir.Names();
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"show", "flat.png", "-o", "flat.png"}, "flat.png: not written: it is also an input of this command"},
      {{"show", "flat.pgm", "-o", "./set/../flat.pgm"}, "flat.pgm: not written: it is also an input"},
      {{"enroll", "flat.pgm", "set/1_1.pgm", "-o", "set/1_1.pgm"}, "1_1.pgm: not written: it is also an input"},
      {{"enroll", "flat.pgm", "set/1_1.pgm", "-o", "link.tpl"}, "link.tpl: not written: it is also an input"},
      {{"enroll", "flat.pgm", "-o", "new.tpl", "--keep-captures", "--gallery", "new.tpl", "--id", "x"},
       "new.tpl: not written: it is also an input"},
      {{"convert", "minutiae.xyt", "minutiae.xyt", "--to", "xyt"}, "minutiae.xyt: not written: it is also an input"},
      {{"extract", "image.fpc", "-o", "."}, "image.fpc: not written: it is also an input"},
      {{"evaluate", "set", "--csv", "set/2_2.pgm"}, "2_2.pgm: not written: it is also an input"},
      {{"evaluate", "set", "--csv", "scores.svg", "--plot", "scores.svg"},
       "scores.svg: not written: it is also another output of this command"},
      {{"evaluate", "set", "--csv", "s.csv", "--plot", "./set/../s.csv"},
       "s.csv: not written: it is also another output of this command"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = Arguments(c.arguments);
    // "." would become "<scratch>/."; naming the scratch folder directly makes extract's output
    // for image.fpc the input file itself.
    if (c.arguments[0] == "extract") arguments.back() = dir.path.string();
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.exitCode, 2) << c.message << "\n" << run.out;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.ErrLines(), 1) << run.err;
  }
  EXPECT_EQ(dir.Names(), before) << "nothing written, no temporary left";
  // SetUp copied 1_1.pgm from flat.pgm, so equal bytes here show that neither input was changed.
  EXPECT_EQ(ReadBytes(dir.path / "flat.pgm"), ReadBytes(dir.path / "set" / "1_1.pgm")) << "inputs untouched";
}

TEST_F(ToolOutputs, ReplacedFilesKeepTheirModeAndNewRecordsArePrivate) {
  // With umask 022 a plain new file would get 0644. The 0600 expected for new pictures and records
  // must therefore come from the tool, while the score CSV's 0644 is just 0666 masked by 022.
  const ScopedUmask mask(022);
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    // When nonzero, the output is first created holding "old" with this mode, and the tool must
    // replace the contents while keeping the mode.
    mode_t existing;  // 0: the output is new
    mode_t expected;
  };
  const Case cases[] = {
      {{"show", "flat.pgm", "-o", "new.png"}, "new.png", 0, 0600},
      {{"convert", "minutiae.xyt", "new.iso", "--to", "iso19794-2"}, "new.iso", 0, 0600},
      {{"extract", "flat.pgm", "-o", "out"}, "out/flat.fpc", 0, 0600},
      {{"show", "flat.pgm", "-o", "kept.png"}, "kept.png", 0640, 0640},
      {{"convert", "minutiae.xyt", "kept.iso", "--to", "iso19794-2"}, "kept.iso", 0604, 0604},
      {{"evaluate", "set", "--csv", "scores.csv"}, "scores.csv", 0, 0644},  // scores are no biometric data
      {{"evaluate", "set", "--csv", "kept.csv"}, "kept.csv", 0600, 0600},
  };
  for (const Case& c : cases) {
    const std::string output = dir / c.output;
    if (c.existing != 0) {
      WriteBytes(output, {'o', 'l', 'd'});
      ASSERT_EQ(chmod(output.c_str(), c.existing), 0);
    }
    std::vector<std::string> arguments = Arguments(c.arguments);
    // "out" has no dot, so it is made a scratch path here. The expected output is out/flat.fpc,
    // named after the input image.
    if (c.arguments[0] == "extract") arguments.back() = dir / "out";
    const ToolRun run = RunTool(arguments);
    ASSERT_EQ(run.exitCode, 0) << c.output << "\n" << run.err;
    // Unequal bytes show the old contents were replaced, not appended to or left alone.
    EXPECT_NE(ReadBytes(output), std::vector<uint8_t>({'o', 'l', 'd'})) << c.output << ": replaced";
    EXPECT_EQ(ModeOf(output), c.expected) << c.output;
  }
  // A gallery file is a record store like any other.
  ASSERT_EQ(RunTool({"gallery", "create", dir / "g.db"}).exitCode, 0);
  // The gallery database is treated as biometric data and gets 0600 under umask 022.
  EXPECT_EQ(ModeOf(dir / "g.db"), 0600u);
  {
    // Under umask 077 both files come out 0600. That is expected for the picture, but for the CSV
    // it shows the umask still narrows the tool's 0644.
    const ScopedUmask stricter(077);
    ASSERT_EQ(RunTool({"show", dir / "flat.pgm", "-o", dir / "strict.png"}).exitCode, 0);
    EXPECT_EQ(ModeOf(dir / "strict.png"), 0600u);
    ASSERT_EQ(RunTool({"evaluate", dir / "set", "--csv", dir / "strict.csv"}).exitCode, 0);
    EXPECT_EQ(ModeOf(dir / "strict.csv"), 0600u) << "the umask still applies";
  }
}

// A link named as the output stays a link: the file it leads to is replaced (or, when it dangles,
// made), as a shell's redirection would. What cannot hold a file is refused.
TEST_F(ToolOutputs, LinksAreWrittenThroughAndOtherFilesRefused) {
  std::filesystem::create_directory(dir.path / "real");
  WriteBytes(dir.path / "real" / "picture.png", {'o', 'l', 'd'});
  // A mode other than the default, so the test can check that writing through a link keeps the
  // target's mode.
  ASSERT_EQ(chmod((dir / "real/picture.png").c_str(), 0640), 0);
  std::filesystem::create_symlink("real/picture.png", dir.path / "link.png");
  // chain.png needs two hops, through link.png, to reach real/picture.png.
  std::filesystem::create_symlink("link.png", dir.path / "chain.png");
  // The link's target does not exist yet; writing through it must create real/made.png.
  std::filesystem::create_symlink("real/made.png", dir.path / "dangling.png");
  // A link to itself, which can never resolve.
  std::filesystem::create_symlink("loop.png", dir.path / "loop.png");
  ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path / "folder.png");

  for (const char* name : {"link.png", "chain.png", "dangling.png"}) {
    const ToolRun run = RunTool({"show", dir / "flat.pgm", "-o", dir / name});
    ASSERT_EQ(run.exitCode, 0) << name << "\n" << run.err;
    // The tool must write to what the link leads to and leave the link in place, not replace the
    // link with a regular file.
    EXPECT_TRUE(IsLink(dir / name)) << name << ": the link stays";
  }
  // Both targets received the same picture of flat.pgm: the existing one through two links, and
  // the new one through the dangling link.
  EXPECT_EQ(ReadBytes(dir.path / "real" / "picture.png"), ReadBytes(dir.path / "real" / "made.png"));
  // A PNG signature begins 0x89 'P', so byte 1 shows the target now holds a PNG rather than "old".
  EXPECT_EQ(ReadBytes(dir.path / "real" / "picture.png")[1], 'P') << "the link's target holds the picture";
  EXPECT_EQ(ModeOf(dir / "real/picture.png"), 0640u);
  const std::vector<std::string> realFiles = {"made.png", "picture.png"};
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path / "real"))
    made.push_back(entry.path().filename());
  std::sort(made.begin(), made.end());
  // Sorted so the comparison ignores directory order. Exactly the two targets remain, with no
  // temporary left in the folder where the writes happened.
  EXPECT_EQ(made, realFiles) << "no temporary left beside the target";

  struct Case {
    std::string output;
    std::string message;
  };
  const Case refused[] = {
      {"loop.png", "loop.png: cannot write: Too many levels of symbolic links"},
      {"fifo.png", "fifo.png: cannot write: it exists and is not a regular file"},
      {"folder.png", "folder.png: cannot write: it is a folder"},
  };
  // Each of these outputs exits with status 2 and the message for its own kind of failure.
  for (const Case& c : refused) {
    const ToolRun run = RunTool({"show", dir / "flat.pgm", "-o", dir / c.output});
    EXPECT_EQ(run.exitCode, 2) << c.output;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

// A writer paused half-way (in a child process) is ended by a signal: its temporary goes, the
// target is untouched, and the process ends by that signal as it would have without the handler.
TEST(TemporaryCleanup, SignalsRemoveTheTemporaryAndStillEndTheProcess) {
  // Each signal is tested in a fresh folder with a fresh child process.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    ScratchDir dir;
    // The target's known contents let the test check it afterwards.
    WriteBytes(dir.path / "target.tpl", {'o', 'l', 'd'});
    int ready[2];
    // The child writes one byte on this pipe once the temporary holds data. That tells the parent
    // when it may count files and send the signal.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      std::string error;
      // The writer callback receives the temporary's path. It writes part of a record, reports
      // through the pipe, then blocks forever in pause, so its return is never reached.
      tool::WriteThroughTemporary(
          dir / "target.tpl",
          [&](const std::string& temporary, std::string&) {
            FILE* file = std::fopen(temporary.c_str(), "wb");
            std::fputs("half", file);
            // Flushing ensures the temporary exists with data on disk before the parent is told.
            std::fflush(file);
            (void)!write(ready[1], "w", 1);
            for (;;) pause();
            return true;
          },
          error);
      // Not reached while the callback blocks. _exit also keeps the child from running the test
      // framework's exit handlers.
      _exit(0);
    }
    // The parent keeps only the read end, so the read below waits for the child's byte.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // Two names: the target and the temporary beside it.
    EXPECT_EQ(dir.Names().size(), 2u) << "the temporary is there while written";
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have ended by the same signal it received, not by a normal exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal << ", status " << status;
    // After the signal only the target remains, so the temporary was removed.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"target.tpl"}) << "signal " << signal;
    // The target keeps its old contents, because the interrupted write never replaced it.
    EXPECT_EQ(ReadBytes(dir.path / "target.tpl"), std::vector<uint8_t>({'o', 'l', 'd'}));
  }
}

}  // namespace
}  // namespace quorix::test
