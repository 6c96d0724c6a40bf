// The minutiae of one finger as the interchange formats see them: positions and direction points in
// the library's pixel grid (x from the left, y from the top, 500 ppi), the standards' ridge type,
// and the size of the image they lie in. Every format is written from and read into this record.
#pragma once

#include <cstdint>

namespace quorix {

// The two-bit minutia type codes of the standard records.
constexpr uint8_t RidgeOther = 0;  // type unknown (an FP code stores none)
constexpr uint8_t RidgeEnding = 1;
constexpr uint8_t RidgeBifurcation = 2;

constexpr uint8_t kQualityNotReported = 0;

struct RecordMinutia {
  int32_t x;
  int32_t y;
  int32_t dirX;  // the direction point: the minutia points from (x, y) towards (dirX, dirY)
  int32_t dirY;
  uint8_t ridgeType;
  uint8_t quality;  // 1..100, or kQualityNotReported
};

struct MinutiaSet {
  int32_t width;
  int32_t height;
  int32_t count;
  RecordMinutia* minutiae;  // owned; count records
};

// Gives the set room for `count` minutiae (zeroed); false, with no array, when memory runs out.
bool AllocateMinutiaSet(MinutiaSet& set, int32_t count);
void ReleaseMinutiaSet(MinutiaSet& set);

}  // namespace quorix
