// What must hold for every shared print in modes 1 and 2: a skeleton that is not empty, holds only
// 0 and 255, and lies inside the last pass's foreground blocks.
#include <gtest/gtest.h>

#include <algorithm>

#include "enhance/enhance.h"
#include "enhance_fixture.h"
#include "support/test_data.h"

namespace quorix::test {
namespace {

TEST(EnhanceImage, SkeletonsOfThePrintsLieInTheForeground) {
  int32_t checked = 0;
  for (const std::string& name : FingerprintSets()) {
    const auto folder = FingerprintSetDir(name);
    // Sets whose folder is absent are skipped; if none is found, the test is skipped at the end
    // rather than passed.
    if (!HaveDir(folder)) continue;
    std::vector<std::filesystem::path> prints;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".pgm") prints.push_back(entry.path());
    }
    // Sorting fixes which prints the stride below picks on every run.
    std::sort(prints.begin(), prints.end());
    for (size_t i = 0; i < prints.size(); i += static_cast<size_t>(DataStride())) {
      const GreyImage input = ReadPgm(prints[i]);
      const int32_t W = input.width;
      const int32_t H = input.height;
      for (const int16_t mode : {int16_t{1}, int16_t{2}}) {
        SCOPED_TRACE(::testing::Message() << prints[i] << " mode " << mode);
        ScopedWorkingSet scoped(W, H, mode);
        std::vector<uint8_t> skeleton(input.pixels.size());
        EnhanceImage(scoped.set, input.pixels.data(), skeleton.data());
        // Only whole 16-pixel blocks exist, so ridge pixels must lie left of bw × 16 and above bh
        // × 16.
        const int32_t bw = W / 16;
        const int32_t bh = H / 16;
        int32_t ridge = 0;
        for (int32_t y = 0; y < H; ++y) {
          for (int32_t x = 0; x < W; ++x) {
            const uint8_t v = skeleton[static_cast<size_t>(y * W + x)];
            ASSERT_TRUE(v == 0 || v == 255) << x << "," << y << ": " << int{v};
            if (v == 0) continue;
            ++ridge;
            ASSERT_TRUE(x < bw * 16 && y < bh * 16) << x << "," << y;
            // After EnhanceImage, the mask holds the last pass's foreground blocks.
            ASSERT_EQ(scoped.set.blockMask[(y / 16) * bw + x / 16], 1) << x << "," << y;
          }
        }
        // More than 500 ridge pixels are required per print and mode, so a nearly empty skeleton
        // fails.
        EXPECT_GT(ridge, 500);
        ++checked;
      }
    }
  }
  if (checked == 0) GTEST_SKIP() << "no shared prints";
}

}  // namespace
}  // namespace quorix::test
