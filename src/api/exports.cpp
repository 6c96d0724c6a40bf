// The ten C exports over the one process-wide engine, and the hooks that set it up when the library
// is loaded and release it when the library is unloaded. Every export but VersionQuorix runs under the
// floating-point guard: the host's rounding mode, exception masks and x87 precision never reach the
// records, and the host gets its own state back.
#include "quorixc.h"

#include "engine/export_sequences.h"
#include "api/load_hook.h"
#include "base/float_environment_guard.h"
#include "base/record_layout.h"

static_assert(quorix::kFPCodeProbeMaxMinutiae == QUORIX_FPCODE_PROBE_MAX_MINUTIAE, "one probe limit everywhere");

namespace {

// Static storage, all zero at load; the load hook sets it up in mode 2.
quorix::Engine processEngine{};

}  // namespace

namespace quorix {

void LoadHook() { InitEngine(processEngine, kLoadMode); }
void UnloadHook() { ReleaseEngine(processEngine); }

}  // namespace quorix

// ELF has no library entry point: a constructor/destructor pair runs the hook. The Windows DLL runs
// it from DllMain (dll_main.cpp).
#if !defined(_WIN32)
namespace {

__attribute__((constructor)) void RunLoadHook() { quorix::LoadHook(); }
__attribute__((destructor)) void RunUnloadHook() { quorix::UnloadHook(); }

}  // namespace
#endif

extern "C" {

QUORIXC_API int16_t CreateFPCode(const uint8_t* image, int32_t width, int32_t height, uint8_t* fpCode) {
  const quorix::FloatEnvironmentGuard guard;
  return quorix::CreateFPCode(processEngine, image, width, height, fpCode);
}

QUORIXC_API int16_t CreateTemplate(const uint8_t* image, int32_t width, int32_t height, uint8_t* templateOut,
                                   int16_t* counter) {
  const quorix::FloatEnvironmentGuard guard;
  return quorix::CreateTemplate(processEngine, image, width, height, templateOut, counter);
}

QUORIXC_API int16_t GetLengthTemplate(const uint8_t* templateIn) {
  const quorix::FloatEnvironmentGuard guard;
  return quorix::GetLengthTemplate(processEngine, templateIn);
}

QUORIXC_API int16_t GetQualityTemplate(const uint8_t* templateIn) {
  const quorix::FloatEnvironmentGuard guard;
  return quorix::GetQualityTemplate(processEngine, templateIn);
}

QUORIXC_API int16_t IdentifyFind(const uint8_t* templateIn) {
  const quorix::FloatEnvironmentGuard guard;
  return quorix::IdentifyFind(processEngine, templateIn);
}

QUORIXC_API int16_t IdentifyInit(const uint8_t* image, int32_t width, int32_t height) {
  const quorix::FloatEnvironmentGuard guard;
  return quorix::IdentifyInit(processEngine, image, width, height);
}

QUORIXC_API int16_t InitQuorix(int16_t mode) {
  const quorix::FloatEnvironmentGuard guard;
  return quorix::InitQuorix(processEngine, mode);
}

QUORIXC_API int16_t Verify(const uint8_t* image, int32_t width, int32_t height, const uint8_t* templateIn) {
  const quorix::FloatEnvironmentGuard guard;
  return quorix::Verify(processEngine, image, width, height, templateIn);
}

QUORIXC_API int16_t VerifyFPCode(const uint8_t* fpCode, int32_t width, int32_t height, const uint8_t* templateIn) {
  const quorix::FloatEnvironmentGuard guard;
  return quorix::VerifyFPCode(processEngine, fpCode, width, height, templateIn);
}

QUORIXC_API const char* VersionQuorix(void) { return quorix::kVersionText; }

}  // extern "C"
