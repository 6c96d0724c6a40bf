// Argument checks shared by the entry points, and the conversions of classic results.
#include "sdk/arguments.h"

#include "base/record_layout.h"

namespace quorix::sdk {

// Modes 1 through 4 are accepted; 0, negative and larger values are refused, and the callers shown
// answer QUORIX_BAD_MODE for them.
bool ModeIsKnown(int32_t mode) { return mode >= 1 && mode <= 4; }

quorix_status CheckImage(const uint8_t* pixels, int32_t width, int32_t height) {
  if (pixels == nullptr) return QUORIX_NULL_ARGUMENT;
  // Both sides must lie in 1..kMaxImageSide. A zero or negative side gives QUORIX_BAD_SIZE before
  // any pixel is read.
  if (width < 1 || width > kMaxImageSide || height < 1 || height > kMaxImageSide) return QUORIX_BAD_SIZE;
  return QUORIX_OK;
}

quorix_status CheckTemplateBuffer(const uint8_t* record, std::size_t size) {
  if (record == nullptr) return QUORIX_NULL_ARGUMENT;
  // This is only a lower bound. A buffer longer than kTemplateSize passes, and its extra bytes are
  // not looked at here.
  return size < static_cast<std::size_t>(kTemplateSize) ? QUORIX_TRUNCATED : QUORIX_OK;
}

quorix_status ScoreResult(int16_t result, int32_t* score) {
  // A negative classic result is itself the status code and is passed through unchanged. *score is
  // written only for a result of zero or more.
  if (result < 0) return static_cast<quorix_status>(result);
  *score = result;
  return QUORIX_OK;
}

quorix_status CopyCurrentMinutiae(const Engine& engine, quorix_minutia* minutiae, std::size_t capacity,
                                  std::size_t* count) {
  // A null array is allowed only with capacity 0, so a caller can ask for the count alone.
  if (count == nullptr || (minutiae == nullptr && capacity > 0)) return QUORIX_NULL_ARGUMENT;
  // A negative count in the engine is read as no minutiae.
  const std::size_t found = engine.currentMinutiaCount > 0 ? static_cast<std::size_t>(engine.currentMinutiaCount) : 0;
  *count = found;
  // *count is already set, so a too-small array still tells the caller how many to allocate.
  // Nothing is copied in that case.
  if (found > capacity) return QUORIX_BUFFER_TOO_SMALL;
  for (std::size_t i = 0; i < found; ++i) {
    const Minutia& m = engine.currentMinutiae[i];
    minutiae[i] = quorix_minutia{m.x, m.y, m.type, m.dirX, m.dirY};
  }
  return QUORIX_OK;
}

}  // namespace quorix::sdk
