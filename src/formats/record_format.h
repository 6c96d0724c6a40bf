// The minutiae formats the library reads and writes, and telling them apart by their content alone.
#pragma once

#include <cstdint>

namespace quorix {

enum class RecordFormat : uint8_t { Unknown = 0, FPCode = 1, Iso19794_2 = 2, Ansi378 = 3, Xyt = 4 };

// The format of `bytes`: an FP code by its kind byte and a length field equal to its size, a
// finger minutiae record by "FMR\0" (ISO when its 4-byte length matches the size or the first two
// bytes of the length are 0, ANSI otherwise), .xyt by being lines of numbers; Unknown otherwise.
RecordFormat DetectRecordFormat(const uint8_t* bytes, int64_t size);

// Whether records of `format` state their resolution (the finger minutiae records do; an FP code
// and .xyt text are in the library's 500 ppi grid by convention).
inline bool StoresResolution(RecordFormat format) {
  return format == RecordFormat::Iso19794_2 || format == RecordFormat::Ansi378;
}

}  // namespace quorix
