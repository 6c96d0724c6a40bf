// A host's floating-point state never reaches the records, and the host gets it back: a thread that
// sets another rounding mode, raised flags, unmasked exceptions (as Delphi's runtime leaves them) or
// another x87 precision gets the records of a default host from the C functions and the C++ API,
// and finds its state as it left it. Without the guard the same stages do see the rounding mode.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/export_sequences.h"
#include "quorix.hpp"
#include "quorixc.h"
#include "support/engine_fixture.h"

namespace quorix::test {
namespace {

constexpr int16_t kModes[] = {2, 1, 3};
constexpr int kImpressions = 4;

// The host state a test thread sets; every field is checked again after the calls.
struct HostState {
  const char* name;
  int rounding;
  int raised;    // flags the host has raised before calling
  int unmasked;  // exceptions the host has unmasked (trapping)
  uint16_t x87;  // x87 control word, 0 for the default
};

struct Observed {
  int rounding;
  int raised;
  int unmasked;
  uint16_t x87;
  bool operator==(const Observed&) const = default;
};

#if defined(__x86_64__) || defined(__i386__)
uint16_t ReadX87() {
  uint16_t control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return control;
}
void WriteX87(uint16_t control) { __asm__ volatile("fldcw %0" : : "m"(control)); }
#else
uint16_t ReadX87() { return 0; }
void WriteX87(uint16_t) {}
#endif

int Unmasked() {
#if defined(__GLIBC__)
  return fegetexcept();
#else
  return 0;
#endif
}

void Unmask(int exceptions) {
#if defined(__GLIBC__)
  if (exceptions != 0) feenableexcept(exceptions);
#else
  (void)exceptions;
#endif
}

Observed Observe() { return Observed{std::fegetround(), std::fetestexcept(FE_ALL_EXCEPT), Unmasked(), ReadX87()}; }

std::vector<GreyImage> Prints() {
  std::vector<GreyImage> prints;
  for (const std::string& set : FingerprintSets()) {
    for (int impression = 1; impression <= kImpressions; ++impression) {
      GreyImage image = SharedPrint(set, "101_" + std::to_string(impression) + ".pgm");
      if (image.width > 0) prints.push_back(std::move(image));
    }
  }
  return prints;
}

// FP codes of every print through the C functions and the C++ API, an enrollment from the prints
// of each set, and its Verify scores, in every mode.
std::vector<std::vector<uint8_t>> Records(const std::vector<GreyImage>& prints) {
  std::vector<std::vector<uint8_t>> records;
  for (int16_t mode : kModes) {
    ::InitQuorix(mode);
    FingerprintEngine engine(mode);
    std::vector<uint8_t> templ(QUORIX_TEMPLATE_SIZE);
    int16_t counter = 0;
    std::vector<uint8_t> answers;
    for (const GreyImage& print : prints) {
      std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
      const int16_t length = ::CreateFPCode(print.pixels.data(), print.width, print.height, code.data());
      code.resize(length > 0 ? static_cast<size_t>(length) : 0);
      records.push_back(code);
      records.push_back(engine.CreateFPCode(ImageView{print.pixels, print.width, print.height}).value);
      answers.push_back(static_cast<uint8_t>(
          ::CreateTemplate(print.pixels.data(), print.width, print.height, templ.data(), &counter)));
    }
    records.push_back(answers);
    records.push_back(templ);
    std::vector<uint8_t> scores;
    for (const GreyImage& print : prints) {
      scores.push_back(static_cast<uint8_t>(::Verify(print.pixels.data(), print.width, print.height, templ.data())));
    }
    records.push_back(scores);
  }
  ::InitQuorix(2);
  return records;
}

TEST(FloatEnvironment, HostStateNeitherReachesRecordsNorChanges) {
  const std::vector<GreyImage> prints = Prints();
  if (prints.empty()) GTEST_SKIP() << "shared prints absent";
  const std::vector<std::vector<uint8_t>> expected = Records(prints);
  const HostState states[] = {
      {"downward", FE_DOWNWARD, 0, 0, 0},
      {"upward", FE_UPWARD, FE_INEXACT, 0, 0},
      {"toward zero", FE_TOWARDZERO, FE_DIVBYZERO | FE_UNDERFLOW, 0, 0},
      {"nearest, exceptions unmasked", FE_TONEAREST, 0, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW, 0},
      {"x87 at 24 bits, downward", FE_DOWNWARD, FE_OVERFLOW, 0, 0x007F},
      {"x87 at 64 bits, upward", FE_UPWARD, 0, 0, 0x037F},
  };
  for (const HostState& state : states) {
    std::vector<std::vector<uint8_t>> records;
    Observed before{};
    Observed after{};
    std::thread host([&] {
      std::feclearexcept(FE_ALL_EXCEPT);
      if (state.x87 != 0) WriteX87(state.x87);
      std::fesetround(state.rounding);  // after the control word: it carries the x87 rounding too
      if (state.raised != 0) std::feraiseexcept(state.raised);
      Unmask(state.unmasked);
      before = Observe();
      records = Records(prints);
      after = Observe();
    });
    host.join();
    EXPECT_TRUE(records == expected) << state.name;
    EXPECT_TRUE(after == before) << state.name << ": rounding " << before.rounding << " -> " << after.rounding
                                 << ", flags " << before.raised << " -> " << after.raised << ", x87 " << before.x87
                                 << " -> " << after.x87;
  }
}

// The control: the same stages called below the guard do see a host's rounding mode, so the test
// above would notice a guard that did nothing.
TEST(FloatEnvironment, StagesWithoutTheGuardSeeTheRoundingMode) {
  const std::vector<GreyImage> prints = Prints();
  if (prints.empty()) GTEST_SKIP() << "shared prints absent";
  auto codes = [&] {
    std::vector<std::vector<uint8_t>> all;
    for (int16_t mode : kModes) {
      ScopedEngine scoped(mode);
      for (const GreyImage& print : prints) {
        std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
        quorix::CreateFPCode(scoped.engine, print.pixels.data(), print.width, print.height, code.data());
        all.push_back(code);
      }
    }
    return all;
  };
  const auto nearest = codes();
  std::vector<std::vector<uint8_t>> downward;
  std::thread host([&] {
    std::fesetround(FE_DOWNWARD);
    downward = codes();
  });
  host.join();
  EXPECT_FALSE(downward == nearest);
}

}  // namespace
}  // namespace quorix::test
