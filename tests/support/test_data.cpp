#include "support/test_data.h"

#include <gtest/gtest.h>

namespace quorix::test {

GreyImage ReadPgm(const std::filesystem::path& path) {
  GreyImage image;
  if (!LoadPgm(path, image)) ADD_FAILURE() << "not a whole binary 8-bit PGM: " << path;
  return image;
}

}  // namespace quorix::test
