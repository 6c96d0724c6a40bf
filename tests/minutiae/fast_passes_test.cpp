// The extraction passes that test 16 pixels at once against their plain forms, step by step from
// the same skeleton: random skeletons of widths on both sides of the 16-pixel groups, and the
// skeletons of real prints. Images and minutiae must be the same, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "enhance/enhance.h"
#include "engine/engine.h"
#include "minutiae/plain_passes.h"
#include "minutiae/skeleton_art.h"
#include "support/test_data.h"

namespace quorix::test {
namespace {

// Random walks of one-pixel lines with a few blobs: ends, branch points, corners, crossings and
// thick spots, dense enough that many 16-pixel groups hold several.
Skeleton RandomSkeleton(int32_t width, int32_t height, uint32_t seed) {
  std::mt19937 random(seed);
  Skeleton image = Blank(width, height);
  const int32_t walks = width * height / 120 + 2;
  for (int32_t w = 0; w < walks; ++w) {
    int32_t x = static_cast<int32_t>(random() % static_cast<uint32_t>(width));
    int32_t y = static_cast<int32_t>(random() % static_cast<uint32_t>(height));
    const int32_t length = 5 + static_cast<int32_t>(random() % 60);
    int32_t direction = static_cast<int32_t>(random() % 8);
    for (int32_t i = 0; i < length; ++i) {
      image.at(x, y) = LabelRidge;
      if (random() % 6 == 0) direction = (direction + (random() % 2 == 0 ? 1 : 7)) % 8;
      x = std::clamp(x + NeighbourDx[direction], 0, width - 1);
      y = std::clamp(y + NeighbourDy[direction], 0, height - 1);
    }
    if (random() % 5 == 0) {
      for (int32_t dy = 0; dy < 2; ++dy) {
        for (int32_t dx = 0; dx < 3; ++dx)
          image.at(std::min(x + dx, width - 1), std::min(y + dy, height - 1)) = LabelRidge;
      }
    }
  }
  return image;
}

using Pass = void (*)(uint8_t*, int32_t, int32_t);

// Runs the sequence after TrimEdges with the fast and the plain passes side by side, comparing the
// image after each step and the minutiae at the end.
void ExpectSameExtraction(const Skeleton& start, const std::string& name) {
  Skeleton fast = start;
  Skeleton plain = start;
  TrimEdges(fast.pixels.data(), fast.width, fast.height);
  TrimEdges(plain.pixels.data(), plain.width, plain.height);
  const struct {
    const char* step;
    Pass fastPass;
    Pass plainPass;
  } steps[] = {
      {"RemoveCorners", RemoveCorners, PlainRemoveCorners},
      {"RemoveFourNeighbourPixels", RemoveFourNeighbourPixels, PlainRemoveFourNeighbourPixels},
      {"MarkEdgeEnds", MarkEdgeEnds, PlainMarkEdgeEnds},
      {"MarkCandidates", MarkCandidates, PlainMarkCandidates},
  };
  for (const auto& step : steps) {
    step.fastPass(fast.pixels.data(), fast.width, fast.height);
    step.plainPass(plain.pixels.data(), plain.width, plain.height);
    ASSERT_EQ(ToArt(fast), ToArt(plain)) << name << " after " << step.step;
  }
  TableOver fastTable(fast);
  TableOver plainTable(plain);
  EXPECT_TRUE(DetectMinutiae(fastTable.table));
  EXPECT_TRUE(PlainDetectMinutiae(plainTable.table));
  EXPECT_EQ(ToArt(fast), ToArt(plain)) << name << " after DetectMinutiae";
  EXPECT_EQ(Listed(fastTable.table), Listed(plainTable.table)) << name;
}

TEST(FastPasses, RandomSkeletonsGiveThePlainPassesResult) {
  const std::pair<int32_t, int32_t> sizes[] = {{16, 16}, {17, 20}, {18, 40}, {33, 33}, {34, 25},
                                               {49, 60}, {64, 64}, {97, 50}, {130, 90}};
  uint32_t seed = 1;
  for (const auto& [width, height] : sizes) {
    for (int32_t trial = 0; trial < 20; ++trial, ++seed) {
      ExpectSameExtraction(RandomSkeleton(width, height, seed),
                           std::to_string(width) + "x" + std::to_string(height) + " seed " + std::to_string(seed));
      if (HasFailure()) return;
    }
  }
}

TEST(FastPasses, SkeletonsOfPrintsGiveThePlainPassesResult) {
  int32_t compared = 0;
  for (const std::string& set : FingerprintSets()) {
    for (const char* print : {"102_3.pgm", "108_7.pgm"}) {
      const auto path = FingerprintSetDir(set) / print;
      if (!std::filesystem::exists(path)) continue;
      const GreyImage input = ReadPgm(path);
      for (const int16_t mode : {int16_t{1}, int16_t{2}}) {
        WorkingSet working{};
        ASSERT_TRUE(AllocateWorkingSet(working, mode, input.width, input.height, kBlockSize,
                                       SegmentationThresholdForMode(mode)));
        Skeleton skeleton{input.width, input.height, std::vector<uint8_t>(input.pixels.size())};
        EnhanceImage(working, input.pixels.data(), skeleton.pixels.data());
        ReleaseWorkingSet(working);
        ExpectSameExtraction(skeleton, set + " " + print + " mode " + std::to_string(mode));
        ++compared;
      }
    }
  }
  if (compared == 0) GTEST_SKIP() << "no shared prints";
}

}  // namespace
}  // namespace quorix::test
