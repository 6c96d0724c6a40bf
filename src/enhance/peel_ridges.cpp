// Parallel peeling of thick ridges: each sweep deletes the edge and corner pixels that match one
// of eight templates, all decided on a frozen copy of the image, until a sweep deletes nothing.
// Ridges end up one or two pixels wide; the sequential passes after it finish the thinning.
#include <array>
#include <cstring>
#include <utility>

#include "enhance/stages.h"

namespace quorix::enhance {
namespace {

constexpr uint8_t kSet = 255;
constexpr int32_t kMargin = 2;     // the top two rows and the two outer columns on each side stay
constexpr int32_t kSpareRows = 2;  // rows below the image that the last two rows' tests read

// A pixel's 3 × 3 neighbourhood as nine bits, column by column, so that one step right is a
// shift by three and one new column.
constexpr int32_t Bit(int32_t dx, int32_t dy) { return 1 << ((dx + 1) * 3 + (dy + 1)); }

struct Offset {
  int32_t dx;
  int32_t dy;
};

// A template: pixels that must be set and clear next to P, and set two steps away.
struct Template {
  int32_t set;    // bits of the 3 × 3 code
  int32_t clear;  // bits of the 3 × 3 code
  Offset outer[2];
  int32_t outerCount;
};

constexpr int32_t kL = Bit(-1, 0), kR = Bit(1, 0), kU = Bit(0, -1), kD = Bit(0, 1);
constexpr int32_t kUL = Bit(-1, -1), kUR = Bit(1, -1), kDL = Bit(-1, 1), kDR = Bit(1, 1);

constexpr Template kTemplates[8] = {
    {kUL | kL | kDL, kR, {{-2, 0}}, 1},                       // right edge of a thick ridge
    {kUR | kR | kDR, kL, {{2, 0}}, 1},                        // left edge
    {kDL | kD | kDR, kU, {{0, 2}}, 1},                        // top edge
    {kUL | kU | kUR, kD, {{0, -2}}, 1},                       // bottom edge
    {kL | kDL | kD, kR | kUR | kU, {{-2, 1}, {-1, 2}}, 2},    // upper right corner
    {kL | kUL | kU, kD | kDR | kR, {{-2, -1}, {-1, -2}}, 2},  // lower right corner
    {kR | kDR | kD, kUL | kL | kU, {{2, 1}, {1, 2}}, 2},      // upper left corner
    {kR | kUR | kU, kL | kDL | kD, {{2, -1}, {1, -2}}, 2},    // lower left corner
};

constexpr bool Has(int32_t code, int32_t bits) { return (code & bits) == bits; }
constexpr bool Lacks(int32_t code, int32_t bits) { return (code & bits) == 0; }

// For each 3 × 3 code: the templates whose near part holds, for a set P that is not the only link
// of a diagonal neighbour (deleting it would cut the ridge).
constexpr std::array<uint8_t, 512> kCandidates = [] {
  std::array<uint8_t, 512> table{};
  for (int32_t code = 0; code < 512; ++code) {
    if (Lacks(code, Bit(0, 0))) continue;
    if ((Has(code, kDL) && Lacks(code, kL | kD)) || (Has(code, kUL) && Lacks(code, kL | kU)) ||
        (Has(code, kDR) && Lacks(code, kD | kR)) || (Has(code, kUR) && Lacks(code, kR | kU))) {
      continue;
    }
    for (int32_t t = 0; t < 8; ++t) {
      if (Has(code, kTemplates[t].set) && Lacks(code, kTemplates[t].clear))
        table[static_cast<size_t>(code)] |= static_cast<uint8_t>(1 << t);
    }
  }
  return table;
}();

// Bits of column x of the three rows around P (up, middle, down).
inline int32_t Column(const uint8_t* up, const uint8_t* middle, const uint8_t* down, int32_t x) {
  return (up[x] == kSet ? 1 : 0) | (middle[x] == kSet ? 2 : 0) | (down[x] == kSet ? 4 : 0);
}

// Whether the pixel with 3 × 3 code `code` at `p` of the frozen copy goes.
inline bool Deletes(int32_t code, const uint8_t* p, int32_t W) {
  for (int32_t t = 0, candidates = kCandidates[static_cast<size_t>(code)]; candidates != 0; ++t, candidates >>= 1) {
    if ((candidates & 1) == 0) continue;
    const Template& tp = kTemplates[t];
    bool holds = true;
    for (int32_t k = 0; k < tp.outerCount; ++k) holds = holds && p[tp.outer[k].dy * W + tp.outer[k].dx] == kSet;
    if (holds) return true;
  }
  return false;
}

// Sweeps after the first look only near the last sweep's deletions: a pixel whose 5 × 5 window
// did not change decides as before, and it was not deleted then. Marks are per chunk of eight
// columns of one row.
constexpr int32_t kChunk = 8;

int32_t ChunkCount(int32_t W) { return (W + kChunk - 1) / kChunk; }

// Marks the chunks of every pixel whose window holds the deleted (x, y). Visited pixels lie two
// away from the image's left, right and top edges, so only the two rows below need spare room.
void MarkAround(uint8_t* marks, int32_t chunks, int32_t x, int32_t y) {
  const int32_t first = (x - kMargin) / kChunk;
  const int32_t last = (x + kMargin) / kChunk;
  uint8_t* row = marks + (y - kMargin) * chunks;
  for (int32_t dy = -kMargin; dy <= kMargin; ++dy, row += chunks) {
    row[first] = 1;
    row[last] = 1;
  }
}

// One sweep over the frozen `work`, deleting in `destination`, visiting the chunks marked in
// `visit` and marking around each deletion in `next`; returns the number deleted.
int32_t Sweep(const uint8_t* work, int32_t W, int32_t H, uint8_t* destination, const uint8_t* visit, uint8_t* next) {
  const int32_t chunks = ChunkCount(W);
  int32_t deleted = 0;
  for (int32_t y = kMargin; y < H; ++y) {
    const uint8_t* up = work + (y - 1) * W;
    const uint8_t* middle = up + W;
    const uint8_t* down = middle + W;  // a spare clear row below the last image row
    for (int32_t c = 0; c < chunks; ++c) {
      if (visit[y * chunks + c] == 0) continue;
      const int32_t begin = c * kChunk < kMargin ? kMargin : c * kChunk;
      const int32_t end = c * kChunk + kChunk > W - kMargin ? W - kMargin : c * kChunk + kChunk;
      if (end - begin == kChunk) {
        uint64_t pixels = 0;
        std::memcpy(&pixels, middle + begin, sizeof pixels);
        if (pixels == 0) continue;  // eight clear pixels: nothing to delete
      }
      int32_t code = Column(up, middle, down, begin - 1) << 3 | Column(up, middle, down, begin) << 6;
      for (int32_t x = begin; x < end; ++x) {
        code = code >> 3 | Column(up, middle, down, x + 1) << 6;
        if (kCandidates[static_cast<size_t>(code)] == 0 || !Deletes(code, middle + x, W)) continue;
        destination[y * W + x] = 0;
        ++deleted;
        MarkAround(next, chunks, x, y);
      }
    }
  }
  return deleted;
}

}  // namespace

size_t PeelMarkBytes(int32_t W, int32_t H) {
  if (W <= 0 || H <= 0) return 0;
  return 2 * static_cast<size_t>(ChunkCount(W)) * static_cast<size_t>(H + kSpareRows);
}

void PeelRidges(const uint8_t* source, int32_t W, int32_t H, uint8_t* destination, uint8_t* work, uint8_t* marks) {
  const size_t area = static_cast<size_t>(W * H);
  std::memcpy(destination, source, area);
  std::memcpy(work, source, area);
  // The last two rows are visited too; what lies below the image reads as clear.
  std::memset(work + area, 0, static_cast<size_t>(kSpareRows * W));
  if (W < 2 * kMargin + 1) return;  // no column to visit
  const size_t mapBytes = PeelMarkBytes(W, H) / 2;
  uint8_t* visit = marks;
  uint8_t* next = marks + mapBytes;
  std::memset(visit, 1, mapBytes);  // the first sweep looks everywhere
  for (;;) {
    std::memset(next, 0, mapBytes);
    if (Sweep(work, W, H, destination, visit, next) == 0) return;
    std::memcpy(work, destination, area);
    std::swap(visit, next);
  }
}

}  // namespace quorix::enhance
