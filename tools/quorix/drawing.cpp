// Drawing on an RGB canvas with a round brush: outlines are the pixels whose distance from the
// shape's edge is within half the stroke, lines are brush dabs every half pixel.
#include "drawing.h"

#include <algorithm>
#include <cmath>

namespace quorix::tool {

namespace {

// At scale 1 a circle has a radius of 5 canvas pixels; at scale 4 it has 20. The square's half
// side is 0.85 of this value (see Square's call below).
constexpr double kMarkRadius = 5.0;        // image pixels: circle radius, half the square's side
// The pointer ends 13 image pixels from the centre and starts at the mark's edge (5 pixels out),
// so its visible length is 8 image pixels, or 16 canvas pixels at scale 2.
constexpr double kDirectionLength = 13.0;  // image pixels from the minutia along its direction
constexpr double kStrokeAtScale1 = 1.0;    // canvas pixels; grows with the scale
// light = (grey * 3 + 255) / 4 in integer arithmetic: black 0 becomes 63, grey 100 becomes 138 and
// white 255 stays 255, so ridges stay visible but darker marks still stand out.
constexpr int32_t kLightenNumerator = 3;   // background = 3/4 of the grey + 1/4 of white
constexpr int32_t kLightenDenominator = 4;

// Pixels off the canvas are dropped, so marks near a border are clipped instead of wrapping onto
// the next row. Pixels are 3 bytes each, and rows are `width` pixels with no padding.
void Put(Picture& picture, int64_t x, int64_t y, Rgb colour) {
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
  uint8_t* pixel = picture.pixels.data() + 3 * (static_cast<size_t>(y) * picture.width + static_cast<size_t>(x));
  pixel[0] = colour.red;
  pixel[1] = colour.green;
  pixel[2] = colour.blue;
}

// Every canvas pixel within `reach` of (cx, cy) for which `inside(dx, dy)` holds.
template <class Test>
void Fill(Picture& picture, double cx, double cy, double reach, Rgb colour, Test inside) {
  // The box runs from floor(centre - reach) to ceil(centre + reach), and the test is made at each
  // pixel's centre (x + 0.5). Callers pass a reach that includes a whole stroke, so the outer half
  // of the stroke lies inside the box.
  const auto x0 = static_cast<int64_t>(std::floor(cx - reach));
  const auto y0 = static_cast<int64_t>(std::floor(cy - reach));
  const auto x1 = static_cast<int64_t>(std::ceil(cx + reach));
  const auto y1 = static_cast<int64_t>(std::ceil(cy + reach));
  for (int64_t y = y0; y <= y1; ++y) {
    for (int64_t x = x0; x <= x1; ++x) {
      if (inside(static_cast<double>(x) + 0.5 - cx, static_cast<double>(y) + 0.5 - cy)) Put(picture, x, y, colour);
    }
  }
}

// Ring test: the pixel centre's distance from (cx, cy) is within half a stroke of the radius. With
// radius 10 and stroke 2, distances from 9 to 11 are painted.
void Circle(Picture& picture, double cx, double cy, double radius, double stroke, Rgb colour) {
  Fill(picture, cx, cy, radius + stroke, colour,
       [&](double dx, double dy) { return std::abs(std::hypot(dx, dy) - radius) <= stroke / 2; });
}

// Chebyshev distance (the larger of |dx| and |dy|) is constant along a square's edge, so the same
// ring test gives a square outline of half side `half`.
void Square(Picture& picture, double cx, double cy, double half, double stroke, Rgb colour) {
  Fill(picture, cx, cy, half + stroke, colour,
       [&](double dx, double dy) { return std::abs(std::max(std::abs(dx), std::abs(dy)) - half) <= stroke / 2; });
}

// |dx| + |dy| is constant along a diamond's edge. Dividing it by sqrt 2 turns it into the
// perpendicular distance from the centre, so `half` is the distance to each edge and the stroke
// keeps the same thickness as on the other shapes.
void Diamond(Picture& picture, double cx, double cy, double half, double stroke, Rgb colour) {
  Fill(picture, cx, cy, half + stroke, colour, [&](double dx, double dy) {
    return std::abs((std::abs(dx) + std::abs(dy)) / std::sqrt(2.0) - half) <= stroke / 2;
  });
}

void Line(Picture& picture, double x0, double y0, double x1, double y1, double stroke, Rgb colour) {
  const double length = std::hypot(x1 - x0, y1 - y0);
  const int steps = std::max(1, static_cast<int>(length * 2));
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    Fill(picture, x0 + t * (x1 - x0), y0 + t * (y1 - y0), stroke, colour,
         [&](double dx, double dy) { return std::hypot(dx, dy) <= stroke / 2; });
  }
}

// Nearest-neighbour enlargement: each print pixel becomes a scale x scale block, with y / scale
// and x / scale picking the source. The scale must be at least 1, since it is used as a divisor.
Picture LightenedPrint(const GreyImage& print, int32_t scale) {
  Picture picture;
  picture.width = print.width * scale;
  picture.height = print.height * scale;
  picture.channels = kPictureChannels;
  picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      const int32_t grey = print.pixels[static_cast<size_t>(y / scale) * print.width + x / scale];
      const auto light = static_cast<uint8_t>(
          (grey * kLightenNumerator + 255 * (kLightenDenominator - kLightenNumerator)) / kLightenDenominator);
      uint8_t* pixel = picture.pixels.data() + 3 * (static_cast<size_t>(y) * picture.width + x);
      pixel[0] = pixel[1] = pixel[2] = light;
    }
  }
  return picture;
}

}  // namespace

// Drawn in layers: lightened print, then skeleton, then marks and pointers. Later layers overwrite
// earlier ones, so a mark is never hidden by the skeleton.
Picture DrawMinutiae(const GreyImage& print, const std::vector<MinutiaPoint>& minutiae, const GreyImage& skeleton,
                     int32_t scale) {
  Picture picture = LightenedPrint(print, scale);
  // A skeleton whose size differs from the print's, such as an empty 0 x 0 image, is skipped
  // without a word.
  if (skeleton.width == print.width && skeleton.height == print.height) {
    for (int32_t y = 0; y < skeleton.height; ++y) {
      for (int32_t x = 0; x < skeleton.width; ++x) {
        if (skeleton.pixels[static_cast<size_t>(y) * skeleton.width + x] == 0) continue;
        for (int32_t sy = 0; sy < scale; ++sy) {
          for (int32_t sx = 0; sx < scale; ++sx) Put(picture, x * scale + sx, y * scale + sy, kSkeletonColour);
        }
      }
    }
  }
  // One canvas pixel of stroke per unit of scale: at scale 3 every outline and pointer is 3 pixels
  // wide.
  const double stroke = kStrokeAtScale1 * scale;
  for (const MinutiaPoint& m : minutiae) {
    // Centre of the minutia's pixel on the canvas.
    const double cx = (m.x + 0.5) * scale;
    const double cy = (m.y + 0.5) * scale;
    const double radius = kMarkRadius * scale;
    // Any type other than Ending or Bifurcation falls through to the orange diamond.
    const Rgb colour = m.type == MinutiaType::Ending        ? kEndingColour
                       : m.type == MinutiaType::Bifurcation ? kBifurcationColour
                                                            : kUnknownTypeColour;
    if (m.type == MinutiaType::Ending) {
      Circle(picture, cx, cy, radius, stroke, colour);
    } else if (m.type == MinutiaType::Bifurcation) {
      // At scale 2 the radius is 10, so the square's half side is 8.5 canvas pixels.
      Square(picture, cx, cy, radius * 0.85, stroke, colour);
    } else {
      Diamond(picture, cx, cy, radius, stroke, colour);
    }
    // (dirX, dirY) is used only for its direction from the minutia. The difference is normalised,
    // so its length does not change the pointer. A zero difference draws no pointer.
    const double dx = m.dirX - m.x;
    const double dy = m.dirY - m.y;
    const double length = std::hypot(dx, dy);
    if (length > 0) {
      // From the mark's edge outwards, so the line reads as a pointer.
      const double ux = dx / length, uy = dy / length;
      // At scale 2 the pointer runs from 10 to 26 canvas pixels out from the centre.
      Line(picture, cx + ux * radius, cy + uy * radius, cx + ux * kDirectionLength * scale,
           cy + uy * kDirectionLength * scale, stroke, colour);
    }
  }
  return picture;
}

}  // namespace quorix::tool
