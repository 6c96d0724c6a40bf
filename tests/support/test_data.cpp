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
  if (!std::filesystem::exists(path)) return GreyImage{};
  return ReadPgm(path);
}

}  // namespace quorix::test
