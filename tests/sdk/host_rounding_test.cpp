// A host thread's rounding mode reaches neither the pair matcher nor the gallery: in every mode it
// gets the similarities, finger records and rankings of a default host from the C API, and finds
// its own mode (and its raised flags) as it left them.
#include <gtest/gtest.h>

#include <cfenv>
#include <string>
#include <thread>
#include <vector>

#include "quorix/gallery.hpp"
#include "quorix/match.hpp"
#include "support/test_data.h"

namespace quorix::test {
namespace {

constexpr int kFingers = 4;
constexpr int kImpressions = 3;

struct Inputs {
  std::vector<std::vector<uint8_t>> codes;  // finger-major, kImpressions each
  std::vector<std::pair<std::string, std::vector<uint8_t>>> templates;
};

Inputs SharedInputs() {
  Inputs inputs;
  const std::string set = FingerprintSets()[0];
  FingerprintEngine engine;
  for (int finger = 0; finger < kFingers; ++finger) {
    for (int impression = 1; impression <= kImpressions; ++impression) {
      const GreyImage print =
          SharedPrint(set, std::to_string(101 + finger) + "_" + std::to_string(impression) + ".pgm");
      if (print.width == 0) return Inputs{};
      inputs.codes.push_back(engine.CreateFPCode(ImageView{print.pixels, print.width, print.height}).value);
    }
  }
  for (const auto& row : ReadTsv(ConformanceDir() / "templates.tsv")) {
    if (row[2] == "2" && row[4] != "-") inputs.templates.emplace_back(row[0] + ":" + row[1], FromHex(row[4]));
  }
  return inputs;
}

// Everything the calls under test give back, flattened: every pair similarity of the FP codes,
// each finger record, the ranking of the finger records in a gallery and that of the Templates for
// every code as a probe.
std::vector<std::string> Answers(const Inputs& inputs) {
  std::vector<std::string> answers;
  std::vector<PreparedPrint> prints;
  for (const auto& code : inputs.codes) prints.push_back(PreparePrint(code).value);
  PairComparer comparer;
  for (const PreparedPrint& a : prints) {
    for (const PreparedPrint& b : prints) answers.push_back(std::to_string(comparer.Compare(a, b).value));
  }
  Gallery gallery;
  for (int finger = 0; finger < kFingers; ++finger) {
    const auto first = inputs.codes.begin() + finger * kImpressions;
    const Result<std::vector<uint8_t>> record = MakeFingerRecord({first, first + kImpressions - 1});
    answers.push_back(ToHex(record.value.data(), record.value.size()));
    answers.push_back(std::to_string(int(gallery.AddPairRecord(std::to_string(finger), record.value))));
  }
  for (const PreparedPrint& probe : prints) {
    for (const GalleryMatch& match : gallery.IdentifyPairs(probe, kFingers, 2).value) {
      answers.push_back(match.id + "=" + std::to_string(match.score));
    }
  }
  for (const auto& [id, templ] : inputs.templates) answers.push_back(std::to_string(int(gallery.Add(id, templ))));
  FingerprintEngine engine;
  GalleryProbe probe(engine);
  for (const auto& code : inputs.codes) {
    answers.push_back(std::to_string(int(probe.PrepareFPCode(code))));
    for (const GalleryMatch& match : gallery.Identify(probe, 5, 2).value) {
      answers.push_back(match.id + "=" + std::to_string(match.score));
    }
  }
  return answers;
}

TEST(HostRounding, PairMatcherAndGalleryAnswerAlikeAndGiveTheModeBack) {
  if (!HaveDir(ConformanceDir())) GTEST_SKIP() << "conformance vectors absent";
  const Inputs inputs = SharedInputs();
  if (inputs.codes.empty()) GTEST_SKIP() << "shared prints absent";
  const std::vector<std::string> expected = Answers(inputs);
  for (const int mode : {FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO, FE_TONEAREST}) {
    std::vector<std::string> answers;
    int modeAfter = -1;
    int flagsAfter = -1;
    std::thread host([&] {
      std::fesetround(mode);
      std::feclearexcept(FE_ALL_EXCEPT);
      std::feraiseexcept(FE_INEXACT);
      answers = Answers(inputs);
      modeAfter = std::fegetround();
      flagsAfter = std::fetestexcept(FE_ALL_EXCEPT);
    });
    host.join();
    EXPECT_TRUE(answers == expected) << "rounding mode " << mode;
    EXPECT_EQ(modeAfter, mode);
    EXPECT_EQ(flagsAfter, FE_INEXACT) << "rounding mode " << mode;
  }
}

}  // namespace
}  // namespace quorix::test
