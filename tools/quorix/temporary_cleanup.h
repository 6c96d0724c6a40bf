// Temporary files removed when a signal ends the tool. Every output goes to a temporary beside its
// target first; if SIGINT, SIGTERM or SIGHUP arrive before the rename, the handler unlinks the live
// temporaries and lets the signal end the process as it would have without the handler.
#pragma once

#include <signal.h>

#include <string>

namespace quorix::tool {

// The most temporaries alive at once (each output is written and renamed in turn).
constexpr int kTemporarySlots = 16;

// Marks `path` for removal on a signal, installing the handlers on first use (a signal ignored
// when the tool started stays ignored). Returns the slot to give back, or -1 when the path is too
// long or every slot is taken: the file is then written without that protection.
int HoldTemporary(const std::string& path);

// Holds SIGINT, SIGTERM and SIGHUP off for its lifetime (on the calling thread), so that a
// temporary cannot be left between its creation and HoldTemporary.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld();
  ~CleanupSignalsHeld();
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Gives the slot back once the temporary is renamed into place or removed; -1 is ignored.
void ReleaseTemporary(int slot);

}  // namespace quorix::tool
