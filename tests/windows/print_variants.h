// Variants of the shared prints made in the host itself: mirror images, quarter turns, the
// transposition and a crop that moves every block boundary. Each moves the ridges against the
// 16-pixel block grid and the integer rotation tables, so the set reaches values that sit near a
// truncation boundary (the knife edges of the enhancement) far more often than the prints alone.
#pragma once

#include <vector>

#include "print_files.h"

namespace quorix::host {

// The prints followed by their variants; a variant is named <print>~<kind> and forms a finger of
// its own (<finger>~<kind>), so its enrollments and scores are recorded too.
std::vector<Print> WithVariants(const std::vector<Print>& prints);

}  // namespace quorix::host
