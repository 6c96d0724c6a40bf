// The two phases of an evaluation, each a set of independent tasks on the worker threads: first
// one task per finger (its enrollment), then one per unused impression (processed once with
// IdentifyInit, then scored against every Template with IdentifyFind, which gives the score that
// Verify gives for the same image and Template). Each worker has its own FingerprintEngine.
#include "evaluation.h"

#include <chrono>

#include "image_io.h"
#include "parallel_tasks.h"
#include "progress.h"
#include "records.h"

namespace quorix::tool {

namespace {

using Clock = std::chrono::steady_clock;

// One slot per task. An empty `error` means the task succeeded, and each worker writes only its
// own task's slot, so no locking is needed.
struct Problem {
  std::string subject;
  std::string error;
};

// Elapsed time as a fraction of milliseconds; for example, 1500 microseconds gives 1.5.
double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string SizeText(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// The first problem in task order, so that the message does not depend on the threads.
bool FirstProblem(const std::vector<Problem>& problems, std::string& subject, std::string& error) {
  // Slots with an empty error are passed over. When every slot is empty, `subject` and `error` are
  // left as they were and false is returned.
  for (const Problem& problem : problems) {
    if (problem.error.empty()) continue;
    subject = problem.subject;
    error = problem.error;
    return true;
  }
  return false;
}

// Feeds impressions in order until the engine reports a complete Template or the limit is reached.
// If neither a Template nor an error comes, `enrolled` stays false and `capturesUsed` equals the
// number offered. Any load, size or engine error fills `problem` and stops the finger.
void EnrollFinger(FingerprintEngine& engine, const Finger& finger, int enrollLimit, FingerEnrollment& result,
                  Problem& problem) {
  engine.StartEnrollment();
  // The smaller of the impression count and the limit; for example, 10 impressions with a limit of
  // 8 gives 8.
  const std::size_t offered =
      finger.impressions.size() < static_cast<std::size_t>(enrollLimit) ? finger.impressions.size() : enrollLimit;
  int32_t width = 0, height = 0;
  for (std::size_t i = 0; i < offered; ++i) {
    const Impression& impression = finger.impressions[i];
    LoadedImage loaded;
    if (!LoadGreyImage(impression.path, loaded, problem.error)) {
      problem.subject = impression.path;
      return;
    }
    // The first impression fixes the size that every later capture of this enrollment must match.
    if (i == 0) {
      width = loaded.image.width;
      height = loaded.image.height;
    } else if (loaded.image.width != width || loaded.image.height != height) {
      problem = {impression.path, "the image is " + SizeText(loaded.image.width, loaded.image.height) +
                                      " pixels but finger " + finger.name + "'s first impression is " +
                                      SizeText(width, height) + "; all captures of an enrollment have one size"};
      return;
    }
    const Clock::time_point start = Clock::now();
    const Result<EnrollmentStep> step = engine.AddEnrollmentCapture(loaded.image.view());
    // Only the engine call is timed; loading the image is not.
    result.milliseconds += Milliseconds(start, Clock::now());
    if (!step.ok()) {
      problem = {impression.path, ProcessingProblem(step.status)};
      return;
    }
    // Updated after every accepted capture, so it always says where the probes start. For example,
    // a Template completed at the third capture gives 3, and impressions 3 onward are scored as
    // probes.
    result.capturesUsed = static_cast<int>(i + 1);
    if (step.value.complete) {
      result.enrolled = true;
      result.templ = step.value.templ;
      return;
    }
  }
}

// Extracts the probe once, then scores it against each Template in the order of
// `evaluation.enrolled`. It only reads `enrollments`, which phase one finished before any probe
// task starts.
void ScoreProbe(FingerprintEngine& engine, const Impression& impression, const Evaluation& evaluation,
                ProbeScores& probe, Problem& problem) {
  LoadedImage loaded;
  if (!LoadGreyImage(impression.path, loaded, problem.error)) {
    problem.subject = impression.path;
    return;
  }
  const Clock::time_point start = Clock::now();
  const Status processed = engine.IdentifyInit(loaded.image.view());
  // This one timestamp ends the extraction time and starts the comparison time.
  const Clock::time_point extracted = Clock::now();
  probe.extractionMilliseconds = Milliseconds(start, extracted);
  if (processed != Status::Ok) {
    problem = {impression.path, ProcessingProblem(processed)};
    return;
  }
  // Sized to the number of Templates up front, so `scores[t]` lines up with `enrolled[t]`. On a
  // failure the remaining entries stay zero, but the run is then abandoned.
  probe.scores.resize(evaluation.enrolled.size());
  for (std::size_t t = 0; t < evaluation.enrolled.size(); ++t) {
    const Result<int> score = engine.IdentifyFind(evaluation.enrollments[evaluation.enrolled[t]].templ);
    if (!score.ok()) {
      problem = {impression.path, ProcessingProblem(score.status)};
      return;
    }
    probe.scores[t] = score.value;
  }
  probe.comparisonMilliseconds = Milliseconds(extracted, Clock::now());
}

}  // namespace

bool RunEvaluation(const EvaluationSet& set, const EvaluationOptions& options, Evaluation& evaluation,
                   std::string& subject, std::string& error) {
  // Reset so that nothing from an earlier run on the same object survives.
  evaluation = Evaluation{};
  // No more workers than tasks: a phase has at most one task per impression.
  std::size_t workers = options.threads < 1 ? 1 : static_cast<std::size_t>(options.threads);
  // For example, 8 threads on a set of 5 impressions gives 5 workers. An empty set keeps the
  // requested count.
  if (workers > set.impressionCount && set.impressionCount > 0) workers = set.impressionCount;
  evaluation.threads = static_cast<int>(workers);
  std::vector<FingerprintEngine> engines;
  engines.reserve(static_cast<std::size_t>(evaluation.threads));
  for (int i = 0; i < evaluation.threads; ++i) {
    // ScoreProbe calls IdentifyInit and then IdentifyFind on the same engine, so each worker gets
    // an engine of its own.
    engines.emplace_back(options.mode);
    // An engine that could not be set up is reported as out of memory.
    if (!engines.back().valid()) {
      subject = "evaluate";
      error = ProcessingProblem(Status::NoMemory);
      return false;
    }
  }

  const std::size_t fingerCount = set.fingers.size();
  evaluation.enrollments.resize(fingerCount);
  std::vector<Problem> problems(fingerCount);
  ProgressBar bar = StartProgress("enrolling " + std::to_string(fingerCount) + " fingers", fingerCount);
  // The task receives the worker index to pick its engine and the finger index. It writes only
  // `enrollments[f]` and `problems[f]`.
  evaluation.enrollmentSeconds = RunProgressPhase(bar, fingerCount, evaluation.threads, [&](int worker, std::size_t f) {
    EnrollFinger(engines[worker], set.fingers[f], options.enrollLimit, evaluation.enrollments[f], problems[f]);
  });
  // Any enrollment problem stops the run before scoring, since the probe list depends on every
  // finger's `capturesUsed`.
  if (FirstProblem(problems, subject, error)) {
    EndProgress(bar);
    return false;
  }

  // Built serially after phase one, so `enrolled` and `probes` are in set order whatever the
  // thread count. Fingers that failed to enroll still give probes, which can then only be impostor
  // comparisons.
  for (std::size_t f = 0; f < fingerCount; ++f) {
    if (evaluation.enrollments[f].enrolled) evaluation.enrolled.push_back(f);
    const Finger& finger = set.fingers[f];
    // For example, a finger with 10 impressions and 3 captures used gives probes 3 to 9.
    for (std::size_t i = evaluation.enrollments[f].capturesUsed; i < finger.impressions.size(); ++i) {
      ProbeScores probe;
      probe.finger = f;
      probe.impression = i;
      evaluation.probes.push_back(probe);
    }
  }
  const std::size_t probeCount = evaluation.probes.size();
  // The slots are reused, now one per probe.
  problems.assign(probeCount, Problem{});
  NextProgressPhase(bar, "scoring " + std::to_string(probeCount) + " impressions", probeCount);
  evaluation.scoringSeconds = RunProgressPhase(bar, probeCount, evaluation.threads, [&](int worker, std::size_t p) {
    ProbeScores& probe = evaluation.probes[p];
    ScoreProbe(engines[worker], set.fingers[probe.finger].impressions[probe.impression], evaluation, probe,
               problems[p]);
  });
  EndProgress(bar);
  // The bar is ended first, so a reported problem is printed after it.
  return !FirstProblem(problems, subject, error);
}

}  // namespace quorix::tool
