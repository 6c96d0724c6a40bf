// Running the quorix tool from tests: its path comes from the build (QUORIX_TOOL), never from
// the working directory; each run's output and exit status come back as values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorix::test {

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
  int ErrLines() const;  // lines written to standard error
};

ToolRun RunTool(const std::vector<std::string>& arguments);

// A fresh folder for one test's files, removed with everything in it when the test ends.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  std::vector<std::string> Names() const;  // the files in it, sorted
};

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace quorix::test
