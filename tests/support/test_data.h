// Access to the shared prints and conformance vectors beside the repository, for tests. Tests that
// need them call GTEST_SKIP() when the folders are absent.
#pragma once

#include <filesystem>
#include <string>

#include "support/shared_data.h"

namespace quorix::test {

// Reads a binary PGM (P5, maxval 255). Fails the current test on a bad file.
GreyImage ReadPgm(const std::filesystem::path& path);

// Every pixel doubled in both directions: the image as a sensor of twice the resolution with
// coarse cells would give it.
GreyImage PixelsDoubled(const GreyImage& image);

// A shared print, or an empty image (width 0) when the data is absent.
GreyImage SharedPrint(const std::string& set, const std::string& name);

}  // namespace quorix::test
