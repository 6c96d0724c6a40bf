// The DET plot of an evaluation: false non-match rate against false match rate, both on the
// normal-deviate scale that makes a matcher with normal score distributions a straight line.
#pragma once

#include <cstddef>
#include <string>

#include "error_rates.h"

namespace quorix::tool {

struct DetPlotLabels {
  std::string title;     // what was evaluated ("fvc2002_db1_b, mode 2")
  std::string subtitle;  // the comparisons behind it
};

// The whole SVG file. Each operating point is marked with its threshold; the axes reach down to
// half of one comparison's share of the larger count, so every nonzero rate is on the plot.
std::string DetPlotSvg(const ErrorRates& rates, std::size_t genuineCount, std::size_t impostorCount,
                       const DetPlotLabels& labels);

// The normal deviate of probability p (0 < p < 1): the x with P(X <= x) = p for a standard normal X.
double NormalDeviate(double p);

}  // namespace quorix::tool
