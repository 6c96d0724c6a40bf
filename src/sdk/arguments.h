// The checks every entry point makes before the engine sees an argument: the classic exports trust
// their caller, the C API must not crash on a null pointer, an impossible size or a short record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine.h"
#include "quorix/quorix.h"

namespace quorix::sdk {

bool ModeIsKnown(int32_t mode);

// QUORIX_NULL_ARGUMENT or QUORIX_BAD_SIZE for an image the engine cannot take; QUORIX_OK otherwise.
quorix_status CheckImage(const uint8_t* pixels, int32_t width, int32_t height);

// A Template buffer: given, and at least a whole Template.
quorix_status CheckTemplateBuffer(const uint8_t* record, std::size_t size);

// A classic result (score or negative status) as a status, with the score stored on success.
quorix_status ScoreResult(int16_t result, int32_t* score);

// The minutiae of the engine's newest capture into a caller's array (see quorix_minutiae).
quorix_status CopyCurrentMinutiae(const Engine& engine, quorix_minutia* minutiae, std::size_t capacity,
                                  std::size_t* count);

}  // namespace quorix::sdk
