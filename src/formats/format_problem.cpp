// Failure sentences are formatted into the problem record itself: no allocation, so an out-of-memory
// report can always be made.
#include "formats/format_problem.h"

#include <cstdarg>
#include <cstdio>

namespace quorix {

bool Refuse(FormatProblem& problem, int16_t status, const char* format, ...) {
  problem.status = status;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(problem.message, sizeof problem.message, format, arguments);
  va_end(arguments);
  return false;
}

FormatProblem NoProblem() {
  FormatProblem problem{};
  problem.status = FormatOk;
  return problem;
}

}  // namespace quorix
