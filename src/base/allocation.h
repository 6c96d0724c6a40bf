// The one allocation layer: every buffer the library owns comes from here, so that tests can make
// the Nth allocation fail and walk every out-of-memory path. A failed allocation or resize returns
// false/nullptr and leaves the caller's earlier array untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace quorix {

void* AllocateBytes(std::size_t bytes);
void* ResizeBytes(void* block, std::size_t bytes);  // nullptr on failure; block stays valid then
void ReleaseBytes(void* block);

// Test hook: the allocation (or resize) numbered `n` from now on, counting from 1, fails; 0 turns
// failures off. Returns nothing; AllocationsSoFar counts successful and failed requests since the
// last ArmAllocationFailure, so a clean run tells a test how many sites there are.
void ArmAllocationFailure(int64_t n);
int64_t AllocationsSoFar();
// Test hook: blocks obtained and not yet released, over all engines. A sequence followed by a
// release of its engine that leaves this higher than before has leaked.
int64_t BlocksHeld();

// Typed helpers for arrays of plain records. Counts are element counts; a negative count fails
// (a negative count is what a corrupt 16-bit count looks like) and 0 gives a valid empty array.
template <class T>
T* AllocateArray(int64_t count) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (count < 0 || static_cast<uint64_t>(count) > SIZE_MAX / sizeof(T)) return nullptr;
  return static_cast<T*>(AllocateBytes(static_cast<std::size_t>(count) * sizeof(T)));
}

// Resizes `array` to `count` elements, keeping its contents; on failure `array` is unchanged and
// the result is false.
template <class T>
bool ResizeArray(T*& array, int64_t count) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (count < 0 || static_cast<uint64_t>(count) > SIZE_MAX / sizeof(T)) return false;
  void* grown = ResizeBytes(array, static_cast<std::size_t>(count) * sizeof(T));
  if (grown == nullptr) return false;
  array = static_cast<T*>(grown);
  return true;
}

// Releases and clears the reference, so nothing released is ever reached again.
template <class T>
void ReleaseArray(T*& array) {
  ReleaseBytes(array);
  array = nullptr;
}

}  // namespace quorix
