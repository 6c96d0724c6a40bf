// Plain forms of the stages that have a fast path: written straight from their rules, every test
// on every pixel, for the tests to hold the fast paths against.
#pragma once

#include <cstdint>

namespace quorix::test {

// Kernel rebuilt per block, every tap bounds-checked.
void PlainGaborBinarize(const uint8_t* image, uint8_t* filtered, const int32_t* orientationField,
                        const int32_t* frequencyField, const uint8_t* blockMask, int32_t B, int32_t W, int32_t H);

// Sweeps deciding each pixel by its rules on a frozen copy; positions below the image read clear.
void PlainPeelRidges(const uint8_t* source, int32_t W, int32_t H, uint8_t* destination);

}  // namespace quorix::test
