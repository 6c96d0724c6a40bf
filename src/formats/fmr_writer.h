// Writes a finger minutiae record (ISO/IEC 19794-2:2005 or ANSI INCITS 378-2004) of one finger view.
#pragma once

#include <cstdint>

#include "formats/fmr_layout.h"
#include "formats/format_problem.h"
#include "formats/minutia_set.h"

namespace quorix {

constexpr int32_t kDefaultDpi = 500;

struct FmrWriteOptions {
  int32_t dpi;             // the image's resolution, written in pixels per centimetre
  uint8_t fingerPosition;  // 0: unknown finger
  uint8_t impressionType;  // 0: live-scan plain
};

// Bytes of a record of one view with `count` minutiae and no extended data.
int64_t FmrRecordSize(const FmrLayout& layout, int32_t count);

// Writes the record into `out` (room for `capacity` bytes). Angles come from the direction vectors,
// minutia quality is written as not reported (0), and so is the finger quality.
bool WriteFmr(const FmrLayout& layout, const MinutiaSet& set, const FmrWriteOptions& options, uint8_t* out,
              int64_t capacity, FormatProblem& problem);

}  // namespace quorix
