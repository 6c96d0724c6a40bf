// Error rates of a matcher from its genuine and impostor scores (0..100), for a decision that
// accepts a comparison when its score is at least the threshold.
#pragma once

#include <span>
#include <vector>

namespace quorix::tool {

constexpr int kHighestScore = 100;
constexpr int kRejectAll = kHighestScore + 1;  // the threshold that accepts nothing

// FMR: share of impostor comparisons accepted; FNMR: share of genuine comparisons rejected.
struct OperatingPoint {
  int threshold = 0;  // accept when score >= threshold
  double fmr = 0.0;
  double fnmr = 0.0;
};

// The scores take only a few values, so FMR and FNMR are rarely equal at any threshold: the equal
// error rate is where the straight line between the two adjacent operating points at which they
// cross meets FMR = FNMR.
struct EqualErrorRate {
  double rate = 0.0;
  int lowThreshold = 0;   // FMR >= FNMR here
  int highThreshold = 0;  // FMR <= FNMR here (the same threshold when they are equal at one)
};

struct ErrorRates {
  bool defined = false;  // both kinds of comparison are there
  // Threshold 0, every score above 0 that occurs, and kRejectAll, in rising order: every
  // threshold in between gives the same rates as the next one listed.
  std::vector<OperatingPoint> points;
  EqualErrorRate eer;
  OperatingPoint zeroFmr;        // the lowest threshold with no false match
  OperatingPoint onePercentFmr;  // the lowest threshold with FMR at most 1 %
};

ErrorRates ComputeErrorRates(std::span<const int> genuine, std::span<const int> impostor);

// The first point (lowest threshold) whose FMR is at most `fmr`; points come from ComputeErrorRates.
OperatingPoint LowestThresholdAtFmr(const std::vector<OperatingPoint>& points, double fmr);

}  // namespace quorix::tool
