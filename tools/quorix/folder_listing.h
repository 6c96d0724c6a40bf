// The files of one kind in a gallery folder, for the commands that search a folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorix::tool {

// The entries of `dir` (not of its subfolders) whose lower-case extension is `extension`, by name. False after
// reporting a folder that cannot be read, or `none` when there are no such files.
bool ListFolderFiles(const std::string& dir, const std::string& extension, const std::string& none,
                     std::vector<std::filesystem::path>& files);

}  // namespace quorix::tool
