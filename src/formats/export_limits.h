// What every writer checks before it writes: the minutiae fit the format's count and coordinate
// range and lie inside the image, so no record is written that its own reader would refuse.
#pragma once

#include <cstdint>

#include "formats/format_problem.h"
#include "formats/minutia_set.h"

namespace quorix {

bool CheckExportable(const MinutiaSet& set, const char* formatName, int32_t maxCount, int32_t maxSide,
                     FormatProblem& problem);

}  // namespace quorix
