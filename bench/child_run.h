// Running one call in a child process, for the figures a benchmark cannot take in its own process:
// the peak memory the call needs (the child's peak resident size is reset just before it) and its
// time, with nothing it leaves behind disturbing the other benchmarks.
#pragma once

#include <functional>

namespace quorix::bench {

struct ChildRun {
  double ms = -1.0;          // the call's wall time; -1 when the child failed
  double peakRiseMb = -1.0;  // the rise of the peak resident size over the call; -1 when unknown
};

// `prepare` runs first in the child (its memory is not counted), then `call` is timed and measured.
ChildRun RunInChild(const std::function<void()>& prepare, const std::function<void()>& call);

}  // namespace quorix::bench
