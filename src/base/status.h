// The status codes the C exports return (int16): 0 for success, a negative value for each failure.
#pragma once

#include <cstdint>

namespace quorix {

constexpr int16_t StatusOk = 0;
constexpr int16_t StatusNoMemory = -1;
constexpr int16_t StatusBadCrc = -3;
constexpr int16_t StatusBadCount = -4;
constexpr int16_t StatusBadKind = -5;

}  // namespace quorix
