// The entry points' floating-point guard. The C library's environment calls save and restore the
// state in general; on x86 the SSE control register and the x87 control word are also saved and
// set here directly, because mingw-w64's fesetenv does not give the SSE rounding mode and flags
// back, and no environment call sets the x87 precision or clears flush-to-zero.
#include "base/float_environment_guard.h"

namespace quorix {
namespace {

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
constexpr uint16_t kLibraryX87 = 0x027F;    // 53-bit precision, round to nearest, all masked
constexpr uint32_t kLibraryMxcsr = 0x1F80;  // round to nearest, all masked, no flush-to-zero

uint16_t ReadX87() {
  uint16_t control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return control;
}
void WriteX87(uint16_t control) { __asm__ volatile("fldcw %0" : : "m"(control)); }
uint32_t ReadMxcsr() {
  uint32_t control = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(control));
  return control;
}
void WriteMxcsr(uint32_t control) { __asm__ volatile("ldmxcsr %0" : : "m"(control)); }
#else
constexpr uint16_t kLibraryX87 = 0;
constexpr uint32_t kLibraryMxcsr = 0;
uint16_t ReadX87() { return 0; }
void WriteX87(uint16_t) {}
uint32_t ReadMxcsr() { return 0; }
void WriteMxcsr(uint32_t) {}
#endif

}  // namespace

FloatEnvironmentGuard::FloatEnvironmentGuard() noexcept : savedX87_(ReadX87()), savedMxcsr_(ReadMxcsr()) {
  std::feholdexcept(&saved_);  // saves everything, clears the flags, masks every exception
  std::fesetround(FE_TONEAREST);
  WriteX87(kLibraryX87);
  WriteMxcsr(kLibraryMxcsr);
}

FloatEnvironmentGuard::~FloatEnvironmentGuard() {
  std::fesetenv(&saved_);
  WriteX87(savedX87_);
  WriteMxcsr(savedMxcsr_);
}

}  // namespace quorix
