// The Windows entry point of quorixc.dll: process attach sets the engine up in mode 2, process
// detach releases everything it holds. Other builds compile this file to nothing.
#if defined(_WIN32)

#include <windows.h>

#include "api/load_hook.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: quorix::LoadHook(); break;
    case DLL_PROCESS_DETACH: quorix::UnloadHook(); break;
    default:  // thread attach and detach: the engine is not per thread
      break;
  }
  // Always success: setting the engine up allocates nothing, so loading cannot fail.
  return TRUE;
}

#endif  // _WIN32
