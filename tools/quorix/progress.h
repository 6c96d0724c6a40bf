// A progress bar on standard error for the long subcommands: drawn only when standard error is a
// terminal and only once the work has taken more than a second, so that short runs, pipes and log
// files see nothing of it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "parallel_tasks.h"

namespace quorix::tool {

struct ProgressBar {
  std::string label;  // "scoring 3000 Templates"
  std::size_t total = 0;
  bool terminal = false;                             // standard error is a terminal
  std::chrono::steady_clock::time_point start;       // of the whole work
  std::chrono::steady_clock::time_point phaseStart;  // of the current phase
  std::chrono::steady_clock::time_point lastDrawn;
  bool shown = false;  // a bar is on the screen and must be cleared
};

ProgressBar StartProgress(const std::string& label, std::size_t total);

// The next phase of the same work, on the same line: the quiet first second counts from the start
// of the first phase, so that work made of several short phases still shows its progress.
void NextProgressPhase(ProgressBar& bar, const std::string& label, std::size_t total);

// Redraws the bar with `done` of `total` finished (at most ten times a second).
void UpdateProgress(ProgressBar& bar, std::size_t done);

// Runs task(worker, i) for every i in [0, count) on `workers` threads as the bar's current phase;
// returns the phase's wall-clock seconds.
double RunProgressPhase(ProgressBar& bar, std::size_t count, int workers, const ParallelTask& task);

// Clears the bar from the screen, if it was drawn.
void EndProgress(ProgressBar& bar);

}  // namespace quorix::tool
