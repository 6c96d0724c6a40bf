#include "folder_listing.h"

#include <algorithm>
#include <system_error>

#include "cli.h"
#include "file_io.h"

namespace quorix::tool {

bool ListFolderFiles(const std::string& dir, const std::string& extension, const std::string& none,
                     std::vector<std::filesystem::path>& files) {
  std::error_code problem;
  if (!std::filesystem::is_directory(dir, problem)) {
    ReportError(dir,
                problem ? "cannot read the folder: " + problem.message() : "not a folder (give the gallery's folder)");
    return false;
  }
  for (std::filesystem::directory_iterator it(dir, problem), end; !problem && it != end; it.increment(problem)) {
    // Every entry of the extension is taken, whatever it is: one that is not a readable file (a
    // folder, a pipe, a dangling or looping link) is then named with its problem like a damaged one.
    if (LowerExtension(it->path().string()) == extension) files.push_back(it->path());
  }
  if (problem) {
    ReportError(dir, "cannot read the folder: " + problem.message());
    return false;
  }
  if (files.empty()) {
    ReportError(dir, none);
    return false;
  }
  std::sort(files.begin(), files.end());
  return true;
}

}  // namespace quorix::tool
