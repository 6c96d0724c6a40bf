// Capture feedback: the verdict rules on measured block counts, and the reports the C API gives for
// a real print, the same print with only a small part of it on the sensor, and an empty sensor.
#include <gtest/gtest.h>

#include <vector>

#include "engine/capture_judgement.h"
#include "quorix/match.h"
#include "quorix/quorix.h"
#include "support/engine_fixture.h"

namespace quorix::test {
namespace {

// The table pins the verdict boundaries: with the same block counts, 8 minutiae is still Good and
// 7 is TooFewMinutiae. Zero minutiae is NoFingerprint rather than TooFewMinutiae. A case with 40
// foreground blocks but only 4 in the last field is NoFingerprint even with 30 minutiae. Too
// little foreground is reported even when the minutiae would pass.
TEST(CaptureJudgement, RulesInOrderOfWhatToFixFirst) {
  struct Case {
    CaptureMeasures measures;
    int32_t minutiae;
    CaptureJudgement verdict;
  };
  const Case cases[] = {
      {{100, 80, 70}, 30, CaptureJudgement::Good},          {{100, 80, 70}, 8, CaptureJudgement::Good},
      {{100, 80, 70}, 7, CaptureJudgement::TooFewMinutiae}, {{100, 19, 19}, 30, CaptureJudgement::TooLittleForeground},
      {{100, 40, 4}, 30, CaptureJudgement::NoFingerprint},  // foreground without ridges
      {{100, 80, 70}, 0, CaptureJudgement::NoFingerprint},  {{0, 0, 0}, 0, CaptureJudgement::NoFingerprint},
  };
  for (const Case& c : cases) {
    // All cases share one test, so the streamed counts name the case that failed.
    EXPECT_EQ(JudgeCapture(c.measures, c.minutiae), c.verdict)
        << c.measures.foregroundBlocks << " " << c.measures.frequencyBlocks << " " << c.minutiae;
  }
}

// Encodes one capture through the C API and returns the engine's report on that latest capture.
// EXPECT is used rather than ASSERT because gtest's ASSERT macros only compile in functions
// returning void.
quorix_capture_report ReportOf(quorix_engine* engine, const std::vector<uint8_t>& pixels, int32_t width,
                               int32_t height) {
  // The buffer is sized to the largest FP code, so the encoding call cannot fail for lack of
  // space.
  std::vector<uint8_t> code(QUORIX_FP_CODE_MAX_SIZE);
  size_t length = 0;
  EXPECT_EQ(quorix_fp_code(engine, pixels.data(), width, height, code.data(), code.size(), &length), QUORIX_OK);
  // Zero-initialised so that a failing call still leaves every field defined.
  quorix_capture_report report{};
  EXPECT_EQ(quorix_capture_report_of(engine, &report), QUORIX_OK);
  return report;
}

TEST(CaptureReport, RealPrintPartPrintAndEmptySensor) {
  const GreyImage print = SharedPrint("fvc2002_db1_b", "101_1.pgm");
  // A zero width marks a print that could not be read, and the test is then skipped rather than
  // failed.
  if (print.width == 0) GTEST_SKIP() << "shared prints absent";
  quorix_engine* engine = nullptr;
  ASSERT_EQ(quorix_engine_create(2, &engine), QUORIX_OK);
  quorix_capture_report report{};
  // Before any capture the engine has nothing to report. A null report pointer is refused before
  // that is considered.
  EXPECT_EQ(quorix_capture_report_of(engine, &report), QUORIX_NO_CAPTURE);
  EXPECT_EQ(quorix_capture_report_of(engine, nullptr), QUORIX_NULL_ARGUMENT);

  report = ReportOf(engine, print.pixels, print.width, print.height);
  EXPECT_EQ(report.verdict, QUORIX_CAPTURE_GOOD);
  // The foreground covers more than 30% of all blocks. The check is written as a product so
  // integer division cannot round the share down.
  EXPECT_GT(report.foreground_blocks * 100, report.blocks * 30);
  EXPECT_GT(report.minutiae, 8);

  // The middle 120 x 120 pixels of the print on an otherwise empty sensor.
  std::vector<uint8_t> part(print.pixels.size(), 255);
  // This is the top-left corner of a 120 x 120 square centred on the image. For a 400-pixel-wide
  // print, x0 = 140 and the copied columns run from 140 to 259.
  const int32_t x0 = print.width / 2 - 60, y0 = print.height / 2 - 60;
  for (int32_t y = y0; y < y0 + 120; ++y) {
    // The copy is row-major: pixel (x, y) sits at y * width + x in both buffers, which share the
    // print's width.
    for (int32_t x = x0; x < x0 + 120; ++x) part[y * print.width + x] = print.pixels[y * print.width + x];
  }
  // The same engine is reused, and each report describes only the capture just made.
  report = ReportOf(engine, part, print.width, print.height);
  EXPECT_EQ(report.verdict, QUORIX_CAPTURE_TOO_LITTLE_FOREGROUND)
      << report.foreground_blocks << " " << report.ridge_blocks << " of " << report.blocks;

  // Every pixel is 255, the same background that surrounds the copied square above.
  const std::vector<uint8_t> empty(print.pixels.size(), 255);
  report = ReportOf(engine, empty, print.width, print.height);
  EXPECT_EQ(report.verdict, QUORIX_CAPTURE_NO_FINGERPRINT);
  EXPECT_STREQ(quorix_capture_verdict_message(report.verdict), "no fingerprint found");
  // The engine is destroyed last, after all three captures and their reports.
  quorix_engine_destroy(engine);
}

}  // namespace
}  // namespace quorix::test
