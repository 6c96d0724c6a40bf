/*
 * Test-framework wrappers over the shared readers. ReadPgm turns a bad file into a test failure.
 * SharedPrint returns an empty image when a print is missing, so tests can skip. PixelsDoubled
 * makes a nearest-neighbour double-size copy.
 */
#include "support/test_data.h"

#include <gtest/gtest.h>

namespace quorix::test {

GreyImage ReadPgm(const std::filesystem::path& path) {
  GreyImage image;
  if (!LoadPgm(path, image)) ADD_FAILURE() << "not a whole binary 8-bit PGM: " << path;
  return image;
}

GreyImage SharedPrint(const std::string& set, const std::string& name) {
  const auto path = FingerprintSetDir(set) / name;
  // Checking existence first means absent data yields width 0 instead of a failed test.
  if (!std::filesystem::exists(path)) return GreyImage{};
  return ReadPgm(path);
}

GreyImage PixelsDoubled(const GreyImage& image) {
  GreyImage big{image.width * 2, image.height * 2, {}};
  big.pixels.resize(static_cast<size_t>(big.width) * static_cast<size_t>(big.height));
  for (int32_t y = 0; y < big.height; ++y) {
    for (int32_t x = 0; x < big.width; ++x) {
      // Each target pixel copies the source at half its coordinates: big (5, 3) takes image (2,
      // 1).
      big.pixels[static_cast<size_t>(y) * static_cast<size_t>(big.width) + static_cast<size_t>(x)] =
          image.pixels[static_cast<size_t>(y / 2) * static_cast<size_t>(image.width) + static_cast<size_t>(x / 2)];
    }
  }
  return big;
}

}  // namespace quorix::test
