// The handle-based C API: the classic exports' records and scores on the shared prints, objects that
// keep to themselves (a probe scores its own image whatever happens between), the run of an
// enrollment, and a status, never a crash, for everything given wrongly.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "quorix/quorix.h"
#include "quorixc.h"
#include "support/engine_fixture.h"

namespace quorix::test {
namespace {

// Each deleter hands its handle back to the C API's own destroy function, so every object is
// released when its smart pointer leaves scope, even when an ASSERT returns from the test early.
struct EngineDeleter {
  void operator()(quorix_engine* engine) const { quorix_engine_destroy(engine); }
};
struct EnrollmentDeleter {
  void operator()(quorix_enrollment* enrollment) const { quorix_enrollment_destroy(enrollment); }
};
struct ProbeDeleter {
  void operator()(quorix_probe* probe) const { quorix_probe_destroy(probe); }
};
using EnginePtr = std::unique_ptr<quorix_engine, EngineDeleter>;
using EnrollmentPtr = std::unique_ptr<quorix_enrollment, EnrollmentDeleter>;
using ProbePtr = std::unique_ptr<quorix_probe, ProbeDeleter>;

// Creation is checked with EXPECT rather than ASSERT, because gtest's ASSERT macros can only be
// used in functions returning void; if creation fails, the test goes on with a null pointer. The
// default mode 2 is the mode the tests below use unless they pass another.
EnginePtr MakeEngine(int32_t mode = 2) {
  quorix_engine* engine = nullptr;
  EXPECT_EQ(quorix_engine_create(mode, &engine), QUORIX_OK);
  return EnginePtr(engine);
}
// Enrollments and probes are created from a const engine, so making them must not change it.
EnrollmentPtr MakeEnrollment(const quorix_engine* engine) {
  quorix_enrollment* enrollment = nullptr;
  EXPECT_EQ(quorix_enrollment_create(engine, &enrollment), QUORIX_OK);
  return EnrollmentPtr(enrollment);
}
ProbePtr MakeProbe(const quorix_engine* engine) {
  quorix_probe* probe = nullptr;
  EXPECT_EQ(quorix_probe_create(engine, &probe), QUORIX_OK);
  return ProbePtr(probe);
}

// Builds the file name of one impression of a finger, e.g. "104" and 8 give "104_8.pgm".
std::string Impression(const std::string& finger, int impression) {
  return finger + "_" + std::to_string(impression) + ".pgm";
}

// Sizes the buffer for the largest FP code, lets the classic export fill it, and then trims it to
// the length that CreateFPCode returns, taken as uint16_t.
std::vector<uint8_t> ClassicFPCode(const GreyImage& image) {
  std::vector<uint8_t> code(QUORIX_FP_CODE_MAX_SIZE);
  code.resize(static_cast<uint16_t>(CreateFPCode(image.pixels.data(), image.width, image.height, code.data())));
  return code;
}

// Does the same through the handle API, where the written length comes back through the
// out-parameter instead of the return value.
std::vector<uint8_t> NewFPCode(quorix_engine* engine, const GreyImage& image) {
  std::vector<uint8_t> code(QUORIX_FP_CODE_MAX_SIZE);
  size_t length = 0;
  EXPECT_EQ(quorix_fp_code(engine, image.pixels.data(), image.width, image.height, code.data(), code.size(), &length),
            QUORIX_OK);
  code.resize(length);
  return code;
}

// Every test on this fixture is skipped unless the directory of the first fingerprint set exists.
class CApiOnSharedPrints : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDir(FingerprintSetDir(FingerprintSets()[0]))) GTEST_SKIP() << "shared prints absent";
  }
};

// Every print's FP code, every finger's enrollment, and every finger's last impression scored
// against every Template of its set (probe, Verify for its own finger, VerifyFPCode), in modes 2 and 1.
TEST_F(CApiOnSharedPrints, RecordsAndScoresEqualTheClassicExports) {
  // The counters stop a vacuous pass: if no finger completed its enrollment, nothing would be
  // compared, and the checks at the end fail instead.
  int templatesCompared = 0, scoresCompared = 0;
  // InitQuorix puts the classic exports in the same mode as the engine, so both sides run in mode
  // 2 and then in mode 1.
  for (const int16_t mode : {int16_t{2}, int16_t{1}}) {
    InitQuorix(mode);
    const EnginePtr engine = MakeEngine(mode);
    for (const std::string& set : FingerprintSets()) {
      std::vector<std::string> fingers;
      // Finger ids run from 101 to 110 in steps of DataStride(); a stride of 3, for example, gives
      // 101, 104, 107 and 110.
      for (int id = 101; id <= 110; id += DataStride()) fingers.push_back(std::to_string(id));
      std::vector<std::vector<uint8_t>> templates;  // one per finger, empty when not complete
      for (const std::string& finger : fingers) {
        // The FP code of every one of the eight impressions must match byte for byte, before any
        // enrollment is done.
        for (int impression = 1; impression <= 8; ++impression) {
          const GreyImage image = SharedPrint(set, Impression(finger, impression));
          EXPECT_EQ(NewFPCode(engine.get(), image), ClassicFPCode(image)) << set << " " << finger << " " << mode;
        }
        const EnrollmentPtr enrollment = MakeEnrollment(engine.get());
        std::vector<uint8_t> classic(QUORIX_TEMPLATE_SIZE), made(QUORIX_TEMPLATE_SIZE);
        // CreateTemplate keeps its capture count in this variable across calls, and step.capture
        // must follow it after each capture.
        int16_t counter = 0;
        bool complete = false;
        // The loop stops as soon as the classic export reports completion, so the enrollment
        // object and the classic export always receive the same captures.
        for (int impression = 1; impression <= 8 && !complete; ++impression) {
          const GreyImage image = SharedPrint(set, Impression(finger, impression));
          // A classic answer of 1 means complete; the step's complete field must carry the same
          // value.
          const int16_t answer =
              CreateTemplate(image.pixels.data(), image.width, image.height, classic.data(), &counter);
          quorix_enrollment_step step{};
          ASSERT_EQ(quorix_enrollment_add(enrollment.get(), image.pixels.data(), image.width, image.height, &step),
                    QUORIX_OK);
          EXPECT_EQ(step.capture, counter);
          EXPECT_EQ(step.complete, answer) << set << " " << finger << " capture " << impression;
          complete = answer == 1;
        }
        // A template exists to compare only for a finger whose enrollment completed within eight
        // captures.
        if (complete) {
          EXPECT_EQ(quorix_enrollment_template(enrollment.get(), made.data(), made.size()), QUORIX_OK);
          EXPECT_EQ(made, classic) << set << " " << finger << " mode " << mode;
          ++templatesCompared;
        }
        // An empty entry keeps templates in step with fingers, so templates[f] is always finger
        // f's own template.
        templates.push_back(complete ? classic : std::vector<uint8_t>{});
      }
      // Each finger's eighth impression is scored against the template of every finger, so both
      // genuine and impostor scores are compared.
      for (size_t f = 0; f < fingers.size(); ++f) {
        const GreyImage image = SharedPrint(set, Impression(fingers[f], 8));
        const ProbePtr probe = MakeProbe(engine.get());
        // IdentifyInit prepares the classic probe from the same image, so IdentifyFind below
        // scores what quorix_probe_score scores.
        ASSERT_EQ(IdentifyInit(image.pixels.data(), image.width, image.height), 0);
        ASSERT_EQ(quorix_probe_prepare(probe.get(), image.pixels.data(), image.width, image.height), QUORIX_OK);
        for (size_t t = 0; t < templates.size(); ++t) {
          // A finger with no completed template has nothing to score against.
          if (templates[t].empty()) continue;
          int32_t score = -1;
          EXPECT_EQ(quorix_probe_score(probe.get(), templates[t].data(), templates[t].size(), &score), QUORIX_OK);
          EXPECT_EQ(score, IdentifyFind(templates[t].data())) << set << " " << fingers[f] << " on " << fingers[t];
          ++scoresCompared;
        }
        // Verify and VerifyFPCode are compared only against the finger's own template, and only
        // when that template exists.
        if (templates[f].empty()) continue;
        const std::vector<uint8_t>& own = templates[f];
        int32_t score = -1;
        EXPECT_EQ(
            quorix_verify(engine.get(), image.pixels.data(), image.width, image.height, own.data(), own.size(), &score),
            QUORIX_OK);
        EXPECT_EQ(score, Verify(image.pixels.data(), image.width, image.height, own.data()));
        // The FP code comes from the classic export, so both verify paths read the very same
        // record.
        const std::vector<uint8_t> code = ClassicFPCode(image);
        EXPECT_EQ(quorix_verify_fp_code(engine.get(), code.data(), code.size(), own.data(), own.size(), &score),
                  QUORIX_OK);
        EXPECT_EQ(score, VerifyFPCode(code.data(), image.width, image.height, own.data()));
      }
    }
  }
  // Leaves the classic exports in mode 2 rather than in mode 1, the last mode of the loop.
  InitQuorix(2);
  EXPECT_GT(templatesCompared, 0);
  EXPECT_GT(scoresCompared, 0);
}

// The classic IdentifyFind scores whatever capture came last; a probe scores only its own image.
TEST_F(CApiOnSharedPrints, AProbeScoresItsOwnImageWhateverHappensBetween) {
  const EnginePtr engine = MakeEngine();
  const EnrollmentPtr enrollment = MakeEnrollment(engine.get());
  quorix_enrollment_step step{};
  // The loop adds impressions of finger 104 until step.complete turns nonzero, at most eight of
  // them.
  for (int impression = 1; impression <= 8 && step.complete == 0; ++impression) {
    const GreyImage image = SharedPrint("fvc2002_db1_b", Impression("104", impression));
    ASSERT_EQ(quorix_enrollment_add(enrollment.get(), image.pixels.data(), image.width, image.height, &step),
              QUORIX_OK);
  }
  ASSERT_EQ(step.complete, 1);
  std::vector<uint8_t> templ(QUORIX_TEMPLATE_SIZE);
  ASSERT_EQ(quorix_enrollment_template(enrollment.get(), templ.data(), templ.size()), QUORIX_OK);

  // The genuine image is an impression of the enrolled finger; the other comes from finger 107.
  const GreyImage genuine = SharedPrint("fvc2002_db1_b", Impression("104", 8));
  const GreyImage other = SharedPrint("fvc2002_db1_b", Impression("107", 1));
  const ProbePtr probe = MakeProbe(engine.get());
  ASSERT_EQ(quorix_probe_prepare(probe.get(), genuine.pixels.data(), genuine.width, genuine.height), QUORIX_OK);
  // The score variables start at -1, so a call that wrote nothing is easy to see.
  int32_t before = -1, after = -1, otherScore = -1;
  ASSERT_EQ(quorix_probe_score(probe.get(), templ.data(), templ.size(), &before), QUORIX_OK);
  EXPECT_GT(before, 0);
  // Everything else the API does, on other objects in between.
  ASSERT_EQ(quorix_verify(engine.get(), other.pixels.data(), other.width, other.height, templ.data(), templ.size(),
                          &otherScore),
            QUORIX_OK);
  // The verify, the second probe and the extra enrollment capture each run a new capture through
  // the same engine. If the first probe did not keep its own image, the score taken after them
  // would change.
  const ProbePtr second = MakeProbe(engine.get());
  ASSERT_EQ(quorix_probe_prepare(second.get(), other.pixels.data(), other.width, other.height), QUORIX_OK);
  // This capture is added after the enrollment has completed, and the call still returns OK.
  ASSERT_EQ(quorix_enrollment_add(enrollment.get(), other.pixels.data(), other.width, other.height, &step), QUORIX_OK);
  ASSERT_EQ(quorix_probe_score(probe.get(), templ.data(), templ.size(), &after), QUORIX_OK);
  EXPECT_EQ(after, before);
  EXPECT_NE(before, otherScore) << "the two images score differently, so a mix-up would show";

  // A failed prepare leaves nothing to score.
  EXPECT_EQ(quorix_probe_prepare(probe.get(), genuine.pixels.data(), 0, genuine.height), QUORIX_BAD_SIZE);
  // After the failed prepare, the image prepared earlier is gone too, so scoring reports
  // QUORIX_NO_PROBE rather than the old score.
  EXPECT_EQ(quorix_probe_score(probe.get(), templ.data(), templ.size(), &after), QUORIX_NO_PROBE);
}

TEST_F(CApiOnSharedPrints, TheFPCodeBufferIsNeverWrittenPastItsCapacity) {
  const GreyImage image = SharedPrint("fvc2002_db3_b", Impression("102", 3));
  const EnginePtr engine = MakeEngine();
  size_t needed = 0;
  // With no output and capacity 0, the call reports the size it needs through the length
  // out-parameter and returns BUFFER_TOO_SMALL.
  ASSERT_EQ(quorix_fp_code(engine.get(), image.pixels.data(), image.width, image.height, nullptr, 0, &needed),
            QUORIX_BUFFER_TOO_SMALL);
  const std::vector<uint8_t> expected = ClassicFPCode(image);
  ASSERT_EQ(needed, expected.size());
  size_t minutiae = 0;
  // An FP code is a 9-byte header plus 8 bytes per minutia, so the count follows from the size:
  // 169 bytes, for example, give (169 - 9) / 8 = 20 minutiae.
  EXPECT_EQ(quorix_minutiae(engine.get(), nullptr, 0, &minutiae), QUORIX_BUFFER_TOO_SMALL);
  EXPECT_EQ(minutiae, (needed - 9) / 8) << "the capture stays the newest though its code did not fit";

  // The buffer is one byte longer than the code and filled with 0xA5. The spare byte shows any
  // write past the capacity that is passed in.
  std::vector<uint8_t> code(needed + 1, 0xA5);
  size_t length = 0;
  EXPECT_EQ(
      quorix_fp_code(engine.get(), image.pixels.data(), image.width, image.height, code.data(), needed - 1, &length),
      QUORIX_BUFFER_TOO_SMALL);
  // With a capacity one byte short, not a single byte of the buffer changes.
  EXPECT_EQ(code, std::vector<uint8_t>(needed + 1, 0xA5)) << "nothing written";
  ASSERT_EQ(quorix_fp_code(engine.get(), image.pixels.data(), image.width, image.height, code.data(), needed, &length),
            QUORIX_OK);
  EXPECT_EQ(length, needed);
  // With the exact capacity, the spare byte still holds the 0xA5 fill, so the call wrote nothing
  // beyond the code's length.
  EXPECT_EQ(code.back(), 0xA5);
  // The fill byte is dropped so the buffer can be compared with the classic code.
  code.pop_back();
  EXPECT_EQ(code, expected);

  // The skeleton and the minutiae of the newest capture, which marks each minutia it records.
  int32_t width = 0, height = 0;
  // A size query with no array fills in width and height; the skeleton buffer is then sized from
  // them as width * height bytes.
  ASSERT_EQ(quorix_skeleton(engine.get(), nullptr, 0, &width, &height), QUORIX_BUFFER_TOO_SMALL);
  std::vector<uint8_t> skeleton(static_cast<size_t>(width) * height);
  ASSERT_EQ(quorix_skeleton(engine.get(), skeleton.data(), skeleton.size(), &width, &height), QUORIX_OK);
  // The minutiae count comes from the earlier query on the same capture.
  std::vector<quorix_minutia> points(minutiae);
  ASSERT_EQ(quorix_minutiae(engine.get(), points.data(), points.size(), &minutiae), QUORIX_OK);
  std::vector<quorix_minutia> stored(minutiae);
  // The minutiae are decoded from the FP code just written, so they can be compared with those of
  // the live capture.
  ASSERT_EQ(quorix_fp_code_minutiae(code.data(), code.size(), stored.data(), stored.size(), &minutiae), QUORIX_OK);
  for (size_t i = 0; i < points.size(); ++i) {
    // The skeleton is read row by row at index y * width + x, and every minutia must sit on a
    // nonzero skeleton pixel.
    EXPECT_NE(skeleton[static_cast<size_t>(points[i].y) * width + points[i].x], 0) << i;
    EXPECT_TRUE(points[i].type == QUORIX_MINUTIA_ENDING || points[i].type == QUORIX_MINUTIA_BIFURCATION);
    EXPECT_EQ(stored[i].x, points[i].x);
    EXPECT_EQ(stored[i].dir_y, points[i].dir_y);
    // The stored record gives no minutia type, so decoding it yields UNKNOWN, while the live
    // capture gives ending or bifurcation.
    EXPECT_EQ(stored[i].type, QUORIX_MINUTIA_UNKNOWN);
  }
}

// The run of consolidations: which capture broke it, and when the enrollment completes. On the
// shared prints every capture after the first consolidates, so a capture that runs out of memory
// breaks the run here.
TEST_F(CApiOnSharedPrints, EnrollmentStepsNameTheCaptureThatBrokeTheRun) {
  const EnginePtr engine = MakeEngine();
  const EnrollmentPtr enrollment = MakeEnrollment(engine.get());
  std::vector<uint8_t> templ(QUORIX_TEMPLATE_SIZE);
  // A new enrollment has no template yet.
  EXPECT_EQ(quorix_enrollment_template(enrollment.get(), templ.data(), templ.size()), QUORIX_INCOMPLETE);
  struct Step {
    int impression;
    bool failing;
    quorix_status status;
    quorix_enrollment_step expected;  // capture, complete, consolidated, run, broken_by
  };
  // Traced: captures 1 to 3 grow the run 0, 1, 2. Capture 4 fails for lack of memory, yet it is
  // still counted as capture 4; its run drops to 0 and broken_by becomes 4. Impression 4 is tried
  // again as capture 5, the run climbs back to 3 at capture 7, and that capture completes the
  // enrollment. broken_by keeps the value 4 from then on.
  const Step steps[] = {
      {1, false, QUORIX_OK, {1, 0, 0, 0, 0}}, {2, false, QUORIX_OK, {2, 0, 1, 1, 0}},
      {3, false, QUORIX_OK, {3, 0, 1, 2, 0}}, {4, true, QUORIX_NO_MEMORY, {4, 0, 0, 0, 4}},
      {4, false, QUORIX_OK, {5, 0, 1, 1, 4}}, {5, false, QUORIX_OK, {6, 0, 1, 2, 4}},
      {6, false, QUORIX_OK, {7, 1, 1, 3, 4}},
  };
  for (const Step& expected : steps) {
    const GreyImage image = SharedPrint("fvc2002_db1_b", Impression("105", expected.impression));
    quorix_enrollment_step step{};
    // The first allocation of a continuing capture is its place in the enrollment's tables.
    if (expected.failing) ArmAllocationFailure(1);
    const quorix_status status =
        quorix_enrollment_add(enrollment.get(), image.pixels.data(), image.width, image.height, &step);
    // The failure is disarmed right after the call, so only that one capture's allocation fails.
    ArmAllocationFailure(0);
    const quorix_enrollment_step& e = expected.expected;
    EXPECT_EQ(status, expected.status) << e.capture;
    EXPECT_EQ(step.capture, e.capture);
    EXPECT_EQ(step.complete, e.complete) << e.capture;
    EXPECT_EQ(step.consolidated, e.consolidated) << e.capture;
    EXPECT_EQ(step.run, e.run) << e.capture;
    EXPECT_EQ(step.broken_by, e.broken_by) << e.capture;
  }
  // A capacity one byte short of QUORIX_TEMPLATE_SIZE is refused.
  EXPECT_EQ(quorix_enrollment_template(enrollment.get(), templ.data(), templ.size() - 1), QUORIX_BUFFER_TOO_SMALL);
  EXPECT_EQ(quorix_enrollment_template(enrollment.get(), templ.data(), templ.size()), QUORIX_OK);
  // The finished template passes the checker, which accepts a null info pointer.
  EXPECT_EQ(quorix_template_check(templ.data(), templ.size(), nullptr), QUORIX_OK);

  // A capture of another size is refused and not counted; a restart forgets everything.
  const std::vector<uint8_t> small(64 * 48, 128);
  quorix_enrollment_step refused{};
  EXPECT_EQ(quorix_enrollment_add(enrollment.get(), small.data(), 64, 48, &refused), QUORIX_SIZE_MISMATCH);
  quorix_enrollment_restart(enrollment.get());
  EXPECT_EQ(quorix_enrollment_template(enrollment.get(), templ.data(), templ.size()), QUORIX_INCOMPLETE);
  // After a restart, the same small image is accepted and counted as capture 1.
  ASSERT_EQ(quorix_enrollment_add(enrollment.get(), small.data(), 64, 48, &refused), QUORIX_OK);
  EXPECT_EQ(refused.capture, 1);
}

// Every entry point, given what it cannot take, answers with a status.
TEST(CApiChecks, BadArgumentsGiveTheirStatus) {
  const EnginePtr owned = MakeEngine();
  quorix_engine* engine = owned.get();
  const EnrollmentPtr enrollment = MakeEnrollment(engine);
  const ProbePtr probe = MakeProbe(engine);
  // A uniform grey 64 x 48 image is enough to reach each argument check.
  const std::vector<uint8_t> pixels(64 * 48, 120);
  const uint8_t* image = pixels.data();
  // 825 is the full template length used throughout the cases, as the checker reports for a good
  // template below.
  const TemplateBytes templ = MakeSyntheticTemplate();
  const uint8_t* t = templ.data();
  std::vector<uint8_t> code(QUORIX_FP_CODE_MAX_SIZE);
  size_t length = 0;
  // A real FP code is made first, so the verify_fp_code cases fail only on the argument under
  // test.
  ASSERT_EQ(quorix_fp_code(engine, image, 64, 48, code.data(), code.size(), &length), QUORIX_OK);
  code.resize(length);
  const uint8_t* c = code.data();
  int32_t score = 0, width = 0, height = 0;
  size_t count = 0;
  quorix_minutia minutia{};
  quorix_enrollment_step step{};
  quorix_engine* made = nullptr;
  quorix_enrollment* madeEnrollment = nullptr;
  quorix_probe* madeProbe = nullptr;
  // The probe is prepared first, so the score cases reach their argument checks rather than
  // stopping at NO_PROBE.
  ASSERT_EQ(quorix_probe_prepare(probe.get(), image, 64, 48), QUORIX_OK);

  // Each status is computed while the array below is being built. A braced initializer list runs
  // its elements in the order written, so the calls run one after another in that order.
  struct Case {
    const char* what;
    quorix_status status;
    quorix_status expected;
  };
  // Heights and widths of 32768 lie beyond the int16 range and are refused. A capacity of 8 is
  // below the 9-byte FP code header. 824 bytes is one short of a full template.
  const Case cases[] = {
      {"create: no out pointer", quorix_engine_create(2, nullptr), QUORIX_NULL_ARGUMENT},
      {"create: mode 0", quorix_engine_create(0, &made), QUORIX_BAD_MODE},
      {"create: mode 5", quorix_engine_create(5, &made), QUORIX_BAD_MODE},
      {"set mode: no engine", quorix_engine_set_mode(nullptr, 2), QUORIX_NULL_ARGUMENT},
      {"set mode: mode -1", quorix_engine_set_mode(engine, -1), QUORIX_BAD_MODE},
      {"fp code: no engine", quorix_fp_code(nullptr, image, 64, 48, code.data(), 9, &length), QUORIX_NULL_ARGUMENT},
      {"fp code: no image", quorix_fp_code(engine, nullptr, 64, 48, code.data(), 9, &length), QUORIX_NULL_ARGUMENT},
      {"fp code: no output", quorix_fp_code(engine, image, 64, 48, nullptr, 9, &length), QUORIX_NULL_ARGUMENT},
      {"fp code: no length", quorix_fp_code(engine, image, 64, 48, code.data(), 9, nullptr), QUORIX_NULL_ARGUMENT},
      {"fp code: width 0", quorix_fp_code(engine, image, 0, 48, code.data(), 9, &length), QUORIX_BAD_SIZE},
      {"fp code: width -5", quorix_fp_code(engine, image, -5, 48, code.data(), 9, &length), QUORIX_BAD_SIZE},
      {"fp code: height 32768", quorix_fp_code(engine, image, 1, 32768, code.data(), 9, &length), QUORIX_BAD_SIZE},
      {"fp code: capacity 8", quorix_fp_code(engine, image, 64, 48, code.data(), 8, &length), QUORIX_BUFFER_TOO_SMALL},
      {"verify: no engine", quorix_verify(nullptr, image, 64, 48, t, 825, &score), QUORIX_NULL_ARGUMENT},
      {"verify: no image", quorix_verify(engine, nullptr, 64, 48, t, 825, &score), QUORIX_NULL_ARGUMENT},
      {"verify: no Template", quorix_verify(engine, image, 64, 48, nullptr, 825, &score), QUORIX_NULL_ARGUMENT},
      {"verify: no score", quorix_verify(engine, image, 64, 48, t, 825, nullptr), QUORIX_NULL_ARGUMENT},
      {"verify: height 0", quorix_verify(engine, image, 64, 0, t, 825, &score), QUORIX_BAD_SIZE},
      {"verify: 824 bytes", quorix_verify(engine, image, 64, 48, t, 824, &score), QUORIX_TRUNCATED},
      {"verify fp: no engine", quorix_verify_fp_code(nullptr, c, length, t, 825, &score), QUORIX_NULL_ARGUMENT},
      {"verify fp: no code", quorix_verify_fp_code(engine, nullptr, length, t, 825, &score), QUORIX_NULL_ARGUMENT},
      {"verify fp: no Template", quorix_verify_fp_code(engine, c, length, nullptr, 825, &score), QUORIX_NULL_ARGUMENT},
      {"verify fp: 8 bytes", quorix_verify_fp_code(engine, c, 8, t, 825, &score), QUORIX_TRUNCATED},
      {"verify fp: 824 bytes", quorix_verify_fp_code(engine, c, length, t, 824, &score), QUORIX_TRUNCATED},
      {"minutiae: no engine", quorix_minutiae(nullptr, &minutia, 1, &count), QUORIX_NULL_ARGUMENT},
      {"minutiae: no array", quorix_minutiae(engine, nullptr, 1, &count), QUORIX_NULL_ARGUMENT},
      {"skeleton: no sizes", quorix_skeleton(engine, nullptr, 0, nullptr, &height), QUORIX_NULL_ARGUMENT},
      {"skeleton: no array", quorix_skeleton(engine, nullptr, 10, &width, &height), QUORIX_NULL_ARGUMENT},
      {"enrollment: no engine", quorix_enrollment_create(nullptr, &madeEnrollment), QUORIX_NULL_ARGUMENT},
      {"enrollment: no out pointer", quorix_enrollment_create(engine, nullptr), QUORIX_NULL_ARGUMENT},
      {"add: no enrollment", quorix_enrollment_add(nullptr, image, 64, 48, &step), QUORIX_NULL_ARGUMENT},
      {"add: no image", quorix_enrollment_add(enrollment.get(), nullptr, 64, 48, &step), QUORIX_NULL_ARGUMENT},
      {"add: no step", quorix_enrollment_add(enrollment.get(), image, 64, 48, nullptr), QUORIX_NULL_ARGUMENT},
      {"add: width 32768", quorix_enrollment_add(enrollment.get(), image, 32768, 1, &step), QUORIX_BAD_SIZE},
      {"template: no enrollment", quorix_enrollment_template(nullptr, code.data(), 825), QUORIX_NULL_ARGUMENT},
      {"template: no output", quorix_enrollment_template(enrollment.get(), nullptr, 825), QUORIX_NULL_ARGUMENT},
      {"template: incomplete", quorix_enrollment_template(enrollment.get(), code.data(), 825), QUORIX_INCOMPLETE},
      {"enrollment minutiae: none yet", quorix_enrollment_minutiae(enrollment.get(), &minutia, 1, &count),
       QUORIX_NO_CAPTURE},
      {"probe: no engine", quorix_probe_create(nullptr, &madeProbe), QUORIX_NULL_ARGUMENT},
      {"probe: no out pointer", quorix_probe_create(engine, nullptr), QUORIX_NULL_ARGUMENT},
      {"prepare: no probe", quorix_probe_prepare(nullptr, image, 64, 48), QUORIX_NULL_ARGUMENT},
      {"score: no probe", quorix_probe_score(nullptr, t, 825, &score), QUORIX_NULL_ARGUMENT},
      {"score: no Template", quorix_probe_score(probe.get(), nullptr, 825, &score), QUORIX_NULL_ARGUMENT},
      {"score: no score", quorix_probe_score(probe.get(), t, 825, nullptr), QUORIX_NULL_ARGUMENT},
      {"score: 0 bytes", quorix_probe_score(probe.get(), t, 0, &score), QUORIX_TRUNCATED},
      {"probe minutiae: no count", quorix_probe_minutiae(probe.get(), &minutia, 1, nullptr), QUORIX_NULL_ARGUMENT},
      {"template check: no record", quorix_template_check(nullptr, 825, nullptr), QUORIX_NULL_ARGUMENT},
      {"template check: 9 bytes", quorix_template_check(t, 9, nullptr), QUORIX_TRUNCATED},
      {"fp code check: no record", quorix_fp_code_check(nullptr, 9, nullptr), QUORIX_NULL_ARGUMENT},
      {"fp code check: 0 bytes", quorix_fp_code_check(c, 0, nullptr), QUORIX_TRUNCATED},
      {"fp code minutiae: no count", quorix_fp_code_minutiae(c, length, nullptr, 0, nullptr), QUORIX_NULL_ARGUMENT},
      {"fp code minutiae: 3 bytes", quorix_fp_code_minutiae(c, 3, nullptr, 0, &count), QUORIX_TRUNCATED},
  };
  for (const Case& k : cases) EXPECT_EQ(k.status, k.expected) << k.what;
  // Every refused create leaves its out-pointer null.
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(madeEnrollment, nullptr);
  EXPECT_EQ(madeProbe, nullptr);
  // The set_mode call with -1 was refused, so the engine is still in mode 2.
  EXPECT_EQ(quorix_engine_mode(engine), 2) << "a refused mode changes nothing";
  // A null engine reports mode 0.
  EXPECT_EQ(quorix_engine_mode(nullptr), 0);
  // Destroy and restart take a null handle without crashing.
  quorix_engine_destroy(nullptr);
  quorix_enrollment_destroy(nullptr);
  quorix_probe_destroy(nullptr);
  quorix_enrollment_restart(nullptr);

  // The newest capture belongs to the last operation: one refused made none.
  EXPECT_EQ(quorix_verify(engine, image, 64, 48, t, 825, &score), QUORIX_OK);
  EXPECT_EQ(quorix_minutiae(engine, nullptr, 0, &count), QUORIX_OK);
  // A refused verify clears the newest capture, so the minutiae query that follows finds none.
  EXPECT_EQ(quorix_verify(engine, image, 0, 48, t, 825, &score), QUORIX_BAD_SIZE);
  EXPECT_EQ(quorix_minutiae(engine, nullptr, 0, &count), QUORIX_NO_CAPTURE);
  // Verifying from an FP code succeeds, but a capture made from a code has no skeleton.
  EXPECT_EQ(quorix_verify_fp_code(engine, c, length, t, 825, &score), QUORIX_OK);
  EXPECT_EQ(quorix_skeleton(engine, nullptr, 0, &width, &height), QUORIX_NO_CAPTURE) << "an FP code has none";
}

TEST(CApiChecks, DamagedRecordsGiveTheReadersStatuses) {
  const EnginePtr engine = MakeEngine();
  const ProbePtr probe = MakeProbe(engine.get());
  const std::vector<uint8_t> pixels(64 * 48, 120);
  // The probe is prepared, so scoring reaches the template reader.
  ASSERT_EQ(quorix_probe_prepare(probe.get(), pixels.data(), 64, 48), QUORIX_OK);
  // Each case changes the one byte at offset to value. It gives the status expected from the new
  // entry points and the length the checker is expected to report in info.
  struct TemplateCase {
    const char* what;
    int offset;
    uint8_t value;
    quorix_status status;
    int32_t classicLength;
  };
  const TemplateCase templateCases[] = {
      {"kind 2", 4, 2, QUORIX_BAD_KIND, QUORIX_BAD_COUNT},  // the classic length inspector's codes are exchanged
      {"11 entries", 8, 11, QUORIX_BAD_COUNT, QUORIX_BAD_KIND},
      {"changed body byte", 500, 0x77, QUORIX_BAD_CRC, QUORIX_BAD_CRC},
      {"body length 815", 5, 0x2F, QUORIX_BAD_CRC, QUORIX_BAD_CRC},
      {"changed crc byte", 1, 0x00, QUORIX_BAD_CRC, QUORIX_BAD_CRC},
  };
  for (const TemplateCase& k : templateCases) {
    TemplateBytes templ = MakeSyntheticTemplate();
    // If the byte already holds the value, value + 1 is written instead, so the record always
    // changes.
    templ[k.offset] = k.value == templ[k.offset] ? static_cast<uint8_t>(k.value + 1) : k.value;
    int32_t score = -1;
    // info starts zeroed, so the length compared below is the one the checker wrote.
    quorix_template_info info{};
    EXPECT_EQ(quorix_verify(engine.get(), pixels.data(), 64, 48, templ.data(), templ.size(), &score), k.status)
        << k.what;
    EXPECT_EQ(quorix_probe_score(probe.get(), templ.data(), templ.size(), &score), k.status) << k.what;
    EXPECT_EQ(quorix_template_check(templ.data(), templ.size(), &info), k.status) << k.what;
    // The checker fills info.length even when it refuses the record.
    EXPECT_EQ(info.length, k.classicLength) << k.what;
    // Both scoring calls refuse the record, so the score is still -1.
    EXPECT_EQ(score, -1) << k.what << ": no score written";
  }
  const TemplateBytes good = MakeSyntheticTemplate(90, 3);
  quorix_template_info info{};
  ASSERT_EQ(quorix_template_check(good.data(), good.size(), &info), QUORIX_OK);
  EXPECT_EQ(info.length, 825);
  EXPECT_EQ(info.quality, 90);
  // 825 = 9 + 12 * 68: a 9-byte header and twelve 68-byte entries.
  EXPECT_EQ(info.entries_read, 12);
  EXPECT_EQ(info.entries[5].type, QUORIX_MINUTIA_BIFURCATION);
  EXPECT_EQ(info.stored_crc, info.computed_crc);
  // 9 + 68 * 3 + 5 = 218 bytes hold three whole entries and 5 bytes of a fourth. The reader
  // reports TRUNCATED with three entries read.
  ASSERT_EQ(quorix_template_check(good.data(), 9 + 68 * 3 + 5, &info), QUORIX_TRUNCATED);
  EXPECT_EQ(info.entries_read, 3) << "fields as far as the bytes go";

  // FP codes: one minutia, then damaged in each way the reader tells apart.
  std::vector<uint8_t> code = {0, 0, 0, 0, 1, 17, 0, 1, 0, 10, 0, 20, 0, 30, 0, 40, 0};
  // A change made without resealing is caught as BAD_CRC. The resealed cases get past that check
  // and reach the count checks.
  SealFPCode(code);
  struct CodeCase {
    const char* what;
    int offset;
    uint8_t value;
    bool reseal;
    quorix_status status;
  };
  // Going by the case names, a length of 8 is below the 9-byte minimum, and a length of 25 = 9 + 2
  // * 8 claims more bytes than the 17 given.
  const CodeCase codeCases[] = {
      {"as made", 0, 0, false, QUORIX_OK},
      {"kind 2", 4, 2, false, QUORIX_BAD_KIND},
      {"changed record", 10, 1, false, QUORIX_BAD_CRC},
      {"length 8", 5, 8, false, QUORIX_BAD_COUNT},
      {"length 25", 5, 25, false, QUORIX_TRUNCATED},
      {"two minutiae in 17 bytes", 7, 2, true, QUORIX_BAD_COUNT},
      {"count -1", 8, 0xFF, true, QUORIX_BAD_COUNT},
  };
  for (const CodeCase& k : codeCases) {
    std::vector<uint8_t> damaged = code;
    // An offset of 0 marks the case that leaves the code as made.
    if (k.offset != 0) damaged[k.offset] = k.value;
    if (k.reseal) SealFPCode(damaged);
    int32_t score = -1;
    // The checker and verify_fp_code must give the same status for the same damage.
    EXPECT_EQ(quorix_fp_code_check(damaged.data(), damaged.size(), nullptr), k.status) << k.what;
    EXPECT_EQ(quorix_verify_fp_code(engine.get(), damaged.data(), damaged.size(), good.data(), good.size(), &score),
              k.status)
        << k.what;
  }
  quorix_minutia minutia{};
  size_t count = 0;
  // The minutia is decoded from the undamaged code.
  ASSERT_EQ(quorix_fp_code_minutiae(code.data(), code.size(), &minutia, 1, &count), QUORIX_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(minutia.x, 10);
  EXPECT_EQ(minutia.dir_y, 40);
}

TEST(CApiChecks, EveryStatusHasItsOwnMessage) {
  std::set<std::string> messages;
  const int statuses[] = {QUORIX_OK,
                          QUORIX_NO_MEMORY,
                          QUORIX_BAD_CRC,
                          QUORIX_BAD_COUNT,
                          QUORIX_BAD_KIND,
                          QUORIX_BAD_SIZE,
                          QUORIX_NULL_ARGUMENT,
                          QUORIX_BUFFER_TOO_SMALL,
                          QUORIX_TRUNCATED,
                          QUORIX_NO_PROBE,
                          QUORIX_CAPTURE_TOO_LARGE,
                          QUORIX_BAD_MODE,
                          QUORIX_SIZE_MISMATCH,
                          QUORIX_NO_CAPTURE,
                          QUORIX_INCOMPLETE,
                          QUORIX_BAD_RECORD,
                          QUORIX_CANNOT_HOLD,
                          QUORIX_NOT_A_FINGER,
                          QUORIX_BAD_RESOLUTION};
  // -2 is not in the list; its message serves as the message for an unknown status.
  const std::string unknown = quorix_status_message(-2);
  for (const int status : statuses) {
    const std::string message = quorix_status_message(status);
    EXPECT_NE(message, unknown) << status;
    // insert reports false on a message already seen, so two statuses sharing a message fail here.
    EXPECT_TRUE(messages.insert(message).second) << status << ": " << message;
  }
  // The version strings must match the header's constant and the classic export.
  EXPECT_STREQ(quorix_version(), QUORIX_VERSION_STRING);
  EXPECT_STREQ(quorix_legacy_version(), VersionQuorix());
}

// Each allocation of each operation made to fail in turn: the operation reports QUORIX_NO_MEMORY
// (or succeeds without the allocation), and destroying the objects releases every block.
TEST(CApiChecks, EveryFailedAllocationIsReportedAndNothingLeaks) {
  // A small print with a few ridges, so that extraction, relations and matching all allocate.
  std::vector<uint8_t> pixels(96 * 96);
  // Bands 4 pixels wide alternate between 40 and 210 and shift one column every three rows. At y =
  // 0, x = 0 to 3 is dark and x = 4 to 7 is light; at y = 3, x = 0 is dark and x = 3 is light.
  for (size_t i = 0; i < pixels.size(); ++i) {
    const size_t x = i % 96, y = i / 96;
    pixels[i] = ((x + y / 3) / 4) % 2 == 0 ? 40 : 210;
  }
  const TemplateBytes templ = MakeSyntheticTemplate();
  // The count of blocks held before any round; each round must return to it.
  const int64_t heldBefore = BlocksHeld();
  // Round n makes the n-th allocation fail. The sweep ends with the first round that makes fewer
  // than n allocations.
  for (int64_t n = 1;; ++n) {
    ArmAllocationFailure(n);
    quorix_engine* engine = nullptr;
    quorix_enrollment* enrollment = nullptr;
    quorix_probe* probe = nullptr;
    std::vector<quorix_status> statuses;
    std::vector<uint8_t> code(QUORIX_FP_CODE_MAX_SIZE);
    size_t length = 0;
    int32_t score = 0;
    quorix_enrollment_step step{};
    statuses.push_back(quorix_engine_create(2, &engine));
    // Later steps run only on objects that were actually created.
    if (engine != nullptr) {
      statuses.push_back(quorix_fp_code(engine, pixels.data(), 96, 96, code.data(), code.size(), &length));
      statuses.push_back(quorix_verify(engine, pixels.data(), 96, 96, templ.data(), templ.size(), &score));
      statuses.push_back(quorix_enrollment_create(engine, &enrollment));
      statuses.push_back(quorix_probe_create(engine, &probe));
    }
    if (enrollment != nullptr) {
      for (int i = 0; i < 3; ++i) statuses.push_back(quorix_enrollment_add(enrollment, pixels.data(), 96, 96, &step));
    }
    if (probe != nullptr) {
      statuses.push_back(quorix_probe_prepare(probe, pixels.data(), 96, 96));
      statuses.push_back(quorix_probe_score(probe, templ.data(), templ.size(), &score));
    }
    // The count is read before disarming. A count below n means allocation n was never reached.
    const int64_t requests = AllocationsSoFar();
    ArmAllocationFailure(0);
    // Destroying null handles is allowed, as the test above shows, so this runs in every round.
    quorix_probe_destroy(probe);
    quorix_enrollment_destroy(enrollment);
    quorix_engine_destroy(engine);
    EXPECT_EQ(BlocksHeld(), heldBefore) << "failure at allocation " << n;
    int failures = 0;
    for (const quorix_status status : statuses) {
      // QUORIX_NO_PROBE is allowed because a prepare that failed leaves the score call with no
      // probe.
      EXPECT_TRUE(status == QUORIX_OK || status == QUORIX_NO_MEMORY || status == QUORIX_NO_PROBE)
          << "allocation " << n << ": " << quorix_status_message(status);
      failures += status == QUORIX_OK ? 0 : 1;
    }
    // This round had nothing to fail, so every status must be OK, and the sweep is over.
    if (requests < n) {
      EXPECT_EQ(failures, 0) << "a run without a failed allocation succeeds";
      // More than 100 allocations are expected before the sweep ends.
      EXPECT_GT(n, 100) << "the operations allocate enough to reach every stage";
      std::printf("allocation failures swept: %lld\n", static_cast<long long>(n - 1));
      break;
    }
    // Otherwise the armed failure must show up as at least one status that is not OK.
    EXPECT_GT(failures, 0) << "allocation " << n << " failed unreported";
  }
}

}  // namespace
}  // namespace quorix::test
