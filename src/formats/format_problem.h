// What went wrong while a minutiae record was read or written: a status and one sentence naming the
// field at fault and the values involved, so that a user can tell a truncated copy from a record of
// another kind without a hex dump.
#pragma once

#include <cstdint>

namespace quorix {

constexpr int16_t FormatOk = 0;
constexpr int16_t FormatNoMemory = -1;
constexpr int16_t FormatBadRecord = -7;   // the record read is malformed or not of the expected format
constexpr int16_t FormatCannotHold = -8;  // the minutiae do not fit the format asked for (count, range)
constexpr int16_t FormatNoRoom = -9;      // the output buffer is smaller than the record

constexpr int32_t kFormatMessageSize = 160;

struct FormatProblem {
  int16_t status;
  char message[kFormatMessageSize];
};

// Records the failure (printf-style message) and returns false, so readers can `return Refuse(...)`.
bool Refuse(FormatProblem& problem, int16_t status, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// A problem that says nothing went wrong.
FormatProblem NoProblem();

}  // namespace quorix
