// Which line a capture's minutiae belong to. In modes 1, 2 and 4 (and any generic mode) the library
// traces the light lines of a dark-ridge print, so its endings are ridge bifurcations and its
// bifurcations ridge endings; in mode 3 the grey levels are inverted first and it traces the dark
// ridges themselves. The standard records speak of ridges, so the type is translated on the way out.
#pragma once

#include <cstdint>

namespace quorix {

constexpr int16_t kDarkRidgeMode = 3;

// The standards' ridge type (RidgeOther, RidgeEnding, RidgeBifurcation) of a minutia the library
// typed as `tracedType` (MinutiaUnknown, MinutiaEnding, MinutiaBifurcation) in `mode`.
uint8_t StandardRidgeType(uint8_t tracedType, int16_t mode);

}  // namespace quorix
