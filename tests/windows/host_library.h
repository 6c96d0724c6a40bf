// The library as a host application obtains it: loaded by path, each export looked up by name and,
// on Windows, by ordinal (LoadLibrary and GetProcAddress; dlopen and dlsym elsewhere).
#pragma once

#include <array>
#include <cstdint>

namespace quorix::host {

// The exports in ordinal order: 1 to 10, alphabetical.
constexpr std::array<const char*, 10> kExportNames = {
    "CreateFPCode", "CreateTemplate", "GetLengthTemplate", "GetQualityTemplate", "IdentifyFind", "IdentifyInit",
    "InitQuorix",   "Verify",         "VerifyFPCode",      "VersionQuorix"};

#if defined(_WIN32)
constexpr bool kHaveOrdinals = true;
#else
constexpr bool kHaveOrdinals = false;
#endif

using CreateFPCodeFn = int16_t (*)(const uint8_t*, int32_t, int32_t, uint8_t*);
using CreateTemplateFn = int16_t (*)(const uint8_t*, int32_t, int32_t, uint8_t*, int16_t*);
using InspectTemplateFn = int16_t (*)(const uint8_t*);
using IdentifyInitFn = int16_t (*)(const uint8_t*, int32_t, int32_t);
using InitQuorixFn = int16_t (*)(int16_t);
using VerifyFn = int16_t (*)(const uint8_t*, int32_t, int32_t, const uint8_t*);
using VersionQuorixFn = const char* (*)();

struct Library {
  void* handle = nullptr;
  std::array<void*, 10> byName{};     // parallel to kExportNames
  std::array<void*, 10> byOrdinal{};  // ordinal i + 1; stays empty without kHaveOrdinals

  // Typed from byName; null where the export is missing.
  CreateFPCodeFn createFPCode = nullptr;
  CreateTemplateFn createTemplate = nullptr;
  InspectTemplateFn getLengthTemplate = nullptr;
  InspectTemplateFn getQualityTemplate = nullptr;
  InspectTemplateFn identifyFind = nullptr;
  IdentifyInitFn identifyInit = nullptr;
  InitQuorixFn initQuorix = nullptr;
  VerifyFn verify = nullptr;
  VerifyFn verifyFPCode = nullptr;
  VersionQuorixFn versionQuorix = nullptr;
};

// Loads the library and looks every export up; false when the library cannot be loaded.
bool LoadLibraryAt(const char* path, Library& library);

// The address exported at `ordinal`, or null (always null without kHaveOrdinals).
void* FindByOrdinal(const Library& library, int ordinal);

// Unloads the library; false when the platform reports a failure.
bool Unload(Library& library);

}  // namespace quorix::host
