// A command never writes onto one of its own inputs, nor twice onto one file: both would lose data
// without a word (an enrollment's Template replacing a capture, the DET plot replacing the score
// table). Checked before any work, so a clash costs nothing.
#pragma once

#include <string>
#include <vector>

namespace quorix::tool {

// Files are the same when they are one file on disk (device and inode, through any links), or,
// for files not there yet, when their resolved paths agree. False after reporting the first clash
// ("quorix: OUT: not written: it is also an input of this command (IN)").
bool CheckDistinctOutputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

}  // namespace quorix::tool
