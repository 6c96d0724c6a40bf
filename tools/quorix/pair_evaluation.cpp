// Three phases, each a set of independent tasks: FP codes (one task per impression), then the
// comparisons (one task per probe row), with preparation done per impression in the first phase.
#include "pair_evaluation.h"

#include <chrono>

#include "image_io.h"
#include "parallel_tasks.h"
#include "progress.h"
#include "quorix/match.hpp"
#include "records.h"

namespace quorix::tool {

namespace {

using Clock = std::chrono::steady_clock;

// Fractional milliseconds between two steady-clock readings, so short steps still add up in the
// totals.
double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// One impression's outcome, written only by the worker that processes it. A non-empty `error`,
// together with `subject`, marks a failure. The verdict stays Good when no capture report could be
// had.
struct Capture {
  std::size_t finger = 0;
  std::size_t impression = 0;
  std::vector<uint8_t> fpCode;
  PreparedPrint print;
  int minutiae = 0;
  CaptureVerdict verdict = CaptureVerdict::Good;
  double extractionMs = 0.0;
  double preparationMs = 0.0;
  std::string subject, error;
};

// The capture report is read from the same engine just after CreateFPCode, before that engine
// takes another image. Each worker owns its engine, which keeps the report tied to this
// impression. The verdict is kept even when extraction fails. The preparation time runs from the
// end of extraction, so it includes the report call.
void ProcessImpression(FingerprintEngine& engine, const Impression& impression, Capture& capture) {
  LoadedImage loaded;
  if (!LoadGreyImage(impression.path, loaded, capture.error)) {
    capture.subject = impression.path;
    return;
  }
  const Clock::time_point start = Clock::now();
  Result<std::vector<uint8_t>> code = engine.CreateFPCode(loaded.image.view());
  const Clock::time_point made = Clock::now();
  const Result<CaptureReport> report = ReportCapture(engine);
  if (report.ok()) capture.verdict = report.value.verdict;
  if (!code.ok()) {
    capture.subject = impression.path;
    capture.error = ProcessingProblem(code.status);
    return;
  }
  Result<PreparedPrint> prepared = PreparePrint(code.value);
  capture.preparationMs = Milliseconds(made, Clock::now());
  capture.extractionMs = Milliseconds(start, made);
  if (!prepared.ok()) {
    capture.subject = impression.path;
    capture.error = ProcessingProblem(prepared.status);
    return;
  }
  // The code and the prepared print are moved in only when both steps succeed. The minutia count
  // is taken from the prepared print.
  capture.fpCode = std::move(code.value);
  capture.print = std::move(prepared.value);
  capture.minutiae = capture.print.minutiae();
}

// One comparison row: a probe against a list of gallery prints, `comparisons[g]` the table entry
// for `gallery[g]` (laid out with the row; the worker fills in its score).
struct Row {
  // Points into the `captures` vector, which is not resized once rows are built.
  const Capture* probe = nullptr;
  std::vector<const PreparedPrint*> gallery;
  std::vector<PairComparison> comparisons;
  double milliseconds = 0.0;
  bool failed = false;
};

}  // namespace

// Phase one processes every impression in parallel. Building the rows then depends on the
// protocol, and phase two scores the rows in parallel. Results are gathered in the set's order, so
// neither the tables nor the error reported depend on the number of threads.
bool RunPairEvaluation(const EvaluationSet& set, const PairEvaluationOptions& options, PairEvaluation& evaluation,
                       std::string& subject, std::string& error) {
  evaluation = PairEvaluation{};
  evaluation.fingers = set.fingers.size();
  // Worker count: fewer than 1 requested becomes 1, and it never exceeds the number of
  // impressions. For example, 8 threads asked for on 3 impressions give 3 workers. An empty set
  // keeps the requested count.
  std::size_t workers = options.threads < 1 ? 1 : static_cast<std::size_t>(options.threads);
  if (workers > set.impressionCount && set.impressionCount > 0) workers = set.impressionCount;
  evaluation.threads = static_cast<int>(workers);
  // One engine and one comparer per worker, indexed by the worker number RunParallel passes in, so
  // no two threads share one. An engine that fails to build is reported as out of memory.
  std::vector<FingerprintEngine> engines;
  std::vector<PairComparer> comparers(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    engines.emplace_back(options.mode);
    if (!engines.back().valid()) {
      subject = "evaluate";
      error = ProcessingProblem(Status::NoMemory);
      return false;
    }
  }

  // Captures are laid out flat in finger order. For fingers with 3 and 2 impressions, firstCapture
  // is {0, 3} over 5 captures, so captures[firstCapture[f] + i] is impression i of finger f.
  std::vector<Capture> captures;
  std::vector<std::size_t> firstCapture;  // per finger
  for (std::size_t f = 0; f < set.fingers.size(); ++f) {
    firstCapture.push_back(captures.size());
    for (std::size_t i = 0; i < set.fingers[f].impressions.size(); ++i) {
      captures.emplace_back();
      captures.back().finger = f;
      captures.back().impression = i;
    }
  }
  ProgressBar bar = StartProgress("processing " + std::to_string(captures.size()) + " impressions", captures.size());
  RunParallel(
      captures.size(), evaluation.threads,
      [&](int worker, std::size_t c) {
        ProcessImpression(engines[worker], set.fingers[captures[c].finger].impressions[captures[c].impression],
                          captures[c]);
      },
      [&bar](std::size_t done) { UpdateProgress(bar, done); });
  // Failures are checked only after every task ends, in the set's order, so the one reported is
  // the first in the set whatever the thread timing.
  for (const Capture& capture : captures) {
    if (!capture.error.empty()) {
      EndProgress(bar);
      subject = capture.subject;
      error = capture.error;
      return false;
    }
    evaluation.extractionMilliseconds += capture.extractionMs;
    evaluation.preparationMilliseconds += capture.preparationMs;
  }

  std::vector<Row> rows;
  // Sized once up front, so the pointers that rows take into it stay valid.
  std::vector<PreparedPrint> fingerRecords(set.fingers.size());
  // Every unordered pair of captures (a before b) is scored once. For 2 fingers of 2 impressions
  // each, that gives 6 pairs: 2 genuine, 1 impostor (the two first impressions) and 3 other
  // impostors. The last capture's row has an empty gallery.
  if (options.protocol == Protocol::Fvc) {
    for (std::size_t a = 0; a < captures.size(); ++a) {
      Row row;
      row.probe = &captures[a];
      for (std::size_t b = a + 1; b < captures.size(); ++b) {
        const bool sameFinger = captures[a].finger == captures[b].finger;
        const bool firsts = captures[a].impression == 0 && captures[b].impression == 0;
        row.gallery.push_back(&captures[b].print);
        row.comparisons.push_back({captures[a].finger, captures[a].impression, captures[b].finger,
                                   sameFinger
                                       ? PairComparisonKind::Genuine
                                       : (firsts ? PairComparisonKind::Impostor : PairComparisonKind::OtherImpostor),
                                   0});
      }
      rows.push_back(std::move(row));
    }
  } else {
    // Each finger's record: its first captures with enough minutiae.
    std::vector<bool> enrolled(set.fingers.size(), false);
    for (std::size_t f = 0; f < set.fingers.size(); ++f) {
      std::vector<std::vector<uint8_t>> codes;
      const std::size_t count = set.fingers[f].impressions.size();
      // Only the first min(impressions, enrollCaptures) captures are offered for enrollment.
      const std::size_t offered =
          count < static_cast<std::size_t>(options.enrollCaptures) ? count : options.enrollCaptures;
      for (std::size_t i = 0; i < offered; ++i) {
        const Capture& capture = captures[firstCapture[f] + i];
        // A capture that is offered but not judged Good is listed as unusable and left out of the
        // record. It does not become a probe either, since probes start after the enrollment
        // captures.
        if (capture.verdict != CaptureVerdict::Good) {
          evaluation.unusable.push_back(set.fingers[f].impressions[i].fileName + " (" +
                                        CaptureVerdictMessage(capture.verdict) + ")");
          continue;
        }
        codes.push_back(capture.fpCode);
      }
      // A finger with no usable capture is counted and left out of every gallery. Its later
      // impressions still probe the other fingers' records, as impostors.
      if (codes.empty()) {
        ++evaluation.failedToEnroll;
        continue;
      }
      Result<std::vector<uint8_t>> record = MakeFingerRecord(codes);
      // A failure to build the record is carried into `prepared`, so a single check covers both
      // steps.
      Result<PreparedPrint> prepared =
          record.ok() ? PreparePrint(record.value) : Result<PreparedPrint>{record.status, {}};
      if (!prepared.ok()) {
        EndProgress(bar);
        subject = set.fingers[f].name;
        error = ProcessingProblem(prepared.status);
        return false;
      }
      fingerRecords[f] = std::move(prepared.value);
      enrolled[f] = true;
    }
    for (const Capture& capture : captures) {
      // Probes are the impressions at or past index enrollCaptures. With 4, impressions 4, 5 and
      // so on of each finger are compared with every enrolled finger's record.
      if (capture.impression < static_cast<std::size_t>(options.enrollCaptures)) continue;
      Row row;
      row.probe = &capture;
      for (std::size_t f = 0; f < set.fingers.size(); ++f) {
        if (!enrolled[f]) continue;
        row.gallery.push_back(&fingerRecords[f]);
        row.comparisons.push_back({capture.finger, capture.impression, f,
                                   f == capture.finger ? PairComparisonKind::Genuine : PairComparisonKind::Impostor,
                                   0});
      }
      rows.push_back(std::move(row));
    }
  }

  NextProgressPhase(bar, "comparing " + std::to_string(rows.size()) + " probes", rows.size());
  RunParallel(
      rows.size(), evaluation.threads,
      [&](int worker, std::size_t r) {
        Row& row = rows[r];
        const Clock::time_point start = Clock::now();
        for (std::size_t g = 0; g < row.gallery.size(); ++g) {
          // The score is stored even when the comparison fails. The row is flagged and the flag is
          // acted on after all rows finish.
          const Result<int> score = comparers[worker].Compare(row.probe->print, *row.gallery[g]);
          if (!score.ok()) row.failed = true;
          row.comparisons[g].score = score.value;
        }
        row.milliseconds = Milliseconds(start, Clock::now());
      },
      [&bar](std::size_t done) { UpdateProgress(bar, done); });
  EndProgress(bar);
  // The rows are appended in order, so the table follows the probes in the set's order.
  // impostorAll is filled only under the FVC protocol, with both impostor kinds. Under the
  // enrollment protocol it stays empty.
  for (const Row& row : rows) {
    if (row.failed) {
      subject = "evaluate";
      error = ProcessingProblem(Status::NoMemory);
      return false;
    }
    evaluation.comparisonMilliseconds += row.milliseconds;
    evaluation.table.insert(evaluation.table.end(), row.comparisons.begin(), row.comparisons.end());
    for (const PairComparison& comparison : row.comparisons) {
      if (comparison.kind == PairComparisonKind::Genuine) evaluation.genuine.push_back(comparison.score);
      if (comparison.kind == PairComparisonKind::Impostor) evaluation.impostor.push_back(comparison.score);
      if (comparison.kind != PairComparisonKind::Genuine && options.protocol == Protocol::Fvc) {
        evaluation.impostorAll.push_back(comparison.score);
      }
    }
  }
  return true;
}

}  // namespace quorix::tool
