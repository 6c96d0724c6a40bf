// The load and unload hook over the process-wide engine behind the exports. ELF builds run it as a
// constructor/destructor pair; the Windows DLL runs it from DllMain.
#pragma once

namespace quorix {

// Sets the process-wide engine up in mode 2.
void LoadHook();

// Releases everything the process-wide engine holds.
void UnloadHook();

}  // namespace quorix
