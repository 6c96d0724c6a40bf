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
std::vector<std::string> ReadLines(const std::filesystem::path& path);  // without their line ends

// A set for evaluate: impressions 1 to `impressions` of each finger of a shared set, linked into
// `folder` (made if absent) as <finger>_<impression>.pgm.
void LinkPrints(const std::filesystem::path& folder, const std::string& set, const std::vector<std::string>& fingers,
                int impressions);

}  // namespace quorix::test
