// A DET plot drawn by hand into SVG: probit axes with percentage ticks, the FMR = FNMR diagonal,
// the operating points joined in threshold order, and the interpolated equal error rate.
#include "det_plot.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "svg_plot.h"

namespace quorix::tool {

namespace {

constexpr double kWidth = 640.0;
constexpr double kHeight = 600.0;
constexpr double kPlotLeft = 90.0;
constexpr double kPlotTop = 70.0;
constexpr double kPlotSide = 460.0;
constexpr double kHighestRate = 0.9;      // the axes' upper end
constexpr double kSmallestLowEnd = 1e-5;  // the axes never reach below 0.001 %
// Grid lines and labels; the low end of the axes is the largest of these that fits the counts.
constexpr double kTicks[] = {1e-5, 1e-4, 1e-3, 2e-3, 5e-3, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 0.8, 0.9};
constexpr double kLabelSpacing = 30.0;  // tick labels closer than this to the last one are left out
constexpr int kSegmentSteps = 40;       // samples along each stretch between two operating points
constexpr double kOffAxis = 12.0;       // rates of 0 and 1 are drawn this far outside the plot, then clipped
constexpr const char* kClipId = "plot-area";
constexpr const char* kCurveColour = "#1f5fbf";
constexpr const char* kEerColour = "#c0392b";
constexpr const char* kGridColour = "#dddddd";

// Tick values are round, so six significant digits print them exactly ("0.1%", "90%").
std::string Percent(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%g%%", rate * 100.0);
  return text;
}

struct Axes {
  double low = 0.0;  // normal deviates of the ends
  double high = 0.0;
};

// Position along an axis of length kPlotSide measured from its low end.
double Along(const Axes& axes, double rate) {
  if (rate <= 0.0) return -kOffAxis;
  if (rate >= 1.0) return kPlotSide + kOffAxis;
  const double position = (NormalDeviate(rate) - axes.low) / (axes.high - axes.low) * kPlotSide;
  return position < -kOffAxis ? -kOffAxis : (position > kPlotSide + kOffAxis ? kPlotSide + kOffAxis : position);
}

double X(const Axes& axes, double fmr) { return kPlotLeft + Along(axes, fmr); }
double Y(const Axes& axes, double fnmr) { return kPlotTop + kPlotSide - Along(axes, fnmr); }

void DrawAxes(SvgDocument& svg, const Axes& axes, double lowRate) {
  const SvgStyle grid = MakeSvgStyle(kGridColour, 1.0);
  double lastLabelled = -kLabelSpacing;
  for (const double tick : kTicks) {
    if (tick < lowRate) continue;
    const double x = X(axes, tick);
    const double y = Y(axes, tick);
    SvgLine(svg, x, kPlotTop, x, kPlotTop + kPlotSide, grid);
    SvgLine(svg, kPlotLeft, y, kPlotLeft + kPlotSide, y, grid);
    if (x - lastLabelled < kLabelSpacing) continue;
    lastLabelled = x;
    SvgText(svg, x, kPlotTop + kPlotSide + 16, Percent(tick), 11, SvgAnchor::Middle);
    SvgText(svg, kPlotLeft - 6, y + 4, Percent(tick), 11, SvgAnchor::End);
  }
  SvgRect(svg, kPlotLeft, kPlotTop, kPlotSide, kPlotSide, MakeSvgStyle("#000", 1.0));
  SvgText(svg, kPlotLeft + kPlotSide / 2, kPlotTop + kPlotSide + 38, "false match rate (FMR): impostors accepted", 13,
          SvgAnchor::Middle);
  SvgText(svg, kPlotLeft - 52, kPlotTop + kPlotSide / 2, "false non-match rate (FNMR): genuine rejected", 13,
          SvgAnchor::Middle, "#000", -90.0);
}

}  // namespace

double NormalDeviate(double p) {
  // Rational approximations of the inverse normal distribution (relative error below 1.2e-9), in
  // the centre and in the two tails.
  constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                          1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02, 6.680131188771972e+01,
                          -1.328068155288572e+01};
  constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                          -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
  constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00, 3.754408661907416e+00};
  constexpr double kTail = 0.02425;
  const auto tail = [&](double q) {
    return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
           ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
  };
  if (p < kTail) return tail(std::sqrt(-2.0 * std::log(p)));
  if (p > 1.0 - kTail) return -tail(std::sqrt(-2.0 * std::log(1.0 - p)));
  const double q = p - 0.5;
  const double r = q * q;
  return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
         (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
}

std::string DetPlotSvg(const ErrorRates& rates, std::size_t genuineCount, std::size_t impostorCount,
                       const DetPlotLabels& labels) {
  const std::size_t larger = genuineCount > impostorCount ? genuineCount : impostorCount;
  const double smallestRate = larger == 0 ? 0.01 : 0.5 / static_cast<double>(larger);
  double lowRate = kSmallestLowEnd;
  for (const double tick : kTicks) {
    if (tick <= smallestRate) lowRate = tick;
  }
  const Axes axes{NormalDeviate(lowRate), NormalDeviate(kHighestRate)};

  SvgDocument svg = StartSvg(kWidth, kHeight);
  SvgText(svg, kWidth / 2, 28, "DET: " + labels.title, 16, SvgAnchor::Middle);
  SvgText(svg, kWidth / 2, 48, labels.subtitle, 12, SvgAnchor::Middle, "#444");
  DrawAxes(svg, axes, lowRate);
  SvgClipRect(svg, kClipId, kPlotLeft, kPlotTop, kPlotSide, kPlotSide);
  SvgLine(svg, X(axes, lowRate), Y(axes, lowRate), X(axes, kHighestRate), Y(axes, kHighestRate),
          MakeSvgStyle("#999", 1.0, "none", "4 4", kClipId));

  if (rates.defined) {
    // Between two thresholds the rates move along a straight line (accepting a random share of the
    // scores at the lower one), which the probit axes bend: the line is drawn in short steps.
    std::string line;
    for (std::size_t i = 0; i < rates.points.size(); ++i) {
      const OperatingPoint& point = rates.points[i];
      if (i > 0) {
        const OperatingPoint& before = rates.points[i - 1];
        for (int step = 1; step < kSegmentSteps; ++step) {
          const double along = static_cast<double>(step) / kSegmentSteps;
          line += SvgPoint(X(axes, before.fmr + along * (point.fmr - before.fmr)),
                           Y(axes, before.fnmr + along * (point.fnmr - before.fnmr)));
        }
      }
      line += SvgPoint(X(axes, point.fmr), Y(axes, point.fnmr));
    }
    SvgPolyline(svg, line, MakeSvgStyle(kCurveColour, 2.0, "none", "", kClipId));
    for (const OperatingPoint& point : rates.points) {
      const double x = X(axes, point.fmr);
      const double y = Y(axes, point.fnmr);
      if (x < kPlotLeft || x > kPlotLeft + kPlotSide || y < kPlotTop || y > kPlotTop + kPlotSide) continue;
      SvgCircle(svg, x, y, 3.5, MakeSvgStyle(kCurveColour, 1.0, "#fff"));
      SvgText(svg, x + 6, y - 6, std::to_string(point.threshold), 10, SvgAnchor::Start, kCurveColour);
    }
    const double eerAt = rates.eer.rate;
    SvgCircle(svg, X(axes, eerAt), Y(axes, eerAt), 5, MakeSvgStyle(kEerColour, 2.0, "none", "", kClipId));
    char eerText[64];
    std::snprintf(eerText, sizeof eerText, "EER %.2f %%", eerAt * 100.0);
    SvgText(svg, kPlotLeft + kPlotSide - 8, kPlotTop + 20, eerText, 13, SvgAnchor::End, kEerColour);
  }
  SvgText(svg, kPlotLeft, kHeight - 14,
          "Each point: a threshold (accept scores at or above it); rates of 0 lie off the axes' low ends.", 11,
          SvgAnchor::Start, "#444");
  return FinishSvg(svg);
}

}  // namespace quorix::tool
