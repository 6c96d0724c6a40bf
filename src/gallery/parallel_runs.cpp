/*
 * Splits [0, items) into runs of runLength that workers claim from one shared atomic counter until
 * it passes items. RunInParallel bounds the worker count and starts workers 1 and up as threads
 * holding Shared by reference. It runs worker 0 on the calling thread, then joins every thread, so
 * Shared on this stack outlives them all.
 */
#include "gallery/parallel_runs.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace quorix::gallery {
namespace {

struct Shared {
  std::atomic<int64_t> next{0};
  int64_t items;
  int64_t runLength;
  RunHandler handler;
  void* context;
};

void Work(Shared& shared, int32_t worker) {
  for (;;) {
    const int64_t first = shared.next.fetch_add(shared.runLength, std::memory_order_relaxed);
    if (first >= shared.items) return;
    shared.handler(shared.context, worker, first, std::min(first + shared.runLength, shared.items));
  }
}

}  // namespace

void RunInParallel(int32_t workers, int64_t items, int64_t runLength, RunHandler handler, void* context) {
  // Never more threads than runs, nor than any machine has use for: a caller may pass what a user typed.
  constexpr int64_t kMostWorkers = 256;
  // Example: 10 items in runs of 4 make 3 runs, so at most 3 workers are started.
  const int64_t runs = runLength > 0 ? (items + runLength - 1) / runLength : 1;
  workers = static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(workers, runs), 1, kMostWorkers));
  Shared shared;
  shared.items = items;
  shared.runLength = runLength;
  shared.handler = handler;
  shared.context = context;
  std::vector<std::thread> threads;
  try {
    threads.reserve(static_cast<size_t>(workers > 1 ? workers - 1 : 0));
    for (int32_t w = 1; w < workers; ++w) threads.emplace_back([&shared, w] { Work(shared, w); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  Work(shared, 0);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace quorix::gallery
