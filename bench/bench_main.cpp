// The benchmark program: the usual console output, then one summary table with each figure beside
// its target and as ratios to the yardsticks measured in the same run. Targets are stated for the
// reference machine; the machine factor (geometric mean of the yardsticks' measured / reference
// times) scales them to this one, since these machines drift by a third from run to run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// A fixed workload with its per-run time on the reference machine; each measured / reference ratio
// feeds the machine factor.
struct Yardstick {
  const char* run;
  const char* title;
  double referenceUs;
};

// A yardstick whose run is absent or skipped prints "not run" and is left out of the factor.
constexpr Yardstick kYardsticks[] = {
    {"BM_YardstickCopyImage", "copy of a 400x400 image", 1.5},  {"BM_YardstickExp", "libm exp, per call", 0.0036},
    {"BM_YardstickCos", "libm cos, per call", 0.020},           {"BM_YardstickAtan2", "libm atan2, per call", 0.017},
    {"BM_YardstickCrc32", "byte-table CRC-32, 816 bytes", 1.9},
};

// None prints the figure without a verdict. AtMost scales value by the machine factor. TimesFigure
// multiplies value by another figure measured in the same run, with no factor, since both share
// the machine.
enum class TargetKind { None, AtMost, TimesFigure };

struct Figure {
  const char* run;  // benchmark name up to its arguments
  const char* title;
  TargetKind kind;
  double value;          // AtMost: µs on the reference machine; TimesFigure: the factor
  const char* relative;  // TimesFigure: the run it is compared with
};

// Rows print in this order. Each run key must match KeyOf's form, function name and "/" plus
// arguments, e.g. "BM_CreateFPCode/2".
constexpr Figure kFigures[] = {
    {"BM_IdentifyFind/1000", "IdentifyFind, gallery 1 000", TargetKind::AtMost, 5.0, nullptr},
    {"BM_IdentifyFind/10000", "IdentifyFind, gallery 10 000", TargetKind::AtMost, 5.0, nullptr},
    {"BM_VerifyFPCode", "VerifyFPCode", TargetKind::AtMost, 20.0, nullptr},
    {"BM_PairCompare", "pair matcher, one comparison", TargetKind::AtMost, 20.0, nullptr},
    {"BM_PairPrepare", "pair matcher, preparation", TargetKind::AtMost, 300.0, nullptr},
    {"BM_PairIdentify", "pair matcher, 1:N per entry", TargetKind::AtMost, 20.0, nullptr},
    {"BM_PairCompareCApi", "pair matcher, one C call", TargetKind::None, 0.0, nullptr},
    {"BM_CreateTemplateCapture", "CreateTemplate, one capture", TargetKind::TimesFigure, 1.5, "BM_CreateFPCode/2"},
    {"BM_CreateFPCode/2", "CreateFPCode, mode 2", TargetKind::AtMost, 6000.0, nullptr},
    {"BM_CreateFPCode/1", "CreateFPCode, mode 1", TargetKind::AtMost, 10000.0, nullptr},
    {"BM_CreateFPCode/3", "CreateFPCode, mode 3", TargetKind::None, 0.0, nullptr},
    {"BM_Verify", "Verify", TargetKind::None, 0.0, nullptr},
    {"BM_BuildCaptureNodes", "relation building", TargetKind::None, 0.0, nullptr},
    {"BM_ExtractMinutiae", "minutiae extraction", TargetKind::None, 0.0, nullptr},
    {"BM_ClearAndReadTemplate", "clear builder + ReadTemplate", TargetKind::None, 0.0, nullptr},
    {"BM_Crc32TemplateBody", "library Crc32, 816 bytes", TargetKind::None, 0.0, nullptr},
    {"BM_OwnExp", "own exp, per call", TargetKind::TimesFigure, 2.0, "BM_LibmExp"},
    {"BM_OwnCos", "own cos, per call", TargetKind::TimesFigure, 2.0, "BM_LibmCos"},
    {"BM_OwnSin", "own sin, per call", TargetKind::TimesFigure, 2.0, "BM_LibmSin"},
    {"BM_OwnAtan2", "own atan2, per call", TargetKind::TimesFigure, 2.0, "BM_LibmAtan2"},
    {"BM_FloatEnvironmentGuard", "floating-point guard, per entry", TargetKind::None, 0.0, nullptr},
    {"BM_ImportIsoRecord", "ISO record to FP code", TargetKind::None, 0.0, nullptr},
    {"BM_ExportIsoRecord", "FP code to ISO record", TargetKind::None, 0.0, nullptr},
};

// Converts the reported time to microseconds, e.g. 1500 in nanoseconds gives 1.5.
double ToMicroseconds(double value, benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond: return value / 1e3;
    case benchmark::kMicrosecond: return value;
    case benchmark::kMillisecond: return value * 1e3;
    case benchmark::kSecond: return value * 1e6;
  }
  // Reached only for a unit that the switch does not list; the value is passed through unchanged.
  return value;
}

// The run's key: function name and arguments, without iteration or repetition settings.
std::string KeyOf(const benchmark::BenchmarkReporter::Run& run) {
  std::string key = run.run_name.function_name;
  if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
  return key;
}

// One benchmark's per-call time in µs, or the skip message when it ended with an error.
struct Result {
  double us = 0.0;
  bool skipped = false;
  std::string message;
};

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Console output first, then only iteration runs are recorded; aggregate rows of repetitions are
  // ignored, and a later run with the same key overwrites an earlier one.
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.run_type != Run::RT_Iteration) continue;
      Result& result = results_[KeyOf(run)];
      if (run.error_occurred) {
        result.skipped = true;
        result.message = run.error_message;
        continue;
      }
      // An ItemTimer benchmark already reports the median per item, so that counter wins over the
      // iteration time.
      if (const auto median = run.counters.find("median_us"); median != run.counters.end()) {
        result.us = median->second.value;
        continue;
      }
      const auto calls = run.counters.find("calls");
      const double perIteration = ToMicroseconds(run.GetAdjustedRealTime(), run.time_unit);
      // Per-iteration time divided by a positive "calls" counter, e.g. 40 µs per iteration with
      // calls = 1000 gives 0.04 µs per call; without that counter, one call per iteration.
      result.us = perIteration / (calls != run.counters.end() && calls->second.value > 0 ? calls->second.value : 1.0);
    }
  }

  // Finalize comes after every run, so the summary sees all the results.
  void Finalize() override {
    ConsoleReporter::Finalize();
    PrintSummary();
  }

 private:
  // A skipped run counts as not measured, so ratios that depend on it are left out.
  const Result* Find(const std::string& key) const {
    const auto it = results_.find(key);
    return it != results_.end() && !it->second.skipped ? &it->second : nullptr;
  }

  void PrintSummary() const {
    std::printf("\n== quorixc summary: single thread, medians over the shared prints ==\n\n");
    double logSum = 0.0;
    int measured = 0;
    std::printf("%-32s %12s %12s %10s\n", "yardstick", "measured", "reference", "ratio");
    for (const Yardstick& y : kYardsticks) {
      const Result* r = Find(y.run);
      if (r == nullptr) {
        std::printf("%-32s %12s\n", y.title, "not run");
        continue;
      }
      // Summing the logs and then taking exp of their mean gives the geometric mean: ratios 2 and
      // 0.5 give exp((ln 2 + ln 0.5) / 2) = 1.
      logSum += std::log(r->us / y.referenceUs);
      ++measured;
      std::printf("%-32s %10.4f us %9.4f us %10.2f\n", y.title, r->us, y.referenceUs, r->us / y.referenceUs);
    }
    // With no yardstick measured, the factor is 1 and the targets stay at their reference values.
    const double factor = measured > 0 ? std::exp(logSum / measured) : 1.0;
    std::printf("machine factor f (geometric mean of the ratios): %.2f; targets below are scaled by f\n\n", factor);

    const Result* crc = Find("BM_YardstickCrc32");
    const Result* copy = Find("BM_YardstickCopyImage");
    std::printf("%-30s %12s %10s %13s %10s %10s  %s\n", "figure", "median", "per second", "target (x f)", "/ CRC-816",
                "/ copy", "verdict");
    for (const Figure& figure : kFigures) {
      // Looks the run up directly rather than through Find, so that "not run" and "skipped" with
      // its message can be told apart.
      const auto it = results_.find(figure.run);
      if (it == results_.end()) {
        std::printf("%-30s %12s\n", figure.title, "not run");
        continue;
      }
      if (it->second.skipped) {
        std::printf("%-30s %12s  %s\n", figure.title, "skipped", it->second.message.c_str());
        continue;
      }
      const double us = it->second.us;
      double target = 0.0;
      if (figure.kind == TargetKind::AtMost) target = figure.value * factor;
      if (figure.kind == TargetKind::TimesFigure) {
        const Result* base = Find(figure.relative);
        // A missing or skipped base leaves the target at 0, so the row shows "-" for target and
        // verdict.
        target = base != nullptr ? figure.value * base->us : 0.0;
      }
      std::string verdict = "-";
      char targetText[32] = "-";
      if (target > 0.0) {
        std::snprintf(targetText, sizeof(targetText), "%s", Duration(target).c_str());
        char text[64];
        // For example, 4 µs against a target of 5 µs gives "met (0.80 of target)", and 6 µs gives
        // "NOT met (1.20x target)".
        if (us <= target) {
          std::snprintf(text, sizeof(text), "met (%.2f of target)", us / target);
        } else {
          std::snprintf(text, sizeof(text), "NOT met (%.2fx target)", us / target);
        }
        verdict = text;
        if (figure.kind == TargetKind::TimesFigure)
          verdict += std::string(" [<= ") + Ratio(figure.value) + " x " + figure.relative + "]";
      }
      // Per second is 1e6 / us; the last two columns express the figure as multiples of the CRC
      // and image-copy yardsticks when those were measured.
      std::printf("%-30s %12s %10.0f %13s %10s %10s  %s\n", figure.title, Duration(us).c_str(), 1e6 / us, targetText,
                  crc != nullptr ? Ratio(us / crc->us).c_str() : "-",
                  copy != nullptr ? Ratio(us / copy->us).c_str() : "-", verdict.c_str());
    }
    // The pair matcher against the exact matcher's FP code path, measured in this run.
    const Result* verify = Find("BM_VerifyFPCode");
    const Result* compare = Find("BM_PairCompare");
    const Result* prepare = Find("BM_PairPrepare");
    // Printed only when all three runs were measured in this run.
    if (verify != nullptr && compare != nullptr && prepare != nullptr) {
      std::printf("pair matcher / VerifyFPCode: comparison %s, preparation %s\n",
                  Ratio(compare->us / verify->us).c_str(), Ratio(prepare->us / verify->us).c_str());
    }
    const Result* identify = Find("BM_PairIdentify");
    if (verify != nullptr && identify != nullptr) {
      std::printf("pair matcher / VerifyFPCode: 1:N search per entry %s\n", Ratio(identify->us / verify->us).c_str());
    }
    // What a C entry adds to a comparison: the float guard and the argument checks.
    const Result* call = Find("BM_PairCompareCApi");
    const Result* guard = Find("BM_FloatEnvironmentGuard");
    // The extra cost is the C call's time minus the bare comparison, e.g. 1.10 µs and 1.00 µs give
    // 0.100 µs, 10.0 %.
    if (compare != nullptr && call != nullptr) {
      std::printf("pair matcher, C call - bare comparison: %.3f us (%.1f %% of a comparison)", call->us - compare->us,
                  100.0 * (call->us - compare->us) / compare->us);
      if (guard != nullptr) std::printf("; the float guard alone: %.3f us", guard->us);
      std::printf("\n");
    }
    std::printf("\n");
  }

  // Switches to milliseconds from 1000 µs upward, e.g. 2500 gives "2.50 ms" and 12.3 gives "12.30
  // us".
  static std::string Duration(double us) {
    char text[32];
    if (us >= 1000.0) {
      std::snprintf(text, sizeof(text), "%.2f ms", us / 1000.0);
    } else {
      std::snprintf(text, sizeof(text), "%.2f us", us);
    }
    return text;
  }

  // Drops the decimals from 100 upward, e.g. 123.4 gives "123" and 1.234 gives "1.23".
  static std::string Ratio(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), value >= 100.0 ? "%.0f" : "%.2f", value);
    return text;
  }

  // Keyed by KeyOf, in a std::map, so each run is found by name when the summary is printed.
  std::map<std::string, Result> results_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Unrecognized arguments end the program with status 1 before any benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  // The summary reporter is the display reporter, so the table follows the usual console output.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
