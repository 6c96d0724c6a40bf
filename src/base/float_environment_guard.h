// The floating-point state the library computes in, set at every entry point and taken back on
// every way out: round to nearest, every exception masked with clear flags, no flush-to-zero, and,
// where x87 code can run, the x87 unit at double precision (53 bits). A host that leaves another rounding mode set,
// unmasks exceptions (as Delphi's runtime does) or runs the x87 unit at 24 or 64 bits gets the same
// records as any other, and finds its own state, flags included, as it left it.
//
// Use: one guard object at the top of every function a host can call, before any arithmetic.
#pragma once

#include <cfenv>
#include <cstdint>

namespace quorix {

class FloatEnvironmentGuard {
 public:
  FloatEnvironmentGuard() noexcept;
  ~FloatEnvironmentGuard();
  FloatEnvironmentGuard(const FloatEnvironmentGuard&) = delete;
  FloatEnvironmentGuard& operator=(const FloatEnvironmentGuard&) = delete;

 private:
  std::fenv_t saved_;
  uint16_t savedX87_;  // x86 only, else 0
  uint32_t savedMxcsr_;
};

}  // namespace quorix
