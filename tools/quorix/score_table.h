// The score table evaluate writes as CSV: one comparison a line, with the same columns for either
// matcher, so that one script reads both.
#pragma once

#include <string>

namespace quorix::tool {

inline constexpr const char* kScoreTableHeader = "probe,probe_finger,template_finger,comparison,score\n";

// One line of the table, fields quoted where they hold a comma, a quote or a line break.
std::string ScoreTableLine(const std::string& probe, const std::string& probeFinger, const std::string& templateFinger,
                           const char* comparison, int score);

}  // namespace quorix::tool
