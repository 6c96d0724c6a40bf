/*
 * Forks a child that runs prepare, resets its peak resident size, then times call and measures the
 * rise of that peak. The child writes the ChildRun struct whole through a pipe, and the parent
 * reads it and reaps the child. Any failure along the way yields the default ChildRun of -1
 * values.
 */
#include "child_run.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

namespace quorix::bench {
namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
int64_t StatusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  // Matches the first line that starts with the field name and a colon; stoll skips the spaces and
  // stops at " kB".
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  }
  return -1;
}

}  // namespace

ChildRun RunInChild(const std::function<void()>& prepare, const std::function<void()>& call) {
  int fds[2];
  // A pipe or fork failure returns the -1 defaults.
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return {};
  }
  if (child == 0) {
    close(fds[0]);
    prepare();
    malloc_trim(0);  // freed heap memory goes back to the system before the baseline is taken
    ChildRun run;
    const int64_t before = StatusKb("VmRSS");
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5" << std::flush;  // peak := current
    const auto start = std::chrono::steady_clock::now();
    call();
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // For example, VmHWM 51200 kB over a baseline of 40960 kB gives 10 MB.
    if (before >= 0 && reset) run.peakRiseMb = static_cast<double>(StatusKb("VmHWM") - before) / 1024.0;
    const ssize_t written = write(fds[1], &run, sizeof run);
    // _exit ends the child without running the static destructors it copied from the parent.
    _exit(written == sizeof run ? 0 : 1);
  }
  close(fds[1]);
  ChildRun run;
  const ssize_t got = read(fds[0], &run, sizeof run);
  close(fds[0]);
  waitpid(child, nullptr, 0);
  // A short read means the child failed, so the defaults are returned.
  return got == sizeof run ? run : ChildRun{};
}

}  // namespace quorix::bench
