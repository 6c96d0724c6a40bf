/*
 * Starts the quorix tool as a child process with standard input from /dev/null and standard output
 * and error sent to files in a scratch directory. It waits for the child, then reads both files
 * back into a ToolRun along with the exit status. The other helpers read and write whole files as
 * bytes or lines, and build an input folder of symbolic links to shared prints.
 */
#include "tool_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/shared_data.h"

// Handed to posix_spawn so the tool runs with the test process's environment.
extern char** environ;

namespace quorix::test {

namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file unchanged; a file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Counts newline characters, so "a\nb" gives 1: a last line without a newline is not counted.
int ToolRun::ErrLines() const { return static_cast<int>(std::count(err.begin(), err.end(), '\n')); }

ToolRun RunTool(const std::vector<std::string>& arguments) {
  // The capture files live in a scratch directory of their own, apart from the test's directory,
  // so a test that lists its directory never sees them.
  ScratchDir capture;
  const std::string outPath = capture / "stdout";
  const std::string errPath = capture / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With no terminal or pipe on standard input, a tool that reads input gets end of file at once
  // rather than blocking the test.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // argv[0] is the tool path. The strings stay in `words` until posix_spawn has copied them,
  // because argv holds pointers into them.
  std::vector<std::string> words = {QUORIX_TOOL};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ToolRun run;
  pid_t pid = 0;
  // If the spawn fails, `run` goes back with exitCode still -1 and empty output.
  if (posix_spawn(&pid, QUORIX_TOOL, &actions, nullptr, argv.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " << QUORIX_TOOL;
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal reports 128 plus the signal number, as shells do; signal 9 gives
  // 137.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadText(outPath);
  run.err = ReadText(errPath);
  return run;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::istringstream in(ReadText(path));
  std::vector<std::string> lines;
  // getline drops each '\n', and a last line with no newline is still kept; a '\r' stays in the
  // line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void LinkPrints(const std::filesystem::path& folder, const std::string& set, const std::vector<std::string>& fingers,
                int impressions) {
  std::filesystem::create_directories(folder);
  for (const std::string& finger : fingers) {
    for (int i = 1; i <= impressions; ++i) {
      // For finger "101" and impressions 2 the names are 101_1.pgm and 101_2.pgm.
      const std::string name = finger + "_" + std::to_string(i) + ".pgm";
      // create_symlink throws if the link name already exists in `folder`.
      std::filesystem::create_symlink(FingerprintSetDir(set) / name, folder / name);
    }
  }
}

}  // namespace quorix::test
