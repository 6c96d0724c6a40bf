// What an engine object shows of its newest capture: the minutiae and the labelled skeleton.
#include <cstring>

#include "sdk/arguments.h"
#include "sdk/handles.h"

extern "C" {

QUORIX_API quorix_status quorix_minutiae(const quorix_engine* handle, quorix_minutia* minutiae, size_t capacity,
                                         size_t* count) {
  // The arguments are checked here as well as in CopyCurrentMinutiae, so that a null handle is
  // refused before it is dereferenced.
  if (handle == nullptr || count == nullptr || (minutiae == nullptr && capacity > 0)) return QUORIX_NULL_ARGUMENT;
  // Minutiae need only a counted capture. Unlike the skeleton, they do not need a capture made
  // from an image.
  if (!handle->captureCounted) return QUORIX_NO_CAPTURE;
  return quorix::sdk::CopyCurrentMinutiae(handle->engine, minutiae, capacity, count);
}

QUORIX_API quorix_status quorix_skeleton(const quorix_engine* handle, uint8_t* pixels, size_t capacity, int32_t* width,
                                         int32_t* height) {
  if (handle == nullptr || width == nullptr || height == nullptr || (pixels == nullptr && capacity > 0)) {
    return QUORIX_NULL_ARGUMENT;
  }
  const quorix::Engine& engine = handle->engine;
  // The skeleton is copied out of the engine's image buffer, so it also needs a capture made from
  // an image and a buffer that is present.
  if (!handle->captureCounted || !handle->captureFromImage || engine.imageBuffer == nullptr) return QUORIX_NO_CAPTURE;
  *width = engine.width;
  *height = engine.height;
  const std::size_t needed = static_cast<std::size_t>(engine.width) * static_cast<std::size_t>(engine.height);
  // Width and height are written before this test, so a short buffer still learns the size it
  // needs. For example, 300 x 400 needs 120000 bytes.
  if (needed > capacity) return QUORIX_BUFFER_TOO_SMALL;
  std::memcpy(pixels, engine.imageBuffer, needed);
  return QUORIX_OK;
}

}  // extern "C"
