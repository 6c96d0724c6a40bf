/*
 * Support for the fuzz targets and the seed maker: shared conformance data is read through the
 * tests' readers, with synthetic prints or a synthetic Template when it is absent. Records are
 * sealed by writing the CRC a reader expects over their claimed length. Require turns a broken
 * promise into an abort the fuzzer keeps as a crash, and RequireStatus and IsScore give the values
 * a call may answer.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "base/record_layout.h"
#include "template/template_format.h"

namespace quorix::fuzz {
namespace {

constexpr int32_t kBodySize = kTemplateBodySize;
constexpr int32_t kEntrySize = kTemplateEntrySize;
constexpr int32_t kEntryCount = kTemplateEntryCount;
// Columns of a templates.tsv row: set name in column 0, mode in column 2, the record as hex in
// column 4.
constexpr int32_t kTemplateModeColumn = 2;
constexpr int32_t kTemplateHexColumn = 4;
constexpr double kPi = 3.14159265358979323846;

// A Template whose twelve entries relate by a simple pattern; it matches nothing in particular.
std::vector<uint8_t> SyntheticTemplate() {
  std::vector<uint8_t> bytes(kTemplateSize, 0);
  for (int32_t e = 0; e < kEntryCount; ++e) {
    uint8_t* entry = bytes.data() + kHeaderSize + kEntrySize * e;
    entry[0] = 100;
    entry[1] = e % 2 == 0 ? 1 : 3;
    for (int32_t r = 0; r < kEntryCount - 1; ++r) {
      WriteI16(entry + 2 + 6 * r, static_cast<int16_t>(20 + 10 * e + r));
      // Each relation holds three 16-bit fields at offsets 2, 4 and 6 of its 6 bytes; for e = 1, r
      // = 2 they are 32, 64 and 112.
      WriteI16(entry + 4 + 6 * r, static_cast<int16_t>(1 + (37 * e + 13 * r) % 360));
      WriteI16(entry + 6 + 6 * r, static_cast<int16_t>(1 + (53 * e + 29 * r) % 360));
    }
  }
  bytes[4] = 1;
  // The body length must be in place before sealing, since SealTemplate reads it to size the CRC.
  WriteU16(bytes.data() + 5, kBodySize);
  bytes[8] = kEntryCount;
  SealTemplate(bytes.data());
  return bytes;
}

}  // namespace

Image SyntheticRidges(int32_t width, int32_t height) {
  Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height))};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Stripes repeat every 8.5 pixels and are bent by the sine and cosine terms; pixels stay
      // within 28..228, so the cast never wraps.
      const double phase = (x + 0.6 * y + 6.0 * std::sin(y / 23.0) + 4.0 * std::cos(x / 31.0)) * 2.0 * kPi / 8.5;
      image.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(128.0 + 100.0 * std::sin(phase));
    }
  }
  return image;
}

Image PrintOrRidges(const std::string& set, const std::string& name) {
  Image image;
  return quorix::test::LoadPgm(quorix::test::FingerprintSetDir(set) / name, image) ? image : SyntheticRidges(300, 300);
}

std::vector<uint8_t> SoundTemplate(const std::string& set) {
  for (const auto& row : ReadTsv(SharedDir() / "conformance" / "templates.tsv")) {
    // The first usable row wins: long enough, of `set`, in mode 2, and decoding to exactly
    // kTemplateSize bytes.
    if (row.size() <= kTemplateHexColumn || row[0] != set || row[kTemplateModeColumn] != "2") continue;
    std::vector<uint8_t> bytes = FromHex(row[kTemplateHexColumn]);
    if (bytes.size() == static_cast<size_t>(kTemplateSize)) return bytes;
  }
  return SyntheticTemplate();
}

void SealTemplate(uint8_t* templateBytes) {
  WriteU32(templateBytes, Crc32(templateBytes + kHeaderSize, ReadU16(templateBytes + 5), kCrcStart));
}

void SealFPCode(uint8_t* fpCode) {
  // The CRC covers everything after its own four bytes up to totalLength: a 17-byte code gives 13
  // bytes.
  WriteU32(fpCode, Crc32(fpCode + 4, static_cast<int32_t>(ReadU16(fpCode + 5)) - 4, kCrcStart));
}

void SealWholeFPCode(std::vector<uint8_t>& code, size_t count) {
  code[4] = 1;
  WriteU16(code.data() + 5, static_cast<uint16_t>(code.size()));
  WriteU16(code.data() + 7, static_cast<uint16_t>(count));
  SealFPCode(code.data());
}

bool IsScore(int32_t value) {
  for (int32_t reached = 0; reached <= kEntryCount; ++reached) {
    // Integer division gives scores such as 25 for 3 entries and 58 for 7.
    if (value == reached * 100 / kEntryCount) return true;
  }
  return false;
}

std::string ScratchFile(const std::string& name, const std::string& suffix) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
  // The process id keeps parallel fuzzer processes off each other's files.
  return (folder / (name + "_" + std::to_string(getpid()) + suffix)).string();
}

bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  // fclose is checked too, so a failed flush also gives false.
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

void RequireStatus(quorix_status status, const char* what) {
  Require(status == QUORIX_OK || status == QUORIX_NO_MEMORY ||
              (status <= QUORIX_BAD_CRC && status >= QUORIX_BAD_RESOLUTION),
          what);
}

}  // namespace quorix::fuzz
