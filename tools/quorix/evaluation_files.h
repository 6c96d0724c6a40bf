// The files evaluate writes on request, for either matcher: the score table (CSV) and the DET plot
// (SVG), each written whole and named on standard output after the report.
#pragma once

#include <cstddef>
#include <string>

namespace quorix::tool {

struct EvaluationFiles {
  const std::string* csvPath = nullptr;  // none asked for when null
  std::string csv;
  std::size_t comparisons = 0;  // the table's lines
  const std::string* plotPath = nullptr;
  std::string svg;
};

// Writes both that were asked for (the plot even when the table could not be written); false
// after reporting a file that could not be written.
bool WriteEvaluationFiles(const EvaluationFiles& files);

}  // namespace quorix::tool
