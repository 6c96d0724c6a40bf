// NIST .xyt text: one minutia per line, "x y theta quality", as the NBIS tools write and read it.
// The origin is the bottom-left corner: x is the column, y counts rows up from the bottom (a pixel in
// image row r has y = height - r, so rows run from height at the top down to 1). theta is the
// minutia's direction in whole degrees 0..359, counter-clockwise from the +x axis, the same
// direction the ISO record stores. The text carries no image size and no type.
#pragma once

#include <cstdint>

#include "formats/format_problem.h"
#include "formats/minutia_set.h"

namespace quorix {

constexpr int32_t kXytMaxSide = 32767;

// Characters of the text of `set` (without a terminating NUL).
int64_t XytTextSize(const MinutiaSet& set);

// Writes the text into `out` (room for `capacity` characters, no NUL written).
bool WriteXyt(const MinutiaSet& set, char* out, int64_t capacity, FormatProblem& problem);

// Reads .xyt text (3 or 4 whole numbers a line; blank lines and CR are ignored). The image size
// is `width` x `height` when given (both above 0); otherwise the smallest that holds every minutia
// (width: largest x + 1, height: largest y), which keeps the positions relative to one another.
bool ReadXyt(const uint8_t* text, int64_t size, int32_t width, int32_t height, int32_t maxCount, MinutiaSet& set,
             FormatProblem& problem);

}  // namespace quorix
