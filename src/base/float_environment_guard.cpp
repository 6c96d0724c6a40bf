// The entry points' floating-point guard: the C library's environment calls save and restore the
// whole state (control and status words of SSE and x87 alike), and the x87 precision field, which
// they leave alone, is set here directly.
#include "base/float_environment_guard.h"

namespace quorix {
namespace {

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
constexpr uint16_t kPrecisionMask = 0x0300;
constexpr uint16_t kDoublePrecision = 0x0200;

void SetX87DoublePrecision() {
  uint16_t control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  control = static_cast<uint16_t>((control & ~kPrecisionMask) | kDoublePrecision);
  __asm__ volatile("fldcw %0" : : "m"(control));
}
#else
void SetX87DoublePrecision() {}
#endif

}  // namespace

FloatEnvironmentGuard::FloatEnvironmentGuard() noexcept {
  std::feholdexcept(&saved_);  // saves everything, clears the flags, masks every exception
  std::fesetround(FE_TONEAREST);
  SetX87DoublePrecision();
}

FloatEnvironmentGuard::~FloatEnvironmentGuard() { std::fesetenv(&saved_); }

}  // namespace quorix
