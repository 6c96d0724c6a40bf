// Resolution of the finger minutiae records: stored in pixels per centimetre, while the library's
// grid (and every tolerance of its matchers) is pixels at 500 ppi. Reading scales a record to that
// grid; converting to a record at another resolution scales the other way.
#pragma once

#include <cstdint>

#include "formats/minutia_set.h"

namespace quorix {

constexpr int32_t kLibraryPixelsPerCm = 197;  // 500 ppi, as the standards round it
constexpr int32_t kMinRecordDpi = 2;          // 1 ppi would be written as 0 pixels per centimetre
constexpr int32_t kMaxRecordDpi = 16000;

// Pixels per centimetre of a resolution in pixels per inch, rounded.
int32_t PixelsPerCm(int32_t dpi);

// Within 1 % of 500 ppi (196.85 pixels per centimetre): taken as the library's grid unchanged.
bool Is500Ppi(int32_t pixelsPerCm);

// A coordinate (or side) of a record at `pixelsPerCm` in the library's grid, rounded.
int32_t To500Ppi(int32_t value, int32_t pixelsPerCm);

// Scales `set` from the library's grid to `dpi` as a record at that resolution stores it, so that
// reading the record back gives the same positions: size and positions rounded, each direction
// vector kept as it is (a uniform scale changes no angle). A dpi outside kMinRecordDpi..
// kMaxRecordDpi leaves the set alone (the writer refuses it).
void ScaleFrom500Ppi(MinutiaSet& set, int32_t dpi);

}  // namespace quorix
