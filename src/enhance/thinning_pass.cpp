// One sequential thinning pass: a ridge pixel with 2 to 7 set neighbours and exactly one
// clear-to-set step around it is a simple boundary pixel and goes. Deletions are seen at once by
// the pixels visited after them, which is what keeps two-pixel ridges connected.
#include <cstring>

#include "enhance/stages.h"

namespace quorix::enhance {

void ThinningPass(const uint8_t* source, int32_t W, int32_t H, uint8_t* destination) {
  std::memcpy(destination, source, static_cast<size_t>(W * H));
  for (int32_t y = 1; y < H - 1; ++y) {
    for (int32_t x = 1; x < W - 1; ++x) {
      const uint8_t* p = destination + y * W + x;
      if (*p == 0) continue;
      // U, UR, R, DR, D, DL, L, UL: once around P.
      const bool ring[8] = {p[-W] != 0, p[-W + 1] != 0, p[1] != 0,  p[W + 1] != 0,
                            p[W] != 0,  p[W - 1] != 0,  p[-1] != 0, p[-W - 1] != 0};
      int32_t neighbours = 0;
      int32_t steps = 0;
      for (int32_t k = 0; k < 8; ++k) {
        neighbours += ring[k] ? 1 : 0;
        steps += (!ring[k] && ring[(k + 1) % 8]) ? 1 : 0;
      }
      if (neighbours >= 2 && neighbours <= 7 && steps == 1) destination[y * W + x] = 0;
    }
  }
}

}  // namespace quorix::enhance
