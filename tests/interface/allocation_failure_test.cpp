// Every allocation of a capture made to fail in turn: the export reports the design's status, the
// engine stays consistent (nothing leaks under the sanitizers), and the same calls afterwards give
// exactly the clean run's results.
#include <gtest/gtest.h>

#include <vector>

#include "interface/allocation.h"
#include "interface/export_sequences.h"
#include "quorixc.h"
#include "support/engine_fixture.h"

namespace quorix::test {
namespace {

// A real print where the data is present (so relations and the builder allocate too), else a
// synthetic ridge pattern.
GreyImage SweepImage() {
  GreyImage image = SharedPrint("fvc2002_db3_b", "101_1.pgm");
  if (image.width != 0) return image;
  image.width = 96;
  image.height = 96;
  image.pixels.resize(96 * 96);
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 96; ++x) image.pixels[y * 96 + x] = ((x + y / 2) / 4) % 2 ? 40 : 220;
  }
  return image;
}

// Allocation numbers below or at this count are swept; with the sanitizers a stride keeps it short.
struct Sweep {
  int64_t total;
  int64_t step;
};

Sweep Plan(int64_t total) { return Sweep{total, DataStride() > 1 ? 7 : 1}; }

TEST(AllocationFailure, CreateFPCodeReportsNoMemoryAtEverySite) {
  const GreyImage image = SweepImage();
  std::vector<uint8_t> clean(QUORIX_FPCODE_MAX_SIZE);
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
  ScopedEngine scoped;
  Engine& engine = scoped.engine;
  ArmAllocationFailure(0);
  const int16_t cleanLength = CreateFPCode(engine, image.pixels.data(), image.width, image.height, clean.data());
  ASSERT_GT(cleanLength, 0);
  const Sweep sweep = Plan(AllocationsSoFar());
  for (int64_t i = 1; i <= sweep.total; i += sweep.step) {
    ArmAllocationFailure(i);
    EXPECT_EQ(CreateFPCode(engine, image.pixels.data(), image.width, image.height, code.data()), StatusNoMemory)
        << "allocation " << i << " of " << sweep.total;
    EXPECT_EQ(engine.status, StatusNoMemory);
    ArmAllocationFailure(0);
    ASSERT_EQ(CreateFPCode(engine, image.pixels.data(), image.width, image.height, code.data()), cleanLength);
    EXPECT_TRUE(std::equal(clean.begin(), clean.begin() + cleanLength, code.begin()));
  }
}

// Four captures of one enrollment; the failing allocation lands in one of them.
TEST(AllocationFailure, EnrollmentGoesOnAfterAFailedCapture) {
  const GreyImage image = SweepImage();
  const auto run = [&](Engine& engine, std::vector<int16_t>& answers, std::vector<int16_t>& statuses,
                       std::vector<int16_t>& counters, std::vector<int64_t>* allocationsAfter) {
    int16_t counter = 0;
    TemplateBytes out{};
    for (int c = 0; c < 4; ++c) {
      answers.push_back(CreateTemplate(engine, image.pixels.data(), image.width, image.height, out.data(), &counter));
      statuses.push_back(engine.status);
      counters.push_back(counter);
      if (allocationsAfter != nullptr) allocationsAfter->push_back(AllocationsSoFar());
    }
  };
  ScopedEngine scoped;
  Engine& engine = scoped.engine;
  std::vector<int16_t> cleanAnswers, cleanStatuses, cleanCounters;
  std::vector<int64_t> boundaries;
  ArmAllocationFailure(0);
  run(engine, cleanAnswers, cleanStatuses, cleanCounters, &boundaries);
  const Sweep sweep = Plan(boundaries.back());
  for (int64_t i = 1; i <= sweep.total; i += sweep.step) {
    int failing = 0;
    while (boundaries[failing] < i) ++failing;
    engine.enrollmentStreak = 0;
    ArmAllocationFailure(i);
    std::vector<int16_t> answers, statuses, counters;
    run(engine, answers, statuses, counters, nullptr);
    ArmAllocationFailure(0);
    EXPECT_EQ(statuses[failing], StatusNoMemory) << "allocation " << i;
    // Only the first capture's reset can fail the export itself; it then leaves the counter at 0,
    // and the next call starts the enrollment again.
    const bool resetFailed = failing == 0 && i <= 2;
    EXPECT_EQ(answers[failing], resetFailed ? StatusNoMemory : 0) << "allocation " << i;
    EXPECT_EQ(counters[failing], resetFailed ? 0 : failing + 1) << "allocation " << i;

    engine.enrollmentStreak = 0;
    std::vector<int16_t> again, againStatuses, againCounters;
    run(engine, again, againStatuses, againCounters, nullptr);
    EXPECT_EQ(again, cleanAnswers) << "after a failure at allocation " << i;
  }
}

TEST(AllocationFailure, VerifyAndIdentifyReportNoMemoryAtEverySite) {
  const GreyImage image = SweepImage();
  const TemplateBytes templ = MakeSyntheticTemplate();
  ScopedEngine scoped;
  Engine& engine = scoped.engine;

  ArmAllocationFailure(0);
  const int16_t cleanScore = Verify(engine, image.pixels.data(), image.width, image.height, templ.data());
  ASSERT_GE(cleanScore, 0);
  Sweep sweep = Plan(AllocationsSoFar());
  for (int64_t i = 1; i <= sweep.total; i += sweep.step) {
    ArmAllocationFailure(i);
    EXPECT_EQ(Verify(engine, image.pixels.data(), image.width, image.height, templ.data()), StatusNoMemory) << i;
    ArmAllocationFailure(0);
    EXPECT_EQ(Verify(engine, image.pixels.data(), image.width, image.height, templ.data()), cleanScore);
  }

  ASSERT_EQ(IdentifyInit(engine, image.pixels.data(), image.width, image.height), 0);
  ArmAllocationFailure(0);
  const int16_t cleanFind = IdentifyFind(engine, templ.data());
  ASSERT_GE(cleanFind, 0);
  sweep = Plan(AllocationsSoFar());
  for (int64_t i = 1; i <= sweep.total; i += sweep.step) {
    ArmAllocationFailure(i);
    EXPECT_EQ(IdentifyFind(engine, templ.data()), StatusNoMemory) << i;
    ArmAllocationFailure(0);
    EXPECT_EQ(IdentifyFind(engine, templ.data()), cleanFind) << "the capture survives a failed IdentifyFind";
  }
}

}  // namespace
}  // namespace quorix::test
