// The bar is one line rewritten in place with a carriage return; it never scrolls, and it is
// erased before anything else is printed so that the results read as if it had never been there.
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace quorix::tool {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kQuietStart = std::chrono::seconds(1);  // short runs show no bar
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr std::size_t kBarWidth = 30;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

}  // namespace

ProgressBar StartProgress(const std::string& label, std::size_t total) {
  ProgressBar bar;
  bar.label = label;
  bar.total = total;
  bar.terminal = isatty(STDERR_FILENO) == 1;
  bar.start = Clock::now();
  bar.phaseStart = bar.start;
  bar.lastDrawn = bar.start;
  return bar;
}

void NextProgressPhase(ProgressBar& bar, const std::string& label, std::size_t total) {
  bar.label = label;
  bar.total = total;
  bar.phaseStart = Clock::now();
}

void UpdateProgress(ProgressBar& bar, std::size_t done) {
  if (!bar.terminal || bar.total == 0) return;
  const Clock::time_point now = Clock::now();
  if (now - bar.start < kQuietStart || (bar.shown && now - bar.lastDrawn < kRedrawInterval)) return;
  bar.lastDrawn = now;
  bar.shown = true;
  if (done > bar.total) done = bar.total;
  const std::size_t filled = done * kBarWidth / bar.total;
  char cells[kBarWidth + 1];
  for (std::size_t i = 0; i < kBarWidth; ++i) cells[i] = i < filled ? '#' : '-';
  cells[kBarWidth] = '\0';
  const double elapsed = Seconds(now - bar.phaseStart);
  char remaining[48] = "";
  const double left = done > 0 ? elapsed * (bar.total - done) / done : 0.0;
  if (left >= 1.0) std::snprintf(remaining, sizeof remaining, ", about %.0f s left", left);
  std::fprintf(stderr, "\r\033[K%s [%s] %zu/%zu (%.0f s%s)", bar.label.c_str(), cells, done, bar.total, elapsed,
               remaining);
  std::fflush(stderr);
}

void EndProgress(ProgressBar& bar) {
  if (!bar.shown) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  bar.shown = false;
}

double RunProgressPhase(ProgressBar& bar, std::size_t count, int workers, const ParallelTask& task) {
  const Clock::time_point start = Clock::now();
  RunParallel(count, workers, task, [&bar](std::size_t done) { UpdateProgress(bar, done); });
  return Seconds(Clock::now() - start);
}

}  // namespace quorix::tool
