#include "plain_forms.h"

#include <cstring>
#include <vector>

#include "enhance/stages.h"

namespace quorix::test {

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
              if (x + dx < 0 || x + dx >= W || y + dy < 0 || y + dy >= H) continue;
              response += kernel[(dy + 5) * 10 + (dx + 5)] * image[(y + dy) * W + x + dx];
            }
          }
          responses[static_cast<size_t>((y - by * B) * B + (x - bx * B))] = response;
        }
      }
      enhance::BinarizeBlock(responses.data(), B, filtered, W, bx * B, by * B);
    }
  }
}

namespace {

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
  if ((dl && !l && !d) || (ul && !l && !u) || (dr && !d && !r) || (ur && !r && !u)) return false;
  return (at(-2, 0) && ul && l && dl && !r) || (at(2, 0) && ur && r && dr && !l) || (at(0, 2) && dl && d && dr && !u) ||
         (at(0, -2) && ul && u && ur && !d) || (l && dl && d && at(-2, 1) && at(-1, 2) && !r && !ur && !u) ||
         (l && ul && u && at(-2, -1) && at(-1, -2) && !d && !dr && !r) ||
         (r && dr && d && at(2, 1) && at(1, 2) && !ul && !l && !u) ||
         (r && ur && u && at(2, -1) && at(1, -2) && !l && !dl && !d);
}

}  // namespace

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

}  // namespace quorix::test
