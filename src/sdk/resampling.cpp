// Resampling to 500 ppi in the C API: the checks and the two-call size protocol.
#include "base/float_environment_guard.h"
#include "quorix/quorix.h"
#include "resample/resample_to_500ppi.h"

static_assert(QUORIX_NATIVE_PPI == quorix::resample::kNativePpi && QUORIX_LOWEST_PPI == quorix::resample::kLowestPpi &&
              QUORIX_HIGHEST_PPI == quorix::resample::kHighestPpi);

extern "C" {

// Resolution is checked before dimensions, so a bad ppi together with a bad size reports
// QUORIX_BAD_RESOLUTION. The outputs are written only when both resampled sides also fit within
// QUORIX_MAX_IMAGE_SIDE, since a valid input side can resample past it.
QUORIX_API quorix_status quorix_resampled_size(int32_t width, int32_t height, int32_t ppi, int32_t* out_width,
                                               int32_t* out_height) {
  if (out_width == nullptr || out_height == nullptr) return QUORIX_NULL_ARGUMENT;
  if (ppi < QUORIX_LOWEST_PPI || ppi > QUORIX_HIGHEST_PPI) return QUORIX_BAD_RESOLUTION;
  if (width < 1 || width > QUORIX_MAX_IMAGE_SIDE || height < 1 || height > QUORIX_MAX_IMAGE_SIDE) {
    return QUORIX_BAD_SIZE;
  }
  const int32_t resampledWidth = quorix::resample::ResampledSide(width, ppi);
  const int32_t resampledHeight = quorix::resample::ResampledSide(height, ppi);
  if (resampledWidth > QUORIX_MAX_IMAGE_SIDE || resampledHeight > QUORIX_MAX_IMAGE_SIDE) return QUORIX_BAD_SIZE;
  *out_width = resampledWidth;
  *out_height = resampledHeight;
  return QUORIX_OK;
}

QUORIX_API quorix_status quorix_resample_to_500ppi(const uint8_t* pixels, int32_t width, int32_t height, int32_t ppi,
                                                   uint8_t* out, size_t capacity, int32_t* out_width,
                                                   int32_t* out_height) {
  const quorix::FloatEnvironmentGuard guard;
  // All checks come from quorix_resampled_size, which also fills the output dimensions. Those
  // dimensions are therefore set even when QUORIX_BUFFER_TOO_SMALL follows.
  const quorix_status sized = quorix_resampled_size(width, height, ppi, out_width, out_height);
  if (sized != QUORIX_OK) return sized;
  // The product is taken in size_t, so 400 by 300 needs 120,000 bytes without risking int32
  // overflow near the side limit.
  if (capacity < static_cast<size_t>(*out_width) * static_cast<size_t>(*out_height)) return QUORIX_BUFFER_TOO_SMALL;
  // Null buffers are checked after capacity, so a query made without buffers still receives the
  // dimensions.
  if (pixels == nullptr || out == nullptr) return QUORIX_NULL_ARGUMENT;
  quorix::resample::ResampleTo500Ppi(pixels, width, height, ppi, out);
  return QUORIX_OK;
}

}  // extern "C"
