// Heap access behind one door. Zero-byte requests still return a unique block, so "an empty array"
// and "no array" stay distinct, which the record owners rely on.
#include "base/allocation.h"

#include <atomic>
#include <cstdlib>

namespace quorix {
namespace {

// The failure hook and the counters are shared by every engine instance: they are test instruments,
// not engine state.
std::atomic<int64_t> failAt{0};
std::atomic<int64_t> requests{0};
std::atomic<int64_t> held{0};

bool ShouldFail() {
  const int64_t number = requests.fetch_add(1, std::memory_order_relaxed) + 1;
  const int64_t target = failAt.load(std::memory_order_relaxed);
  return target != 0 && number == target;
}

}  // namespace

void* AllocateBytes(std::size_t bytes) {
  if (ShouldFail()) return nullptr;
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block != nullptr) held.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void* ResizeBytes(void* block, std::size_t bytes) {
  if (ShouldFail()) return nullptr;
  void* resized = std::realloc(block, bytes == 0 ? 1 : bytes);
  if (resized != nullptr && block == nullptr) held.fetch_add(1, std::memory_order_relaxed);
  return resized;
}

void ReleaseBytes(void* block) {
  if (block == nullptr) return;
  held.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

void ArmAllocationFailure(int64_t n) {
  requests.store(0, std::memory_order_relaxed);
  failAt.store(n < 0 ? 0 : n, std::memory_order_relaxed);
}

int64_t AllocationsSoFar() { return requests.load(std::memory_order_relaxed); }

int64_t BlocksHeld() { return held.load(std::memory_order_relaxed); }

}  // namespace quorix
