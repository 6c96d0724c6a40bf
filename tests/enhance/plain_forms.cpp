/*
 * Reference forms of the enhancement stages, written straight from their rules for tests to
 * compare the library's fast paths against. PlainOrientationField fills the block mask from
 * gradient moments. PlainSegmentForeground only clears entries of a mask it is given.
 * PlainGaborBinarize filters the blocks whose mask is 1 and leaves every other pixel 0.
 * PlainThinRidges chains PlainPeelRidges with the library's thinning and staircase passes.
 */
#include "plain_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "enhance/stages.h"

namespace quorix::test {

// Maps the minimum to low and the maximum to high linearly, with truncation: for 100, 150, 200
// with high 255 and low 0, the value 150 gives 50 × 255 / 100 = 127.
void PlainStretchContrast(const uint8_t* source, uint8_t* destination, int32_t count, int32_t high, int32_t low) {
  if (count <= 0) return;
  int32_t minimum = source[0];
  int32_t maximum = source[0];
  for (int32_t i = 0; i < count; ++i) {
    minimum = std::min<int32_t>(minimum, source[i]);
    maximum = std::max<int32_t>(maximum, source[i]);
  }
  // A flat range would divide by zero, so destination is left untouched.
  if (maximum == minimum) return;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t scaled = int64_t{source[i] - minimum} * (high - low) / (maximum - minimum);
    destination[i] = static_cast<uint8_t>(low + scaled);
  }
}

void PlainOrientationField(const uint8_t* image, int32_t W, int32_t H, int32_t B, int32_t* orientationField,
                           uint8_t* blockMask) {
  std::vector<int32_t> gx(static_cast<size_t>(W * H), 0);
  std::vector<int32_t> gy(static_cast<size_t>(W * H), 0);
  auto at = [&](int32_t x, int32_t y) { return int32_t{image[y * W + x]}; };
  // Only interior pixels get gradients; the one-pixel border keeps gradient 0.
  for (int32_t y = 1; y <= H - 2; ++y) {
    for (int32_t x = 1; x <= W - 2; ++x) {
      gx[static_cast<size_t>(y * W + x)] = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
                                           (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
      gy[static_cast<size_t>(y * W + x)] = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                                           (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
    }
  }
  const int32_t bw = W / B;
  const int32_t bh = H / B;
  std::vector<double> cos2(static_cast<size_t>(bw * bh));
  std::vector<double> sin2(static_cast<size_t>(bw * bh));
  for (int32_t b = 0; b < bw * bh; ++b) {
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    for (int32_t y = (b / bw) * B; y < (b / bw) * B + B; ++y) {
      for (int32_t x = (b % bw) * B; x < (b % bw) * B + B; ++x) {
        const int32_t i = y * W + x;
        sxx += gx[static_cast<size_t>(i)] * gx[static_cast<size_t>(i)];
        syy += gy[static_cast<size_t>(i)] * gy[static_cast<size_t>(i)];
        sxy += gx[static_cast<size_t>(i)] * gy[static_cast<size_t>(i)];
      }
    }
    // A block is background only when all three moment sums are exactly zero.
    blockMask[b] = sxx == 0.0 && syy == 0.0 && sxy == 0.0 ? 0 : 1;
    if (blockMask[b] == 0) continue;
    // The quarter turn puts phi along the ridges. Storing cos and sin of 2·phi lets directions
    // 180° apart add rather than cancel in the averaging below.
    const double phi = 0.5 * std::atan2(2.0 * sxy, sxx - syy) + 1.5707963267948966;
    cos2[static_cast<size_t>(b)] = std::cos(2.0 * phi);
    sin2[static_cast<size_t>(b)] = std::sin(2.0 * phi);
  }
  // Sums over the 5 × 5 blocks around each block that lie in the grid and have mask 1. A block of
  // mask 0 still gets its neighbours' orientation, but it is never set back to 1.
  for (int32_t bx = 0; bx < bw; ++bx) {
    for (int32_t by = 0; by < bh; ++by) {
      double sumCos = 0.0;
      double sumSin = 0.0;
      for (int32_t dx = -2; dx <= 2; ++dx) {
        for (int32_t dy = -2; dy <= 2; ++dy) {
          const int32_t nx = bx + dx;
          const int32_t ny = by + dy;
          if (nx < 0 || nx >= bw || ny < 0 || ny >= bh || blockMask[ny * bw + nx] == 0) continue;
          sumCos += cos2[static_cast<size_t>(ny * bw + nx)];
          sumSin += sin2[static_cast<size_t>(ny * bw + nx)];
        }
      }
      // The block is cleared, and its orientation entry keeps whatever it held.
      if (sumCos == 0.0 && sumSin == 0.0) {
        blockMask[by * bw + bx] = 0;
        continue;
      }
      // The angle is in degrees, truncated toward zero. Vertical ridges sum onto the negative
      // cosine axis, where a near-zero sine decides between values near 90 and near -90.
      orientationField[by * bw + bx] = static_cast<int32_t>((std::atan2(sumSin, sumCos) * 0.5) * 57.29577951308232);
    }
  }
}

// The threshold is the mean absolute deviation from the truncated global mean, divided by divisor.
// A flat image gives a threshold of 0, which no block's deviation falls below, so its mask is
// unchanged.
void PlainSegmentForeground(const uint8_t* image, int32_t W, int32_t H, int32_t B, uint8_t* blockMask, double divisor) {
  const int32_t area = W * H;
  int64_t sum = 0;
  for (int32_t i = 0; i < area; ++i) sum += image[i];
  const int64_t mean = sum / area;
  int64_t spread = 0;
  for (int32_t i = 0; i < area; ++i) spread += std::abs(image[i] - mean);
  const auto threshold = static_cast<int32_t>(static_cast<double>(spread / area) / divisor);
  const int32_t bw = W / B;
  const int32_t bh = H / B;
  for (int32_t bx = 0; bx < bw; ++bx) {
    for (int32_t by = 0; by < bh; ++by) {
      const int32_t x0 = bx * B;
      const int32_t y0 = by * B;
      int32_t blockSum = 0;
      for (int32_t y = y0; y < y0 + B; ++y) {
        for (int32_t x = x0; x < x0 + B; ++x) blockSum += image[y * W + x];
      }
      const int32_t blockMean = blockSum / (B * B);
      int32_t deviation = 0;
      for (int32_t y = y0; y < y0 + B; ++y) {
        for (int32_t x = x0; x < x0 + B; ++x) deviation += std::abs(image[y * W + x] - blockMean);
      }
      if (deviation / (B * B) >= threshold) continue;
      // With B 16 and 31 columns, (B − 1) × 31 − 1 = 464 puts the last two columns (x0 464 and
      // 480) in the band. Grids of fewer than 15 columns or rows have no far band, only the
      // outside-the-grid test below.
      bool clear = x0 <= B || x0 >= (B - 1) * bw - 1 || y0 <= B || y0 >= (B - 1) * bh - 1;
      const int32_t neighbours[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
      for (const auto& n : neighbours) {
        const int32_t nx = bx + n[0];
        const int32_t ny = by + n[1];
        // The mask is read while it is being rewritten, and the scan runs column by column. A
        // block cleared earlier can therefore let a later low-contrast neighbour go, but not the
        // reverse.
        clear = clear || nx < 0 || nx >= bw || ny < 0 || ny >= bh || blockMask[ny * bw + nx] == 0;
      }
      if (clear) blockMask[by * bw + bx] = 0;
    }
  }
}

void PlainGaborBinarize(const uint8_t* image, uint8_t* filtered, const int32_t* orientationField,
                        const int32_t* frequencyField, const uint8_t* blockMask, int32_t B, int32_t W, int32_t H) {
  std::memset(filtered, 0, static_cast<size_t>(W * H));
  std::vector<int32_t> responses(static_cast<size_t>(B * B));
  int32_t kernel[enhance::kGaborKernelSize];
  const int32_t bw = W / B;
  const int32_t bh = H / B;
  for (int32_t by = 0; by < bh; ++by) {
    for (int32_t bx = 0; bx < bw; ++bx) {
      const int32_t b = by * bw + bx;
      if (blockMask[b] == 0) continue;
      enhance::BuildGaborKernel(orientationField[b], frequencyField[b], kernel);
      for (int32_t y = by * B; y < by * B + B; ++y) {
        for (int32_t x = bx * B; x < bx * B + B; ++x) {
          int32_t response = 0;
          for (int32_t dy = -5; dy <= 4; ++dy) {
            for (int32_t dx = -5; dx <= 4; ++dx) {
              // Taps outside the image are skipped, not padded.
              if (x + dx < 0 || x + dx >= W || y + dy < 0 || y + dy >= H) continue;
              response += kernel[(dy + 5) * 10 + (dx + 5)] * image[(y + dy) * W + x + dx];
            }
          }
          responses[static_cast<size_t>((y - by * B) * B + (x - bx * B))] = response;
        }
      }
      // BinarizeBlock gets the whole block's responses and writes its pixels starting at the
      // block's origin.
      enhance::BinarizeBlock(responses.data(), B, filtered, W, bx * B, by * B);
    }
  }
}

namespace {

// Rows at or below H read clear; the sweep limits keep every other read inside the image.
struct Frozen {
  const std::vector<uint8_t>& pixels;
  int32_t W;
  int32_t H;
  int32_t x;
  int32_t y;
  bool operator()(int32_t dx, int32_t dy) const {
    return y + dy < H && pixels[static_cast<size_t>((y + dy) * W + x + dx)] == 255;
  }
};

bool Deletes(const Frozen& at) {
  const bool l = at(-1, 0), r = at(1, 0), u = at(0, -1), d = at(0, 1);
  const bool ul = at(-1, -1), ur = at(1, -1), dl = at(-1, 1), dr = at(1, 1);
  // If a set diagonal has both of the orthogonal neighbours between it and this pixel clear,
  // deleting this pixel would cut it off.
  if ((dl && !l && !d) || (ul && !l && !u) || (dr && !d && !r) || (ur && !r && !u)) return false;
  return (at(-2, 0) && ul && l && dl && !r) || (at(2, 0) && ur && r && dr && !l) || (at(0, 2) && dl && d && dr && !u) ||
         (at(0, -2) && ul && u && ur && !d) || (l && dl && d && at(-2, 1) && at(-1, 2) && !r && !ur && !u) ||
         (l && ul && u && at(-2, -1) && at(-1, -2) && !d && !dr && !r) ||
         (r && dr && d && at(2, 1) && at(1, 2) && !ul && !l && !u) ||
         (r && ur && u && at(2, -1) && at(1, -2) && !l && !dl && !d);
}

}  // namespace

// Deletions are decided on work, the state before the sweep, and written only to destination.
// Sweeps repeat until one deletes nothing. The visited range never touches the top two rows or the
// two outer columns on each side. Images narrower than 5 or lower than 3 are just copied.
void PlainPeelRidges(const uint8_t* source, int32_t W, int32_t H, uint8_t* destination) {
  std::memcpy(destination, source, static_cast<size_t>(W * H));
  std::vector<uint8_t> work(source, source + W * H);
  for (;;) {
    bool deleted = false;
    for (int32_t y = 2; y <= H - 1; ++y) {
      for (int32_t x = 2; x <= W - 3; ++x) {
        if (work[static_cast<size_t>(y * W + x)] != 255) continue;
        if (Deletes(Frozen{work, W, H, x, y})) {
          destination[y * W + x] = 0;
          deleted = true;
        }
      }
    }
    if (!deleted) return;
    work.assign(destination, destination + W * H);
  }
}

// Runs the plain peeling, then the library's thinning pass and staircase removal, each into its
// own buffer.
void PlainThinRidges(const uint8_t* filtered, int32_t W, int32_t H, uint8_t* working) {
  std::vector<uint8_t> peeled(static_cast<size_t>(W * H));
  PlainPeelRidges(filtered, W, H, peeled.data());
  std::vector<uint8_t> thinned(peeled.size());
  enhance::ThinningPass(peeled.data(), W, H, thinned.data());
  enhance::RemoveStaircase(thinned.data(), W, H, working);
}

}  // namespace quorix::test
