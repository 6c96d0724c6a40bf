// The C++ API (header-only over the C API) against the classic C exports: the same records and
// scores byte for byte, instances that share nothing (several threads give one instance's
// results), and the statuses of what it is given wrongly.
#include <gtest/gtest.h>

#include <span>
#include <thread>
#include <vector>

#include "base/allocation.h"
#include "quorix/quorix.hpp"
#include "quorixc.h"
#include "support/engine_fixture.h"

namespace quorix::test {
namespace {

struct Finger {
  std::string set;
  std::string id;
};

// Every DataStride()-th finger of both sets.
std::vector<Finger> Fingers() {
  std::vector<Finger> fingers;
  // The index runs on across sets, so the stride's phase carries over: with a stride of 3 the
  // first set gives 101, 104, 107 and 110 (indexes 0 to 9) and the second 103, 106 and 109
  // (indexes 12, 15, 18).
  int index = 0;
  for (const std::string& set : FingerprintSets()) {
    for (int id = 101; id <= 110; ++id) {
      if (index++ % DataStride() == 0) fingers.push_back({set, std::to_string(id)});
    }
  }
  return fingers;
}

ImageView View(const GreyImage& image) { return ImageView{image.pixels, image.width, image.height}; }

// Finger 103, impression 8, reads 103_8.pgm from the finger's set.
GreyImage Impression(const Finger& finger, int impression) {
  return SharedPrint(finger.set, finger.id + "_" + std::to_string(impression) + ".pgm");
}

// A print of another finger in the same set: 102_1 for finger 101, and 101_1 for every other
// finger.
GreyImage Impostor(const Finger& finger) {
  return SharedPrint(finger.set, finger.id == "101" ? "102_1.pgm" : "101_1.pgm");
}

// What one finger gives: the FP codes of its eight impressions, the enrollment answers and the
// Template, and the scores of its last impression and of another finger's first (Verify,
// VerifyFPCode, IdentifyFind).
struct FingerResults {
  std::vector<std::vector<uint8_t>> fpCodes;
  std::vector<int> answers;
  std::vector<uint8_t> templ;
  std::vector<int> scores;
  // The defaulted comparison checks all four vectors element by element, so one differing record
  // byte, answer or score fails the comparison.
  bool operator==(const FingerResults&) const = default;
};

FingerResults WithCExports(const Finger& finger, int16_t mode) {
  InitQuorix(mode);
  FingerResults results;
  for (int impression = 1; impression <= 8; ++impression) {
    const GreyImage image = Impression(finger, impression);
    std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
    // The buffer starts at the largest code size and is cut to the length CreateFPCode returns, so
    // only the written record is compared.
    code.resize(static_cast<uint16_t>(CreateFPCode(image.pixels.data(), image.width, image.height, code.data())));
    results.fpCodes.push_back(code);
  }
  std::vector<uint8_t> templ(QUORIX_TEMPLATE_SIZE);
  int16_t counter = 0;
  for (int impression = 1; impression <= 8; ++impression) {
    const GreyImage image = Impression(finger, impression);
    // The counter is passed by address to every call of the same enrollment; an answer of 1 marks
    // the completed enrollment and ends the loop, so later impressions are not offered.
    results.answers.push_back(CreateTemplate(image.pixels.data(), image.width, image.height, templ.data(), &counter));
    if (results.answers.back() == 1) break;
  }
  // An enrollment still open after eight impressions leaves templ and scores empty; WithEngine
  // stops at the same point, so the two results stay comparable.
  if (results.answers.back() != 1) return results;
  results.templ = templ;
  // Each probe gives three scores in a fixed order, Verify, VerifyFPCode and IdentifyFind, six in
  // all, genuine probe first.
  for (const GreyImage& probe : {Impression(finger, 8), Impostor(finger)}) {
    results.scores.push_back(Verify(probe.pixels.data(), probe.width, probe.height, templ.data()));
    std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
    // VerifyFPCode is given no length, so the full-size buffer is passed as CreateFPCode left it.
    CreateFPCode(probe.pixels.data(), probe.width, probe.height, code.data());
    results.scores.push_back(VerifyFPCode(code.data(), probe.width, probe.height, templ.data()));
    // IdentifyInit must come first: IdentifyFind scores a Template against the probe it set, and
    // the C++ API answers NoProbe when there is none.
    IdentifyInit(probe.pixels.data(), probe.width, probe.height);
    results.scores.push_back(IdentifyFind(templ.data()));
  }
  return results;
}

FingerResults WithEngine(FingerprintEngine& engine, const Finger& finger) {
  FingerResults results;
  for (int impression = 1; impression <= 8; ++impression) {
    const Result<std::vector<uint8_t>> code = engine.CreateFPCode(View(Impression(finger, impression)));
    EXPECT_TRUE(code.ok());
    results.fpCodes.push_back(code.value);
  }
  // StartEnrollment opens a new enrollment on the reused engine, so the capture numbers checked
  // below start again at 1 for each finger.
  engine.StartEnrollment();
  // Declared outside the loop so the last step, completed or not, is still at hand after it.
  Result<EnrollmentStep> step;
  for (int impression = 1; impression <= 8; ++impression) {
    step = engine.AddEnrollmentCapture(View(Impression(finger, impression)));
    EXPECT_TRUE(step.ok());
    EXPECT_EQ(step.value.capture, impression);
    // The step's complete flag becomes the C export's 1 or 0 so both answer lists compare
    // directly.
    results.answers.push_back(step.value.complete ? 1 : 0);
    if (step.value.complete) break;
  }
  if (!step.value.complete) return results;
  results.templ.assign(step.value.templ.begin(), step.value.templ.end());
  for (const GreyImage& probe : {Impression(finger, 8), Impostor(finger)}) {
    results.scores.push_back(engine.Verify(View(probe), results.templ).value);
    const Result<std::vector<uint8_t>> code = engine.CreateFPCode(View(probe));
    results.scores.push_back(engine.VerifyFPCode(code.value, results.templ).value);
    EXPECT_EQ(engine.IdentifyInit(View(probe)), Status::Ok);
    results.scores.push_back(engine.IdentifyFind(results.templ).value);
  }
  return results;
}

class CppApi : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests that need the shared prints are skipped, not failed, when the first set's folder is
    // absent.
    if (!HaveDir(FingerprintSetDir(FingerprintSets()[0]))) GTEST_SKIP() << "shared prints absent";
  }
};

TEST_F(CppApi, RecordsAndScoresAreTheCExportsBytes) {
  int completed = 0;
  // Both modes run in turn, each with an engine built for it, against C exports set to the same
  // mode.
  for (const int16_t mode : {int16_t{2}, int16_t{1}}) {
    FingerprintEngine engine(mode);  // one engine for all fingers, as the C exports have
    for (const Finger& finger : Fingers()) {
      const FingerResults expected = WithCExports(finger, mode);
      // A finger whose C enrollment never completes compares only codes and answers; the count
      // records those that went further.
      completed += expected.templ.empty() ? 0 : 1;
      EXPECT_EQ(WithEngine(engine, finger), expected) << finger.set << " " << finger.id << " mode " << mode;
    }
  }
  EXPECT_GT(completed, 0) << "some enrollments complete, so Templates and scores were compared";
  // Returns the shared C state to mode 2 after the last run in mode 1, so tests that follow do not
  // start in mode 1.
  InitQuorix(2);
}

TEST_F(CppApi, InstancesOnSeveralThreadsGiveOneInstancesResults) {
  const std::vector<Finger> fingers = Fingers();
  std::vector<FingerResults> expected;
  FingerprintEngine single;
  for (const Finger& finger : fingers) expected.push_back(WithEngine(single, finger));

  // Each thread has its own engine and takes every finger, starting at a different one, so that
  // different fingers are in flight at the same time.
  constexpr size_t kThreads = 4;
  // Each thread writes only its own row, sized up front, so no two threads touch the same element,
  // and the rows are read only after every join.
  std::vector<std::vector<FingerResults>> got(kThreads, std::vector<FingerResults>(fingers.size()));
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop variable changes before the threads run; everything
    // else is shared by reference.
    threads.emplace_back([&, t] {
      FingerprintEngine engine;
      for (size_t k = 0; k < fingers.size(); ++k) {
        // With 8 fingers the starting offsets are 0, 2, 4 and 6; thread 1 takes fingers 2 to 7,
        // then 0 and 1, storing each in slot f.
        const size_t f = (k + t * fingers.size() / kThreads) % fingers.size();
        got[t][f] = WithEngine(engine, fingers[f]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < kThreads; ++t) {
    for (size_t f = 0; f < fingers.size(); ++f) {
      EXPECT_EQ(got[t][f], expected[f]) << "thread " << t << ", " << fingers[f].set << " " << fingers[f].id;
    }
  }
}

TEST_F(CppApi, MinutiaeAndSkeletonAreThoseOfTheNewestCapture) {
  const GreyImage print = SharedPrint("fvc2002_db1_b", "103_1.pgm");
  FingerprintEngine engine;
  const Result<std::vector<uint8_t>> code = engine.CreateFPCode(View(print));
  ASSERT_TRUE(code.ok());
  const std::vector<MinutiaPoint> minutiae = engine.Minutiae();
  // An FP code is a 9-byte header plus 8 bytes per minutia, so a 41-byte code holds four minutiae.
  ASSERT_EQ(minutiae.size(), (code.value.size() - 9) / 8);
  const quorix::GreyImage skeleton = engine.Skeleton();
  ASSERT_EQ(skeleton.width, print.width);
  ASSERT_EQ(skeleton.height, print.height);
  const Result<FPCodeInfo> stored = InspectFPCode(code.value);
  ASSERT_TRUE(stored.ok());
  for (size_t i = 0; i < minutiae.size(); ++i) {
    const MinutiaPoint& m = minutiae[i];
    EXPECT_TRUE(m.type == MinutiaType::Ending || m.type == MinutiaType::Bifurcation);
    // InspectFPCode gives the minutiae in the engine's order, so they are compared index by index.
    EXPECT_EQ(stored.value.minutiae[i].x, m.x);
    EXPECT_EQ(stored.value.minutiae[i].dirY, m.dirY);
    // Extraction marks each minutia it records on the working image.
    EXPECT_NE(skeleton.pixels[static_cast<size_t>(m.y) * skeleton.width + m.x], 0) << i;
  }

  // From an FP code: the same positions without types, and no skeleton.
  const TemplateBytes templ = MakeSyntheticTemplate();
  // Verifying an FP code makes it the newest capture; a synthetic Template is enough, as only the
  // status is checked.
  ASSERT_TRUE(engine.VerifyFPCode(code.value, templ).ok());
  const std::vector<MinutiaPoint> read = engine.Minutiae();
  ASSERT_EQ(read.size(), minutiae.size());
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].type, MinutiaType::Unknown);
    EXPECT_EQ(read[i].x, minutiae[i].x);
  }
  EXPECT_EQ(engine.Skeleton().width, 0);
  engine.SetMode(1);
  EXPECT_TRUE(engine.Minutiae().empty());
  EXPECT_EQ(engine.mode(), 1);
}

TEST(CppApiChecks, SizesAreCheckedBeforeTheLibraryReadsAnything) {
  const std::vector<uint8_t> pixels(64 * 48, 120);
  const TemplateBytes templ = MakeSyntheticTemplate();
  // One byte short of the full record.
  const std::span<const uint8_t> shortTemplate(templ.data(), templ.size() - 1);
  struct Case {
    const char* what;
    ImageView image;
    Status status;
  };
  // Each bad image must give the same status from all four entry points that take an image; 32768
  // is one past what an int16_t holds.
  const Case images[] = {
      {"width 0", {pixels, 0, 48}, Status::BadSize},
      {"height 32768", {pixels, 1, 32768}, Status::BadSize},
      {"fewer pixels than width x height", {std::span(pixels).first(64 * 48 - 1), 64, 48}, Status::Truncated},
      {"no pixels", {ByteView{}, 64, 48}, Status::NullArgument},
  };
  FingerprintEngine engine;
  for (const Case& c : images) {
    EXPECT_EQ(engine.CreateFPCode(c.image).status, c.status) << c.what;
    EXPECT_EQ(engine.Verify(c.image, templ).status, c.status) << c.what;
    EXPECT_EQ(engine.IdentifyInit(c.image), c.status) << c.what;
    EXPECT_EQ(engine.AddEnrollmentCapture(c.image).status, c.status) << c.what;
  }
  const ImageView good{pixels, 64, 48};
  EXPECT_EQ(engine.Verify(good, shortTemplate).status, Status::Truncated);
  ASSERT_EQ(engine.IdentifyInit(good), Status::Ok);
  EXPECT_EQ(engine.IdentifyFind(shortTemplate).status, Status::Truncated);
  EXPECT_EQ(TemplateLength(shortTemplate).status, Status::Truncated);

  // A flat grey image gives a code of just the 9-byte header, with no minutiae.
  std::vector<uint8_t> code = engine.CreateFPCode(good).value;
  ASSERT_EQ(code.size(), 9u);
  EXPECT_EQ(engine.VerifyFPCode(std::span(code).first(8), templ).status, Status::Truncated);
  code[5] = 17;  // the header now claims a minutia that is not there
  // Bytes 5 and 6 hold the code's length low byte first, so 17 claims 9 + 8 bytes, one minutia
  // more than the 9 bytes given.
  EXPECT_EQ(engine.VerifyFPCode(code, templ).status, Status::Truncated);

  // Later captures of an enrollment must have the first one's size.
  engine.StartEnrollment();
  ASSERT_TRUE(engine.AddEnrollmentCapture(good).ok());
  // Width and height swapped: the same pixel count but not the first capture's size.
  EXPECT_EQ(engine.AddEnrollmentCapture(ImageView{pixels, 48, 64}).status, Status::SizeMismatch);
  const Result<EnrollmentStep> second = engine.AddEnrollmentCapture(good);
  EXPECT_TRUE(second.ok());
  EXPECT_EQ(second.value.capture, 2) << "the refused capture did not count";
}

TEST(CppApiChecks, DamagedRecordsGiveTheReadersStatuses) {
  FingerprintEngine engine;
  const std::vector<uint8_t> pixels(64 * 48, 120);
  const ImageView image{pixels, 64, 48};
  struct Case {
    const char* what;
    int offset;
    uint8_t value;
    Status verify;
    Status length;
  };
  // Offset 4 is the kind byte and 8 the entry count, 500 lies in the body after the 9-byte header,
  // and 1 lies in the stored CRC in bytes 0 to 3.
  const Case cases[] = {
      {"kind 2", 4, 2, Status::BadKind, Status::BadCount},  // the length inspector's codes are exchanged
      {"11 entries", 8, 11, Status::BadCount, Status::BadKind},
      {"changed body byte", 500, 0x77, Status::BadCrc, Status::BadCrc},
      {"changed crc byte", 1, 0x00, Status::BadCrc, Status::BadCrc},
  };
  for (const Case& c : cases) {
    TemplateBytes templ = MakeSyntheticTemplate();
    // A case value equal to the byte already there is bumped by one, so every case really changes
    // the record.
    templ[c.offset] = c.value == templ[c.offset] ? static_cast<uint8_t>(c.value + 1) : c.value;
    EXPECT_EQ(engine.Verify(image, templ).status, c.verify) << c.what;
    EXPECT_EQ(InspectTemplate(templ).status, c.verify) << c.what;
    EXPECT_EQ(TemplateLength(templ).status, c.length) << c.what;
    EXPECT_EQ(TemplateQuality(templ).status, c.verify) << c.what;
    EXPECT_TRUE(engine.Minutiae().empty()) << c.what << ": the image was not processed";
  }
  const TemplateBytes good = MakeSyntheticTemplate(90, 3);
  const Result<TemplateInfo> info = InspectTemplate(good);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info.value.length, 825);
  EXPECT_EQ(info.value.quality, 90);
  ASSERT_EQ(info.value.entries.size(), 12u);
  EXPECT_EQ(info.value.entries[5].type, MinutiaType::Bifurcation);
  EXPECT_EQ(info.value.storedCrc, info.value.computedCrc);

  // An FP code: kind, then CRC, then a count its length cannot hold.
  std::vector<uint8_t> code = {0, 0, 0, 0, 1, 17, 0, 1, 0, 10, 0, 20, 0, 30, 0, 40, 0};
  // SealFPCode writes the CRC into bytes 0 to 3; the bytes after hold kind 1, length 17, count 1
  // and one minutia's four 16-bit fields.
  SealFPCode(code);
  EXPECT_TRUE(InspectFPCode(code).ok());
  EXPECT_EQ(InspectFPCode(code).value.minutiae.size(), 1u);
  std::vector<uint8_t> kind = code;
  kind[4] = 2;
  EXPECT_EQ(InspectFPCode(kind).status, Status::BadKind);
  std::vector<uint8_t> changed = code;
  // Changed after sealing, so the stored CRC no longer matches.
  changed[10] = 1;
  EXPECT_EQ(InspectFPCode(changed).status, Status::BadCrc);
  EXPECT_EQ(engine.VerifyFPCode(changed, good).status, Status::BadCrc);
  std::vector<uint8_t> overfull = code;
  // Count 2 resealed: the CRC is good, but 17 bytes hold only 9 + 8, one minutia.
  overfull[7] = 2;
  SealFPCode(overfull);
  EXPECT_EQ(InspectFPCode(overfull).status, Status::BadCount);
  EXPECT_EQ(engine.VerifyFPCode(overfull, good).status, Status::BadCount);
  // Counts past the probe limit are sound records that are never scored; negative ones are damaged.
  for (const int32_t count : {QUORIX_FP_CODE_PROBE_MAX_MINUTIAE, QUORIX_FP_CODE_PROBE_MAX_MINUTIAE + 1, 0x8000}) {
    // For 0x8000 no minutiae are built, so the record is the 9-byte header with count bytes 0x00
    // and 0x80.
    const int32_t records = count > 0x7FFF ? 0 : count;
    std::vector<uint8_t> crowded(static_cast<size_t>(9 + 8 * records));
    for (int32_t i = 0; i < records; ++i) crowded[9 + 8 * i] = static_cast<uint8_t>(3 * i);
    crowded[4] = 1;
    // Length and count are written low byte first; 3 minutiae give a 33-byte record, bytes 33 and
    // 0.
    crowded[5] = static_cast<uint8_t>(crowded.size() & 0xFF);
    crowded[6] = static_cast<uint8_t>(crowded.size() >> 8);
    crowded[7] = static_cast<uint8_t>(count & 0xFF);
    crowded[8] = static_cast<uint8_t>(count >> 8);
    SealFPCode(crowded);
    // Whatever VerifyFPCode answers for the record, InspectFPCode must answer the same.
    const Status verified = engine.VerifyFPCode(crowded, good).status;
    EXPECT_EQ(InspectFPCode(crowded).status, verified) << count;
    EXPECT_EQ(verified, count == QUORIX_FP_CODE_PROBE_MAX_MINUTIAE ? Status::Ok
                        : count > 0x7FFF                           ? Status::BadCount
                                                                   : Status::NotAFinger)
        << count;
  }
}

TEST(CppApiChecks, EnginesMoveAndReportWhatCannotBeHad) {
  FingerprintEngine first(4);
  FingerprintEngine second(std::move(first));
  EXPECT_FALSE(first.valid());  // NOLINT: a moved-from engine only reports
  EXPECT_TRUE(second.valid());
  EXPECT_EQ(second.mode(), 4);
  const std::vector<uint8_t> pixels(64 * 48, 120);
  // A moved-from engine answers NullArgument instead of running.
  EXPECT_EQ(first.CreateFPCode(ImageView{pixels, 64, 48}).status, Status::NullArgument);
  first = std::move(second);
  EXPECT_TRUE(first.valid());
  EXPECT_EQ(first.mode(), 4);

  FingerprintEngine idle;
  EXPECT_EQ(idle.IdentifyFind(MakeSyntheticTemplate()).status, Status::NoProbe) << "nothing to identify yet";
  // Mode 5 is refused, and the refusal is read through creationStatus after construction.
  EXPECT_EQ(FingerprintEngine(5).creationStatus(), Status::BadMode);
  EXPECT_STREQ(Version(), VersionQuorix());
  EXPECT_STREQ(SdkVersion(), "1.0.0");
}

// The C export answers 0 for an enrollment capture that ran out of memory; the C++ API says so.
TEST(CppApiChecks, FailuresTheCExportsKeepToThemselvesAreReported) {
  const std::vector<uint8_t> pixels(64 * 48, 120);
  const ImageView image{pixels, 64, 48};
  FingerprintEngine engine;
  engine.StartEnrollment();
  ASSERT_TRUE(engine.AddEnrollmentCapture(image).ok());
  // Armed only around this call, so the failure falls within it and later calls allocate as usual.
  ArmAllocationFailure(1);
  const Result<EnrollmentStep> failed = engine.AddEnrollmentCapture(image);
  ArmAllocationFailure(0);
  EXPECT_EQ(failed.status, Status::NoMemory);
  EXPECT_EQ(failed.value.capture, 2);
  EXPECT_TRUE(engine.Minutiae().empty()) << "the failed capture was not counted";
  const Result<EnrollmentStep> next = engine.AddEnrollmentCapture(image);
  EXPECT_TRUE(next.ok());
  EXPECT_EQ(next.value.capture, 3) << "the enrollment goes on";

  ArmAllocationFailure(1);
  // Failure armed around construction leaves an engine that reports itself invalid and answers
  // NoMemory.
  FingerprintEngine none;
  ArmAllocationFailure(0);
  EXPECT_FALSE(none.valid());
  EXPECT_EQ(none.IdentifyInit(image), Status::NoMemory);
  EXPECT_TRUE(none.Minutiae().empty());
}

}  // namespace
}  // namespace quorix::test
