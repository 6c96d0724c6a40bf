// The shared prints and conformance vectors beside the repository, and the small file formats they
// come in (binary PGM, tab-separated lines, hex). Free of the test framework, so that the
// standalone conformance runner of the cross builds uses the same readers as the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorix::test {

struct GreyImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

std::filesystem::path SharedDir();
std::filesystem::path FingerprintSetDir(const std::string& set);  // data/fingerprints/<set>
std::filesystem::path ConformanceDir();
bool HaveDir(const std::filesystem::path& dir);

// The two shared sets, in a fixed order.
const std::vector<std::string>& FingerprintSets();

// Reads a binary PGM (P5, maxval 255) into `image`; false on a missing, malformed or short file.
bool LoadPgm(const std::filesystem::path& path, GreyImage& image);
void WritePgm(const std::filesystem::path& path, const GreyImage& image);

// Data-driven tests take every Nth case (QUORIX_DATA_STRIDE, default 1): the sanitizer run uses 5.
int DataStride();

// Lines of a tab-separated file, without '#' header lines, split into fields.
std::vector<std::vector<std::string>> ReadTsv(const std::filesystem::path& path);

std::vector<uint8_t> FromHex(const std::string& hex);
std::string ToHex(const uint8_t* bytes, size_t count);

}  // namespace quorix::test
