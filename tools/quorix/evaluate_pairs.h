// quorix evaluate --matcher pairs: one run per mode asked for, each with its report; with several
// modes, a summary line per mode and the recommended mode and threshold.
#pragma once

#include <string>
#include <vector>

#include "pair_evaluation.h"

namespace quorix::tool {

struct PairEvaluateRequest {
  std::string dir;
  std::vector<int16_t> modes;
  PairEvaluationOptions options;          // its mode is set per run
  const std::string* csvPath = nullptr;   // the score table of the last mode run
  const std::string* plotPath = nullptr;  // the DET plot of the last mode run
};

int EvaluatePairs(const EvaluationSet& set, const PairEvaluateRequest& request);

}  // namespace quorix::tool
