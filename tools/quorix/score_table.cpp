// File and finger names come from the set's folder, so any of them may hold a CSV delimiter.
#include "score_table.h"

namespace quorix::tool {

namespace {

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::string ScoreTableLine(const std::string& probe, const std::string& probeFinger, const std::string& templateFinger,
                           const char* comparison, int score) {
  return CsvField(probe) + "," + CsvField(probeFinger) + "," + CsvField(templateFinger) + "," + comparison + "," +
         std::to_string(score) + "\n";
}

}  // namespace quorix::tool
