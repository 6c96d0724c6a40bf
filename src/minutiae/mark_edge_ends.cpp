// Edge ends: a skeleton end that is the first skeleton pixel met when looking in from an image edge
// lies on the outline of the skeleton, where ridges are cut off by the print's border rather than
// ending. Such ends are labelled LabelEdgeEnd and never become candidates.
#include <bit>
#include <cstdint>
#include <cstring>

#include "minutiae/extraction.h"

namespace quorix {
namespace {

constexpr int32_t kEdgeEndNeighbourCount = 1;
constexpr int32_t kColumnsPerSweep = 64;  // columns scanned together, one bit each

// The scan of one line met its first pixel that is neither background nor an earlier edge end:
// it is labelled when it is an end, and the scan stops there either way. Passing over earlier edge
// ends lets a later scan reach past them and label a second end deeper in the same line.
bool StopsScan(uint8_t* image, int64_t index, int32_t width) {
  const uint8_t value = image[index];
  if (value == LabelBackground || value == LabelEdgeEnd) return false;
  if (CountNeighbours(image, index, width) == kEdgeEndNeighbourCount) image[index] = LabelEdgeEnd;
  return true;
}

void ScanRowFromLeft(uint8_t* image, int32_t width, int64_t rowStart) {
  const int32_t end = width - 1;
  for (int32_t x = NextSetColumn(image + rowStart, 1, end); x < end; x = NextSetColumn(image + rowStart, x + 1, end)) {
    if (StopsScan(image, rowStart + x, width)) return;
  }
}

// The last column in [begin, x] of `row` whose pixel is set, or begin - 1.
int32_t PreviousSetColumn(const uint8_t* row, int32_t x, int32_t begin) {
  for (; x - 7 >= begin; x -= 8) {
    const uint64_t word = ReadU64(row + x - 7);
    if (word != 0) return x - std::countl_zero(word) / 8;
  }
  while (x >= begin && row[x] == LabelBackground) --x;
  return x;
}

void ScanRowFromRight(uint8_t* image, int32_t width, int64_t rowStart) {
  for (int32_t x = PreviousSetColumn(image + rowStart, width - 2, 1); x >= 1;
       x = PreviousSetColumn(image + rowStart, x - 1, 1)) {
    if (StopsScan(image, rowStart + x, width)) return;
  }
}

// One bit per set pixel of the 64 pixels from `pixels` (bit i for pixel i).
uint64_t SetPixelMask(const uint8_t* pixels) {
#if QUORIX_SSE2
  uint64_t mask = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const uint32_t clear = group16::Bits(group16::Clear(pixels + 16 * i));
    mask |= uint64_t{~clear & 0xFFFFu} << (16 * i);
  }
  return mask;
#else
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr uint64_t kLowBits = 0x0101010101010101ULL;
  constexpr uint64_t kGather = 0x0102040810204080ULL;  // moves byte i's low bit to bit 56 + i
  uint64_t mask = 0;
  for (int32_t i = 0; i < 8; ++i) {
    const uint64_t word = ReadU64(pixels + 8 * i);
    const uint64_t nonzero = ((((word & kLow7) + kLow7) | word) >> 7) & kLowBits;  // 1 in each set byte
    mask |= ((nonzero * kGather) >> 56) << (8 * i);
  }
  return mask;
#endif
}

// The column scans of columns [x0, x0 + count), walking the rows in memory order. Each column's
// scan reads only neighbour counts (which labels do not change) and labels only its own column,
// so scanning them side by side gives what scanning them one after another would.
void ScanColumns(uint8_t* image, int32_t width, int32_t height, int32_t x0, int32_t count, bool fromTop) {
  const bool wholeSweep = count == kColumnsPerSweep;
  uint64_t pending = wholeSweep ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
  const int64_t w = width;
  for (int32_t i = 1; i < height - 1 && pending != 0; ++i) {
    const int32_t y = fromTop ? i : height - 1 - i;
    const int64_t rowStart = y * w + x0;
    const uint64_t candidates = wholeSweep ? pending & SetPixelMask(image + rowStart) : pending;
    for (uint64_t open = candidates; open != 0; open &= open - 1) {
      const int32_t column = std::countr_zero(open);
      if (StopsScan(image, rowStart + column, width)) pending &= ~(uint64_t{1} << column);
    }
  }
}

void ScanAllColumns(uint8_t* image, int32_t width, int32_t height, bool fromTop) {
  for (int32_t x0 = 1; x0 < width - 1; x0 += kColumnsPerSweep) {
    const int32_t remaining = width - 1 - x0;
    ScanColumns(image, width, height, x0, remaining < kColumnsPerSweep ? remaining : kColumnsPerSweep, fromTop);
  }
}

}  // namespace

// Four scans over the interior lines, in this order: rows from the left, rows from the right,
// columns from the top, columns from the bottom.
void MarkEdgeEnds(uint8_t* image, int32_t width, int32_t height) {
  const int64_t w = width;
  for (int32_t y = 1; y < height - 1; ++y) ScanRowFromLeft(image, width, y * w);
  for (int32_t y = 1; y < height - 1; ++y) ScanRowFromRight(image, width, y * w);
  ScanAllColumns(image, width, height, true);
  ScanAllColumns(image, width, height, false);
}

}  // namespace quorix
