// Running the quorix tool from tests: its path comes from the build (QUORIX_TOOL), never from
// the working directory; each run's output and exit status come back as values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace quorix::test {

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
  int ErrLines() const;  // lines written to standard error
};

ToolRun RunTool(const std::vector<std::string>& arguments);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace quorix::test
