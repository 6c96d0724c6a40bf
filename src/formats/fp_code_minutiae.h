// The FP code as one more minutiae format: read with every check its own reader makes (and the size
// of the bytes given), written from any minutia set whose positions fit 16 bits.
#pragma once

#include <cstdint>

#include "formats/format_problem.h"
#include "formats/minutia_set.h"

namespace quorix {

int64_t FPCodeSize(int32_t count);

// Reads an FP code; it stores no image size, so the caller gives it (`width` x `height`, both above
// 0). Every minutia is of type RidgeOther.
bool ReadFPCodeMinutiae(const uint8_t* bytes, int64_t size, int32_t width, int32_t height, MinutiaSet& set,
                        FormatProblem& problem);

// Writes the FP code of `set` (types dropped) into `out` (room for `capacity` bytes).
bool WriteFPCodeMinutiae(const MinutiaSet& set, uint8_t* out, int64_t capacity, FormatProblem& problem);

}  // namespace quorix
