// The floating-point state a host leaves set when it calls the library: the rounding mode, the x87
// control word (precision, rounding and exception masks) and the SSE control register, as real
// hosts leave them: a Windows x64 process starts with the x87 unit at 53 bits (0x027F), Linux at 64
// (0x037F), Delphi's runtime unmasks invalid operation, division by zero and overflow (x87 0x1332,
// MXCSR 0x1900). The plan sets its state before each group of calls and checks afterwards that the
// library gave it back unchanged.
//
//   fpu=nearest | downward | upward | towardzero | x87:HHHH | delphi | flush-to-zero | cycle
//   (cycle: a different one of all the states above before each group of calls)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorix::host {

struct FpuState {
  std::string name;
  int rounding;    // FE_TONEAREST etc., set unless it is -1
  uint16_t x87;    // set when nonzero (x86 only)
  uint32_t mxcsr;  // set when nonzero (x86 only)
  int raised;      // exception flags raised before the calls
};

struct FpuSnapshot {
  int rounding;
  int flags;
  uint16_t x87;
  uint32_t mxcsr;
  bool operator==(const FpuSnapshot&) const = default;
};

class FpuPlan {
 public:
  // False for an unknown setting.
  bool Parse(const std::string& text);
  // Sets the state for group `step` of calls; Leave() checks and counts a changed state.
  void Enter(size_t step);
  void Leave();
  // Back to the state the program started with.
  void Restore();
  int changed() const { return changed_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_ = "nearest";
  std::vector<FpuState> states_;
  FpuSnapshot entered_{};
  FpuSnapshot initial_{};
  bool haveInitial_ = false;
  int changed_ = 0;
};

FpuSnapshot TakeFpuSnapshot();

}  // namespace quorix::host
