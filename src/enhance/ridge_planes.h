// The binary ridge image of the thinning steps as a bit plane: one bit per pixel, 64 pixels to a
// word, so that a neighbourhood rule costs a few shifts, ANDs and ORs for 64 pixels at once. Every
// row has a clear guard word on each side, so a shift may always read the word beyond, and two
// clear rows follow the image for the peeling tests that read below it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace quorix::enhance {

constexpr int32_t kPlaneWordBits = 64;
constexpr int32_t kPlaneSpareRows = 2;

struct RidgePlane {
  uint64_t* words;
  int32_t width;
  int32_t height;
  int32_t rowWords;  // words holding pixels: ceil(width / 64)
  int32_t stride;    // rowWords and the two guards

  // Row y (-1 .. height + 1 with the guards), its first pixel word; bit i of word k is x = 64k + i.
  uint64_t* Row(int32_t y) const { return words + static_cast<ptrdiff_t>(y) * stride + 1; }
};

// Words of one plane for a W × H image.
size_t RidgePlaneWords(int32_t W, int32_t H);
RidgePlane MakeRidgePlane(uint64_t* storage, int32_t W, int32_t H);

// Sets the bits of the pixels equal to 255 and clears the guards and spare rows. Returns whether
// every pixel is 0 or 255, that is, whether the plane is the whole image.
bool PackRidgePlane(const uint8_t* image, const RidgePlane& plane);

// The image of the plane: 255 on set bits, 0 elsewhere.
void UnpackRidgePlane(const RidgePlane& plane, uint8_t* image);

// `source` with its 255 pixels whose bit is clear set to 0, into `destination`.
void ClearDeletedPixels(const uint8_t* source, const RidgePlane& plane, uint8_t* destination);

// The three thinning steps on planes, the fast path of ThinRidges for binary images. PeelPlanes
// starts from the image in `first` and returns the plane that holds the result; `deletionMaps`
// holds the rest of PeelPlaneWords (where each sweep deleted).
const RidgePlane& PeelPlanes(const RidgePlane& first, const RidgePlane& second, uint64_t* deletionMaps);
void ThinningPassPlane(const RidgePlane& plane);
void RemoveStaircasePlane(const RidgePlane& plane);

// Bit x of the result is pixel x + 1 (east) or x - 1 (west), x ± 2 for the second, of the row
// whose word k `w` points to.
inline uint64_t East1(const uint64_t* w) { return (w[0] >> 1) | (w[1] << 63); }
inline uint64_t East2(const uint64_t* w) { return (w[0] >> 2) | (w[1] << 62); }
inline uint64_t West1(const uint64_t* w) { return (w[0] << 1) | (w[-1] >> 63); }
inline uint64_t West2(const uint64_t* w) { return (w[0] << 2) | (w[-1] >> 62); }

// The bits of word k for the columns first .. last (inclusive); 0 when none lies in the word.
inline uint64_t ColumnMask(int32_t k, int32_t first, int32_t last) {
  const int32_t low = k * kPlaneWordBits;
  const int32_t begin = first > low ? first : low;
  const int32_t end = last < low + kPlaneWordBits - 1 ? last : low + kPlaneWordBits - 1;
  if (begin > end) return 0;
  const int32_t count = end - begin + 1;
  const uint64_t bits = count == kPlaneWordBits ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
  return bits << (begin - low);
}

// Deletions of a sequential raster pass, in place: a pixel's decision reads the final rows above
// and its final left neighbour, the original pixels right and below. `rule` gives, for 64 pixels,
// what would go if the left neighbour were clear and if it were set, from the other seven
// neighbours (u, ur, r, dr, d, dl, ul). Pixels of rows 1 .. H - 2 and columns 1 .. W - 2 are
// decided; the left neighbour matters only inside runs of set pixels, which are resolved bit by bit.
struct LeftChoice {
  uint64_t ifClear;
  uint64_t ifSet;
};

template <class Rule>
void SequentialPlanePass(const RidgePlane& plane, Rule rule) {
  for (int32_t y = 1; y < plane.height - 1; ++y) {
    const uint64_t* up = plane.Row(y - 1);
    uint64_t* row = plane.Row(y);
    const uint64_t* down = plane.Row(y + 1);
    for (int32_t k = 0; k < plane.rowWords; ++k) {
      const uint64_t original = row[k];
      const uint64_t candidates = original & ColumnMask(k, 1, plane.width - 2);
      if (candidates == 0) continue;
      const LeftChoice choice =
          rule(up[k], East1(up + k), East1(row + k), East1(down + k), down[k], West1(down + k), West1(up + k));
      // The left neighbour as it stood: exact for bit 0 (word k - 1 is final) and wherever the
      // pixel on the left is not deleted in this word.
      const uint64_t left = (original << 1) | (row[k - 1] >> 63);
      uint64_t deleted = candidates & ((left & choice.ifSet) | (~left & choice.ifClear));
      // Where the left pixel is a set pixel of this word and the two choices differ, its own
      // deletion decides: from left to right, each such bit after the one before it.
      for (uint64_t open = candidates & (original << 1) & (choice.ifSet ^ choice.ifClear) & ~uint64_t{1}; open != 0;
           open &= open - 1) {
        const int32_t x = std::countr_zero(open);
        const uint64_t leftStays = (original & ~deleted) >> (x - 1) & 1;
        const uint64_t bit = uint64_t{1} << x;
        deleted = (deleted & ~bit) | ((leftStays != 0 ? choice.ifSet : choice.ifClear) & bit);
      }
      row[k] = original & ~deleted;
    }
  }
}

}  // namespace quorix::enhance
