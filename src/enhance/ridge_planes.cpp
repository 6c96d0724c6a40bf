// Moving the thinning image between bytes and bit planes, 16 pixels per SSE2 step.
#include "enhance/ridge_planes.h"
#include "base/sse2.h"

#include <cstring>

namespace quorix::enhance {
namespace {

// Only the byte value 255 packs to a set bit; any other nonzero value packs as clear and makes
// PackRidgePlane report the image as not binary.
constexpr uint8_t kSet = 255;

// Rounds up, so W = 100 needs 2 words and the last 28 bits of the second word stay clear.
int32_t RowWordsOf(int32_t W) { return (W + kPlaneWordBits - 1) / kPlaneWordBits; }

// Bits of the 16 pixels at `pixels` that are 255 (bit i for pixel i), and in `binary` whether all
// are 0 or 255.
inline uint32_t PackSixteen(const uint8_t* pixels, bool& binary) {
#if QUORIX_SSE2
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
  const __m128i set = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kSet)));
  const __m128i clear = _mm_cmpeq_epi8(v, _mm_setzero_si128());
  // Once one pixel is neither 0 nor 255, `binary` stays false for every later call.
  binary = binary && _mm_movemask_epi8(_mm_or_si128(set, clear)) == 0xFFFF;
  return static_cast<uint32_t>(_mm_movemask_epi8(set));
#else
  uint32_t bits = 0;
  for (int32_t i = 0; i < 16; ++i) {
    bits |= static_cast<uint32_t>(pixels[i] == kSet) << i;
    binary = binary && (pixels[i] == kSet || pixels[i] == 0);
  }
  return bits;
#endif
}

}  // namespace

size_t RidgePlaneWords(int32_t W, int32_t H) {
  if (W <= 0 || H <= 0) return 0;
  // Each row holds two words more than its pixels need, and the plane has kPlaneSpareRows rows
  // below the image; W = 100 gives 4 words per row.
  return static_cast<size_t>(RowWordsOf(W) + 2) * static_cast<size_t>(H + kPlaneSpareRows);
}

RidgePlane MakeRidgePlane(uint64_t* storage, int32_t W, int32_t H) {
  return RidgePlane{storage, W, H, RowWordsOf(W), RowWordsOf(W) + 2};
}

bool PackRidgePlane(const uint8_t* image, const RidgePlane& plane) {
  // Clearing the whole plane, padding words and spare rows included, lets the loops below OR bits
  // in and keeps pixels beyond the image clear.
  std::memset(plane.words, 0, RidgePlaneWords(plane.width, plane.height) * sizeof(uint64_t));
  bool binary = true;
  const int32_t W = plane.width;
  for (int32_t y = 0; y < plane.height; ++y) {
    const uint8_t* pixels = image + static_cast<ptrdiff_t>(y) * W;
    uint64_t* row = plane.Row(y);
    int32_t x = 0;
    // x is a multiple of 16, so x % 64 is 0, 16, 32 or 48 and the sixteen bits never straddle two
    // words.
    for (; x + 16 <= W; x += 16) row[x / 64] |= uint64_t{PackSixteen(pixels + x, binary)} << (x % 64);
    for (; x < W; ++x) {
      row[x / 64] |= uint64_t{pixels[x] == kSet} << (x % 64);
      binary = binary && (pixels[x] == kSet || pixels[x] == 0);
    }
  }
  return binary;
}

void UnpackRidgePlane(const RidgePlane& plane, uint8_t* image) {
  const int32_t W = plane.width;
  for (int32_t y = 0; y < plane.height; ++y) {
    const uint64_t* row = plane.Row(y);
    uint8_t* pixels = image + static_cast<ptrdiff_t>(y) * W;
    int32_t x = 0;
#if QUORIX_SSE2
    // Each byte picks its own bit of the 16: both halves of the bits spread over 8 bytes, then
    // compared with the one bit each byte stands for.
    const __m128i select = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    for (; x + 16 <= W; x += 16) {
      // Brings pixel x down to bit 0; only the low 16 bits are used.
      const auto bits = static_cast<uint32_t>(row[x / 64] >> (x % 64));
      const __m128i spread = _mm_unpacklo_epi64(_mm_set1_epi8(static_cast<char>(bits & 0xFF)),
                                                _mm_set1_epi8(static_cast<char>((bits >> 8) & 0xFF)));
      // Byte i is 0xFF, which equals kSet, when its bit is set; for byte 11, the second byte of
      // bits is masked with 8, so bit 11 decides.
      const __m128i set = _mm_cmpeq_epi8(_mm_and_si128(spread, select), select);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x), set);
    }
#endif
    for (; x < W; ++x) pixels[x] = (row[x / 64] >> (x % 64) & 1) != 0 ? kSet : 0;
  }
}

void ClearDeletedPixels(const uint8_t* source, const RidgePlane& plane, uint8_t* destination) {
  const int32_t W = plane.width;
  for (int32_t y = 0; y < plane.height; ++y) {
    const uint64_t* row = plane.Row(y);
    const ptrdiff_t start = static_cast<ptrdiff_t>(y) * W;
    for (int32_t x = 0; x < W; ++x) {
      const uint8_t v = source[start + x];
      // Only a 255 pixel whose bit was cleared becomes 0; every other value is copied unchanged.
      destination[start + x] = v == kSet && (row[x / 64] >> (x % 64) & 1) == 0 ? 0 : v;
    }
  }
}

}  // namespace quorix::enhance
