// The orientation field on stripes of known direction, and the foreground mask it builds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "enhance_fixture.h"

namespace quorix::test {
namespace {

using namespace quorix::enhance;

constexpr int32_t kSentinel = 12345;

// Stripes whose grey level is a function of `phase(x, y)`, period 8 pixels.
std::vector<uint8_t> Stripes(int32_t W, int32_t H, const std::function<int32_t(int32_t, int32_t)>& phase) {
  std::vector<uint8_t> image(static_cast<size_t>(W * H));
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      const double wave = std::sin(phase(x, y) * 2.0 * 3.141592653589793 / 8.0);
      image[static_cast<size_t>(y * W + x)] = static_cast<uint8_t>(128 + std::lround(100 * wave));
    }
  }
  return image;
}

struct Field {
  std::vector<int32_t> orientation;
  std::vector<uint8_t> mask;
};

Field Orientations(const std::vector<uint8_t>& image, int32_t W, int32_t H) {
  ScopedWorkingSet scoped(W, H);
  WorkingSet& set = scoped.set;
  const int32_t n = (W / 16) * (H / 16);
  for (int32_t i = 0; i < n; ++i) set.orientationField[i] = kSentinel;
  ComputeOrientationField(image.data(), W, H, 16, set.orientationField, set.blockMask, set.scratch.blockCos2,
                          set.scratch.blockSin2);
  return Field{{set.orientationField, set.orientationField + n}, {set.blockMask, set.blockMask + n}};
}

TEST(OrientationField, FollowsTheStripes) {
  struct Case {
    const char* name;
    std::function<int32_t(int32_t, int32_t)> phase;
    int32_t low;  // accepted orientations: low..high, or -high..-low
    int32_t high;
  };
  const Case cases[] = {
      {"horizontal", [](int32_t, int32_t y) { return y; }, 0, 0},
      {"upper left to lower right", [](int32_t x, int32_t y) { return x - y; }, 45, 45},
      {"lower left to upper right", [](int32_t x, int32_t y) { return x + y; }, -45, -45},
      // The doubled-angle sum lies on the negative cosine axis: the last bit decides 89 or 90.
      {"vertical", [](int32_t x, int32_t) { return x; }, 89, 90},
  };
  const int32_t W = 96;
  const int32_t H = 80;
  for (const Case& c : cases) {
    const Field field = Orientations(Stripes(W, H, c.phase), W, H);
    for (size_t b = 0; b < field.mask.size(); ++b) {
      ASSERT_EQ(field.mask[b], 1) << c.name << " block " << b;
      const int32_t o = field.orientation[b];
      const bool accepted = (o >= c.low && o <= c.high) || (c.low > 0 && o >= -c.high && o <= -c.low);
      EXPECT_TRUE(accepted) << c.name << " block " << b << ": " << o;
    }
  }
}

// A block without any gradient stays background, even inside foreground, but gets the mean
// orientation of its neighbours; a grid without gradients keeps its orientation entries.
TEST(OrientationField, BlockWithoutGradientStaysBackground) {
  const int32_t W = 80;
  const int32_t H = 80;
  std::vector<uint8_t> image = Stripes(W, H, [](int32_t x, int32_t y) { return x - y; });
  for (int32_t y = 31; y <= 48; ++y) {  // block (2, 2) and the pixels its gradients reach
    for (int32_t x = 31; x <= 48; ++x) image[static_cast<size_t>(y * W + x)] = 60;
  }
  const Field field = Orientations(image, W, H);
  for (int32_t b = 0; b < 25; ++b) EXPECT_EQ(field.mask[static_cast<size_t>(b)], b == 12 ? 0 : 1) << b;
  EXPECT_EQ(field.orientation[12], 45);

  const Field flat = Orientations(std::vector<uint8_t>(static_cast<size_t>(W * H), 60), W, H);
  EXPECT_EQ(flat.mask, std::vector<uint8_t>(25, 0));
  EXPECT_EQ(flat.orientation, std::vector<int32_t>(25, kSentinel));
}

}  // namespace
}  // namespace quorix::test
