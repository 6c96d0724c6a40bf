// Image enhancement: contrast stretch, one or two filter passes (orientation, frequency,
// segmentation, Gabor binarization) and thinning. Leaves the ridge skeleton (255 on ridges, 0
// elsewhere) in the working image.
#pragma once

#include <cstdint>

#include "enhance/working_set.h"

namespace quorix {

// `input` is the caller's image (only read), `working` the engine's image buffer; both are
// set.width * set.height bytes.
void EnhanceImage(WorkingSet& set, const uint8_t* input, uint8_t* working);

}  // namespace quorix
