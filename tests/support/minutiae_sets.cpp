/*
 * Deterministic minutiae sets for the pair matcher's tests. SeededMinutiae draws points from a
 * small fixed generator and keeps only those at least 12 pixels from every point kept so far.
 * Moved turns such a set about (150, 180), shifts it, and re-rounds every direction point.
 * FPCodeOf packs a set into a kind-1 FP code and seals it, so the same seed gives the same bytes
 * on every platform.
 */
#include "support/minutiae_sets.h"

#include <cmath>

#include "base/byte_fields.h"
#include "support/engine_fixture.h"

namespace quorix::test {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kDirectionReach = 10;  // pixels from a minutia to its direction point

// A small linear congruential generator: the same sets on every platform.
struct Seeded {
  uint32_t state;
  uint32_t Next(uint32_t range) {
    state = state * 1664525u + 1013904223u;
    // The low eight bits of the state are dropped before the modulo; Next(300) gives 0..299, so x
    // lands in 20..319.
    return (state >> 8) % range;
  }
};

}  // namespace

std::vector<match::PointMinutia> SeededMinutiae(uint32_t seed, int32_t count) {
  Seeded random{seed};
  std::vector<match::PointMinutia> minutiae;
  while (static_cast<int32_t>(minutiae.size()) < count) {
    const int32_t x = 20 + static_cast<int32_t>(random.Next(300));
    const int32_t y = 20 + static_cast<int32_t>(random.Next(360));
    bool apart = true;
    for (const match::PointMinutia& m : minutiae) {
      // Squared distances are compared with 12 squared, so no square root is needed: points
      // (20,20) and (30,25) give 100 + 25 = 125 < 144 and the second one is rejected.
      if ((m.x - x) * (m.x - x) + (m.y - y) * (m.y - y) < 144) apart = false;
    }
    // The angle is drawn before the rejection test, so every attempt uses three draws; moving this
    // below the continue would change every set made from a given seed.
    const double angle = random.Next(360) * kPi / 180.0;
    if (!apart) continue;
    // The direction point lies kDirectionReach pixels from the minutia along the angle; at 90
    // degrees, (x, y) gets (x, y + 10).
    minutiae.push_back({x, y, x + static_cast<int32_t>(std::lround(kDirectionReach * std::cos(angle))),
                        y + static_cast<int32_t>(std::lround(kDirectionReach * std::sin(angle)))});
  }
  return minutiae;
}

std::vector<match::PointMinutia> Moved(const std::vector<match::PointMinutia>& minutiae, double degrees, int32_t dx,
                                       int32_t dy) {
  // Example: at 90 degrees, c = 0 and s = 1, so (160, 180) turns to (150, 190) before (dx, dy) is
  // added.
  const double c = std::cos(degrees * kPi / 180.0), s = std::sin(degrees * kPi / 180.0);
  auto turn = [&](int32_t x, int32_t y, int32_t& tx, int32_t& ty) {
    const double rx = x - 150.0, ry = y - 180.0;
    tx = static_cast<int32_t>(std::lround(150.0 + rx * c - ry * s)) + dx;
    ty = static_cast<int32_t>(std::lround(180.0 + rx * s + ry * c)) + dy;
  };
  std::vector<match::PointMinutia> moved;
  for (const match::PointMinutia& m : minutiae) {
    match::PointMinutia t{};
    turn(m.x, m.y, t.x, t.y);
    // The direction point is placed again at the same reach, as an extractor measures it afresh.
    const double direction = std::atan2(m.dirY - m.y, m.dirX - m.x) + degrees * kPi / 180.0;
    // Rounding the fresh direction point keeps it at whole pixels, about 10 pixels from the turned
    // position.
    t.dirX = t.x + static_cast<int32_t>(std::lround(kDirectionReach * std::cos(direction)));
    t.dirY = t.y + static_cast<int32_t>(std::lround(kDirectionReach * std::sin(direction)));
    moved.push_back(t);
  }
  return moved;
}

std::vector<uint8_t> FPCodeOf(const std::vector<match::PointMinutia>& minutiae) {
  // The code is a 9-byte header followed by 8 bytes per minutia: three minutiae give 33 bytes.
  // Bytes 0..3 are left for the CRC, byte 4 holds the kind, 5..6 the total length and 7..8 the
  // count.
  std::vector<uint8_t> bytes(9 + 8 * minutiae.size());
  bytes[4] = 1;
  WriteU16(bytes.data() + 5, static_cast<uint16_t>(bytes.size()));
  WriteU16(bytes.data() + 7, static_cast<uint16_t>(minutiae.size()));
  for (std::size_t i = 0; i < minutiae.size(); ++i) {
    uint8_t* r = bytes.data() + 9 + 8 * i;
    WriteI16(r, static_cast<int16_t>(minutiae[i].x));
    WriteI16(r + 2, static_cast<int16_t>(minutiae[i].y));
    WriteI16(r + 4, static_cast<int16_t>(minutiae[i].dirX));
    WriteI16(r + 6, static_cast<int16_t>(minutiae[i].dirY));
  }
  // SealFPCode reads the total length at offset 5, so it has to run after the header is written.
  SealFPCode(bytes);
  return bytes;
}

}  // namespace quorix::test
