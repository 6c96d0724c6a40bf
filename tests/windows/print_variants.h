// Variants of the shared prints made in the host itself: mirror images, quarter turns, the
// transposition and a crop that moves every block boundary. Each moves the ridges against the
// 16-pixel block grid and the integer rotation tables, so the set reaches values that sit near a
// truncation boundary (the knife edges of the enhancement) far more often than the prints alone.
// And one crafted kind, ridged, made only of the few prints it has a recipe for: a field of
// straight ridges laid over the print so that one block's frequency fill sits exactly on its
// knife edge (print_variants.cpp says how), the one place where fusing a multiply-add can tell.
#pragma once

#include <string>
#include <vector>

#include "print_files.h"

namespace quorix::host {

// The kinds of variant: flipx, flipy, turn90, turn270, transpose, crop, ridged.
// Parses a comma-separated subset of them into `kinds` (names in the fixed order above, whatever
// the order given); false for an unknown or repeated name.
bool ParseVariantKinds(const std::string& text, std::vector<std::string>& kinds);
std::vector<std::string> AllVariantKinds();

// The prints followed by their variants of the given kinds, kind by kind; a variant is named
// <print>~<kind> and forms a finger of its own (<finger>~<kind>), so its enrollments and scores are
// recorded too. A subset of the kinds gives the same records for those variants as all of them,
// except the impostor scores at the ends of each kind's run of fingers.
std::vector<Print> WithVariants(const std::vector<Print>& prints, const std::vector<std::string>& kinds);

}  // namespace quorix::host
