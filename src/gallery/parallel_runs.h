// Work shared out over threads: items are taken in fixed-size runs from one counter, so fast
// workers take more. The calling thread is worker 0; when the system refuses a thread, the workers
// that exist do all the work, so the outcome never depends on how many threads ran.
#pragma once

#include <cstdint>

namespace quorix::gallery {

// Handles items [first, end) for `worker`.
using RunHandler = void (*)(void* context, int32_t worker, int64_t first, int64_t end);

// Runs `handler` over [0, items) on up to `workers` threads (at most one per run, and 256); returns
// when every item is done.
void RunInParallel(int32_t workers, int64_t items, int64_t runLength, RunHandler handler, void* context);

}  // namespace quorix::gallery
