// Heap access behind one door. Zero-byte requests still return a unique block, so "an empty array"
// and "no array" stay distinct, which the record owners rely on.
#include "interface/allocation.h"

#include <atomic>
#include <cstdlib>

namespace quorix {
namespace {

// The failure hook is shared by every engine instance: it is a test instrument, not engine state.
std::atomic<int64_t> failAt{0};
std::atomic<int64_t> requests{0};

bool ShouldFail() {
  const int64_t number = requests.fetch_add(1, std::memory_order_relaxed) + 1;
  const int64_t target = failAt.load(std::memory_order_relaxed);
  return target != 0 && number == target;
}

}  // namespace

void* AllocateBytes(std::size_t bytes) {
  if (ShouldFail()) return nullptr;
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* ResizeBytes(void* block, std::size_t bytes) {
  if (ShouldFail()) return nullptr;
  return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void ReleaseBytes(void* block) { std::free(block); }

void ArmAllocationFailure(int64_t n) {
  requests.store(0, std::memory_order_relaxed);
  failAt.store(n < 0 ? 0 : n, std::memory_order_relaxed);
}

int64_t AllocationsSoFar() { return requests.load(std::memory_order_relaxed); }

}  // namespace quorix
