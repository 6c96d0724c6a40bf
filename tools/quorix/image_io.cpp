// Image decoding and picture encoding through Debian's stb_image, stb_image_write and libtiff.
// The tool only moves pixels between them and the library: no format is decoded by hand.
#include "image_io.h"

#include <stb_image.h>
#include <stb_image_write.h>
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file_io.h"

namespace quorix::tool {

namespace {

constexpr int kJpegQuality = 95;
// Grey pictures stored with three equal channels convert exactly and get no notice.
constexpr const char* kColourNotice = "colour image converted to grey (ITU-R BT.601 luma)";

// ITU-R BT.601 luma in integers, rounded: grey stored as colour (R = G = B) converts exactly.
uint8_t Luma(uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<uint8_t>((299 * red + 587 * green + 114 * blue + 500) / 1000);
}

bool StartsWith(std::span<const uint8_t> bytes, const char* magic, size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

bool IsTiff(std::span<const uint8_t> bytes) { return StartsWith(bytes, "II*\0", 4) || StartsWith(bytes, "MM\0*", 4); }

bool SideFits(int64_t side) { return side >= 1 && side <= kLargestImageSide; }

std::string SizeError(int64_t width, int64_t height) {
  return "the image is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels; the library takes sides of 1 to " + std::to_string(kLargestImageSide);
}

// The densest any format the tool reads packs pixels: deflate (PNG) stays near 1 032 pixels per
// byte, LZW (TIFF) under 4 096. A header claiming more than this for its file's size is lying, or
// describes a decompression bomb.
constexpr int64_t kMostPixelsPerByte = 4096;

// The claimed size against the pixel cap and the file size, before anything is allocated.
bool PixelsAllowed(int64_t width, int64_t height, uint64_t fileBytes, std::string& error) {
  const int64_t pixels = width * height;
  if (pixels > PixelCap()) {
    error = "the image is " + std::to_string(width) + " x " + std::to_string(height) + " = " + std::to_string(pixels) +
            " pixels, above the cap of " + std::to_string(PixelCap()) + " (set QUORIX_MAX_PIXELS to change it)";
    return false;
  }
  if (static_cast<uint64_t>(pixels) > fileBytes * static_cast<uint64_t>(kMostPixelsPerByte)) {
    error = "damaged image: its header claims " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels, far more than its " + std::to_string(fileBytes) + " bytes can hold";
    return false;
  }
  return true;
}

// A binary PGM (P5) or PPM (P6) header read as the decoder reads it: blanks and comments (a comment
// ends at either line end) before each of width, height and maximum, and a field that is not a
// number counts as 0 without a byte taken (so a missing maximum value means 8-bit samples).
struct NetpbmHeader {
  bool netpbm = false;     // P5 or P6 at all
  int64_t fields[3] = {};  // width, height, maximum, as far as their first nine digits
  size_t longestDigits = 0;
  size_t pixelsAt = 0;  // past the one whitespace byte before the pixels
};

NetpbmHeader ReadNetpbmHeader(std::span<const uint8_t> bytes) {
  NetpbmHeader header;
  if (!StartsWith(bytes, "P5", 2) && !StartsWith(bytes, "P6", 2)) return header;
  header.netpbm = true;
  constexpr size_t kDigitsKept = 9;  // longer numbers are refused before their value matters
  const size_t size = bytes.size();
  size_t at = 2;
  for (int64_t& field : header.fields) {
    for (;;) {
      while (at < size && std::isspace(bytes[at]) != 0) ++at;
      if (at >= size || bytes[at] != '#') break;
      while (at < size && bytes[at] != '\n' && bytes[at] != '\r') ++at;
    }
    const size_t first = at;
    for (; at < size && std::isdigit(bytes[at]) != 0; ++at)
      if (at - first < kDigitsKept) field = field * 10 + (bytes[at] - '0');
    header.longestDigits = std::max(header.longestDigits, at - first);
  }
  header.pixelsAt = at + 1;
  return header;
}

// stb_image reads the header's numbers into an int, digit by digit, with no bound: a number of ten
// or more digits overflows it. Such a number (no image the tool reads is that wide) is refused
// before the decoder sees it.
bool NetpbmNumbersFit(const NetpbmHeader& header, std::string& error) {
  constexpr size_t kMostDigits = 9;
  if (header.longestDigits <= kMostDigits) return true;
  error = "damaged image: a number in its PGM/PPM header has " + std::to_string(header.longestDigits) + " digits";
  return false;
}

// The header's size against the pixel bytes actually there, since the decoder reads a cut file as
// a shorter image. True for anything but PGM/PPM.
bool NetpbmComplete(std::span<const uint8_t> bytes, const NetpbmHeader& header, std::string& error) {
  if (!header.netpbm) return true;
  const int64_t samples = bytes[1] == '6' ? 3 : 1;
  const int64_t sampleBytes = header.fields[2] > 255 ? 2 : 1;
  const int64_t needed = header.fields[0] * header.fields[1] * samples * sampleBytes;
  const int64_t present = bytes.size() > header.pixelsAt ? static_cast<int64_t>(bytes.size() - header.pixelsAt) : 0;
  if (present >= needed) return true;
  error = "damaged image: the pixel data is cut short (" + std::to_string(present) + " of " + std::to_string(needed) +
          " bytes)";
  return false;
}

// stb_image (2.27, as Debian ships it) builds a JPEG Huffman table without checking that its 16
// code counts add up to at most 256, and then writes past the table's arrays for a table that
// claims more. Every table the decoder could build is checked here first: the markers are walked
// as the decoder walks them (a segment skipped by its length, entropy-coded data scanned to its
// next marker, 0xFF 0x00 being a stuffed byte) and each DHT segment's tables read as the decoder
// reads them, past the segment's end if their counts say so (zeros past the file's end). The walk
// stops nowhere the decoder goes on, so no table reaches the decoder unchecked.
bool JpegTablesSound(std::span<const uint8_t> bytes, std::string& error) {
  if (!StartsWith(bytes, "\xFF\xD8", 2)) return true;
  const size_t size = bytes.size();
  const auto byteAt = [&](size_t i) -> size_t { return i < size ? bytes[i] : 0; };
  constexpr size_t kMostCodes = 256;
  size_t at = 2;
  for (;;) {
    while (at < size && bytes[at] != 0xFF) ++at;  // bytes between segments, which the decoder skips
    while (at < size && bytes[at] == 0xFF) ++at;  // fill bytes
    if (at >= size) return true;
    const uint8_t marker = bytes[at++];
    const bool restart = marker >= 0xD0 && marker <= 0xD7;
    if (marker == 0xD9) return true;                                              // end of image
    if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || restart) continue;  // no segment
    const size_t length = byteAt(at) << 8 | byteAt(at + 1);
    if (marker == 0xC4) {
      int64_t left = static_cast<int64_t>(length) - 2;
      for (size_t table = at + 2; left > 0 && table < size;) {
        size_t codes = 0;
        for (size_t i = 1; i <= 16; ++i) codes += byteAt(table + i);
        if (codes > kMostCodes) {
          error = "damaged image: a JPEG Huffman table claims " + std::to_string(codes) + " codes, more than " +
                  std::to_string(kMostCodes);
          return false;
        }
        table += 17 + codes;
        left -= static_cast<int64_t>(17 + codes);
      }
    }
    at += length;
    if (marker != 0xDA) continue;
    // After a scan header, its entropy-coded data up to the next marker other than a restart.
    for (; at < size; ++at) {
      if (bytes[at] != 0xFF) continue;
      size_t next = at + 1;
      while (next < size && bytes[next] == 0xFF) ++next;
      if (next < size && bytes[next] != 0x00 && !(bytes[next] >= 0xD0 && bytes[next] <= 0xD7)) break;
      at = next;
    }
  }
}

// stb_image grows its buffer for a PNG's compressed data by the length each IDAT chunk claims,
// before it reads the chunk: a file of a few dozen bytes claiming a chunk of hundreds of megabytes
// makes it allocate them. Every chunk is walked here first (length, type, data, CRC) and a chunk
// that claims more bytes than the file still holds is refused, so the compressed data it gathers
// never exceeds the file's size.
bool PngChunksWithinFile(std::span<const uint8_t> bytes, std::string& error) {
  if (!StartsWith(bytes, "\x89PNG", 4)) return true;
  constexpr uint64_t kSignatureBytes = 8;
  constexpr uint64_t kHeadBytes = 8;  // a chunk's length and type, before its data
  constexpr uint64_t kCrcBytes = 4;   // after its data
  const uint64_t size = bytes.size();
  for (uint64_t at = kSignatureBytes; at + kHeadBytes <= size;) {
    const uint64_t length = uint64_t{bytes[at]} << 24 | uint64_t{bytes[at + 1]} << 16 | uint64_t{bytes[at + 2]} << 8 |
                            uint64_t{bytes[at + 3]};
    const uint64_t left = size - at - kHeadBytes;
    if (length > left) {
      error = "damaged image: a PNG chunk claims " + std::to_string(length) + " bytes, more than the " +
              std::to_string(left) + " left in the file";
      return false;
    }
    if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return true;
    at += kHeadBytes + length + kCrcBytes;
  }
  return true;  // the file ends inside a chunk's length or type: the decoder refuses it unread
}

// stb_image reads more formats than the tool offers (GIF, PSD, HDR, PIC, TGA), through decoders
// far less used than these; the tool hands it only the formats it documents.
bool OfferedToStb(std::span<const uint8_t> bytes) {
  return StartsWith(bytes, "\x89PNG", 4) || StartsWith(bytes, "\xFF\xD8\xFF", 3) || StartsWith(bytes, "BM", 2) ||
         StartsWith(bytes, "P5", 2) || StartsWith(bytes, "P6", 2);
}

// libtiff reports through callbacks; these keep its first error (and ignore its warnings).
int KeepTiffMessage(TIFF*, void* userData, const char*, const char* format, va_list arguments) {
  auto& message = *static_cast<std::string*>(userData);
  if (message.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    message = text;
  }
  return 1;
}
int IgnoreTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* OpenTiff(const std::string& path, const char* how, std::string& message) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepTiffMessage, &message);
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreTiffWarning, nullptr);
  TIFF* tiff = TIFFOpenExt(path.c_str(), how, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

bool LoadTiff(const std::string& path, uint64_t fileBytes, LoadedImage& loaded, std::string& error) {
  std::string message;
  TIFF* tiff = OpenTiff(path, "r", message);
  if (tiff == nullptr) {
    error = "not a readable TIFF image: " + message;
    return false;
  }
  uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  if (!SideFits(width) || !SideFits(height)) {
    TIFFClose(tiff);
    error = SizeError(width, height);
    return false;
  }
  if (!PixelsAllowed(width, height, fileBytes, error)) {
    TIFFClose(tiff);
    return false;
  }
  std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
  const int read = TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(tiff);
  if (read == 0) {
    error = "not a readable TIFF image: " + (message.empty() ? std::string("unsupported layout") : message);
    return false;
  }
  GreyImage& image = loaded.image;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.pixels.resize(raster.size());
  bool colour = false;
  for (size_t i = 0; i < raster.size(); ++i) {
    const uint32_t red = TIFFGetR(raster[i]), green = TIFFGetG(raster[i]), blue = TIFFGetB(raster[i]);
    colour = colour || red != green || green != blue;
    image.pixels[i] = Luma(red, green, blue);
  }
  if (colour) loaded.notice = kColourNotice;
  return true;
}

bool LoadWithStb(std::span<const uint8_t> bytes, LoadedImage& loaded, std::string& error) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
    error = "the file is too large to be an image the tool reads";
    return false;
  }
  int width = 0, height = 0, channels = 0;
  const int length = static_cast<int>(bytes.size());
  if (!OfferedToStb(bytes)) {
    error = "not a readable image (PNG, BMP, JPEG, PGM/PPM or TIFF)";
    return false;
  }
  if (!JpegTablesSound(bytes, error)) return false;  // before the header is read: reading it builds tables
  const NetpbmHeader netpbm = ReadNetpbmHeader(bytes);
  if (!PngChunksWithinFile(bytes, error) || !NetpbmNumbersFit(netpbm, error)) return false;
  if (stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) == 0) {
    error = std::string("not a readable image (PNG, BMP, JPEG, PGM/PPM or TIFF): ") + stbi_failure_reason();
    return false;
  }
  if (!SideFits(width) || !SideFits(height)) {
    error = SizeError(width, height);
    return false;
  }
  if (!PixelsAllowed(width, height, bytes.size(), error) || !NetpbmComplete(bytes, netpbm, error)) return false;
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 0);
  if (pixels == nullptr) {
    error = std::string("damaged image: ") + stbi_failure_reason();
    return false;
  }
  GreyImage& image = loaded.image;
  image.width = width;
  image.height = height;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  image.pixels.resize(count);
  bool colour = false;
  for (size_t i = 0; i < count; ++i) {
    const stbi_uc* pixel = pixels + i * static_cast<size_t>(channels);
    if (channels >= 3) {
      colour = colour || pixel[0] != pixel[1] || pixel[1] != pixel[2];
      image.pixels[i] = Luma(pixel[0], pixel[1], pixel[2]);
    } else {
      image.pixels[i] = pixel[0];
    }
  }
  stbi_image_free(pixels);
  if (colour) loaded.notice = kColourNotice;
  if (channels == 2) loaded.notice = "grey image with transparency: transparency ignored";
  return true;
}

void AppendBytes(void* context, void* data, int size) {
  auto& bytes = *static_cast<std::vector<uint8_t>*>(context);
  const auto* begin = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), begin, begin + size);
}

bool WriteTiff(const std::string& temporary, const Picture& picture, std::string& error) {
  std::string message;
  TIFF* tiff = OpenTiff(temporary, "w", message);
  if (tiff == nullptr) {
    error = "cannot write: " + message;
    return false;
  }
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, picture.channels);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, picture.channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  const size_t rowBytes = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.channels);
  std::vector<uint8_t> row(rowBytes);
  bool written = true;
  for (int32_t y = 0; y < picture.height && written; ++y) {
    std::memcpy(row.data(), picture.pixels.data() + rowBytes * static_cast<size_t>(y), rowBytes);
    written = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  TIFFClose(tiff);
  if (!written) error = "cannot write: " + (message.empty() ? std::string("TIFF encoding failed") : message);
  return written;
}

}  // namespace

bool LooksLikeImage(const std::string& path, std::span<const uint8_t> bytes) {
  const bool magic = StartsWith(bytes, "\x89PNG", 4) || StartsWith(bytes, "\xFF\xD8\xFF", 3) ||
                     StartsWith(bytes, "BM", 2) || StartsWith(bytes, "GIF8", 4) || StartsWith(bytes, "8BPS", 4) ||
                     IsTiff(bytes) ||
                     (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7' &&
                      (bytes[2] == '\n' || bytes[2] == ' ' || bytes[2] == '\r' || bytes[2] == '\t'));
  if (magic) return true;
  const std::string extension = LowerExtension(path);
  for (const char* known : {".png", ".jpg", ".jpeg", ".bmp", ".pgm", ".ppm", ".pnm", ".tif", ".tiff", ".gif", ".tga"}) {
    if (extension == known) return true;
  }
  return false;
}

int64_t PixelCap() {
  const char* text = std::getenv("QUORIX_MAX_PIXELS");
  if (text == nullptr || *text == '\0') return kDefaultPixelCap;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  return end != nullptr && *end == '\0' && value > 0 ? value : kDefaultPixelCap;
}

bool LoadGreyImage(const std::string& path, LoadedImage& loaded, std::string& error) {
  loaded = LoadedImage{};
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  if (bytes.empty()) {
    error = "not a readable image: the file is empty";
    return false;
  }
  if (IsTiff(bytes)) return LoadTiff(path, bytes.size(), loaded, error);
  return LoadWithStb(bytes, loaded, error);
}

bool PictureEncodable(const std::string& path, int64_t width, int64_t height, int32_t channels, std::string& error) {
  const std::string extension = LowerExtension(path);
  if (extension == ".tif" || extension == ".tiff") return true;  // written row by row; libtiff reports its limit
  if (width * height * channels < int64_t{INT32_MAX}) return true;
  error = "the picture would be " + std::to_string(width) + " x " + std::to_string(height) +
          " pixels, 2 GiB or more, which the PNG, BMP and JPEG encoders cannot write (a .tif can be larger, or "
          "lower --scale)";
  return false;
}

bool WritePicture(const std::string& path, const Picture& picture, std::string& error) {
  const std::string extension = LowerExtension(path);
  if (extension == ".tif" || extension == ".tiff") {
    return WriteThroughTemporary(
        path,
        [&](const std::string& temporary, std::string& writeError) {
          return WriteTiff(temporary, picture, writeError);
        },
        error);
  }
  if (!PictureEncodable(path, picture.width, picture.height, picture.channels, error)) return false;
  std::vector<uint8_t> encoded;
  const int stride = picture.width * picture.channels;
  int done = 0;
  if (extension == ".png") {
    done = stbi_write_png_to_func(AppendBytes, &encoded, picture.width, picture.height, picture.channels,
                                  picture.pixels.data(), stride);
  } else if (extension == ".bmp") {
    done = stbi_write_bmp_to_func(AppendBytes, &encoded, picture.width, picture.height, picture.channels,
                                  picture.pixels.data());
  } else if (extension == ".jpg" || extension == ".jpeg") {
    done = stbi_write_jpg_to_func(AppendBytes, &encoded, picture.width, picture.height, picture.channels,
                                  picture.pixels.data(), kJpegQuality);
  } else {
    error = std::string("cannot write this format: name the picture with ") + kPictureFormats;
    return false;
  }
  if (done == 0) {
    error = "cannot encode the picture";
    return false;
  }
  return WriteFileAtomically(path, encoded, error);
}

}  // namespace quorix::tool
