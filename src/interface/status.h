// Status codes and builder stages shared by every subsystem.
#pragma once

#include <cstdint>

namespace quorix {

constexpr int16_t StatusOk = 0;
constexpr int16_t StatusNoMemory = -1;
constexpr int16_t StatusBadCrc = -3;
constexpr int16_t StatusBadCount = -4;
constexpr int16_t StatusBadKind = -5;

// What the TemplateBuilder does with a capture handed to it.
enum Stage : int16_t {
  StageLoad = 0,    // a Template just loaded becomes column 0
  StageEnroll = 1,  // add the capture to an enrollment
  StageMatch = 2,   // score the capture against the loaded Template
  StageNone = 3,    // leave the builder untouched
};

}  // namespace quorix
