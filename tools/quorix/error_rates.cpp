// Counts per score level, turned into rates by cumulative sums: one pass over the scores, then
// one operating point per score level that occurs.
#include "error_rates.h"

#include <array>
#include <cstddef>

namespace quorix::tool {

namespace {

using ScoreCounts = std::array<std::size_t, kRejectAll + 1>;

// Counts per score; scores outside 0..100 (there are none from the library) count at the nearer end.
ScoreCounts CountScores(std::span<const int> scores) {
  ScoreCounts counts{};
  for (const int score : scores) {
    ++counts[score < 0 ? 0 : (score > kHighestScore ? kHighestScore : score)];
  }
  return counts;
}

}  // namespace

OperatingPoint LowestThresholdAtFmr(const std::vector<OperatingPoint>& points, double fmr) {
  for (const OperatingPoint& point : points) {
    if (point.fmr <= fmr) return point;
  }
  return points.empty() ? OperatingPoint{kRejectAll, 0.0, 1.0} : points.back();
}

ErrorRates ComputeErrorRates(std::span<const int> genuine, std::span<const int> impostor) {
  ErrorRates rates;
  if (genuine.empty() || impostor.empty()) return rates;
  rates.defined = true;
  const ScoreCounts genuineCounts = CountScores(genuine);
  const ScoreCounts impostorCounts = CountScores(impostor);
  // Rising thresholds: genuine scores below the threshold are rejected, impostor scores at or
  // above it accepted.
  std::size_t genuineBelow = 0;
  std::size_t impostorAtOrAbove = impostor.size();
  for (int threshold = 0; threshold <= kRejectAll; ++threshold) {
    if (threshold > 0) {
      genuineBelow += genuineCounts[threshold - 1];
      impostorAtOrAbove -= impostorCounts[threshold - 1];
    }
    const bool occurs = threshold < kRejectAll && (genuineCounts[threshold] != 0 || impostorCounts[threshold] != 0);
    if (threshold != 0 && threshold != kRejectAll && !occurs) continue;
    rates.points.push_back(OperatingPoint{threshold, static_cast<double>(impostorAtOrAbove) / impostor.size(),
                                          static_cast<double>(genuineBelow) / genuine.size()});
  }

  // FMR - FNMR falls from 1 (threshold 0) to -1 (kRejectAll), so it changes sign exactly once.
  for (std::size_t i = 0; i < rates.points.size(); ++i) {
    const OperatingPoint& high = rates.points[i];
    const double highGap = high.fmr - high.fnmr;
    if (highGap > 0.0) continue;
    if (highGap == 0.0 || i == 0) {
      rates.eer = EqualErrorRate{high.fmr, high.threshold, high.threshold};
      break;
    }
    const OperatingPoint& low = rates.points[i - 1];
    const double lowGap = low.fmr - low.fnmr;
    const double along = lowGap / (lowGap - highGap);
    rates.eer = EqualErrorRate{low.fmr + along * (high.fmr - low.fmr), low.threshold, high.threshold};
    break;
  }
  rates.zeroFmr = LowestThresholdAtFmr(rates.points, 0.0);
  rates.onePercentFmr = LowestThresholdAtFmr(rates.points, 0.01);
  return rates;
}

}  // namespace quorix::tool
