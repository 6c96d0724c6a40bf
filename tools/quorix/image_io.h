// Image files in and pictures out, through stb_image / stb_image_write and libtiff: PGM and PPM,
// PNG, BMP, JPEG, TIFF (stb_image's other formats are refused). Colour is converted to grey.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "quorix.hpp"

namespace quorix::tool {

struct LoadedImage {
  GreyImage image;
  std::string notice;  // set when the file needed converting ("colour image converted to grey ...")
};

// Images of more pixels than this are refused before anything is decoded (prints at 500 ppi are a
// few megapixels); the environment variable QUORIX_MAX_PIXELS raises or lowers the cap.
constexpr int64_t kDefaultPixelCap = 100'000'000;
int64_t PixelCap();

// Decodes an image file into 8-bit grey. On failure `error` says what is wrong with the file.
// Before decoding, the size the header claims is held against the pixel cap and against the file's
// own size (no format packs more than 4096 pixels into a byte), and binary PGM/PPM pixel data must
// be all there, and a JPEG's Huffman tables must be sound.
bool LoadGreyImage(const std::string& path, LoadedImage& loaded, std::string& error);

// True when the bytes start like an image file the tool reads, or the name has such an extension.
bool LooksLikeImage(const std::string& path, std::span<const uint8_t> bytes);

// 8-bit pixels with 1 (grey) or 3 (RGB) channels, row by row.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 3;
  std::vector<uint8_t> pixels;
};

// Writes a picture in the format its extension names (.png, .bmp, .jpg/.jpeg, .tif/.tiff), all or
// nothing. On failure `error` says why; pictures of 2 GiB or more, which the encoders cannot
// address, are refused.
bool WritePicture(const std::string& path, const Picture& picture, std::string& error);

// False, with `error` saying why, when a picture of that size cannot be written in the format the
// path's extension names: the PNG, BMP and JPEG encoders address at most 2 GiB of pixels. Callers
// ask before drawing a picture they could not write.
bool PictureEncodable(const std::string& path, int64_t width, int64_t height, int32_t channels, std::string& error);

// The extensions WritePicture takes, for messages.
inline constexpr const char* kPictureFormats = ".png, .bmp, .jpg or .tif";

}  // namespace quorix::tool
