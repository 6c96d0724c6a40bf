// What an evaluation tells its user: the text summary (enrollment, comparison counts, error rates,
// score histograms, timings) and the table of every score as CSV.
#pragma once

#include <string>
#include <vector>

#include "error_rates.h"
#include "evaluation.h"

namespace quorix::tool {

// The scores of all genuine and all impostor comparisons, in table order.
void CollectScores(const Evaluation& evaluation, std::vector<int>& genuine, std::vector<int>& impostor);

// The summary on standard output; `setName` is the folder as given.
void PrintEvaluationReport(const std::string& setName, const EvaluationSet& set, const EvaluationOptions& options,
                           const Evaluation& evaluation, const ErrorRates& rates);

// One line per comparison: probe,probe_finger,template_finger,comparison,score (genuine or
// impostor), probe by probe in the set's order, each against the Templates in finger order.
std::string ScoreTableCsv(const EvaluationSet& set, const Evaluation& evaluation);

}  // namespace quorix::tool
