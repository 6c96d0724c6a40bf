/*
 * Locates the shared prints and conformance files under the build-given QUORIX_SHARED_DIR and
 * reads their formats. LoadPgm parses a binary PGM header through ReadHeaderNumber and then reads
 * the raw pixels. ReadTsv splits data lines on tabs, and FromHex and ToHex convert the hex strings
 * the vector files hold.
 */
#include "support/shared_data.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quorix::test {

std::filesystem::path SharedDir() { return std::filesystem::path(QUORIX_SHARED_DIR); }
std::filesystem::path FingerprintSetDir(const std::string& set) { return SharedDir() / "data" / "fingerprints" / set; }
std::filesystem::path ConformanceDir() { return SharedDir() / "conformance"; }
bool HaveDir(const std::filesystem::path& dir) { return std::filesystem::is_directory(dir); }

const std::vector<std::string>& FingerprintSets() {
  static const std::vector<std::string> sets = {"fvc2002_db1_b", "fvc2002_db3_b"};
  return sets;
}

namespace {

// Skips whitespace and '#' comments between PGM header fields.
bool ReadHeaderNumber(std::istream& in, int32_t& value) {
  // Whitespace and whole '#' comment lines are consumed until the next non-space character, so
  // comments may sit between any two header numbers.
  for (;;) {
    const int c = in.peek();
    if (c == '#') {
      std::string ignored;
      std::getline(in, ignored);
    } else if (std::isspace(c)) {
      in.get();
    } else {
      break;
    }
  }
  return static_cast<bool>(in >> value);
}

}  // namespace

bool LoadPgm(const std::filesystem::path& path, GreyImage& image) {
  image = GreyImage{};
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int32_t maxValue = 0;
  // The checks run left to right and stop at the first failure; a zero or negative size is refused
  // before any pixel buffer is sized.
  if (!(in >> magic) || magic != "P5" || !ReadHeaderNumber(in, image.width) || !ReadHeaderNumber(in, image.height) ||
      !ReadHeaderNumber(in, maxValue) || maxValue != 255 || image.width <= 0 || image.height <= 0) {
    image = GreyImage{};
    return false;
  }
  // The PGM format allows exactly one whitespace byte after maxval. Skipping more would swallow
  // leading pixels whose values equal whitespace codes.
  in.get();  // the single whitespace byte after maxval
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  // A file shorter than width × height pixels leaves the stream failed, so the result is false.
  return static_cast<bool>(in);
}

void WritePgm(const std::filesystem::path& path, const GreyImage& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << image.width << " " << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
}

int DataStride() {
  const char* text = std::getenv("QUORIX_DATA_STRIDE");
  // atoi yields 0 for non-numeric text, so an unset, zero, negative or unreadable value all give a
  // stride of 1.
  const int stride = text != nullptr ? std::atoi(text) : 1;
  return stride > 0 ? stride : 1;
}

std::vector<std::vector<std::string>> ReadTsv(const std::filesystem::path& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with '#' are skipped anywhere in the file, not only at the
    // top.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t')) fields.push_back(field);
    // getline keeps empty fields between tabs ("a\t\tb" gives "a", "", "b"), but a trailing tab
    // adds no empty last field.
    rows.push_back(std::move(fields));
  }
  return rows;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // Bytes are read two digits at a time; an odd final digit is ignored, so "abc" gives one byte,
  // 0xab.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    // A pair that does not begin with a hex digit makes std::stoi throw.
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string ToHex(const uint8_t* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < count; ++i) {
    // The high nibble comes first, so the byte 0x3c becomes "3c".
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 15];
  }
  return hex;
}

}  // namespace quorix::test
