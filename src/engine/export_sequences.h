// The ten operations of the library on one engine. The C exports call these on the process-wide
// engine; the C++ API calls them on its own instances.
#pragma once

#include <cstdint>

#include "engine/engine.h"

namespace quorix {

inline constexpr char kVersionText[] = "Version 1.01.02 quorixc.dll";

int16_t CreateFPCode(Engine& engine, const uint8_t* image, int32_t width, int32_t height, uint8_t* fpCode);
int16_t CreateTemplate(Engine& engine, const uint8_t* image, int32_t width, int32_t height, uint8_t* templateOut,
                       int16_t* counter);
int16_t GetLengthTemplate(Engine& engine, const uint8_t* templateBytes);
int16_t GetQualityTemplate(Engine& engine, const uint8_t* templateBytes);
int16_t IdentifyFind(Engine& engine, const uint8_t* templateBytes);
int16_t IdentifyInit(Engine& engine, const uint8_t* image, int32_t width, int32_t height);
int16_t InitQuorix(Engine& engine, int16_t mode);
int16_t Verify(Engine& engine, const uint8_t* image, int32_t width, int32_t height, const uint8_t* templateBytes);
int16_t VerifyFPCode(Engine& engine, const uint8_t* fpCode, int32_t width, int32_t height,
                     const uint8_t* templateBytes);

}  // namespace quorix
