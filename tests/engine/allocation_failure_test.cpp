// Every allocation of each export sequence made to fail in turn, on a real print: the step whose
// allocation fails reports the design's status (-1, or 0 from a CreateTemplate capture; a failed
// growth of a Minutia array fails the capture like any other), nothing leaks (releasing the engine
// gives back every block), nothing crashes under the sanitizers, and the same sequence run again
// on the same engine gives exactly the clean run's results and records.
//
// The sanitizer run of the suite takes every 7th allocation; the full sweep of every allocation
// runs with QUORIX_OOM_SWEEP=full (`make oom`).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "base/allocation.h"
#include "engine/export_sequences.h"
#include "quorixc.h"
#include "support/engine_fixture.h"

namespace quorix::test {
namespace {

constexpr int64_t kSanitizerStep = 7;
constexpr int kEnrollmentCaptures = 4;
constexpr int kIdentifyFinds = 3;

bool FullSweep() {
  const char* sweep = std::getenv("QUORIX_OOM_SWEEP");
  return sweep != nullptr && std::string(sweep) == "full";
}

// The prints swept: one normally; in the full sweep prints of both sets, in the one-pass mode, a
// two-pass mode and the inverted mode.
struct SweepCase {
  const char* set;
  const char* print;
  int16_t mode;
};
const SweepCase kUsualCases[] = {{"fvc2002_db3_b", "101_1.pgm", 2}};
const SweepCase kFullCases[] = {{"fvc2002_db3_b", "101_1.pgm", 2},
                                {"fvc2002_db1_b", "101_1.pgm", 2},
                                {"fvc2002_db3_b", "102_3.pgm", 1},
                                {"fvc2002_db1_b", "103_2.pgm", 3}};

std::vector<SweepCase> SweepCases() {
  if (FullSweep()) return std::vector<SweepCase>(std::begin(kFullCases), std::end(kFullCases));
  return std::vector<SweepCase>(std::begin(kUsualCases), std::end(kUsualCases));
}

// A real print where the data is present (so relations and the builder allocate too), else a
// synthetic ridge pattern.
GreyImage SweepImage(const SweepCase& c) {
  GreyImage image = SharedPrint(c.set, c.print);
  if (image.width != 0) return image;
  image.width = 96;
  image.height = 96;
  image.pixels.resize(96 * 96);
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 96; ++x) image.pixels[y * 96 + x] = ((x + y / 2) / 4) % 2 ? 40 : 220;
  }
  return image;
}

int64_t SweepStep() { return FullSweep() || DataStride() == 1 ? 1 : kSanitizerStep; }

// What one run of a sequence gave, step by step.
struct Outcome {
  std::vector<int16_t> results;
  std::vector<int16_t> statuses;  // engine.status after each step
  std::vector<int16_t> counters;  // the enrollment counter after each step, where there is one
  std::vector<int64_t> allocationsAfter;
  std::vector<uint8_t> record;  // the FP code or Template the sequence wrote
};

void Step(Outcome& run, const Engine& engine, int16_t result) {
  run.results.push_back(result);
  run.statuses.push_back(engine.status);
  run.allocationsAfter.push_back(AllocationsSoFar());
}

// The records every sequence works with, made once by clean runs.
struct Inputs {
  GreyImage image;
  std::vector<uint8_t> fpCode;
  TemplateBytes templ{};
  int64_t resetAllocations = 0;
};

// `real`: the image is a print (or like one), so its FP code holds minutiae and its captures enroll.
Inputs MakeInputs(GreyImage image, int16_t mode, bool real) {
  Inputs made;
  made.image = std::move(image);
  Engine engine{};
  InitEngine(engine, mode);
  ArmAllocationFailure(0);
  EXPECT_TRUE(ResetForImage(engine, made.image.width, made.image.height));
  made.resetAllocations = AllocationsSoFar();
  made.fpCode.resize(QUORIX_FPCODE_MAX_SIZE);
  const int16_t length =
      CreateFPCode(engine, made.image.pixels.data(), made.image.width, made.image.height, made.fpCode.data());
  if (real) {
    EXPECT_GT(length, 9);
  }
  made.fpCode.resize(static_cast<uint16_t>(length));
  // Four captures of one print complete an enrollment; its Template scores the print highly, so
  // matching places live nodes in template rows as well as in new ones.
  int16_t counter = 0;
  int16_t answer = 0;
  for (int c = 0; c < kEnrollmentCaptures; ++c) {
    answer = CreateTemplate(engine, made.image.pixels.data(), made.image.width, made.image.height, made.templ.data(),
                            &counter);
  }
  if (real) {
    EXPECT_EQ(answer, 1);
  }
  if (answer != 1) made.templ = MakeSyntheticTemplate();
  ReleaseEngine(engine);
  return made;
}

struct Sequence {
  const char* name;
  std::function<Outcome(Engine&)> run;
  // Checks the step in which allocation `i` failed (`failing`) and what it reported.
  std::function<void(const Outcome& clean, const Outcome& failed, size_t failing, int64_t i)> expectFailure;
};

void ExpectNoMemoryAt(const Outcome&, const Outcome& failed, size_t failing, int64_t i) {
  EXPECT_EQ(failed.results[failing], StatusNoMemory) << "allocation " << i;
  EXPECT_EQ(failed.statuses[failing], StatusNoMemory) << "allocation " << i;
}

std::vector<Sequence> Sequences(const Inputs& in) {
  const GreyImage& image = in.image;
  return {
      {"CreateFPCode",
       [&](Engine& engine) {
         Outcome run;
         run.record.resize(QUORIX_FPCODE_MAX_SIZE);
         Step(run, engine, CreateFPCode(engine, image.pixels.data(), image.width, image.height, run.record.data()));
         run.record.resize(run.results[0] > 0 ? run.results[0] : 0);
         return run;
       },
       ExpectNoMemoryAt},
      {"CreateTemplate x4",
       [&](Engine& engine) {
         Outcome run;
         TemplateBytes out{};
         int16_t counter = 0;
         for (int c = 0; c < kEnrollmentCaptures; ++c) {
           Step(run, engine,
                CreateTemplate(engine, image.pixels.data(), image.width, image.height, out.data(), &counter));
           run.counters.push_back(counter);
         }
         run.record.assign(out.begin(), out.end());
         return run;
       },
       [&](const Outcome&, const Outcome& failed, size_t failing, int64_t i) {
         // Only the first capture's reset fails the export itself: it then leaves the counter at 0
         // and the next call starts the enrollment again. A failed capture answers 0.
         const bool resetFailed = failing == 0 && i <= in.resetAllocations;
         EXPECT_EQ(failed.statuses[failing], StatusNoMemory) << "allocation " << i;
         EXPECT_EQ(failed.results[failing], resetFailed ? StatusNoMemory : 0) << "allocation " << i;
         EXPECT_EQ(failed.counters[failing], resetFailed ? 0 : static_cast<int16_t>(failing + 1)) << "allocation " << i;
         for (size_t c = failing + 1; c < failed.results.size(); ++c) {
           EXPECT_TRUE(failed.results[c] == 0 || failed.results[c] == 1) << "allocation " << i;
         }
       }},
      {"Verify",
       [&](Engine& engine) {
         Outcome run;
         Step(run, engine, Verify(engine, image.pixels.data(), image.width, image.height, in.templ.data()));
         return run;
       },
       ExpectNoMemoryAt},
      {"VerifyFPCode",
       [&](Engine& engine) {
         Outcome run;
         Step(run, engine, VerifyFPCode(engine, in.fpCode.data(), image.width, image.height, in.templ.data()));
         return run;
       },
       ExpectNoMemoryAt},
      {"IdentifyInit + IdentifyFind x3",
       [&](Engine& engine) {
         Outcome run;
         Step(run, engine, IdentifyInit(engine, image.pixels.data(), image.width, image.height));
         for (int f = 0; f < kIdentifyFinds; ++f) Step(run, engine, IdentifyFind(engine, in.templ.data()));
         return run;
       },
       [&](const Outcome& clean, const Outcome& failed, size_t failing, int64_t i) {
         ExpectNoMemoryAt(clean, failed, failing, i);
         // Without a completed identification capture every IdentifyFind refuses; a failed
         // IdentifyFind leaves the capture for the next one.
         for (size_t f = failing + 1; f < failed.results.size(); ++f) {
           if (failing == 0) {
             EXPECT_EQ(failed.results[f], StatusNoMemory) << "allocation " << i;
           } else {
             EXPECT_GE(failed.results[f], 0) << "allocation " << i;
           }
         }
       }},
  };
}

// Sequence by index, for the parameter: the names are known before any clean run.
const char* const kSequenceNames[] = {"CreateFPCode", "CreateTemplateX4", "Verify", "VerifyFPCode",
                                      "IdentifyInitAndFindX3"};

// Makes allocation i fail for every i up to `head`, then every `step`-th, over a clean run of
// `sequence`, and checks each failure: its status, no leak, and the clean results from the same
// calls afterwards.
void SweepSequence(const Sequence& sequence, int16_t mode, const std::string& on, int64_t head, int64_t step) {
  Engine engine{};
  InitEngine(engine, mode);
  const int64_t heldBefore = BlocksHeld();

  ArmAllocationFailure(0);
  const Outcome clean = sequence.run(engine);
  const int64_t total = clean.allocationsAfter.back();
  for (int16_t result : clean.results) ASSERT_GE(result, 0) << sequence.name << ": the clean run fails";
  ReleaseEngine(engine);
  ASSERT_EQ(BlocksHeld(), heldBefore) << sequence.name << ": the clean run leaks";

  std::cout << "[ sweep    ] " << sequence.name << " on " << on << ": " << total << " allocations, ";
  if (head > 0) std::cout << "the first " << head << " and then ";
  std::cout << "every " << step << "\n";
  for (int64_t i = 1; i <= total; i += i < head ? 1 : step) {
    ArmAllocationFailure(i);
    const Outcome failed = sequence.run(engine);
    ArmAllocationFailure(0);
    size_t failing = 0;
    while (failing + 1 < failed.allocationsAfter.size() && failed.allocationsAfter[failing] < i) ++failing;
    sequence.expectFailure(clean, failed, failing, i);

    const Outcome again = sequence.run(engine);
    EXPECT_EQ(again.results, clean.results) << "after a failure at allocation " << i;
    EXPECT_EQ(again.record, clean.record) << "after a failure at allocation " << i;
    ReleaseEngine(engine);
    EXPECT_EQ(BlocksHeld(), heldBefore) << "leak after a failure at allocation " << i;
    if (testing::Test::HasFailure()) return;  // one site's report is enough to find it
  }
}

class AllocationSweep : public testing::TestWithParam<size_t> {};

TEST_P(AllocationSweep, EveryAllocationFailsCleanly) {
  for (const SweepCase& c : SweepCases()) {
    const std::string on = std::string(c.set) + "/" + c.print + " in mode " + std::to_string(c.mode);
    SCOPED_TRACE(on);
    const Inputs in = MakeInputs(SweepImage(c), c.mode, HaveDir(FingerprintSetDir(c.set)));
    SweepSequence(Sequences(in)[GetParam()], c.mode, on, 0, SweepStep());
    if (testing::Test::HasFailure()) return;
  }
}

// The prints hold far fewer minutiae than a table's first 400 records, so the growth of the
// Minutia array never runs for them, nor do the builder's tables reach hundreds of rows; noise of
// 600 x 600 pixels gives about 440 minutiae. Made and matched, its capture's allocations are
// swept one by one up to the first relation arrays, then every 16th (every one in the full sweep).
TEST(AllocationSweepDense, MinutiaArrayGrowthAndLargeTablesFailCleanly) {
  constexpr int32_t kSide = 600;
  constexpr int64_t kHead = 24;
  constexpr int64_t kStep = 16;
  GreyImage noise{kSide, kSide, std::vector<uint8_t>(kSide * kSide)};
  uint32_t state = 0x2545F491u;
  for (uint8_t& pixel : noise.pixels) {
    state = state * 1664525u + 1013904223u;
    pixel = static_cast<uint8_t>(state >> 24);
  }
  const Inputs in = MakeInputs(std::move(noise), kLoadMode, false);
  ASSERT_GT(in.fpCode.size(), size_t{9 + 8 * 400}) << "the noise no longer fills a table's first array";
  const std::vector<Sequence> sequences = Sequences(in);
  // Its FP code holds more minutiae than a probe may, so the large tables are reached through Verify.
  for (const size_t s : {size_t{0}, size_t{2}}) {  // CreateFPCode, Verify
    SweepSequence(sequences[s], kLoadMode, "noise of 600 x 600", kHead, FullSweep() ? 1 : kStep);
    if (testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, AllocationSweep, testing::Range<size_t>(0, std::size(kSequenceNames)),
                         [](const testing::TestParamInfo<size_t>& info) { return kSequenceNames[info.param]; });

}  // namespace
}  // namespace quorix::test
