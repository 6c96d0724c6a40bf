// The engine's life: modes, resets, what every export leaves behind, and the enrollment protocol.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/allocation.h"
#include "engine/capture_pipeline.h"
#include "engine/enrollment_streak.h"
#include "engine/export_sequences.h"
#include "quorixc.h"
#include "support/engine_fixture.h"

namespace quorix::test {
namespace {

// Sizes are widened to size_t before multiplying, so a large width times height cannot overflow
// int. A flat image gives no minutiae, which is why the tests below expect the 9-byte FP code from
// it.
std::vector<uint8_t> FlatImage(int32_t width, int32_t height, uint8_t value = 128) {
  return std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height), value);
}

// True only in the released state: no image buffer, tables, captures or builder, and no current
// capture (-1).
bool HoldsNothing(const Engine& engine) {
  return engine.imageBuffer == nullptr && engine.tables == nullptr && engine.captures == nullptr &&
         engine.captureCount == 0 && engine.builder == nullptr && engine.currentCapture == -1;
}

// Only modes 1 and 4 change the threshold (5.0 and 7.0). Every other value, including 0, 5 and
// negatives, gets 3.0. The mode is stored exactly as given, and the block size is 16 in every
// case.
TEST(Engine, ModesSetThresholdAndPassCount) {
  struct Case {
    int16_t mode;
    double threshold;
  };
  const Case cases[] = {{1, 5.0}, {2, 3.0}, {3, 3.0}, {4, 7.0}, {0, 3.0}, {5, 3.0}, {-1, 3.0}, {INT16_MIN, 3.0}};
  for (const Case& c : cases) {
    ScopedEngine scoped(7);
    EXPECT_EQ(InitQuorix(scoped.engine, c.mode), 0);
    EXPECT_EQ(scoped.engine.mode, c.mode);
    EXPECT_EQ(scoped.engine.blockSize, 16);
    EXPECT_EQ(scoped.engine.segmentationThreshold, c.threshold) << "mode " << c.mode;
  }
}

TEST(Engine, InitQuorixReleasesEverythingAndRepeatsCleanly) {
  ScopedEngine scoped;
  Engine& engine = scoped.engine;
  const auto image = FlatImage(40, 30);
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
  // A flat 40 x 30 image gives the 9-byte code and leaves one capture, so the InitQuorix calls
  // below have something to release.
  ASSERT_EQ(CreateFPCode(engine, image.data(), 40, 30, code.data()), 9);
  EXPECT_EQ(engine.captureCount, 1);
  EXPECT_EQ(InitQuorix(engine, 1), 0);
  // A second InitQuorix on an already released engine must succeed too. The final state is mode
  // 4's threshold of 7.0 and status 0.
  EXPECT_EQ(InitQuorix(engine, 4), 0);
  EXPECT_TRUE(HoldsNothing(engine));
  EXPECT_EQ(engine.mode, 4);
  EXPECT_EQ(engine.segmentationThreshold, 7.0);
  EXPECT_EQ(engine.status, 0);
}

TEST(Engine, SizesOutsideTheContractFailTheResetAndReleaseEverything) {
  const int32_t sizes[][2] = {{0, 10}, {10, 0}, {-1, 10}, {10, -5}, {32768, 10}, {10, 32768}, {INT32_MIN, INT32_MAX}};
  for (const auto& size : sizes) {
    ScopedEngine scoped;
    Engine& engine = scoped.engine;
    const auto image = FlatImage(20, 20);
    std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
    // A successful capture is made first, so that HoldsNothing below shows the refused reset
    // released it.
    ASSERT_EQ(CreateFPCode(engine, image.data(), 20, 20, code.data()), 9);
    // The image pointer is never read for a refused size: a null pointer proves it.
    EXPECT_EQ(CreateFPCode(engine, nullptr, size[0], size[1], code.data()), StatusNoMemory);
    EXPECT_EQ(engine.status, StatusNoMemory);
    EXPECT_TRUE(HoldsNothing(engine));
    // IdentifyInit and CreateTemplate refuse the same sizes with -1 as well.
    EXPECT_EQ(IdentifyInit(engine, nullptr, size[0], size[1]), StatusNoMemory);
    int16_t counter = 0;
    TemplateBytes out{};
    EXPECT_EQ(CreateTemplate(engine, nullptr, size[0], size[1], out.data(), &counter), StatusNoMemory);
    EXPECT_EQ(counter, 0) << "a failed first reset leaves the counter alone";
  }
}

TEST(Engine, VersionIsOneConstantText) {
  const char* first = VersionQuorix();
  EXPECT_STREQ(first, "Version 1.01.02 quorixc.dll");
  // 27 is the length of the expected text. The second call must return the very same pointer, not
  // a new copy.
  EXPECT_EQ(std::strlen(first), 27u);
  EXPECT_EQ(VersionQuorix(), first);
}

TEST(Engine, InspectorsStoreOnlyFailures) {
  ScopedEngine scoped;
  Engine& engine = scoped.engine;
  TemplateBytes bytes = MakeSyntheticTemplate(100);
  // The status is preset to 42 to show that a successful inspector leaves it untouched.
  engine.status = 42;
  EXPECT_EQ(GetLengthTemplate(engine, bytes.data()), 825);
  EXPECT_EQ(GetQualityTemplate(engine, bytes.data()), 100);
  EXPECT_EQ(engine.status, 42);
  // Byte 4 set to 2 makes the length inspector fail with StatusBadCount and the quality inspector
  // with StatusBadKind. Each failure is written to the status.
  bytes[4] = 2;
  EXPECT_EQ(GetLengthTemplate(engine, bytes.data()), StatusBadCount);
  EXPECT_EQ(engine.status, StatusBadCount);
  EXPECT_EQ(GetQualityTemplate(engine, bytes.data()), StatusBadKind);
  EXPECT_EQ(engine.status, StatusBadKind);
}

TEST(Engine, IdentifyFindNeedsACompletedCapture) {
  ScopedEngine scoped;
  Engine& engine = scoped.engine;
  const TemplateBytes good = MakeSyntheticTemplate();
  TemplateBytes bad = good;
  bad[4] = 2;
  const auto image = FlatImage(64, 64);

  EXPECT_EQ(IdentifyFind(engine, good.data()), StatusNoMemory) << "nothing since InitQuorix";
  EXPECT_EQ(engine.status, StatusNoMemory);

  ASSERT_EQ(IdentifyInit(engine, image.data(), 64, 64), 0);
  // A flat probe scores 0 against the synthetic Template, but the call succeeds.
  EXPECT_EQ(IdentifyFind(engine, good.data()), 0);
  EXPECT_EQ(IdentifyFind(engine, bad.data()), StatusBadKind);
  EXPECT_EQ(IdentifyFind(engine, good.data()), 0) << "a failing Template changes nothing";

  EXPECT_EQ(Verify(engine, image.data(), 64, 64, bad.data()), StatusBadKind);
  EXPECT_EQ(IdentifyFind(engine, good.data()), StatusNoMemory) << "the failed Verify made no capture";

  // A zero width fails the reset, which drops the capture the earlier IdentifyInit made.
  EXPECT_EQ(IdentifyInit(engine, image.data(), 0, 64), StatusNoMemory);
  EXPECT_EQ(IdentifyFind(engine, good.data()), StatusNoMemory) << "after a failed reset";

  ASSERT_EQ(IdentifyInit(engine, image.data(), 64, 64), 0);
  // InitQuorix also drops a completed identification capture.
  InitQuorix(engine, 2);
  EXPECT_EQ(IdentifyFind(engine, good.data()), StatusNoMemory) << "after InitQuorix";
}

// A capture that finds one minutia more than its export can use fails with -1 during the
// extraction: it is never counted, its table is gone at once, and nothing can score it.
TEST(Engine, ACaptureOverItsLimitFailsInTheExtraction) {
  std::vector<uint8_t> noise(200 * 200);
  uint32_t state = 0x2545F491u;
  for (uint8_t& pixel : noise) {
    // This is a linear congruential generator with a fixed seed, so the noise is the same on every
    // run. Only the top byte is kept, since an LCG's low bits repeat quickly.
    state = state * 1664525u + 1013904223u;
    pixel = static_cast<uint8_t>(state >> 24);
  }
  ScopedEngine scoped;
  Engine& engine = scoped.engine;
  ASSERT_TRUE(ResetForImage(engine, 200, 200));
  ASSERT_EQ(ProcessCapture(engine, noise.data(), StageNone), 0);
  // The count is measured with the default limit. The cases below then allow exactly that many
  // (accepted), one fewer, and one (both refused).
  const int16_t count = engine.currentMinutiaCount;
  ASSERT_GT(count, 20) << "the noise no longer gives minutiae";

  struct Case {
    int32_t limit;
    int16_t expected;
  };
  // For example, if count is 57, a limit of 57 accepts the capture. A limit of 56 refuses it,
  // leaving no capture counted and lastCaptureOverLimit set.
  for (const Case& c : {Case{count, 0}, Case{count - 1, StatusNoMemory}, Case{1, StatusNoMemory}}) {
    const int64_t held = BlocksHeld();
    ASSERT_TRUE(ResetForImage(engine, 200, 200));
    EXPECT_EQ(ProcessCapture(engine, noise.data(), StageNone, c.limit), c.expected) << "limit " << c.limit;
    EXPECT_EQ(engine.status, c.expected);
    EXPECT_EQ(engine.captureCount, c.expected == 0 ? 1 : 0) << "limit " << c.limit;
    EXPECT_EQ(engine.lastCaptureOverLimit, c.expected != 0);
    if (c.expected != 0) {
      EXPECT_LE(BlocksHeld(), held) << "the refused capture's table is released at once";
      EXPECT_EQ(IdentifyFind(engine, MakeSyntheticTemplate().data()), StatusNoMemory);
    }
  }
}

TEST(Engine, StreakAnswersOneOnTheThirdCompletingCaptureInARow) {
  struct Case {
    std::vector<int16_t> stageResults;
    std::vector<int16_t> answers;
  };
  const Case cases[] = {
      {{0, 1, 1, 1}, {0, 0, 0, 1}},
      {{0, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1}},
      {{0, 1, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 1}},
      {{0, 1, 1, -1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 1}},
      {{0, 1, 1, 0, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    int32_t streak = 0;
    std::vector<int16_t> answers;
    // The streak is carried between calls. A stage result other than 1 (0 or -1) resets it. Once
    // three 1s are in a row, each further 1 answers 1 again. For example, {0,1,0,1,1,1} answers 1
    // only on the last capture, because the 0 broke the first run.
    for (int16_t result : c.stageResults) answers.push_back(AnswerEnrollmentCapture(streak, result));
    EXPECT_EQ(answers, c.answers);
  }
}

TEST(Engine, EnrollmentCounterAndSize) {
  ScopedEngine scoped;
  Engine& engine = scoped.engine;
  const auto image = FlatImage(48, 32);
  TemplateBytes out{};
  int16_t counter = 0;
  EXPECT_EQ(CreateTemplate(engine, image.data(), 48, 32, out.data(), &counter), 0);
  // The counter is incremented by each capture of the enrollment.
  EXPECT_EQ(counter, 1);
  // Later captures of the enrollment keep the first capture's size whatever they are given.
  EXPECT_EQ(CreateTemplate(engine, image.data(), 9999, 1, out.data(), &counter), 0);
  EXPECT_EQ(counter, 2);
  // The width stays 48 from the first capture. The bogus 9999 x 1 size is ignored, and the capture
  // count reaches 2.
  EXPECT_EQ(engine.width, 48);
  EXPECT_EQ(engine.captureCount, 2);

  // Another export ends the enrollment: a nonzero counter then starts a new one with its own size.
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
  ASSERT_EQ(CreateFPCode(engine, image.data(), 48, 32, code.data()), 9);
  const auto other = FlatImage(24, 40);
  // The counter is 2 here, not 0, yet a new enrollment starts. This shows captureCount going back
  // to 1 and the width taking the new 24.
  EXPECT_EQ(CreateTemplate(engine, other.data(), 24, 40, out.data(), &counter), 0);
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(engine.width, 24);
  EXPECT_EQ(engine.captureCount, 1);

  // The counter wraps in 16 bits.
  counter = INT16_MAX;
  EXPECT_EQ(CreateTemplate(engine, other.data(), 24, 40, out.data(), &counter), 0);
  // Since this continues the enrollment begun at 24 x 40, the capture count goes from 1 to 2 while
  // the counter wraps.
  EXPECT_EQ(counter, INT16_MIN);
  EXPECT_EQ(engine.captureCount, 2);
}

TEST(Engine, CExportsWorkOnTheLoadedEngine) {
  // The load hook set the process engine up in mode 2; a flat image gives the empty FP code.
  const auto image = FlatImage(32, 32);
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
  EXPECT_EQ(::CreateFPCode(image.data(), 32, 32, code.data()), 9);
  EXPECT_EQ(::InitQuorix(3), 0);
  EXPECT_EQ(::CreateFPCode(image.data(), 32, 32, code.data()), 9);
  // The capture made by CreateFPCode is enough for IdentifyFind here, so it scores 0 instead of
  // refusing.
  EXPECT_EQ(::IdentifyFind(MakeSyntheticTemplate().data()), 0);
  EXPECT_EQ(::InitQuorix(2), 0);
  EXPECT_EQ(::IdentifyFind(MakeSyntheticTemplate().data()), -1);
  // Seen as unsigned 16 bits, the -1 result is 0xFFFF.
  EXPECT_EQ(static_cast<uint16_t>(::IdentifyFind(MakeSyntheticTemplate().data())), 0xFFFF);
}

}  // namespace
}  // namespace quorix::test
