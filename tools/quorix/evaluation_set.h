// A folder of prints named FINGER_IMPRESSION (101_1.pgm, 101_2.pgm, ..., 110_8.pgm): which images
// belong to which finger, in capture order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorix::tool {

struct Impression {
  std::string path;      // as opened
  std::string fileName;  // "101_3.pgm", for messages and the score table
  int64_t number = 0;    // 3
};

struct Finger {
  std::string name;                     // "101"
  std::vector<Impression> impressions;  // by impression number, then file name
};

struct EvaluationSet {
  std::vector<Finger> fingers;       // numeric names in numeric order, then the others by name
  std::vector<std::string> ignored;  // files that are not images named FINGER_IMPRESSION, by name
  std::size_t impressionCount = 0;
};

// Reads the folder (not its subfolders); false after `error` says why it cannot be used.
bool ScanEvaluationSet(const std::string& dir, EvaluationSet& set, std::string& error);

}  // namespace quorix::tool
