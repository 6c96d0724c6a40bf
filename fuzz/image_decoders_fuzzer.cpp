// Arbitrary bytes as an image file, read by the command-line tool's reader (tools/quorix/image_io.cpp)
// as `quorix extract` reads one: PGM/PPM, PNG, BMP, JPEG and the other formats of stb_image, TIFF
// through libtiff. The pixel cap is lowered to a million pixels so that both of the size checks
// (the cap and the header's size against the file's) are reached by small inputs.
//
// Promises: the reader answers yes or no with a reason, never crashes and never allocates for
// more pixels than the cap allows (run_fuzzers.sh bounds a single allocation, so a decoder that
// sizes its buffers by a lying header before the checks is a finding); an image it accepts has
// sides the library takes, exactly width x height pixels, no more than the cap and no more than
// the file's size can hold; a binary PGM or PPM it accepts holds all of its pixel bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "image_io.h"

namespace {

constexpr const char* kPixelCap = "1000000";
constexpr int64_t kMostPixelsPerByte = 4096;  // the densest packing the reader believes

std::string imagePath;

void RemoveImage() { std::remove(imagePath.c_str()); }

bool IsBinaryNetpbm(const uint8_t* data, size_t size) {
  return size >= 2 && data[0] == 'P' && (data[1] == '5' || data[1] == '6');
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QUORIX_MAX_PIXELS", kPixelCap, 1);
  imagePath = quorix::fuzz::ScratchFile("quorix_fuzz_image");
  std::atexit(RemoveImage);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using quorix::fuzz::Require;
  Require(quorix::fuzz::WriteWholeFile(imagePath, data, size), "the input is written as a file");
  quorix::tool::LoadedImage loaded;
  std::string error;
  const bool read = quorix::tool::LoadGreyImage(imagePath, loaded, error);
  const quorix::GreyImage& image = loaded.image;
  if (!read) {
    Require(!error.empty(), "a refused image says why");
    Require(image.pixels.empty(), "a refused image gives no pixels");
    return 0;
  }
  Require(error.empty(), "an image read gives no error");
  Require(image.width >= 1 && image.width <= QUORIX_MAX_IMAGE_SIDE && image.height >= 1 &&
              image.height <= QUORIX_MAX_IMAGE_SIDE,
          "an image read has sides the library takes");
  const int64_t pixels = int64_t{image.width} * image.height;
  Require(image.pixels.size() == static_cast<size_t>(pixels), "an image read holds width x height pixels");
  Require(pixels <= quorix::tool::PixelCap(), "an image read is within the pixel cap");
  Require(pixels <= static_cast<int64_t>(size) * kMostPixelsPerByte, "an image read fits its file's size");
  if (IsBinaryNetpbm(data, size)) {
    const int64_t samples = data[1] == '6' ? 3 : 1;
    Require(static_cast<int64_t>(size) > pixels * samples, "a binary PGM or PPM read holds all of its pixel bytes");
  }
  return 0;
}
