// Loading through the platform's own dynamic loader, as a host application would.
#include "host_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstddef>

namespace quorix::host {
namespace {

#if defined(_WIN32)
void* Open(const char* path) { return reinterpret_cast<void*>(LoadLibraryA(path)); }
// FARPROC goes through void* so that no function pointer is cast to an unrelated function type.
void* Find(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
// MAKEINTRESOURCEA passes the ordinal in place of a name, so GetProcAddress looks the export up by
// number.
void* FindOrdinal(void* handle, int ordinal) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), MAKEINTRESOURCEA(ordinal)));
}
bool Close(void* handle) { return FreeLibrary(static_cast<HMODULE>(handle)) != 0; }
#else
// RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather than at
// the first call. RTLD_LOCAL keeps the library's symbols out of lookups made for other modules.
void* Open(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
void* Find(void* handle, const char* name) { return dlsym(handle, name); }
// With no ordinals on this platform, byOrdinal stays all null.
void* FindOrdinal(void*, int) { return nullptr; }
bool Close(void* handle) { return dlclose(handle) == 0; }
#endif

template <class Fn>
Fn As(void* address) {
  return reinterpret_cast<Fn>(address);
}

}  // namespace

bool LoadLibraryAt(const char* path, Library& library) {
  // The Library is reset first, so a failed load leaves every pointer null.
  library = Library{};
  library.handle = Open(path);
  if (library.handle == nullptr) return false;
  for (std::size_t i = 0; i < kExportNames.size(); ++i) {
    library.byName[i] = Find(library.handle, kExportNames[i]);
    // Ordinals count from 1 in kExportNames order, so slot i holds ordinal i + 1.
    library.byOrdinal[i] = FindOrdinal(library.handle, static_cast<int>(i) + 1);
  }
  // These indices follow kExportNames, from 0 for CreateFPCode to 9 for VersionQuorix; reordering
  // that list means changing these lines too.
  library.createFPCode = As<CreateFPCodeFn>(library.byName[0]);
  library.createTemplate = As<CreateTemplateFn>(library.byName[1]);
  library.getLengthTemplate = As<InspectTemplateFn>(library.byName[2]);
  library.getQualityTemplate = As<InspectTemplateFn>(library.byName[3]);
  library.identifyFind = As<InspectTemplateFn>(library.byName[4]);
  library.identifyInit = As<IdentifyInitFn>(library.byName[5]);
  library.initQuorix = As<InitQuorixFn>(library.byName[6]);
  library.verify = As<VerifyFn>(library.byName[7]);
  library.verifyFPCode = As<VerifyFn>(library.byName[8]);
  library.versionQuorix = As<VersionQuorixFn>(library.byName[9]);
  return true;
}

void* FindByOrdinal(const Library& library, int ordinal) { return FindOrdinal(library.handle, ordinal); }

bool Unload(Library& library) {
  const bool closed = Close(library.handle);
  // The Library is emptied whether or not the close succeeded, so none of its pointers remain
  // after the unload.
  library = Library{};
  return closed;
}

}  // namespace quorix::host
