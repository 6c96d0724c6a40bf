// Parallel peeling of thick ridges: each sweep deletes the edge and corner pixels that match one
// of eight templates, all decided on a frozen copy of the image, until a sweep deletes nothing.
// Ridges end up one or two pixels wide; the sequential passes after it finish the thinning.
//
// Since every pixel of a sweep is decided on the same frozen image, the sweep works on bit planes:
// 64 pixels are decided at once, each neighbour being a shifted word of the frozen plane. After
// the first sweep only the words near the last deletions can change, and only they are decided.
#include <bit>
#include <cstring>
#include <utility>

#include "enhance/ridge_planes.h"
#include "enhance/stages.h"

namespace quorix::enhance {
namespace {

constexpr int32_t kMargin = 2;  // the top two rows and the two outer columns on each side stay

// Which words of each row had deletions in a sweep: one bit per word, in chunks of 64 words.
int32_t ChunksOf(int32_t rowWords) { return (rowWords + kPlaneWordBits - 1) / kPlaneWordBits; }

// Chunk c of the words with deletions in rows y − 2 .. y + 2 (none outside the row's chunks).
uint64_t DeletedNear(const uint64_t* lastDeleted, int32_t chunks, int32_t y, int32_t H, int32_t c) {
  if (c < 0 || c >= chunks) return 0;
  uint64_t words = 0;
  for (int32_t r = y - kMargin; r <= y + kMargin; ++r) {
    if (r >= 0 && r < H) words |= lastDeleted[r * chunks + c];
  }
  return words;
}

// Chunk c of the words of row y to decide: a pixel decides differently than in the sweep before
// only if a pixel within two rows and two columns of it went then (in its word or the next one on
// either side); elsewhere it keeps what the sweep before decided.
uint64_t WordsToDecide(const uint64_t* lastDeleted, int32_t chunks, int32_t y, int32_t H, int32_t c) {
  const uint64_t words = DeletedNear(lastDeleted, chunks, y, H, c);
  return words | (words << 1) | (words >> 1) | (DeletedNear(lastDeleted, chunks, y, H, c - 1) >> 63) |
         (DeletedNear(lastDeleted, chunks, y, H, c + 1) << 63);
}

// One sweep: the set pixels of rows 2 .. H - 1 and columns 2 .. W - 3 that may go are decided on
// `frozen`, and the survivors of their words written to `next`; every other word already agrees in
// both planes (it had no deletion last time). Marks the words with deletions in `deleted`; whether
// anything went.
bool Sweep(const RidgePlane& frozen, const RidgePlane& next, const uint64_t* lastDeleted, uint64_t* deleted) {
  const int32_t chunks = ChunksOf(frozen.rowWords);
  std::memset(deleted, 0, static_cast<size_t>(frozen.height) * static_cast<size_t>(chunks) * sizeof(uint64_t));
  uint64_t anyDeleted = 0;
  for (int32_t y = kMargin; y < frozen.height; ++y) {
    const uint64_t* up2 = frozen.Row(y - 2);
    const uint64_t* up = frozen.Row(y - 1);
    const uint64_t* middle = frozen.Row(y);
    const uint64_t* down = frozen.Row(y + 1);  // rows H and H + 1 are the clear spare rows
    const uint64_t* down2 = frozen.Row(y + 2);
    uint64_t* out = next.Row(y);
    for (int32_t c = 0; c < chunks; ++c) {
      for (uint64_t open = WordsToDecide(lastDeleted, chunks, y, frozen.height, c); open != 0; open &= open - 1) {
        const int32_t k = c * kPlaneWordBits + std::countr_zero(open);
        if (k >= frozen.rowWords) break;
        const uint64_t p = middle[k];
        if (p == 0) {
          out[k] = 0;
          continue;
        }
        const uint64_t l = West1(middle + k), r = East1(middle + k);
        const uint64_t u = up[k], ul = West1(up + k), ur = East1(up + k);
        const uint64_t d = down[k], dl = West1(down + k), dr = East1(down + k);
        // Deleting a pixel whose diagonal neighbour touches it only diagonally would cut the ridge.
        const uint64_t keep = (dl & ~l & ~d) | (ul & ~l & ~u) | (dr & ~d & ~r) | (ur & ~r & ~u);
        const uint64_t edges = (West2(middle + k) & ul & l & dl & ~r)    // right edge of a thick ridge
                               | (East2(middle + k) & ur & r & dr & ~l)  // left edge
                               | (down2[k] & dl & d & dr & ~u)           // top edge
                               | (up2[k] & ul & u & ur & ~d);            // bottom edge
        const uint64_t corners =
            (l & dl & d & West2(down + k) & West1(down2 + k) & ~r & ~ur & ~u)    // upper right corner
            | (l & ul & u & West2(up + k) & West1(up2 + k) & ~d & ~dr & ~r)      // lower right corner
            | (r & dr & d & East2(down + k) & East1(down2 + k) & ~ul & ~l & ~u)  // upper left corner
            | (r & ur & u & East2(up + k) & East1(up2 + k) & ~l & ~dl & ~d);     // lower left corner
        const uint64_t gone = p & ~keep & (edges | corners) & ColumnMask(k, kMargin, frozen.width - 1 - kMargin);
        out[k] = p & ~gone;
        if (gone != 0) deleted[y * chunks + k / kPlaneWordBits] |= uint64_t{1} << (k % kPlaneWordBits);
        anyDeleted |= gone;
      }
    }
  }
  return anyDeleted != 0;
}

size_t DeletionMapWords(int32_t W, int32_t H) {
  const int32_t rowWords = (W + kPlaneWordBits - 1) / kPlaneWordBits;
  return static_cast<size_t>(H) * static_cast<size_t>(ChunksOf(rowWords));
}

}  // namespace

size_t PeelPlaneWords(int32_t W, int32_t H) {
  if (W <= 0 || H <= 0) return 0;
  return 2 * RidgePlaneWords(W, H) + 2 * DeletionMapWords(W, H);
}

const RidgePlane& PeelPlanes(const RidgePlane& first, const RidgePlane& second, uint64_t* deletionMaps) {
  // Both planes hold the image; each sweep reads one and writes the other.
  std::memcpy(second.words, first.words, RidgePlaneWords(first.width, first.height) * sizeof(uint64_t));
  const size_t mapWords = DeletionMapWords(first.width, first.height);
  uint64_t* lastDeleted = deletionMaps;
  uint64_t* deleted = deletionMaps + mapWords;
  std::memset(lastDeleted, 0xFF, mapWords * sizeof(uint64_t));  // the first sweep decides everywhere
  const RidgePlane* frozen = &first;
  const RidgePlane* next = &second;
  while (Sweep(*frozen, *next, lastDeleted, deleted)) {
    std::swap(frozen, next);
    std::swap(lastDeleted, deleted);
  }
  return *frozen;  // the last sweep deleted nothing: both hold the result
}

void PeelRidges(const uint8_t* source, int32_t W, int32_t H, uint8_t* destination, uint64_t* planes) {
  if (W <= 0 || H <= 0) return;
  const size_t planeWords = RidgePlaneWords(W, H);
  const RidgePlane first = MakeRidgePlane(planes, W, H);
  const RidgePlane second = MakeRidgePlane(planes + planeWords, W, H);
  PackRidgePlane(source, first);
  ClearDeletedPixels(source, PeelPlanes(first, second, planes + 2 * planeWords), destination);
}

}  // namespace quorix::enhance
