#include "resample/resample_to_500ppi.h"

namespace quorix::resample {
namespace {

constexpr int32_t kFractionBits = 16;
constexpr int64_t kOne = int64_t{1} << kFractionBits;

// Where output pixel `index` lies in the source, in 1/65536 pixels: the centres line up, so
// source = (index + 1/2) x ppi / 500 - 1/2, truncated toward minus infinity, then kept inside
// the first and last pixel centres (the border pixels are repeated beyond them).
int64_t SourcePosition(int32_t index, int32_t ppi, int32_t side) {
  const int64_t numerator = (2 * int64_t{index} + 1) * ppi * kOne - int64_t{kNativePpi} * kOne;
  const int64_t denominator = 2 * int64_t{kNativePpi};
  int64_t position = numerator >= 0 ? numerator / denominator : -((-numerator + denominator - 1) / denominator);
  if (position < 0) position = 0;
  const int64_t last = (int64_t{side} - 1) * kOne;
  return position > last ? last : position;
}

}  // namespace

int32_t ResampledSide(int32_t side, int32_t ppi) {
  const int64_t scaled = (int64_t{side} * kNativePpi * 2 + ppi) / (2 * int64_t{ppi});
  return scaled < 1 ? 1 : static_cast<int32_t>(scaled);
}

void ResampleTo500Ppi(const uint8_t* pixels, int32_t width, int32_t height, int32_t ppi, uint8_t* out) {
  const int32_t outWidth = ResampledSide(width, ppi);
  const int32_t outHeight = ResampledSide(height, ppi);
  if (ppi == kNativePpi) {
    for (int64_t i = 0; i < int64_t{width} * height; ++i) out[i] = pixels[i];
    return;
  }
  for (int32_t y = 0; y < outHeight; ++y) {
    const int64_t sy = SourcePosition(y, ppi, height);
    const int64_t row = sy >> kFractionBits;
    const int64_t fy = sy & (kOne - 1);
    const int64_t nextRow = row + 1 < height ? row + 1 : row;
    const uint8_t* top = pixels + row * width;
    const uint8_t* bottom = pixels + nextRow * width;
    for (int32_t x = 0; x < outWidth; ++x) {
      const int64_t sx = SourcePosition(x, ppi, width);
      const int64_t column = sx >> kFractionBits;
      const int64_t fx = sx & (kOne - 1);
      const int64_t nextColumn = column + 1 < width ? column + 1 : column;
      const int64_t upper = top[column] * (kOne - fx) + top[nextColumn] * fx;
      const int64_t lower = bottom[column] * (kOne - fx) + bottom[nextColumn] * fx;
      const int64_t blended = upper * (kOne - fy) + lower * fy;  // in 1/2^32 grey levels
      out[int64_t{y} * outWidth + x] = static_cast<uint8_t>((blended + (int64_t{1} << 31)) >> 32);
    }
  }
}

}  // namespace quorix::resample
