// A fresh folder for one test's files, removed with everything in it when the test ends: a gallery
// file goes together with the write-ahead log and index SQLite keeps beside it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorix::test {

struct ScratchDir {
  std::filesystem::path path;
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  std::vector<std::string> Names() const;  // the files in it, sorted
};

}  // namespace quorix::test
