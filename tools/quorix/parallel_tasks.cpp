// A fixed set of std::threads over an atomic task counter; the calling thread only watches the
// count of finished tasks for the progress bar.
#include "parallel_tasks.h"

#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quorix::tool {

namespace {

// The wait timeout: the calling thread ticks the progress callback about ten times a second.
constexpr auto kTickInterval = std::chrono::milliseconds(100);

}  // namespace

// With no tasks no thread is started; the tick still runs once with 0, so callers see a final
// update.
void RunParallel(std::size_t count, int threads, const ParallelTask& task, const ProgressTick& tick) {
  if (count == 0) {
    if (tick) tick(0);
    return;
  }
  // Fewer than one thread means one worker, and workers never outnumber tasks: 8 threads for 3
  // tasks start 3.
  std::size_t workers = threads < 1 ? 1 : static_cast<std::size_t>(threads);
  if (workers > count) workers = count;

  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::mutex mutex;
  std::condition_variable allDone;
  std::vector<std::thread> pool;
  pool.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) {
    pool.emplace_back([&, w] {
      // fetch_add hands each index to exactly one worker; a worker stops once the counter passes
      // count.
      for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
        task(static_cast<int>(w), i);
        // Only the worker finishing the last task notifies, and it holds the mutex so the notice
        // cannot fall between the waiter's check and its wait.
        if (done.fetch_add(1) + 1 == count) {
          const std::lock_guard<std::mutex> lock(mutex);
          allDone.notify_one();
        }
      }
    });
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    // wait_for returns true once every task is done; each timeout before that ticks with the
    // current count.
    while (!allDone.wait_for(lock, kTickInterval, [&] { return done.load() == count; })) {
      if (tick) tick(done.load());
    }
  }
  // Workers are joined before the final tick(count), so no task is still running when the caller
  // sees completion.
  for (std::thread& thread : pool) thread.join();
  if (tick) tick(count);
}

int DefaultThreadCount() {
  // The processors this process may run on (a container or taskset may allow fewer than exist).
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) return CPU_COUNT(&allowed);
  const unsigned available = std::thread::hardware_concurrency();
  // hardware_concurrency may report 0 when unknown, so at least one thread is returned.
  return available == 0 ? 1 : static_cast<int>(available);
}

bool ReadThreadsOption(const Command& command, const Arguments& arguments, int& threads) {
  threads = DefaultThreadCount();
  const std::string* text = arguments.Value(kThreadsOption.name);
  if (text == nullptr) return true;
  int64_t value = 0;
  // The value must lie in 1..kMostThreads; the default from DefaultThreadCount stays only when the
  // option is absent.
  if (!ParseInteger(*text, 1, kMostThreads, value)) {
    UsageError(command,
               "--threads takes a whole number from 1 to " + std::to_string(kMostThreads) + ", not '" + *text + "'");
    return false;
  }
  threads = static_cast<int>(value);
  return true;
}

}  // namespace quorix::tool
