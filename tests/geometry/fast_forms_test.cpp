// The fast forms of the geometry against their plain references: the distance over every pair of
// differences the squares table covers, the relative angle over random and edge vectors, the
// equal-distance order of the relation sort against the exchange sort, and whole relation lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "geometry/integer_geometry.h"
#include "geometry/geometry_steps.h"
#include "geometry/integer_geometry_internal.h"
#include "geometry/relations_internal.h"
#include "base/allocation.h"
#include "base/byte_fields.h"
#include "quorixc.h"
#include "plain_geometry.h"
#include "support/test_data.h"

namespace quorix {
namespace {

Minutia At(int32_t x, int32_t y, int32_t dirX = 0, int32_t dirY = 0) {
  return Minutia{x, y, MinutiaEnding, dirX, dirY};
}

// Newton's iteration as written: from d = s, r = (d + s / d) >> 1 until a step of at most 2.
int32_t WrittenNewton(uint32_t s) {
  if (s == 0) return 0;
  int64_t d = s;
  for (;;) {
    const int64_t r = (d + s / d) >> 1;
    if (std::abs(d - r) <= 2) return static_cast<int32_t>(r);
    d = r;
  }
}

// The shortcut past Newton's iteration is proven by walking every case it is used for.
TEST(FastGeometry, DistanceEqualsNewtonForEveryTableDifference) {
  int32_t differing = 0;
  for (int32_t dx = 0; dx <= 500; ++dx) {
    for (int32_t dy = 0; dy <= 500; ++dy) {
      differing += MinutiaDistance(At(0, 0), At(dx, dy)) != NewtonDistance(At(0, 0), At(dx, dy)) ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
  // Sums that no two table squares make are covered as well: the rule holds for the iteration itself.
  for (uint32_t s = 0; s <= 500000; ++s) ASSERT_EQ(geometry::SquareSumDistanceStep(s), WrittenNewton(s)) << s;
  const int32_t beyond[][2] = {{501, 0}, {0, 501}, {32767, 32767}, {-65535, 65535}, {700, 3}};
  for (const auto& d : beyond) {
    EXPECT_EQ(MinutiaDistance(At(0, 0), At(d[0], d[1])), NewtonDistance(At(0, 0), At(d[0], d[1])));
  }
}

TEST(FastGeometry, RelativeAngleEqualsTheArctangentForm) {
  std::mt19937 random(11);
  struct Range {
    int32_t position;
    int32_t direction;
  };
  // Image-sized captures, direction points on the axes and diagonals, and whole 16-bit FP codes.
  const Range ranges[] = {{400, 25}, {40, 3}, {32767, 32767}};
  for (const Range& range : ranges) {
    std::uniform_int_distribution<int32_t> position(-range.position, range.position);
    std::uniform_int_distribution<int32_t> direction(-range.direction, range.direction);
    for (int32_t i = 0; i < 200000; ++i) {
      const int32_t x = position(random);
      const int32_t y = position(random);
      const Minutia p = At(x, y, x + direction(random), y + direction(random));
      const Minutia q = At(position(random), position(random));
      ASSERT_EQ(RelativeAngle(p, q), test::PlainRelativeAngle(p, q))
          << p.x << "," << p.y << " -> " << p.dirX << "," << p.dirY << " to " << q.x << "," << q.y;
    }
  }
  // Every integer direction and target offset on a small grid: all axes, diagonals and zero vectors.
  for (int32_t ux = -6; ux <= 6; ++ux) {
    for (int32_t uy = -6; uy <= 6; ++uy) {
      for (int32_t vx = -6; vx <= 6; ++vx) {
        for (int32_t vy = -6; vy <= 6; ++vy) {
          const Minutia p = At(100, 100, 100 + ux, 100 + uy);
          const Minutia q = At(100 + vx, 100 + vy);
          ASSERT_EQ(RelativeAngle(p, q), test::PlainRelativeAngle(p, q)) << ux << " " << uy << " " << vx << " " << vy;
        }
      }
    }
  }
}

// The row geometry of relation building, two-lane and scalar, against the plain forms: image-sized
// captures, whole 32767 spans (the largest 32-bit products), long direction vectors, zero vectors.
TEST(FastGeometry, RowGeometryEqualsThePlainForms) {
  std::mt19937 random(23);
  struct Range {
    int32_t low;
    int32_t high;
    int32_t direction;
  };
  const Range ranges[] = {{0, 400, 25}, {0, 30, 2}, {-16383, 16384, 0}, {0, 32767, 0}, {-20000, -20000 + 32767, 0}};
  for (const Range& range : ranges) {
    for (int32_t trial = 0; trial < 60; ++trial) {
      std::uniform_int_distribution<int32_t> position(range.low, range.high);
      std::uniform_int_distribution<int32_t> count(1, 70);
      const int32_t n = count(random);
      std::vector<int32_t> x(n + 1), y(n + 1), ux(n + 1), uy(n + 1);
      std::vector<Minutia> minutiae;
      for (int32_t i = 0; i < n; ++i) {
        x[i] = position(random);
        y[i] = position(random);
        // Direction points inside the span, or a few pixels away when a direction range is given.
        const int32_t dirX = range.direction > 0
                                 ? x[i] + static_cast<int32_t>(random() % (2 * range.direction + 1)) - range.direction
                                 : position(random);
        const int32_t dirY = range.direction > 0
                                 ? y[i] + static_cast<int32_t>(random() % (2 * range.direction + 1)) - range.direction
                                 : position(random);
        ux[i] = dirX - x[i];
        uy[i] = dirY - y[i];
        minutiae.push_back(At(x[i], y[i], dirX, dirY));
      }
      if (range.direction > 0 && n > 2) minutiae[1] = minutiae[0];  // a twin and a zero target vector
      for (int32_t i = 0; i < n; ++i) {
        x[i] = minutiae[i].x;
        y[i] = minutiae[i].y;
        ux[i] = minutiae[i].dirX - x[i];
        uy[i] = minutiae[i].dirY - y[i];
      }
      const NarrowPoints points{x.data(), y.data(), ux.data(), uy.data(), n};
      std::vector<PairGeometry> lanes(n), scalar(n);
      for (int32_t i = 0; i < n; ++i) {
        NarrowRowGeometry(points, i, lanes.data());
        NarrowRowGeometryScalar(points, i, scalar.data());
        for (int32_t j = i + 1; j < n; ++j) {
          const Minutia& p = minutiae[i];
          const Minutia& q = minutiae[j];
          const PairGeometry expected{NewtonDistance(p, q), test::PlainRelativeAngle(p, q),
                                      test::PlainRelativeAngle(q, p)};
          for (const PairGeometry* got : {&lanes[j - i - 1], &scalar[j - i - 1]}) {
            ASSERT_EQ(got->distance, expected.distance) << i << " " << j;
            ASSERT_EQ(got->atFirst, expected.atFirst) << i << " " << j;
            ASSERT_EQ(got->atSecond, expected.atSecond) << i << " " << j;
          }
          const PairGeometry single = NarrowPairGeometry(p, q);
          ASSERT_EQ(single.distance, expected.distance);
          ASSERT_EQ(single.atFirst, expected.atFirst);
          ASSERT_EQ(single.atSecond, expected.atSecond);
        }
      }
    }
  }
}

// Distances entered for targets 0, 1, 2, ... in turn; the targets in the order a sort leaves them.
std::vector<int32_t> SortedTargets(const std::vector<int16_t>& distances, bool fast) {
  std::vector<MinutiaNode> targets(distances.size());
  MinutiaNode node{};
  const auto count = static_cast<int16_t>(distances.size());
  EXPECT_TRUE(ReserveRelations(node, count));
  for (int16_t i = 0; i < count; ++i) AddRelation(node, distances[i], 1, 2, &targets[i]);
  if (fast) {
    RelationSortRoom room{};
    EXPECT_TRUE(ReserveSortRoom(room, count));
    SortRelationsFast(node, room);
    ReleaseSortRoom(room);
  } else {
    SortRelations(node);
  }
  std::vector<int32_t> order;
  for (int16_t i = 0; i < node.relationCount; ++i)
    order.push_back(static_cast<int32_t>(node.relations[i].target - targets.data()));
  ReleaseArray(node.relations);
  return order;
}

TEST(FastGeometry, RankSortLeavesTheExchangeSortOrder) {
  std::mt19937 random(3);
  // Few distinct values make long runs of ties; lengths past the rank limit take the long form.
  const int32_t spreads[] = {1, 2, 3, 5, 12, 40, 700, 65535};
  for (int32_t spread : spreads) {
    std::uniform_int_distribution<int32_t> value(-spread / 2, (spread + 1) / 2);
    for (int32_t length = 0; length <= 300; length += length < 24 ? 1 : 23) {
      for (int32_t trial = 0; trial < 20; ++trial) {
        std::vector<int16_t> distances;
        for (int32_t i = 0; i < length; ++i) distances.push_back(static_cast<int16_t>(value(random)));
        ASSERT_EQ(SortedTargets(distances, true), SortedTargets(distances, false))
            << "spread " << spread << ", length " << length;
      }
    }
  }
  // Lists of FP codes with thousands of minutiae: all equal, a few values (runs of hundreds with many
  // smaller relations between them), and nearly distinct.
  for (int32_t spread : {1, 3, 40, 2000, 65535}) {
    std::uniform_int_distribution<int32_t> value(-spread / 2, (spread + 1) / 2);
    for (int32_t length : {257, 600, 2500}) {
      std::vector<int16_t> distances;
      for (int32_t i = 0; i < length; ++i) distances.push_back(static_cast<int16_t>(value(random)));
      ASSERT_EQ(SortedTargets(distances, true), SortedTargets(distances, false))
          << "spread " << spread << ", length " << length;
    }
  }
  // The documented cases: 3, 3, 1 to P, Q, R ends R, Q, P.
  EXPECT_EQ(SortedTargets({3, 3, 1}, true), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(SortedTargets({2, 2, 2, 1}, true), (std::vector<int32_t>{3, 1, 2, 0}));
}

// A capture built both ways holds the same relations in the same order.
void ExpectSameRelations(std::vector<Minutia> minutiae) {
  const auto n = static_cast<int16_t>(minutiae.size());
  Capture fast{AllocateArray<MinutiaNode>(n), n};
  Capture plain{AllocateArray<MinutiaNode>(n), n};
  ASSERT_NE(fast.nodes, nullptr);
  ASSERT_NE(plain.nodes, nullptr);
  ASSERT_TRUE(BuildCaptureNodes(fast, minutiae.data(), n));
  for (int16_t i = 0; i < n; ++i) plain.nodes[i] = MinutiaNode{&minutiae[i], nullptr, 0};
  ASSERT_TRUE(test::PlainBuildRelations(plain));
  for (int16_t i = 0; i < n; ++i) {
    ASSERT_EQ(fast.nodes[i].relationCount, plain.nodes[i].relationCount);
    for (int16_t r = 0; r < fast.nodes[i].relationCount; ++r) {
      const Relation& a = fast.nodes[i].relations[r];
      const Relation& b = plain.nodes[i].relations[r];
      ASSERT_EQ(a.distance, b.distance) << "node " << i << " relation " << r;
      ASSERT_EQ(a.angleAtOwner, b.angleAtOwner) << "node " << i << " relation " << r;
      ASSERT_EQ(a.angleAtTarget, b.angleAtTarget) << "node " << i << " relation " << r;
      ASSERT_EQ(a.target - fast.nodes, b.target - plain.nodes) << "node " << i << " relation " << r;
    }
  }
  ReleaseCaptureNodes(fast);
  ReleaseCaptureNodes(plain);
}

TEST(FastGeometry, RelationListsEqualThePlainBuilding) {
  std::mt19937 random(17);
  // Dense grids give many equal distances; wide ranges reach past the squares table.
  const int32_t extents[] = {12, 60, 400, 20000};
  for (int32_t extent : extents) {
    std::uniform_int_distribution<int32_t> coordinate(0, extent);
    std::uniform_int_distribution<int32_t> offset(-20, 20);
    for (int32_t count : {0, 1, 2, 3, 17, 60, 270, 700}) {
      std::vector<Minutia> minutiae;
      for (int32_t i = 0; i < count; ++i) {
        const int32_t x = coordinate(random);
        const int32_t y = coordinate(random);
        minutiae.push_back(At(x, y, x + offset(random), y + offset(random)));
      }
      ExpectSameRelations(minutiae);
    }
  }
}

// Real minutiae in long lists: the FP codes of shared prints laid side by side as one capture, the
// way a tiled large image gives them, and FP codes spread over the whole 16-bit plane.
TEST(FastGeometry, LongRealListsEqualThePlainBuilding) {
  const std::filesystem::path dir = test::FingerprintSetDir(test::FingerprintSets().front());
  if (!test::HaveDir(dir)) GTEST_SKIP() << "shared prints absent";
  std::vector<Minutia> tiled;
  std::vector<Minutia> spread;
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
  int32_t tile = 0;
  for (const char* name : {"101_1", "101_2", "102_1", "103_3", "104_1", "105_2", "106_1", "107_4"}) {
    const test::GreyImage image = test::ReadPgm(dir / (std::string(name) + ".pgm"));
    const int16_t length = CreateFPCode(image.pixels.data(), image.width, image.height, code.data());
    ASSERT_GT(length, 0) << name;
    const int32_t count = ReadI16(code.data() + 7);
    const int32_t dx = (tile % 4) * image.width;
    const int32_t dy = (tile / 4) * image.height;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* record = code.data() + 9 + 8 * i;
      const Minutia m = At(ReadI16(record), ReadI16(record + 2), ReadI16(record + 4), ReadI16(record + 6));
      tiled.push_back(At(m.x + dx, m.y + dy, m.dirX + dx, m.dirY + dy));
      spread.push_back(At(m.x * 60 - 16000, m.y * 60 - 16000, m.dirX * 60 - 16000, m.dirY * 60 - 16000));
    }
    ++tile;
  }
  ASSERT_GT(tiled.size(), 257u);
  ExpectSameRelations(tiled);
  ExpectSameRelations(spread);
}

}  // namespace
}  // namespace quorix
