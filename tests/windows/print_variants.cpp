// The variants of the host check's prints.
#include "print_variants.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

namespace quorix::host {
namespace {

// Crop margins: odd, unequal, none a multiple of the block size.
constexpr int32_t kCropLeft = 9;
constexpr int32_t kCropTop = 13;
constexpr int32_t kCropRight = 4;
constexpr int32_t kCropBottom = 6;

enum class Kind { FlipX, FlipY, Turn90, Turn270, Transpose, Crop };

struct KindName {
  Kind kind;
  const char* name;
};

constexpr KindName kKinds[] = {{Kind::FlipX, "flipx"},     {Kind::FlipY, "flipy"},         {Kind::Turn90, "turn90"},
                               {Kind::Turn270, "turn270"}, {Kind::Transpose, "transpose"}, {Kind::Crop, "crop"}};

Print Variant(const Print& source, const KindName& kind) {
  Print out;
  out.name = source.name + "~" + kind.name;
  out.finger = source.finger + "~" + kind.name;
  const int32_t w = source.width;
  const int32_t h = source.height;
  const bool swapped = kind.kind == Kind::Turn90 || kind.kind == Kind::Turn270 || kind.kind == Kind::Transpose;
  if (kind.kind == Kind::Crop) {
    out.width = w > kCropLeft + kCropRight ? w - kCropLeft - kCropRight : w;
    out.height = h > kCropTop + kCropBottom ? h - kCropTop - kCropBottom : h;
  } else {
    out.width = swapped ? h : w;
    out.height = swapped ? w : h;
  }
  out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int32_t y = 0; y < out.height; ++y) {
    for (int32_t x = 0; x < out.width; ++x) {
      int32_t sx = x;
      int32_t sy = y;
      switch (kind.kind) {
        case Kind::FlipX: sx = w - 1 - x; break;
        case Kind::FlipY: sy = h - 1 - y; break;
        case Kind::Turn90:  // clockwise: the left column becomes the top row
          sx = y;
          sy = h - 1 - x;
          break;
        case Kind::Turn270:
          sx = w - 1 - y;
          sy = x;
          break;
        case Kind::Transpose:
          sx = y;
          sy = x;
          break;
        case Kind::Crop:
          sx = out.width == w ? x : x + kCropLeft;
          sy = out.height == h ? y : y + kCropTop;
          break;
      }
      out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] =
          source.pixels[static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> AllVariantKinds() {
  std::vector<std::string> names;
  for (const KindName& kind : kKinds) names.push_back(kind.name);
  return names;
}

bool ParseVariantKinds(const std::string& text, std::vector<std::string>& kinds) {
  std::vector<std::string> given;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) {
    const bool known =
        std::any_of(std::begin(kKinds), std::end(kKinds), [&](const KindName& k) { return item == k.name; });
    if (!known || std::find(given.begin(), given.end(), item) != given.end()) return false;
    given.push_back(item);
  }
  if (given.empty()) return false;
  kinds.clear();
  for (const KindName& kind : kKinds) {
    if (std::find(given.begin(), given.end(), kind.name) != given.end()) kinds.push_back(kind.name);
  }
  return true;
}

std::vector<Print> WithVariants(const std::vector<Print>& prints, const std::vector<std::string>& kinds) {
  std::vector<Print> all = prints;
  for (const KindName& kind : kKinds) {
    if (std::find(kinds.begin(), kinds.end(), kind.name) == kinds.end()) continue;
    for (const Print& print : prints) all.push_back(Variant(print, kind));
  }
  return all;
}

}  // namespace quorix::host
