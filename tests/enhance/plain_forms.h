// Plain forms of the stages that have a fast path: written straight from their rules, every test
// on every pixel, for the tests to hold the fast paths against.
#pragma once

#include <cstdint>

namespace quorix::test {

// Contrast stretch, every byte compared and mapped on its own.
void PlainStretchContrast(const uint8_t* source, uint8_t* destination, int32_t count, int32_t high, int32_t low);

// Orientation field from whole-image gradient arrays, moments summed pixel by pixel.
void PlainOrientationField(const uint8_t* image, int32_t W, int32_t H, int32_t B, int32_t* orientationField,
                           uint8_t* blockMask);

// Segmentation with the contrast measures summed pixel by pixel.
void PlainSegmentForeground(const uint8_t* image, int32_t W, int32_t H, int32_t B, uint8_t* blockMask, double divisor);

// Kernel rebuilt per block, every tap bounds-checked.
void PlainGaborBinarize(const uint8_t* image, uint8_t* filtered, const int32_t* orientationField,
                        const int32_t* frequencyField, const uint8_t* blockMask, int32_t B, int32_t W, int32_t H);

// Sweeps deciding each pixel by its rules on a frozen copy; positions below the image read clear.
void PlainPeelRidges(const uint8_t* source, int32_t W, int32_t H, uint8_t* destination);

// The three thinning steps on bytes: the plain peeling, then the byte forms of the two passes.
void PlainThinRidges(const uint8_t* filtered, int32_t W, int32_t H, uint8_t* working);

}  // namespace quorix::test
