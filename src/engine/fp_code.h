// The FP code: one capture's minutiae as a byte record (9-byte header, 8 bytes per minutia,
// little-endian, CRC-32 from byte 4 to the end), and the way back to a capture.
#pragma once

#include <cstdint>

#include "base/record_layout.h"
#include "engine/engine.h"

namespace quorix {

// Writes the FP code of the engine's current capture and returns its length (as a 16-bit value);
// -1 and nothing written when the capture holds more minutiae than an FP code can.
int16_t WriteFPCode(Engine& engine, uint8_t* destination);

// Checks an FP code, turns it into a new counted capture and hands it to the builder with `stage`:
// with StageMatch the score against the Template loaded in the builder (0..100), with StageNone 0
// (the capture is left as the current one, for identification). A negative status on failure;
// a code of more than kFPCodeProbeMaxMinutiae minutiae is refused with -4 like a bad count.
int16_t ReadFPCode(Engine& engine, const uint8_t* fpCode, Stage stage = StageMatch);

// Replaces the table's array with `count` minutiae read from 8-byte records. False when memory runs
// out (a negative count cannot be allocated either); the table is then left without an array.
[[nodiscard]] bool LoadMinutiae(MinutiaTable& table, const uint8_t* records, int16_t count);

}  // namespace quorix
