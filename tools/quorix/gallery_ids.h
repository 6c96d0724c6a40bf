// Gallery ids as file names and back: an exported Template is named after its id, so that
// importing the folder again gives the same ids.
#pragma once

#include <string>

namespace quorix::tool {

// Letters, digits, '-', '_' and '.' (not first) stay; every other byte becomes %XX.
std::string FileNameOfId(const std::string& id);

// The id a file stem stands for: every %XX back to its byte (anything else stays as it is).
std::string IdOfFileName(const std::string& stem);

}  // namespace quorix::tool
