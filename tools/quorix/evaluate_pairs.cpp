// The pair matcher's evaluation runs, reports and DET plot.
#include "evaluate_pairs.h"

#include <cstdio>
#include <span>

#include "cli.h"
#include "det_plot.h"
#include "file_io.h"
#include "pair_evaluation_report.h"

namespace quorix::tool {

int EvaluatePairs(const EvaluationSet& set, const PairEvaluateRequest& request) {
  std::vector<RunSummary> summaries;
  PairEvaluation evaluation;
  for (const int16_t mode : request.modes) {
    PairEvaluationOptions options = request.options;
    options.mode = mode;
    std::string subject, error;
    if (!RunPairEvaluation(set, options, evaluation, subject, error)) {
      ReportError(subject, error + "; nothing evaluated");
      return kExitError;
    }
    summaries.push_back(SummarizePairEvaluation(mode, evaluation));
    if (summaries.size() > 1) std::printf("\n");
    PrintPairEvaluationReport(request.dir, set, options, evaluation, summaries.back());
  }
  const bool fvc = request.options.protocol == Protocol::Fvc;
  if (summaries.size() > 1) {
    std::printf("\nModes compared (%s protocol)\n", fvc ? "FVC" : "enrollment");
    for (const RunSummary& summary : summaries) PrintSummaryLine(summary, fvc);
    PrintRecommendation(summaries);
  }
  if (request.plotPath != nullptr && !summaries.empty()) {
    const RunSummary& last = summaries.back();
    char fte[64];
    std::snprintf(fte, sizeof fte, "failure to enroll %.2f %%", last.failureToEnroll * 100.0);
    const DetPlotLabels labels{"pairs matcher, mode " + std::to_string(last.mode) + (fvc ? ", FVC protocol" : ""),
                               std::to_string(evaluation.genuine.size()) + " genuine and " +
                                   std::to_string(evaluation.impostor.size()) + " impostor comparisons; " + fte};
    const std::string svg = DetPlotSvg(last.rates, evaluation.genuine.size(), evaluation.impostor.size(), labels);
    std::string error;
    if (!WriteFileAtomically(*request.plotPath, std::span(reinterpret_cast<const uint8_t*>(svg.data()), svg.size()),
                             error, NewFileAccess::Shared)) {
      ReportError(*request.plotPath, error);
      return kExitError;
    }
    std::printf("\nDET plot: %s\n", request.plotPath->c_str());
  }
  return kExitOk;
}

}  // namespace quorix::tool
