// Setting and reading a host's floating-point state, for the host check.
#include "host_fpu.h"

#include <cfenv>
#include <cstdio>
#include <cstdlib>

namespace quorix::host {
namespace {

#if defined(__x86_64__) || defined(__i386__)
uint16_t ReadX87() {
  uint16_t control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return control;
}
// fclex clears any pending x87 exception flags before fldcw loads the new word, so a word that
// unmasks an exception does not fault on a flag that was already raised.
void WriteX87(uint16_t control) { __asm__ volatile("fclex\n\tfldcw %0" : : "m"(control)); }
uint32_t ReadMxcsr() {
  uint32_t control = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(control));
  return control;
}
void WriteMxcsr(uint32_t control) { __asm__ volatile("ldmxcsr %0" : : "m"(control)); }
#else
// On other targets these stubs read 0 and write nothing, so snapshots there compare only the
// rounding mode and the exception flags.
uint16_t ReadX87() { return 0; }
void WriteX87(uint16_t) {}
uint32_t ReadMxcsr() { return 0; }
void WriteMxcsr(uint32_t) {}
#endif

constexpr uint16_t kWindowsX87 = 0x027F;  // 53-bit precision, every exception masked
constexpr uint16_t kLinuxX87 = 0x037F;    // 64-bit precision
constexpr uint16_t kSingleX87 = 0x007F;   // 24-bit precision
constexpr uint16_t kDelphiX87 = 0x1332;
constexpr uint32_t kDelphiMxcsr = 0x1900;
constexpr uint32_t kFlushToZeroMxcsr = 0x9FC0;  // flush-to-zero and denormals-are-zero, as fast-math hosts set

// Rounding-only states leave x87 and mxcsr at 0, which Enter reads as "write the initial words
// back"; X87 states use -1 to leave the rounding mode alone.
FpuState Rounding(const char* name, int rounding, int raised = 0) { return FpuState{name, rounding, 0, 0, raised}; }
FpuState X87(const std::string& name, uint16_t x87) { return FpuState{name, -1, x87, 0, 0}; }

}  // namespace

FpuSnapshot TakeFpuSnapshot() {
  return FpuSnapshot{std::fegetround(), std::fetestexcept(FE_ALL_EXCEPT), ReadX87(), ReadMxcsr()};
}

bool FpuPlan::Parse(const std::string& text) {
  text_ = text;
  states_.clear();
  const FpuState all[] = {
      Rounding("downward", FE_DOWNWARD),
      Rounding("upward", FE_UPWARD, FE_INEXACT),
      Rounding("towardzero", FE_TOWARDZERO, FE_DIVBYZERO),
      X87("x87:027F", kWindowsX87),
      X87("x87:037F", kLinuxX87),
      X87("x87:007F", kSingleX87),
      FpuState{"delphi", -1, kDelphiX87, kDelphiMxcsr, 0},
      FpuState{"flush-to-zero", -1, 0, kFlushToZeroMxcsr, 0},
      Rounding("nearest", FE_TONEAREST, FE_OVERFLOW | FE_UNDERFLOW),
  };
  // cycle keeps all nine states in table order, and Enter then picks states_[step % 9], so step 10
  // gets upward.
  if (text == "cycle") {
    states_.assign(std::begin(all), std::end(all));
    return true;
  }
  for (const FpuState& state : all) {
    if (state.name == text) {
      states_.push_back(state);
      return true;
    }
  }
  // Any other four-digit hex word, e.g. x87:1234, is read with strtoul, and the end check rejects
  // text such as x87:12G4. Named entries are matched first, so x87:027F keeps its table entry. An
  // unknown text returns false with states_ left empty.
  if (text.rfind("x87:", 0) == 0 && text.size() == 8) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str() + 4, &end, 16);
    if (end != nullptr && *end == '\0') {
      states_.push_back(X87(text, static_cast<uint16_t>(value)));
      return true;
    }
  }
  return false;
}

void FpuPlan::Enter(size_t step) {
  // The first call captures the program's state before anything is written. Restore, and the zero
  // fields of later states, fall back to it.
  if (!haveInitial_) {
    initial_ = TakeFpuSnapshot();
    haveInitial_ = true;
  }
  // With no parsed state the group runs in whatever state is current, and only the snapshot for
  // Leave is taken.
  if (states_.empty()) {
    entered_ = TakeFpuSnapshot();
    return;
  }
  const FpuState& state = states_[step % states_.size()];
  // Flags are cleared first and the control words written next. Rounding is set after them because
  // both words also hold rounding bits, which fesetround then overrides. Flags are raised last so
  // that no later write clears them.
  std::feclearexcept(FE_ALL_EXCEPT);
  WriteX87(state.x87 != 0 ? state.x87 : initial_.x87);
  WriteMxcsr(state.mxcsr != 0 ? state.mxcsr : initial_.mxcsr);
  if (state.rounding != -1) std::fesetround(state.rounding);
  if (state.raised != 0) std::feraiseexcept(state.raised);
  // The snapshot is read back after writing, so Leave compares against what was actually set.
  entered_ = TakeFpuSnapshot();
}

void FpuPlan::Leave() {
  const FpuSnapshot now = TakeFpuSnapshot();
  // The defaulted == compares all four fields.
  if (now == entered_) return;
  // Every changed group is counted, but only the first five are reported on stderr.
  if (++changed_ <= 5) {
    std::fprintf(stderr,
                 "the library changed the host's state (fpu=%s): rounding %d -> %d, flags %x -> %x, x87 %04x -> %04x, "
                 "mxcsr %08x -> %08x\n",
                 text_.c_str(), entered_.rounding, now.rounding, entered_.flags, now.flags, entered_.x87, now.x87,
                 entered_.mxcsr, now.mxcsr);
  }
}

void FpuPlan::Restore() {
  // Without an earlier Enter there is nothing to return to. Only the rounding mode and the control
  // words are put back, and the flags are left cleared.
  if (!haveInitial_) return;
  std::feclearexcept(FE_ALL_EXCEPT);
  WriteX87(initial_.x87);
  WriteMxcsr(initial_.mxcsr);
  std::fesetround(initial_.rounding);
}

}  // namespace quorix::host
