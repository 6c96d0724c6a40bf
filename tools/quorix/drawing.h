// The minutiae picture: the print, optionally its skeleton, and a mark per minutia with a short
// line along its direction, drawn at a whole-number scale so that small prints stay legible.
#pragma once

#include <cstdint>
#include <vector>

#include "image_io.h"
#include "quorix.hpp"

namespace quorix::tool {

struct Rgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// The colours and marks, also named in the tool's legend.
inline constexpr Rgb kEndingColour{230, 25, 25};       // red circles
inline constexpr Rgb kBifurcationColour{20, 90, 255};  // blue squares
inline constexpr Rgb kUnknownTypeColour{240, 150, 0};  // orange diamonds (minutiae of FP codes)
inline constexpr Rgb kSkeletonColour{0, 170, 60};      // green
inline constexpr int32_t kLargestScale = 8;

inline constexpr int32_t kPictureChannels = 3;  // DrawMinutiae's pictures are RGB

// The print at `scale`, lightened so the marks stand out, with the skeleton (nonzero pixels of
// `skeleton`, when it has any) and the minutiae drawn over it.

Picture DrawMinutiae(const GreyImage& print, const std::vector<MinutiaPoint>& minutiae, const GreyImage& skeleton,
                     int32_t scale);

}  // namespace quorix::tool
