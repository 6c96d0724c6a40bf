// The finger minutiae record ("FMR\0", version " 20\0") in its two published forms. ISO/IEC
// 19794-2:2005 and ANSI INCITS 378-2004 share the finger views and the 6-byte minutiae; they differ
// in the header (a 4-byte record length in ISO; a 2-byte one, or 0 followed by 4 bytes, and a CBEFF
// product identifier in ANSI) and in the angle unit (360/256 degrees in ISO, 2 degrees in ANSI).
#pragma once

#include <cstdint>

#include "formats/angle_quantum.h"

namespace quorix {

struct FmrLayout {
  const char* name;         // for messages
  int32_t lengthFieldSize;  // record length bytes in the short form
  int32_t productIdSize;    // CBEFF product identifier bytes after the length
  int32_t anglesPerTurn;
};

constexpr FmrLayout kIsoLayout{"ISO/IEC 19794-2", 4, 0, kIsoAnglesPerTurn};
constexpr FmrLayout kAnsiLayout{"ANSI INCITS 378", 2, 4, kAnsiAnglesPerTurn};

constexpr uint8_t kFmrMagic[4] = {'F', 'M', 'R', 0};
constexpr uint8_t kFmrVersion[4] = {' ', '2', '0', 0};
constexpr int32_t kFmrLengthOffset = 8;
constexpr int32_t kFmrLongLengthSize = 4;  // ANSI: the 4-byte length after a zero short one
constexpr int32_t kFmrFixedHeadTail = 12;  // equipment 2, size 4, resolution 4, views 1, reserved 1
constexpr int32_t kFmrViewHeaderSize = 4;  // finger position, view/impression, quality, count
constexpr int32_t kFmrMinutiaSize = 6;     // type/x, reserved/y, angle, quality
constexpr int32_t kFmrExtendedLengthSize = 2;
constexpr int32_t kFmrMaxMinutiae = 255;      // one count byte per view
constexpr int32_t kFmrMaxCoordinate = 16383;  // 14 bits

// Header size in the short length form.
constexpr int32_t FmrHeaderSize(const FmrLayout& layout) {
  return kFmrLengthOffset + layout.lengthFieldSize + layout.productIdSize + kFmrFixedHeadTail;
}

}  // namespace quorix
