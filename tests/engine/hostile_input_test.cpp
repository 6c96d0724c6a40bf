// What callers may hand in from anywhere: sizes outside the contract, images too small or too thin
// for a block grid or the edge trimming, contents no sensor makes, calls out of their usual order
// and every export twice in a row. Nothing may crash or touch memory outside its buffers (the
// sanitizer run checks), and every result is one the export documents. Images are heap buffers of
// exactly width x height bytes, so a read beyond one is caught.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/export_sequences.h"
#include "engine/fp_code.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "quorixc.h"
#include "support/engine_fixture.h"

namespace quorix::test {
namespace {

bool IsScore(int16_t value) {
  for (int reached = 0; reached <= 12; ++reached) {
    if (value == reached * 100 / 12) return true;
  }
  return false;
}

enum class Contents { Flat, Noise, Ridges, Checkerboard };

std::vector<uint8_t> MakeImage(int32_t width, int32_t height, Contents contents) {
  std::vector<uint8_t> image(static_cast<size_t>(width) * static_cast<size_t>(height));
  uint32_t state = 0x2545F491u;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t value = 128;
      switch (contents) {
        case Contents::Flat: break;
        case Contents::Noise:
          state = state * 1664525u + 1013904223u;
          value = static_cast<uint8_t>(state >> 24);
          break;
        case Contents::Ridges: value = ((x + y / 2) / 4) % 2 != 0 ? 40 : 220; break;
        case Contents::Checkerboard: value = (x + y) % 2 != 0 ? 0 : 255; break;
      }
      image[static_cast<size_t>(y) * width + x] = value;
    }
  }
  return image;
}

// Every image export on one image; each result must be one its export documents, the FP code
// must read back into the same minutiae, and identification must score as verification does.
void ExpectDocumentedResults(Engine& engine, const std::vector<uint8_t>& image, int32_t width, int32_t height) {
  const TemplateBytes templ = MakeSyntheticTemplate();
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
  const int16_t length = CreateFPCode(engine, image.data(), width, height, code.data());
  const int32_t count = ReadU16(code.data() + 7);
  ASSERT_EQ(static_cast<uint16_t>(length), QUORIX_FPCODE_SIZE(count)) << width << " x " << height;
  code.resize(static_cast<uint16_t>(length));
  std::vector<uint8_t> written(code.size());
  if (count > kFPCodeProbeMaxMinutiae) {
    // Written, but too crowded to be scored as a probe.
    EXPECT_EQ(VerifyFPCode(engine, code.data(), width, height, templ.data()), StatusBadCount);
  } else {
    EXPECT_TRUE(IsScore(VerifyFPCode(engine, code.data(), width, height, templ.data())));
    EXPECT_EQ(WriteFPCode(engine, written.data()), length);
    EXPECT_EQ(written, code) << "the FP code reads back into the same minutiae";
  }

  int16_t counter = 0;
  TemplateBytes made{};
  for (int c = 0; c < 4; ++c) {
    const int16_t answer = CreateTemplate(engine, image.data(), width, height, made.data(), &counter);
    EXPECT_TRUE(answer == 0 || answer == 1) << width << " x " << height;
  }
  EXPECT_EQ(counter, 4);
  const int16_t score = Verify(engine, image.data(), width, height, templ.data());
  EXPECT_TRUE(IsScore(score)) << width << " x " << height;
  ASSERT_EQ(IdentifyInit(engine, image.data(), width, height), 0) << width << " x " << height;
  EXPECT_EQ(IdentifyFind(engine, templ.data()), score) << width << " x " << height;
}

TEST(HostileInput, EveryImageExportRefusesSizesOutsideTheContract) {
  // Among them sizes whose low 16 bits look valid (65552 is 16 in 16 bits) or negative (98304).
  const int32_t sizes[][2] = {
      {0, 10},     {10, 0},     {-1, 10},     {10, -5},       {32768, 10},    {10, 32768},           {65552, 16},
      {16, 65552}, {98304, 20}, {-65520, 16}, {INT32_MAX, 1}, {1, INT32_MIN}, {INT32_MIN, INT32_MAX}};
  const TemplateBytes templ = MakeSyntheticTemplate();
  const std::vector<uint8_t> emptyCode = {0xD8, 0x6E, 0xB5, 0x79, 0x01, 0x09, 0x00, 0x00, 0x00};
  for (const auto& size : sizes) {
    ScopedEngine scoped;
    Engine& engine = scoped.engine;
    std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
    TemplateBytes out{};
    int16_t counter = 0;
    // A null image proves that nothing reads it for a refused size.
    EXPECT_EQ(CreateFPCode(engine, nullptr, size[0], size[1], code.data()), StatusNoMemory);
    EXPECT_EQ(IdentifyInit(engine, nullptr, size[0], size[1]), StatusNoMemory);
    EXPECT_EQ(CreateTemplate(engine, nullptr, size[0], size[1], out.data(), &counter), StatusNoMemory);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(Verify(engine, nullptr, size[0], size[1], templ.data()), StatusNoMemory);
    EXPECT_EQ(VerifyFPCode(engine, emptyCode.data(), size[0], size[1], templ.data()), StatusNoMemory);
    EXPECT_EQ(engine.status, StatusNoMemory);
    EXPECT_EQ(engine.captureCount, 0);
    EXPECT_EQ(IdentifyFind(engine, templ.data()), StatusNoMemory) << "no capture after a refused size";
  }
}

TEST(HostileInput, ImagesFromOneByOneToTwentyByTwenty) {
  ScopedEngine scoped;
  for (Contents contents : {Contents::Flat, Contents::Noise, Contents::Ridges}) {
    for (int32_t height = 1; height <= 20; ++height) {
      for (int32_t width = 1; width <= 20; ++width) {
        ExpectDocumentedResults(scoped.engine, MakeImage(width, height, contents), width, height);
      }
    }
  }
}

TEST(HostileInput, ThinStripsAndPathologicalContents) {
  struct Case {
    int32_t width;
    int32_t height;
    Contents contents;
  };
  const Case cases[] = {
      {11, 400, Contents::Ridges},        {400, 11, Contents::Ridges}, {12, 400, Contents::Noise},
      {400, 12, Contents::Noise},         {16, 400, Contents::Ridges}, {400, 17, Contents::Ridges},
      {1, 1000, Contents::Noise},         {1000, 1, Contents::Noise},  {31, 2000, Contents::Ridges},
      {128, 128, Contents::Checkerboard}, {300, 300, Contents::Noise},
  };
  for (int16_t mode : {2, 1, 3}) {
    ScopedEngine scoped(mode);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " in mode " << mode);
      ExpectDocumentedResults(scoped.engine, MakeImage(c.width, c.height, c.contents), c.width, c.height);
    }
  }
}

TEST(HostileInput, CallsOutOfTheirUsualOrder) {
  const GreyImage print = SharedPrint("fvc2002_db3_b", "101_1.pgm");
  const int32_t width = print.width != 0 ? print.width : 96;
  const int32_t height = print.height != 0 ? print.height : 96;
  const std::vector<uint8_t> image = print.width != 0 ? print.pixels : MakeImage(96, 96, Contents::Ridges);
  const TemplateBytes templ = MakeSyntheticTemplate();
  ScopedEngine scoped;
  Engine& engine = scoped.engine;
  TemplateBytes out{};

  // An enrollment whose first call already carries a count: there is nothing to continue, so it
  // starts one (captures 1 of a new enrollment).
  int16_t counter = 5;
  EXPECT_EQ(CreateTemplate(engine, image.data(), width, height, out.data(), &counter), 0);
  EXPECT_EQ(counter, 6);
  EXPECT_EQ(engine.captureCount, 1);

  // IdentifyFind after an enrollment capture scores that capture and ends the enrollment.
  const int16_t afterEnrollment = IdentifyFind(engine, templ.data());
  EXPECT_TRUE(IsScore(afterEnrollment));
  EXPECT_EQ(CreateTemplate(engine, image.data(), width, height, out.data(), &counter), 0);
  EXPECT_EQ(engine.captureCount, 1) << "the ended enrollment is not continued";

  // IdentifyFind after VerifyFPCode scores the capture read from the FP code.
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
  const int16_t length = CreateFPCode(engine, image.data(), width, height, code.data());
  ASSERT_GT(length, 0);
  const int16_t fromCode = VerifyFPCode(engine, code.data(), width, height, templ.data());
  EXPECT_EQ(IdentifyFind(engine, templ.data()), fromCode);

  // A Template that fails its checks in Verify leaves no capture to identify against.
  TemplateBytes broken = templ;
  broken[8] = 11;
  EXPECT_EQ(Verify(engine, image.data(), width, height, broken.data()), StatusBadCount);
  EXPECT_EQ(IdentifyFind(engine, templ.data()), StatusNoMemory);
}

// An enrollment that never completes, its counter carried on past every wrap: the 16-bit capture
// count is never wrapped. The capture that cannot be counted fails (answer 0, status -1, nothing
// added), and a counter set back to 0 starts afresh. Under the sanitizers, whose resize always
// moves the block, the capture arrays' growth by one makes this a minute's work: the plain build
// only.
TEST(HostileInput, AnEnrollmentOfMoreCapturesThanCanBeCounted) {
  if (DataStride() > 1) GTEST_SKIP() << "left to the build without sanitizers";
  ScopedEngine scoped;
  Engine& engine = scoped.engine;
  const std::vector<uint8_t> image = MakeImage(16, 16, Contents::Flat);
  TemplateBytes out{};
  int16_t counter = 0;
  for (int32_t capture = 1; capture <= INT16_MAX; ++capture) {
    ASSERT_EQ(CreateTemplate(engine, image.data(), 16, 16, out.data(), &counter), 0) << capture;
  }
  EXPECT_EQ(engine.captureCount, INT16_MAX);
  EXPECT_EQ(counter, INT16_MAX);
  EXPECT_EQ(CreateTemplate(engine, image.data(), 16, 16, out.data(), &counter), 0);
  EXPECT_EQ(engine.status, StatusNoMemory);
  EXPECT_EQ(engine.captureCount, INT16_MAX);
  EXPECT_EQ(counter, INT16_MIN);
  counter = 0;
  EXPECT_EQ(CreateTemplate(engine, image.data(), 16, 16, out.data(), &counter), 0);
  EXPECT_EQ(engine.status, StatusOk);
  EXPECT_EQ(engine.captureCount, 1);
}

TEST(HostileInput, EveryExportTwiceInARowGivesTheSameResult) {
  const GreyImage print = SharedPrint("fvc2002_db1_b", "101_2.pgm");
  const int32_t width = print.width != 0 ? print.width : 96;
  const int32_t height = print.height != 0 ? print.height : 96;
  const std::vector<uint8_t> image = print.width != 0 ? print.pixels : MakeImage(96, 96, Contents::Ridges);
  const TemplateBytes templ = MakeSyntheticTemplate(90, 3);
  std::vector<uint8_t> first(QUORIX_FPCODE_MAX_SIZE);
  std::vector<uint8_t> second(QUORIX_FPCODE_MAX_SIZE);
  ASSERT_EQ(::InitQuorix(2), 0);
  ASSERT_EQ(::InitQuorix(2), 0);

  const int16_t length = ::CreateFPCode(image.data(), width, height, first.data());
  ASSERT_GT(length, 0);
  EXPECT_EQ(::CreateFPCode(image.data(), width, height, second.data()), length);
  EXPECT_EQ(first, second);

  const int16_t fromCode = ::VerifyFPCode(first.data(), width, height, templ.data());
  EXPECT_TRUE(IsScore(fromCode));
  EXPECT_EQ(::VerifyFPCode(first.data(), width, height, templ.data()), fromCode);

  const int16_t score = ::Verify(image.data(), width, height, templ.data());
  EXPECT_TRUE(IsScore(score));
  EXPECT_EQ(::Verify(image.data(), width, height, templ.data()), score);

  EXPECT_EQ(::IdentifyInit(image.data(), width, height), 0);
  EXPECT_EQ(::IdentifyInit(image.data(), width, height), 0);
  EXPECT_EQ(::IdentifyFind(templ.data()), score);
  EXPECT_EQ(::IdentifyFind(templ.data()), score);

  EXPECT_EQ(::GetLengthTemplate(templ.data()), 825);
  EXPECT_EQ(::GetLengthTemplate(templ.data()), 825);
  EXPECT_EQ(::GetQualityTemplate(templ.data()), 90);
  EXPECT_EQ(::GetQualityTemplate(templ.data()), 90);

  // Two first captures in a row: each call with counter 0 starts the enrollment anew.
  TemplateBytes out{};
  for (int call = 0; call < 2; ++call) {
    int16_t counter = 0;
    EXPECT_EQ(::CreateTemplate(image.data(), width, height, out.data(), &counter), 0);
    EXPECT_EQ(counter, 1);
  }
  EXPECT_EQ(::InitQuorix(2), 0);
}

}  // namespace
}  // namespace quorix::test
