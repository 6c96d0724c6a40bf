// Turning one image (or one FP code) into one counted capture and handing it to the builder.
#pragma once

#include <cstdint>

#include "engine/engine.h"

namespace quorix {

// Enhancement, extraction, relations and the builder stage for one image of the engine's size.
// Returns the stage result or a negative status; also stored in engine.status. A capture of more
// than `countLimit` minutiae, which the export could not use, fails with -1 as soon as the
// extraction finds one too many (its relations would grow with the square of the count).
int16_t ProcessCapture(Engine& engine, const uint8_t* image, Stage stage, int32_t countLimit = INT16_MAX);

// Checks a caller's Template and loads it into the builder. False when the Template is refused or
// memory runs out; engine.status holds the reason (StatusOk after a load).
[[nodiscard]] bool LoadTemplateIntoBuilder(Engine& engine, const uint8_t* templateBytes);

// The steps a capture read from an FP code shares with one made from an image.
// Makes room for one more capture in the engine's tables and captures. False, with the no-memory
// status in engine.status, when it cannot.
[[nodiscard]] bool GrowCaptureArrays(Engine& engine);
// Gives up the uncounted capture at index captureCount: releases its table at once.
void DiscardUncountedCapture(Engine& engine);
// From a filled MinutiaTable at index captureCount: node array, counting, relations, builder stage.
int16_t FinishCapture(Engine& engine, Stage stage);

// True when the current capture exists and the export that made it completed it.
bool HasReadyCapture(const Engine& engine);

}  // namespace quorix
