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

enum class Kind { FlipX, FlipY, Turn90, Turn270, Transpose, Crop, Ridged };

struct KindName {
  Kind kind;
  const char* name;
};

constexpr KindName kKinds[] = {{Kind::FlipX, "flipx"},     {Kind::FlipY, "flipy"},         {Kind::Turn90, "turn90"},
                               {Kind::Turn270, "turn270"}, {Kind::Transpose, "transpose"}, {Kind::Crop, "crop"},
                               {Kind::Ridged, "ridged"}};

// The ridged variant: a field of thin, straight, evenly spaced ridges laid over part of a print,
// with a patch below one block that has no ridge frequency of its own. Every block around that
// block then estimates the very same frequency, so its fill, the weighted mean of equal values,
// is exactly an integer in exact arithmetic, and the truncation of the computed mean depends on
// the last bit of the sum: the knife edge that a multiply-add fused into one rounding moves
// (the ridges' period and phase, the patch and the position were found by searching for prints
// where that moves a minutia). The ridges are broken in a few places, so the field has endings
// whose traced positions see the filter's frequency; faint noise keeps the filter responses off
// ties. The recipe is fixed data: the image is the same on every platform.
struct RidgedRecipe {
  const char* print;     // the print it is made from, by name
  int32_t ridgeRows;     // rows of ridge in each period of 16
  int32_t phase;         // row offset of the ridge pattern
  int32_t margin;        // blocks of ridges around the patch's column
  int32_t patchColumns;  // columns of the patch, less one
  int32_t patchRows;     // rows of blocks the patch reaches down
  int32_t blockX;        // the block above the patch
  int32_t blockY;
  int32_t patchValue;  // the patch's grey level
  int32_t noise;       // amplitude of the noise, and the margin kept from 0 and 255
  uint32_t seed;       // of the breaks and the noise
  int32_t breaks;      // how many ridges are broken
};

constexpr RidgedRecipe kRidgedRecipes[] = {
    {"fvc2002_db1_b/106_1", 3, 5, 6, 0, 2, 16, 6, 255, 0, 4152464783U, 7},
    {"fvc2002_db1_b/109_1", 3, 8, 6, 1, 2, 8, 13, 255, 8, 2730170816U, 9},
    {"fvc2002_db1_b/110_3", 3, 8, 6, 2, 3, 9, 7, 255, 24, 3124070710U, 9},
};

// A 32-bit integer hash (the "lowbias32" finalizer published by C. Wellons, 2018): breaks and noise
// from the recipe's seed, the same on every platform.
uint32_t Scramble(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

const RidgedRecipe* RidgedRecipeFor(const Print& print) {
  for (const RidgedRecipe& recipe : kRidgedRecipes) {
    if (print.name == recipe.print) return &recipe;
  }
  return nullptr;
}

void LayRidges(Print& out, const RidgedRecipe& r) {
  constexpr int32_t kPeriod = 16;
  constexpr int32_t kBlock = 16;
  constexpr int32_t kBreakSpan = 7 * kBlock;  // the blocks within three of the patch's block
  const int32_t low = r.noise;
  const int32_t high = 255 - r.noise;
  struct Break {
    int32_t y, x, length;
  };
  std::vector<Break> breaks;
  for (int32_t i = 0; i < r.breaks; ++i) {
    const uint32_t k = r.seed + 3U * static_cast<uint32_t>(i);
    breaks.push_back(Break{kBlock * (r.blockY - 3) + static_cast<int32_t>(Scramble(k) % kBreakSpan),
                           kBlock * (r.blockX - 3) + static_cast<int32_t>(Scramble(k + 1) % kBreakSpan),
                           4 + static_cast<int32_t>(Scramble(k + 2) % 6)});
  }
  const int32_t yEnd = std::min(kBlock * (r.blockY + r.margin + r.patchRows), out.height);
  const int32_t xEnd = std::min(kBlock * (r.blockX + r.margin + r.patchColumns + 1), out.width);
  for (int32_t y = std::max(kBlock * (r.blockY - r.margin), 0); y < yEnd; ++y) {
    for (int32_t x = std::max(kBlock * (r.blockX - r.margin), 0); x < xEnd; ++x) {
      const bool ridge = (y + r.phase) % kPeriod < r.ridgeRows;
      int32_t v = ridge ? high : low;
      for (const Break& b : breaks) {
        if (ridge && y >= b.y - 2 && y <= b.y + 2 && x >= b.x && x < b.x + b.length) v = low;
      }
      const bool inPatch = y >= kBlock * r.blockY + 9 && y < kBlock * r.blockY + 9 + kBlock * r.patchRows &&
                           x >= kBlock * r.blockX && x < kBlock * (r.blockX + r.patchColumns + 1);
      if (inPatch) v = r.patchValue;
      if (r.noise > 0) {
        const uint32_t at = static_cast<uint32_t>(y) * 65536U + static_cast<uint32_t>(x);
        v += static_cast<int32_t>(Scramble(r.seed ^ (at * 2654435761U)) % static_cast<uint32_t>(2 * r.noise + 1)) -
             r.noise;
      }
      out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(v);
    }
  }
}

Print Variant(const Print& source, const KindName& kind) {
  Print out;
  out.name = source.name + "~" + kind.name;
  out.finger = source.finger + "~" + kind.name;
  const int32_t w = source.width;
  const int32_t h = source.height;
  if (kind.kind == Kind::Ridged) {
    out.width = source.width;
    out.height = source.height;
    out.pixels = source.pixels;
    LayRidges(out, *RidgedRecipeFor(source));
    return out;
  }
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
        case Kind::Ridged:  // made above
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
    for (const Print& print : prints) {
      if (kind.kind != Kind::Ridged || RidgedRecipeFor(print) != nullptr) all.push_back(Variant(print, kind));
    }
  }
  return all;
}

}  // namespace quorix::host
