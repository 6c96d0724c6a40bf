// The stem's last underscore splits finger from impression, so finger names may hold underscores
// themselves ("left_index_3.png" is impression 3 of finger "left_index").
#include "evaluation_set.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "image_io.h"

namespace quorix::tool {

namespace {

constexpr std::size_t kLongestNumber = 18;  // digits that fit an int64_t

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int64_t DigitsValue(const std::string& digits) {
  int64_t value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

bool IsNumber(const std::string& text) { return AllDigits(text) && text.size() <= kLongestNumber; }

// Numeric names in numeric order ("9" before "10"), then the others in byte order.
bool FingerBefore(const std::string& a, const std::string& b) {
  const bool aNumber = IsNumber(a), bNumber = IsNumber(b);
  if (aNumber != bNumber) return aNumber;
  if (aNumber && DigitsValue(a) != DigitsValue(b)) return DigitsValue(a) < DigitsValue(b);
  return a < b;
}

// Splits "101_3.pgm" into finger "101" and impression 3; false for names of another shape.
bool SplitName(const std::string& fileName, std::string& finger, int64_t& number) {
  if (fileName.empty() || fileName[0] == '.') return false;
  const std::string stem = std::filesystem::path(fileName).stem().string();
  const std::size_t underscore = stem.rfind('_');
  if (underscore == std::string::npos || underscore == 0) return false;
  const std::string impression = stem.substr(underscore + 1);
  if (!IsNumber(impression)) return false;
  finger = stem.substr(0, underscore);
  number = DigitsValue(impression);
  return true;
}

}  // namespace

bool ScanEvaluationSet(const std::string& dir, EvaluationSet& set, std::string& error) {
  set = EvaluationSet{};
  std::error_code problem;
  if (!std::filesystem::is_directory(dir, problem)) {
    error = problem ? "cannot read the folder: " + problem.message() : "not a folder";
    return false;
  }
  std::map<std::string, Finger> byName;
  for (std::filesystem::directory_iterator it(dir, problem), end; !problem && it != end; it.increment(problem)) {
    const std::filesystem::directory_entry& entry = *it;
    std::error_code ignored;
    if (!entry.is_regular_file(ignored)) continue;
    const std::string fileName = entry.path().filename().string();
    std::string finger;
    int64_t number = 0;
    // Only the name is looked at here: an image that cannot be read is reported when it is used.
    if (!SplitName(fileName, finger, number) || !LooksLikeImage(fileName, {})) {
      set.ignored.push_back(fileName);
      continue;
    }
    Finger& owner = byName[finger];
    owner.name = finger;
    owner.impressions.push_back(Impression{entry.path().string(), fileName, number});
  }
  if (problem) {
    error = "cannot read the folder: " + problem.message();
    return false;
  }
  std::sort(set.ignored.begin(), set.ignored.end());
  for (auto& [name, finger] : byName) {
    std::sort(finger.impressions.begin(), finger.impressions.end(), [](const Impression& a, const Impression& b) {
      return a.number != b.number ? a.number < b.number : a.fileName < b.fileName;
    });
    set.impressionCount += finger.impressions.size();
    set.fingers.push_back(std::move(finger));
  }
  std::sort(set.fingers.begin(), set.fingers.end(),
            [](const Finger& a, const Finger& b) { return FingerBefore(a.name, b.name); });
  if (set.fingers.empty()) {
    error = "no images named FINGER_IMPRESSION (like 101_1.pgm) in this folder";
    return false;
  }
  return true;
}

}  // namespace quorix::tool
