// The extension's library calls over the C++ API: one FingerprintEngine per QpgEngine, every
// exception caught here so that only statuses reach the extension's C code.
#include "library_calls.h"

#include <quorix.hpp>

#include <cstring>
#include <new>
#include <span>

// Holds one FingerprintEngine; C code sees only an opaque pointer to this struct and never touches
// the engine directly.
struct QpgEngine {
  explicit QpgEngine(int16_t mode) : engine(mode) {}
  quorix::FingerprintEngine engine;
};

namespace {

// The span covers width × height bytes, so the caller's buffer must hold that many; the product is
// taken in size_t, so 4096 × 4096 gives 16777216 without int32 overflow.
quorix::ImageView Image(const uint8_t* image, int32_t width, int32_t height) {
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  return quorix::ImageView{std::span<const uint8_t>(image, size), width, height};
}

// Passes the enum's number through unchanged, which is the value the header's QPG_ status
// constants name.
int Code(quorix::Status status) { return static_cast<int>(status); }

// Runs one call, turning an escaped allocation failure of the wrapper's own containers into a status.
template <class Call>
int Guarded(Call call) noexcept {
  // Any exception, not just std::bad_alloc, comes back as QPG_NO_MEMORY, and noexcept keeps
  // anything else from unwinding into the C callers.
  try {
    return call();
  } catch (...) {
    return QPG_NO_MEMORY;
  }
}

}  // namespace

extern "C" {

// Both a failed nothrow allocation and an engine whose own state could not be allocated (valid()
// false) end as nullptr, so callers check for one failure case.
QpgEngine* qpg_engine_create(int16_t mode) {
  QpgEngine* engine = new (std::nothrow) QpgEngine(mode);
  if (engine != nullptr && !engine->engine.valid()) {
    delete engine;
    return nullptr;
  }
  return engine;
}

void qpg_engine_destroy(QpgEngine* engine) { delete engine; }

const char* qpg_status_message(int status) { return quorix::StatusMessage(static_cast<quorix::Status>(status)); }

int qpg_create_fp_code(QpgEngine* engine, const uint8_t* image, int32_t width, int32_t height, uint8_t* out,
                       size_t* length) {
  return Guarded([&] {
    const auto result = engine->engine.CreateFPCode(Image(image, width, height));
    if (!result.ok()) return Code(result.status);
    // Copies only the FP code's actual length, which never exceeds the QPG_FPCODE_MAX_SIZE bytes
    // the header requires out to hold.
    std::memcpy(out, result.value.data(), result.value.size());
    *length = result.value.size();
    return QPG_OK;
  });
}

int qpg_enroll_capture(QpgEngine* engine, const uint8_t* image, int32_t width, int32_t height, uint8_t* templ_out,
                       int* complete) {
  return Guarded([&] {
    const auto result = engine->engine.AddEnrollmentCapture(Image(image, width, height));
    if (!result.ok()) return Code(result.status);
    *complete = result.value.complete ? 1 : 0;
    // templ_out is written only on the completing capture; on earlier captures it keeps whatever
    // the caller left there.
    if (result.value.complete) std::memcpy(templ_out, result.value.templ.data(), result.value.templ.size());
    return QPG_OK;
  });
}

int qpg_verify(QpgEngine* engine, const uint8_t* image, int32_t width, int32_t height, const uint8_t* templ,
               size_t templ_length, int* score) {
  return Guarded([&] {
    const auto result = engine->engine.Verify(Image(image, width, height), {templ, templ_length});
    *score = result.value;
    return Code(result.status);
  });
}

int qpg_verify_fp_code(QpgEngine* engine, const uint8_t* fp_code, size_t fp_code_length, const uint8_t* templ,
                       size_t templ_length, int* score) {
  return Guarded([&] {
    const auto result = engine->engine.VerifyFPCode({fp_code, fp_code_length}, {templ, templ_length});
    *score = result.value;
    return Code(result.status);
  });
}

int qpg_identify_init(QpgEngine* engine, const uint8_t* image, int32_t width, int32_t height) {
  // The probe prepared here stays in this engine; qpg_identify_find on the same engine scores
  // against it, so init must come first.
  return Guarded([&] { return Code(engine->engine.IdentifyInit(Image(image, width, height))); });
}

int qpg_identify_find(QpgEngine* engine, const uint8_t* templ, size_t templ_length, int* score) {
  return Guarded([&] {
    const auto result = engine->engine.IdentifyFind({templ, templ_length});
    *score = result.value;
    return Code(result.status);
  });
}

int qpg_template_check(const uint8_t* templ, size_t templ_length) {
  // Only the record's checks run here; no engine is created or used.
  return Guarded([&] { return Code(quorix::InspectTemplate({templ, templ_length}).status); });
}

int qpg_template_quality(const uint8_t* templ, size_t templ_length, int* quality) {
  return Guarded([&] {
    const auto result = quorix::TemplateQuality({templ, templ_length});
    *quality = result.value;
    return Code(result.status);
  });
}

int qpg_fp_code_check(const uint8_t* fp_code, size_t fp_code_length) {
  return Guarded([&] { return Code(quorix::InspectFPCode({fp_code, fp_code_length}).status); });
}

}  // extern "C"
