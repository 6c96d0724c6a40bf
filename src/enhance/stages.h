// The stages of the enhancement, for the enhancement itself and its tests. Other subsystems call
// EnhanceImage (enhance.h) only.
//
// Every stage works on buffers it is given: the per-block fields and the scratch of the
// WorkingSet, so none allocates and none can fail. Sizes are int32 copies of the WorkingSet's
// int16 width (W, the row length), height (H) and block size (B).
#pragma once

#include <cstddef>
#include <cstdint>

#include "enhance/working_set.h"

namespace quorix::enhance {

// ---- Intensity conditioning (stretch_contrast.cpp) ----

// Maps [min, max] of `source` linearly onto [low, high]; writes nothing when the image is flat
// or `count` is not positive.
void StretchContrast(const uint8_t* source, uint8_t* destination, int32_t count, int32_t high, int32_t low);

// Replaces every byte v by 255 - v (mode 3).
void InvertImage(uint8_t* image, int32_t count);

// ---- Orientation field (orientation_field.cpp) ----

// Writes the block mask (every block) and the orientation of every block whose smoothed
// doubled-angle sums are not both zero. `blockCos2`/`blockSin2` hold columns × rows doubles.
void ComputeOrientationField(const uint8_t* image, int32_t W, int32_t H, int32_t B, int32_t* orientationField,
                             uint8_t* blockMask, double* blockCos2, double* blockSin2);

// ---- Ridge frequency field (frequency_estimate.cpp, frequency_field.cpp) ----

constexpr int32_t kNoFrequency = -1;
constexpr int32_t kSignatureLength = 32;  // samples across the ridges (L)

// 1024 × cos(k°) truncated, k = 0..90; shared by the frequency window and the Gabor kernel.
extern const int32_t kCosineTable[91];

// The rotation of an orientation θ (−90..90) as 1024·cos θ and 1024·sin θ from the table.
struct Rotation {
  int32_t cosine;
  int32_t sine;
};
Rotation RotationOf(int32_t theta);

// Frequency (periods per 1024 pixels) from a signature of 32 samples, or kNoFrequency.
int32_t FrequencyFromSignature(const int32_t* signature);

// The 32 signature values of the block at (x0, y0): the oriented window's samples averaged along
// the ridges (points outside the image add 0).
void SampleSignature(const uint8_t* image, int32_t W, int32_t H, int32_t x0, int32_t y0, int32_t B, int32_t theta,
                     int32_t* signature);

// Samples the oriented 32 × 16 window of the block at (x0, y0) and returns its frequency.
int32_t EstimateBlockFrequency(const uint8_t* image, int32_t W, int32_t H, int32_t x0, int32_t y0, int32_t B,
                               int32_t theta);

// Step 1 of the field: an estimate for every block whose mask is exactly 1. `order` holds
// columns × rows entries (the blocks are taken grouped by orientation).
void EstimateFrequencies(const uint8_t* image, int32_t W, int32_t H, int32_t B, const int32_t* orientationField,
                         int32_t* frequencyField, const uint8_t* blockMask, int32_t* order);

// The 7 × 7 normalised fill weights, indexed (dy + 3) * 7 + (dx + 3).
void BuildFrequencyWeights(double* weights);

// Fills foreground blocks without a valid estimate from their neighbours, in place, by rows.
void FillInvalidFrequencies(int32_t* frequencyField, int32_t bw, int32_t bh, const uint8_t* blockMask);

// 7 × 7 mean over foreground blocks; `copy` holds bw × bh entries.
void SmoothFrequencyField(int32_t* frequencyField, int32_t bw, int32_t bh, const uint8_t* blockMask, int32_t* copy);

// Estimate, fill and smooth.
void ComputeFrequencyField(const uint8_t* image, int32_t W, int32_t H, int32_t B, const int32_t* orientationField,
                           int32_t* frequencyField, const uint8_t* blockMask, int32_t* smoothingCopy,
                           int32_t* blockOrder);

// ---- Foreground segmentation (segment_foreground.cpp) ----

void SegmentForeground(const uint8_t* image, int32_t W, int32_t H, int32_t B, uint8_t* blockMask, double divisor);

// ---- Gabor filtering and binarization (gabor_kernel.cpp, gabor_binarize.cpp) ----

constexpr int32_t kGaborTaps = 10;  // dy, dx = −5 .. 4
constexpr int32_t kGaborLow = -5;
constexpr int32_t kGaborKernelSize = kGaborTaps * kGaborTaps;

// One coefficient before scaling: a Gaussian envelope, which depends on θ only, times a wave.
double GaborCoefficient(int32_t dx, int32_t dy, int32_t theta, int32_t frequency);
double GaborEnvelope(int32_t dx, int32_t dy, int32_t theta);
double GaborWave(int32_t dx, int32_t dy, int32_t theta, int32_t frequency);

// The scaled kernel of (θ, f), entry (dy + 5) * 10 + (dx + 5).
void BuildGaborKernel(int32_t theta, int32_t frequency, int32_t* kernel);

// The same from the envelope of θ built beforehand (the same products, so the same kernel). The
// envelope of θ is also that of −θ.
void BuildGaborEnvelope(int32_t theta, double* envelope);
void BuildGaborKernel(int32_t theta, int32_t frequency, const double* envelope, int32_t* kernel);

// Writes the block at (x0, y0) of `filtered`: 255 where its response exceeds the block's mean
// response (truncated toward zero), else 0. `responses` holds the block's B × B responses.
void BinarizeBlock(const int32_t* responses, int32_t B, uint8_t* filtered, int32_t W, int32_t x0, int32_t y0);

// Scratch of GaborBinarize: `responses` holds B × B entries, `order` columns × rows.
struct GaborScratch {
  int32_t* responses;
  int32_t* order;
};

void GaborBinarize(const uint8_t* image, uint8_t* filtered, const int32_t* orientationField,
                   const int32_t* frequencyField, const uint8_t* blockMask, int32_t B, int32_t W, int32_t H,
                   const GaborScratch& scratch);

// ---- Ridge thinning (peel_ridges.cpp, thinning_pass.cpp, remove_staircase.cpp, thin_ridges.cpp) ----

// `planes` holds PeelPlaneWords(W, H) words: two bit planes of the image (ridge_planes.h) and two
// maps of where a sweep deleted.
size_t PeelPlaneWords(int32_t W, int32_t H);
void PeelRidges(const uint8_t* source, int32_t W, int32_t H, uint8_t* destination, uint64_t* planes);

// Each may work in place (source == destination).
void ThinningPass(const uint8_t* source, int32_t W, int32_t H, uint8_t* destination);
void RemoveStaircase(const uint8_t* source, int32_t W, int32_t H, uint8_t* destination);

// `planes` as for PeelRidges.
void ThinRidges(const uint8_t* filtered, int32_t W, int32_t H, uint8_t* working, uint64_t* planes);

// ---- The sequence (enhance_image.cpp) ----

// Orientation, frequency, segmentation and Gabor binarization of the working image.
void FilterPass(WorkingSet& set, const uint8_t* working);

}  // namespace quorix::enhance
