// Deletes the corner pixels of 4-connected staircases: a pixel with one horizontal and one
// vertical neighbour set, the other two clear and the diagonal between the clear ones clear. The
// two set neighbours still touch diagonally, so the line stays 8-connected.
#include <cstring>

#include "enhance/ridge_planes.h"
#include "enhance/stages.h"

namespace quorix::enhance {

void RemoveStaircase(const uint8_t* source, int32_t W, int32_t H, uint8_t* destination) {
  if (source != destination) std::memcpy(destination, source, static_cast<size_t>(W * H));
  for (int32_t y = 1; y < H - 1; ++y) {
    for (int32_t x = 1; x < W - 1; ++x) {
      uint8_t* p = destination + y * W + x;
      if (*p == 0) continue;
      const bool l = p[-1] != 0, r = p[1] != 0, u = p[-W] != 0, d = p[W] != 0;
      const bool ul = p[-W - 1] != 0, ur = p[-W + 1] != 0, dl = p[W - 1] != 0, dr = p[W + 1] != 0;
      if ((l && u && !r && !d && !dr) || (l && d && !r && !u && !ur) || (r && d && !l && !u && !ul) ||
          (r && u && !l && !d && !dl)) {
        *p = 0;  // in place: later pixels see the deletion
      }
    }
  }
}

void RemoveStaircasePlane(const RidgePlane& plane) {
  SequentialPlanePass(
      plane, [](uint64_t u, uint64_t ur, uint64_t r, uint64_t dr, uint64_t d, uint64_t dl, uint64_t ul) {
        // With L clear the set pair is R and D or R and U; with L set, L and U or L and D.
        return LeftChoice{(r & d & ~u & ~ul) | (r & u & ~d & ~dl), (u & ~r & ~d & ~dr) | (d & ~r & ~u & ~ur)};
      });
}

}  // namespace quorix::enhance
