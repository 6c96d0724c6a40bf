// The registry is a fixed table of paths with an atomic state per slot, so that the handler reads
// it without locks or allocation: unlink, sigaction and raise are async-signal-safe.
#include "temporary_cleanup.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace quorix::tool {

namespace {

constexpr int kSlotFree = 0;
constexpr int kSlotFilling = 1;
constexpr int kSlotLive = 2;
constexpr size_t kLongestPath = 4096;
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct TemporarySlot {
  std::atomic<int> state{kSlotFree};
  char path[kLongestPath];
};

// The one piece of process-wide state of the tool: a signal handler can reach nothing else.
TemporarySlot gSlots[kTemporarySlots];
std::once_flag gHandlersInstalled;

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slot states");

void RemoveTemporariesAndDie(int signal) {
  for (TemporarySlot& slot : gSlots) {
    if (slot.state.load() == kSlotLive) unlink(slot.path);
  }
  // The handler was installed to run once (SA_RESETHAND): the signal raised again takes the
  // default action, so the tool's parent sees it killed by that signal.
  raise(signal);
}

void InstallHandlers() {
  for (const int signal : kCleanedSignals) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndDie;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int other : kCleanedSignals) sigaddset(&action.sa_mask, other);
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

CleanupSignalsHeld::CleanupSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kCleanedSignals) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

CleanupSignalsHeld::~CleanupSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

int HoldTemporary(const std::string& path) {
  std::call_once(gHandlersInstalled, InstallHandlers);
  if (path.size() >= kLongestPath) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    int expected = kSlotFree;
    if (!gSlots[i].state.compare_exchange_strong(expected, kSlotFilling)) continue;
    std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
    gSlots[i].state.store(kSlotLive);
    return i;
  }
  return -1;
}

void ReleaseTemporary(int slot) {
  if (slot >= 0 && slot < kTemporarySlots) gSlots[slot].state.store(kSlotFree);
}

}  // namespace quorix::tool
