// Several arrays in one allocation: sizes rounded to 16 bytes so every array starts aligned, and a
// cursor that hands them out in turn.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorix::gallery {

template <class T>
size_t CarvedBytes(int64_t count) {
  return (static_cast<size_t>(count) * sizeof(T) + 15) & ~size_t{15};
}

template <class T>
T* Carve(uint8_t*& cursor, int64_t count) {
  T* array = reinterpret_cast<T*>(cursor);
  cursor += CarvedBytes<T>(count);
  return array;
}

}  // namespace quorix::gallery
