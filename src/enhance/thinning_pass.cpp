// One sequential thinning pass: a ridge pixel with 2 to 7 set neighbours and exactly one
// clear-to-set step around it is a simple boundary pixel and goes. Deletions are seen at once by
// the pixels visited after them, which is what keeps two-pixel ridges connected.
#include <cstring>

#include "enhance/ridge_planes.h"
#include "enhance/stages.h"

namespace quorix::enhance {
namespace {

// Of eight pixel masks, those set in at least one and in at least two.
struct Tally {
  uint64_t any = 0;
  uint64_t many = 0;
  void Add(uint64_t m) {
    many |= any & m;
    any |= m;
  }
};

// The rule for 64 pixels, the ring U, UR, R, DR, D, DL, L, UL walked once around each.
uint64_t SimpleBoundary(uint64_t u, uint64_t ur, uint64_t r, uint64_t dr, uint64_t d, uint64_t dl, uint64_t l,
                        uint64_t ul) {
  const uint64_t ring[8] = {u, ur, r, dr, d, dl, l, ul};
  Tally neighbours;
  Tally steps;  // clear followed by set
  for (int32_t k = 0; k < 8; ++k) {
    neighbours.Add(ring[k]);
    steps.Add(~ring[k] & ring[(k + 1) % 8]);
  }
  const uint64_t all = u & ur & r & dr & d & dl & l & ul;
  return neighbours.many & ~all & steps.any & ~steps.many;
}

}  // namespace

void ThinningPass(const uint8_t* source, int32_t W, int32_t H, uint8_t* destination) {
  if (source != destination) std::memcpy(destination, source, static_cast<size_t>(W * H));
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

void ThinningPassPlane(const RidgePlane& plane) {
  SequentialPlanePass(plane,
                      [](uint64_t u, uint64_t ur, uint64_t r, uint64_t dr, uint64_t d, uint64_t dl, uint64_t ul) {
                        return LeftChoice{SimpleBoundary(u, ur, r, dr, d, dl, 0, ul),
                                          SimpleBoundary(u, ur, r, dr, d, dl, ~uint64_t{0}, ul)};
                      });
}

}  // namespace quorix::enhance
