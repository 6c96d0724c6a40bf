// Engines of the C++ API on several threads at once, in different modes, with the C functions
// working on the process-wide engine on yet another thread: every thread must get exactly what one
// thread gets alone. Built with ThreadSanitizer (`make test-tsan`) this also proves that the
// engines share no mutable state: no table, cache or counter is written by two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <tuple>
#include <vector>

#include "quorix.hpp"
#include "quorixc.h"
#include "support/engine_fixture.h"

namespace quorix::test {
namespace {

constexpr size_t kEngineThreads = 4;
constexpr int kImpressions = 8;
constexpr int kFPCodeImpressions = 3;
const int16_t kModes[] = {2, 1, 3};

// One finger in one mode.
struct Job {
  std::string set;
  int finger;
  int16_t mode;
};

// What a job gives. The C functions give all of it but the minutiae.
struct JobResults {
  std::vector<std::vector<uint8_t>> fpCodes;
  std::vector<std::tuple<int32_t, int32_t, int, int32_t, int32_t>> minutiae;  // of the last FP code
  std::vector<int> answers;
  std::vector<uint8_t> templ;
  std::vector<int> scores;  // inspectors, then Verify, VerifyFPCode and IdentifyFind of two probes
  bool operator==(const JobResults&) const = default;
};

// Every DataStride()-th finger of both sets, the modes taken in turn.
std::vector<Job> Jobs() {
  std::vector<Job> jobs;
  int index = 0;
  for (const std::string& set : FingerprintSets()) {
    for (int finger = 101; finger <= 110; ++finger, ++index) {
      if (index % DataStride() == 0) jobs.push_back({set, finger, kModes[jobs.size() % std::size(kModes)]});
    }
  }
  return jobs;
}

GreyImage Impression(const Job& job, int impression) {
  return SharedPrint(job.set, std::to_string(job.finger) + "_" + std::to_string(impression) + ".pgm");
}

GreyImage Impostor(const Job& job) { return SharedPrint(job.set, job.finger == 101 ? "102_1.pgm" : "101_1.pgm"); }

ImageView View(const GreyImage& image) { return ImageView{image.pixels, image.width, image.height}; }

JobResults RunOnEngine(FingerprintEngine& engine, const Job& job) {
  engine.SetMode(job.mode);
  JobResults results;
  for (int impression = 1; impression <= kFPCodeImpressions; ++impression) {
    results.fpCodes.push_back(engine.CreateFPCode(View(Impression(job, impression))).value);
  }
  for (const MinutiaPoint& m : engine.Minutiae()) {
    results.minutiae.emplace_back(m.x, m.y, static_cast<int>(m.type), m.dirX, m.dirY);
  }
  engine.StartEnrollment();
  for (int impression = 1; impression <= kImpressions; ++impression) {
    const Result<EnrollmentStep> step = engine.AddEnrollmentCapture(View(Impression(job, impression)));
    results.answers.push_back(step.ok() ? (step.value.complete ? 1 : 0) : static_cast<int>(step.status));
    if (step.ok() && step.value.complete) {
      results.templ.assign(step.value.templ.begin(), step.value.templ.end());
      break;
    }
  }
  if (results.templ.empty()) return results;
  results.scores.push_back(TemplateLength(results.templ).value);
  results.scores.push_back(TemplateQuality(results.templ).value);
  for (const GreyImage& probe : {Impression(job, kImpressions), Impostor(job)}) {
    results.scores.push_back(engine.Verify(View(probe), results.templ).value);
    const std::vector<uint8_t> code = engine.CreateFPCode(View(probe)).value;
    results.scores.push_back(engine.VerifyFPCode(code, results.templ).value);
    EXPECT_EQ(engine.IdentifyInit(View(probe)), Status::Ok);
    results.scores.push_back(engine.IdentifyFind(results.templ).value);
  }
  return results;
}

JobResults RunOnCExports(const Job& job) {
  InitQuorix(job.mode);
  JobResults results;
  for (int impression = 1; impression <= kFPCodeImpressions; ++impression) {
    const GreyImage image = Impression(job, impression);
    std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
    code.resize(static_cast<uint16_t>(CreateFPCode(image.pixels.data(), image.width, image.height, code.data())));
    results.fpCodes.push_back(code);
  }
  std::vector<uint8_t> templ(QUORIX_TEMPLATE_SIZE);
  int16_t counter = 0;
  for (int impression = 1; impression <= kImpressions; ++impression) {
    const GreyImage image = Impression(job, impression);
    results.answers.push_back(CreateTemplate(image.pixels.data(), image.width, image.height, templ.data(), &counter));
    if (results.answers.back() == 1) {
      results.templ = templ;
      break;
    }
  }
  if (results.templ.empty()) return results;
  results.scores.push_back(GetLengthTemplate(templ.data()));
  results.scores.push_back(GetQualityTemplate(templ.data()));
  for (const GreyImage& probe : {Impression(job, kImpressions), Impostor(job)}) {
    results.scores.push_back(Verify(probe.pixels.data(), probe.width, probe.height, templ.data()));
    std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
    CreateFPCode(probe.pixels.data(), probe.width, probe.height, code.data());
    results.scores.push_back(VerifyFPCode(code.data(), probe.width, probe.height, templ.data()));
    EXPECT_EQ(IdentifyInit(probe.pixels.data(), probe.width, probe.height), 0);
    results.scores.push_back(IdentifyFind(templ.data()));
  }
  return results;
}

TEST(Concurrency, EnginesOnSeveralThreadsGiveOneThreadsResults) {
  if (!HaveDir(FingerprintSetDir(FingerprintSets()[0]))) GTEST_SKIP() << "shared prints absent";
  const std::vector<Job> jobs = Jobs();
  std::vector<JobResults> expected;
  FingerprintEngine alone;
  for (const Job& job : jobs) expected.push_back(RunOnEngine(alone, job));
  const auto completed =
      std::count_if(expected.begin(), expected.end(), [](const JobResults& r) { return !r.templ.empty(); });
  EXPECT_GT(completed, 0) << "some enrollments complete, so Templates and scores are compared";

  // Each engine thread takes every job, starting at a different one, so that different fingers and
  // modes are in flight at once; one more thread drives the C functions' process-wide engine.
  std::vector<std::vector<JobResults>> got(kEngineThreads, std::vector<JobResults>(jobs.size()));
  std::vector<JobResults> fromCExports(jobs.size());
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kEngineThreads; ++t) {
    threads.emplace_back([&, t] {
      FingerprintEngine engine;
      for (size_t k = 0; k < jobs.size(); ++k) {
        const size_t j = (k + t * jobs.size() / kEngineThreads) % jobs.size();
        got[t][j] = RunOnEngine(engine, jobs[j]);
      }
    });
  }
  threads.emplace_back([&] {
    for (size_t j = jobs.size(); j-- > 0;) fromCExports[j] = RunOnCExports(jobs[j]);
    InitQuorix(2);
  });
  for (std::thread& thread : threads) thread.join();

  for (size_t j = 0; j < jobs.size(); ++j) {
    const Job& job = jobs[j];
    for (size_t t = 0; t < kEngineThreads; ++t) {
      EXPECT_EQ(got[t][j], expected[j]) << "thread " << t << ": " << job.set << " " << job.finger << " mode "
                                        << job.mode;
    }
    JobResults withoutMinutiae = expected[j];
    withoutMinutiae.minutiae.clear();
    EXPECT_EQ(fromCExports[j], withoutMinutiae)
        << "C functions: " << job.set << " " << job.finger << " mode " << job.mode;
  }
}

}  // namespace
}  // namespace quorix::test
