// What a pair-matcher evaluation tells its user: counts, failures to enroll, the error rates
// (EER, FNMR at FMR 1 %, 0.1 % and 0 %) and timings; and the one-line summary that --mode all
// prints for each mode before recommending one.
#pragma once

#include <string>

#include "error_rates.h"
#include "pair_evaluation.h"

namespace quorix::tool {

// The figures of one run, for the report and the mode comparison.
struct RunSummary {
  int16_t mode = 0;
  ErrorRates rates;
  OperatingPoint fmr1000;  // the lowest threshold with FMR at most 0.1 %
  double failureToEnroll = 0.0;
  bool allPairsDefined = false;
  double allPairsEer = 0.0;  // FVC protocol: EER against every cross-finger pair
};

RunSummary SummarizePairEvaluation(int16_t mode, const PairEvaluation& evaluation);

void PrintPairEvaluationReport(const std::string& setName, const EvaluationSet& set,
                               const PairEvaluationOptions& options, const PairEvaluation& evaluation,
                               const RunSummary& summary);

// Every comparison of the run as evaluate's score table (see score_table.h), in the order compared.
// The FVC protocol's probe is the first impression of a pair and template_finger the finger of the
// second; its comparison is genuine, impostor (first impressions) or impostor_other (any other
// pair of two fingers, counted only against all pairs).
std::string PairScoreTableCsv(const EvaluationSet& set, const PairEvaluation& evaluation);

// "mode 3: EER 2.22 % (FTE 0.00 %), ..." for --mode all.
void PrintSummaryLine(const RunSummary& summary, bool fvc);

// The mode with the lowest EER plus failure to enroll (the lower mode on a tie), and the
// threshold to use with it: the lowest with FMR at most 0.1 % measured.
void PrintRecommendation(const std::vector<RunSummary>& summaries);

}  // namespace quorix::tool
