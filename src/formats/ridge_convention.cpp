/*
 * Translates the library's traced minutia type into the standards' ridge type, swapping ending and
 * bifurcation in every mode except kDarkRidgeMode.
 */
#include "formats/ridge_convention.h"

#include "base/minutia.h"
#include "formats/minutia_set.h"

namespace quorix {

uint8_t StandardRidgeType(uint8_t tracedType, int16_t mode) {
  const bool tracesRidges = mode == kDarkRidgeMode;
  switch (tracedType) {
    case MinutiaEnding: return tracesRidges ? RidgeEnding : RidgeBifurcation;
    case MinutiaBifurcation: return tracesRidges ? RidgeBifurcation : RidgeEnding;
    // Any other traced type, MinutiaUnknown included, becomes RidgeOther.
    default: return RidgeOther;
  }
}

}  // namespace quorix
