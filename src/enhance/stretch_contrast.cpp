// The only intensity conditioning of the enhancement: a linear min/max contrast stretch, and the
// inversion of mode 3 applied to the stretched image.
#include "base/sse2.h"
#include "enhance/stages.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"

namespace quorix::enhance {

void StretchContrast(const uint8_t* source, uint8_t* destination, int32_t count, int32_t high, int32_t low) {
  if (count <= 0) return;
  int32_t minimum = source[0];
  int32_t maximum = source[0];
  int32_t i = 0;
#if QUORIX_SSE2
  if (count >= 16) {
    __m128i low16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    __m128i high16 = low16;
    for (i = 16; i + 16 <= count; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
      low16 = _mm_min_epu8(low16, v);
      high16 = _mm_max_epu8(high16, v);
    }
    alignas(16) uint8_t lows[16];
    alignas(16) uint8_t highs[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lows), low16);
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), high16);
    for (int32_t k = 0; k < 16; ++k) {
      if (lows[k] < minimum) minimum = lows[k];
      if (highs[k] > maximum) maximum = highs[k];
    }
  }
#endif
  for (; i < count; ++i) {
    const int32_t v = source[i];
    if (v < minimum) minimum = v;
    if (v > maximum) maximum = v;
  }
  if (maximum == minimum) return;
  // One mapped level per grey level, so the division runs 256 times rather than once a pixel.
  const int32_t range = maximum - minimum;
  const int32_t span = high - low;
  uint8_t levels[256] = {};
  for (int32_t v = minimum; v <= maximum; ++v) {
    // 32-bit arithmetic as the levels are int32; wrapping kept explicit for extreme levels.
    const int32_t scaled = Low32(int64_t{v - minimum} * span) / range;
    levels[v] = static_cast<uint8_t>(Low32(int64_t{low} + scaled));  // modulo 256
  }
  for (int32_t i = 0; i < count; ++i) destination[i] = levels[source[i]];
}

void InvertImage(uint8_t* image, int32_t count) {
  for (int32_t i = 0; i < count; ++i) image[i] = static_cast<uint8_t>(255 - image[i]);
}

}  // namespace quorix::enhance
