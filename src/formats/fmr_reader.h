// Reads one finger view of a finger minutiae record (ISO/IEC 19794-2:2005 or ANSI INCITS 378-2004)
// into the library's grid: every length and count is checked against the bytes before it is used,
// extended data is skipped, and a record at another resolution than 500 ppi is scaled to it.
#pragma once

#include <cstdint>

#include "formats/fmr_layout.h"
#include "formats/format_problem.h"
#include "formats/minutia_set.h"

namespace quorix {

// What the record says besides its minutiae.
struct FmrFacts {
  int32_t recordWidth;  // image size and resolution as stored, before any scaling
  int32_t recordHeight;
  int32_t pixelsPerCmX;
  int32_t pixelsPerCmY;
  int32_t viewCount;
  uint8_t fingerPosition;  // of the view read
};

// Reads view number `view` (0 = the first) into `set` (positions and image size at 500 ppi, the
// direction point kDirectionPointDistance along the stored angle). False with a problem naming the
// field at fault; `set` then holds no minutiae.
bool ReadFmr(const FmrLayout& layout, const uint8_t* bytes, int64_t size, int32_t view, MinutiaSet& set,
             FmrFacts& facts, FormatProblem& problem);

}  // namespace quorix
