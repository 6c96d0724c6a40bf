// Captures from sensors of another resolution brought to the 500 pixels per inch that every stage
// of the library is tuned for (ridge periods, block sizes, distances of the matchers).
//
// Bilinear interpolation over pixel centres, in integer arithmetic only (16-bit fractions, 64-bit
// sums, rounding half up), so that every platform gives the same pixels. Going down by a whole
// factor of two, each output pixel is the mean of the 2 x 2 block under it; between and beyond,
// the four nearest source pixels are blended. At 500 ppi the image is copied unchanged.
#pragma once

#include <cstdint>

namespace quorix::resample {

constexpr int32_t kNativePpi = 500;
constexpr int32_t kLowestPpi = 200;
constexpr int32_t kHighestPpi = 2000;

// The side of `side` pixels at `ppi` once at 500 ppi: side x 500 / ppi, rounded to nearest, at
// least 1. `ppi` must lie in kLowestPpi..kHighestPpi.
int32_t ResampledSide(int32_t side, int32_t ppi);

// Writes the ResampledSide(width) x ResampledSide(height) image into `out`.
void ResampleTo500Ppi(const uint8_t* pixels, int32_t width, int32_t height, int32_t ppi, uint8_t* out);

}  // namespace quorix::resample
