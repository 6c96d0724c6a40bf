// Independent tasks spread over worker threads. Tasks are handed out one at a time from a shared
// counter, so a slow task never holds the others up; each worker is told its own number, so it can
// keep state of its own (its FingerprintEngine) that no other thread touches. Each task writes
// only its own result slot, so the results do not depend on how many threads ran them.
#pragma once

#include <cstddef>
#include <functional>

#include "cli.h"

namespace quorix::tool {

using ParallelTask = std::function<void(int worker, std::size_t task)>;
using ProgressTick = std::function<void(std::size_t done)>;

// Runs task(worker, i) for every i in [0, count) on `threads` workers (at most `count`, at least
// one) and returns when all are done. Meanwhile the calling thread calls tick(done) about ten
// times a second, and once more when the last task has finished.
void RunParallel(std::size_t count, int threads, const ParallelTask& task, const ProgressTick& tick);

// The processors this process may use, at least one: the --threads option's default.
int DefaultThreadCount();

// The --threads option (1 to kMostThreads, default DefaultThreadCount()); false after reporting a
// bad value.
constexpr int kMostThreads = 1024;
inline const OptionSpec kThreadsOption{"--threads", nullptr, true};
bool ReadThreadsOption(const Command& command, const Arguments& arguments, int& threads);

}  // namespace quorix::tool
