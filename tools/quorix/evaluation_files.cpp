// Score tables and plots are reports, not prints: new ones are readable as any new file is.
#include "evaluation_files.h"

#include <cstdint>
#include <cstdio>
#include <span>

#include "cli.h"
#include "file_io.h"

namespace quorix::tool {

namespace {

// Writes the whole text as a new file and reports any failure under the file's own path.
bool WriteText(const std::string& path, const std::string& text) {
  std::string error;
  if (WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error,
                          NewFileAccess::Shared)) {
    return true;
  }
  ReportError(path, error);
  return false;
}

}  // namespace

bool WriteEvaluationFiles(const EvaluationFiles& files) {
  // `tableWritten` decides the blank line: the plot line starts with one only when no Scores line
  // was printed just before it.
  bool tableWritten = false;
  bool written = true;
  // A table that cannot be written does not stop the plot from being tried; it only makes the
  // result false.
  if (files.csvPath != nullptr) {
    tableWritten = WriteText(*files.csvPath, files.csv);
    if (tableWritten) {
      std::printf("\nScores: %s (%zu comparisons, one a line)\n", files.csvPath->c_str(), files.comparisons);
    } else {
      written = false;
    }
  }
  if (files.plotPath != nullptr) {
    if (WriteText(*files.plotPath, files.svg)) {
      std::printf("%sDET plot: %s\n", tableWritten ? "" : "\n", files.plotPath->c_str());
    } else {
      written = false;
    }
  }
  return written;
}

}  // namespace quorix::tool
