#include "formats/record_resolution.h"

namespace quorix {

namespace {

constexpr int32_t kHundredthsOfInchPerCm = 254;
constexpr int32_t kLowest500PpiPerCm = 195;
constexpr int32_t kHighest500PpiPerCm = 198;

// value * numerator / denominator, rounded half up (all operands non-negative, denominator > 0).
int32_t Rescale(int32_t value, int32_t numerator, int32_t denominator) {
  return static_cast<int32_t>((int64_t{value} * numerator * 2 + denominator) / (int64_t{denominator} * 2));
}

}  // namespace

int32_t PixelsPerCm(int32_t dpi) { return Rescale(dpi, 100, kHundredthsOfInchPerCm); }

bool Is500Ppi(int32_t pixelsPerCm) { return pixelsPerCm >= kLowest500PpiPerCm && pixelsPerCm <= kHighest500PpiPerCm; }

int32_t To500Ppi(int32_t value, int32_t pixelsPerCm) {
  if (Is500Ppi(pixelsPerCm)) return value;
  return Rescale(value, kLibraryPixelsPerCm, pixelsPerCm);
}

// Going up in resolution the round trip is exact (each step rounds by less than half a pixel of
// the finer grid); going down, positions closer than a coarse pixel may merge.
void ScaleFrom500Ppi(MinutiaSet& set, int32_t dpi) {
  if (dpi < kMinRecordDpi || dpi > kMaxRecordDpi) return;  // the writer refuses it
  const int32_t pixelsPerCm = PixelsPerCm(dpi);
  if (Is500Ppi(pixelsPerCm)) return;
  const int32_t width = Rescale(set.width, pixelsPerCm, kLibraryPixelsPerCm);
  const int32_t height = Rescale(set.height, pixelsPerCm, kLibraryPixelsPerCm);
  set.width = width < 1 ? 1 : width;
  set.height = height < 1 ? 1 : height;
  for (int32_t i = 0; i < set.count; ++i) {
    RecordMinutia& m = set.minutiae[i];
    int32_t x = Rescale(m.x, pixelsPerCm, kLibraryPixelsPerCm);
    int32_t y = Rescale(m.y, pixelsPerCm, kLibraryPixelsPerCm);
    if (x >= set.width) x = set.width - 1;
    if (y >= set.height) y = set.height - 1;
    m.dirX = x + (m.dirX - m.x);
    m.dirY = y + (m.dirY - m.y);
    m.x = x;
    m.y = y;
  }
}

}  // namespace quorix
