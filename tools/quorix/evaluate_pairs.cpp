// The pair matcher's evaluation runs and reports, then its score table and DET plot.
#include "evaluate_pairs.h"

#include <cstdio>

#include "cli.h"
#include "det_plot.h"
#include "evaluation_files.h"
#include "pair_evaluation_report.h"

namespace quorix::tool {

// Runs one pair evaluation per requested mode into the same `evaluation` object, so after the loop
// it holds the last mode's results. The score table and plot below pair it with `last`, the last
// summary, and those two must describe the same run.
int EvaluatePairs(const EvaluationSet& set, const PairEvaluateRequest& request) {
  std::vector<RunSummary> summaries;
  PairEvaluation evaluation;
  for (const int16_t mode : request.modes) {
    PairEvaluationOptions options = request.options;
    options.mode = mode;
    std::string subject, error;
    // The first mode that fails ends the command with kExitError. Later modes, the comparison and
    // both files are then skipped, even if earlier reports were already printed.
    if (!RunPairEvaluation(set, options, evaluation, subject, error)) {
      ReportError(subject, error + "; nothing evaluated");
      return kExitError;
    }
    summaries.push_back(SummarizePairEvaluation(mode, evaluation));
    // A blank line goes only between consecutive reports, not before the first.
    if (summaries.size() > 1) std::printf("\n");
    PrintPairEvaluationReport(request.dir, set, options, evaluation, summaries.back());
  }
  const bool fvc = request.options.protocol == Protocol::Fvc;
  if (summaries.size() > 1) {
    std::printf("\nModes compared (%s protocol)\n", fvc ? "FVC" : "enrollment");
    for (const RunSummary& summary : summaries) PrintSummaryLine(summary, fvc);
    PrintRecommendation(summaries);
  }
  // With no modes asked for, nothing ran and success is returned. This also keeps
  // `summaries.back()` from being called on an empty vector.
  if (summaries.empty()) return kExitOk;
  const RunSummary& last = summaries.back();
  EvaluationFiles files;
  files.csvPath = request.csvPath;
  files.plotPath = request.plotPath;
  files.comparisons = evaluation.table.size();
  if (files.csvPath != nullptr) files.csv = PairScoreTableCsv(set, evaluation);
  if (files.plotPath != nullptr) {
    char fte[64];
    // For example, failureToEnroll 0.0125 gives "failure to enroll 1.25 %".
    std::snprintf(fte, sizeof fte, "failure to enroll %.2f %%", last.failureToEnroll * 100.0);
    const DetPlotLabels labels{"pairs matcher, mode " + std::to_string(last.mode) + (fvc ? ", FVC protocol" : ""),
                               std::to_string(evaluation.genuine.size()) + " genuine and " +
                                   std::to_string(evaluation.impostor.size()) + " impostor comparisons; " + fte};
    files.svg = DetPlotSvg(last.rates, evaluation.genuine.size(), evaluation.impostor.size(), labels);
  }
  // The exit status now depends only on writing the requested files.
  return WriteEvaluationFiles(files) ? kExitOk : kExitError;
}

}  // namespace quorix::tool
