// The builder's indexed row search against the plain correspondence test, for each way the index can
// cut the relations (by distance alone, or by all three values as large captures are): hand-made
// lists with many ties and extreme values under every kind of tolerance, captures built from random
// and lattice minutiae with moved copies that really correspond, and large noise captures.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/allocation.h"
#include "builder_fixtures.h"
#include "plain_correspondence.h"
#include "template/capture_index.h"

namespace quorix {
namespace {

using test::BuilderHolder;
using test::HandCapture;
using test::IndexedRows;
using test::MakeCapture;
using test::RandomCapture;
using test::Spread;

constexpr IndexCut kCuts[] = {IndexCut::BySize, IndexCut::DistanceOnly, IndexCut::AllValues};

int32_t Found(const std::vector<int16_t>& rows) {
  int32_t found = 0;
  for (int16_t row : rows) found += row >= 0 ? 1 : 0;
  return found;
}

// Random tables and live captures: ties of types, empty lists, values far out of range, every kind
// of tolerance.
TEST(IndexedRows, EveryCutGivesThePlainRowsOnHandMadeLists) {
  std::mt19937 random(29);
  const Spread spreads[] = {{30, 20, 12}, {60, 40, 30}, {700, 360, 40}};
  const int16_t tolerances[][3] = {{9, 9, 9},         {0, 0, 0},  {30, 5, 60},       {32767, 9, 9},
                                   {9, 32767, 32767}, {9, -1, 9}, {2000, 300, 20000}};
  int32_t found = 0;
  for (const Spread& spread : spreads) {
    for (const auto& tolerance : tolerances) {
      for (int32_t trial = 0; trial < 12; ++trial) {
        BuilderHolder holder;
        TemplateBuilder& builder = holder.builder;
        builder.distanceTolerance = tolerance[0];
        builder.angleAtOwnerTolerance = tolerance[1];
        builder.angleAtTargetTolerance = tolerance[2];
        // Earlier captures make a table of several columns; StageLoad places without scoring.
        std::vector<std::unique_ptr<HandCapture>> columns;
        for (int32_t c = 0; c < 1 + trial % 4; ++c) {
          columns.push_back(RandomCapture(random, 1 + static_cast<int32_t>(random() % 25), spread));
          ASSERT_EQ(RunBuilderStage(builder, columns.back()->capture, StageLoad), 0);
        }
        // Now and then a live capture past the size from which the index cuts by all three values.
        const auto nodes = static_cast<int32_t>(trial % 6 == 5 ? 190 + random() % 70 : random() % 40);
        auto live = RandomCapture(random, nodes, spread);
        const std::vector<int16_t> plain = test::PlainFindMatchingRows(builder, live->capture);
        for (IndexCut cut : kCuts) {
          ASSERT_EQ(IndexedRows(builder, live->capture, cut), plain)
              << "cut " << static_cast<int>(cut) << ", tolerances " << tolerance[0] << " " << tolerance[1] << " "
              << tolerance[2] << ", spread " << spread.distances << ", " << nodes << " nodes";
        }
        found += Found(plain);
      }
    }
  }
  EXPECT_GT(found, 300) << "the cases must reach rows, not only miss them";
}

// Minutiae with their built relations, released with the fixture.
struct BuiltCapture {
  std::vector<Minutia> minutiae;
  Capture capture{};
  explicit BuiltCapture(std::vector<Minutia> points) : minutiae(std::move(points)) {
    const auto n = static_cast<int16_t>(minutiae.size());
    capture.nodes = AllocateArray<MinutiaNode>(n);
    EXPECT_NE(capture.nodes, nullptr);
    EXPECT_TRUE(BuildCaptureNodes(capture, minutiae.data(), n));
  }
  ~BuiltCapture() { ReleaseCaptureNodes(capture); }
  BuiltCapture(const BuiltCapture&) = delete;
  BuiltCapture& operator=(const BuiltCapture&) = delete;
};

// `count` minutiae scattered over a side x side square (or on a lattice of `pitch`, all pointing the
// same way, which makes equal distances and angles everywhere).
std::vector<Minutia> Minutiae(std::mt19937& random, int32_t count, int32_t side, int32_t pitch) {
  std::uniform_int_distribution<int32_t> position(0, side - 1);
  std::uniform_int_distribution<int32_t> offset(-20, 20);
  std::vector<Minutia> minutiae;
  const int32_t perRow = pitch > 0 ? side / pitch : 0;
  for (int32_t i = 0; i < count; ++i) {
    Minutia m{};
    m.type = random() % 2 ? MinutiaEnding : MinutiaBifurcation;
    if (pitch > 0) {
      m.x = (i % perRow) * pitch;
      m.y = (i / perRow) * pitch;
      m.dirX = m.x + 15;
      m.dirY = m.y + 4;
    } else {
      m.x = position(random);
      m.y = position(random);
      m.dirX = m.x + offset(random);
      m.dirY = m.y + offset(random);
    }
    minutiae.push_back(m);
  }
  return minutiae;
}

// The same finger placed again: moved, each point off by a pixel now and then, some minutiae lost
// and some new ones, so that rows are really found.
std::vector<Minutia> MovedCopy(std::mt19937& random, const std::vector<Minutia>& original, int32_t side) {
  std::uniform_int_distribution<int32_t> jitter(-1, 1);
  const int32_t dx = static_cast<int32_t>(random() % 30);
  const int32_t dy = static_cast<int32_t>(random() % 30);
  std::vector<Minutia> copy;
  for (const Minutia& m : original) {
    if (random() % 8 == 0) continue;
    const int32_t jx = random() % 4 == 0 ? jitter(random) : 0;
    copy.push_back(Minutia{m.x + dx + jx, m.y + dy, m.type, m.dirX + dx, m.dirY + dy + jitter(random)});
  }
  const std::vector<Minutia> extra = Minutiae(random, static_cast<int32_t>(original.size() / 8), side, 0);
  copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(copy.size() / 2), extra.begin(), extra.end());
  return copy;
}

TEST(IndexedRows, EveryCutGivesThePlainRowsOnBuiltCaptures) {
  std::mt19937 random(43);
  struct Case {
    const char* name;
    int32_t count;
    int32_t side;
    int32_t pitch;
  };
  const Case cases[] = {{"scattered", 60, 300, 0}, {"crowded", 70, 120, 0}, {"lattice", 64, 160, 20}};
  for (const Case& c : cases) {
    int32_t found = 0;
    for (int32_t trial = 0; trial < 3; ++trial) {
      BuilderHolder holder;
      const std::vector<Minutia> first = Minutiae(random, c.count, c.side, c.pitch);
      std::vector<std::unique_ptr<BuiltCapture>> captures;
      captures.push_back(std::make_unique<BuiltCapture>(first));
      ASSERT_EQ(RunBuilderStage(holder.builder, captures.back()->capture, StageEnroll), 0);
      for (int32_t k = 1; k < 4; ++k) {
        captures.push_back(std::make_unique<BuiltCapture>(MovedCopy(random, first, c.side)));
        const Capture& live = captures.back()->capture;
        const std::vector<int16_t> plain = test::PlainFindMatchingRows(holder.builder, live);
        for (IndexCut cut : kCuts) {
          ASSERT_EQ(IndexedRows(holder.builder, live, cut), plain) << c.name << " capture " << k;
        }
        found += Found(plain);
        ASSERT_GE(RunBuilderStage(holder.builder, captures.back()->capture, StageEnroll), 0);
      }
    }
    EXPECT_GT(found, 100) << c.name;
  }
}

// Captures of hundreds of minutiae, as noise images give: the three-value cut the library takes for
// them finds the rows the distance cut finds (itself equal to the plain test above).
TEST(IndexedRows, LargeCapturesFindTheRowsOfTheDistanceCut) {
  std::mt19937 random(47);
  BuilderHolder holder;
  const std::vector<Minutia> first = Minutiae(random, 300, 560, 0);
  std::vector<std::unique_ptr<BuiltCapture>> captures;
  captures.push_back(std::make_unique<BuiltCapture>(first));
  ASSERT_EQ(RunBuilderStage(holder.builder, captures.back()->capture, StageEnroll), 0);
  int32_t found = 0;
  for (int32_t k = 1; k < 3; ++k) {
    captures.push_back(
        std::make_unique<BuiltCapture>(k == 1 ? MovedCopy(random, first, 560) : Minutiae(random, 320, 560, 0)));
    const Capture& live = captures.back()->capture;
    const std::vector<int16_t> reference = IndexedRows(holder.builder, live, IndexCut::DistanceOnly);
    ASSERT_EQ(IndexedRows(holder.builder, live, IndexCut::BySize), reference) << "capture " << k;
    found += Found(reference);
    ASSERT_GE(RunBuilderStage(holder.builder, captures.back()->capture, StageEnroll), 0);
  }
  EXPECT_GT(found, 200);
}

}  // namespace
}  // namespace quorix
