// Plain text on standard output, in the order a user reads it: what was compared, how well, how fast.
#include "pair_evaluation_report.h"

#include <cstdio>

#include "quorix/match.hpp"
#include "score_table.h"

namespace quorix::tool {

namespace {

// Rates are held as fractions, so 0.0222 prints as 2.22 with the % sign that every caller adds.
double Percent(double rate) { return rate * 100.0; }

// Gives the label for the score table's comparison column; the return after the switch gives any
// value outside the three listed kinds the impostor_other label, so a string is always returned.
const char* ComparisonName(PairComparisonKind kind) {
  switch (kind) {
    case PairComparisonKind::Genuine: return "genuine";
    case PairComparisonKind::Impostor: return "impostor";
    case PairComparisonKind::OtherImpostor: return "impostor_other";
  }
  return "impostor_other";
}

}  // namespace

// Builds the summary from the run's score lists: error rates of genuine against impostor scores,
// the operating point at FMR 0.1 %, the failure-to-enroll share, and, when cross-finger pairs
// beyond first impressions were scored, their EER as well.
RunSummary SummarizePairEvaluation(int16_t mode, const PairEvaluation& evaluation) {
  RunSummary summary;
  summary.mode = mode;
  summary.rates = ComputeErrorRates(evaluation.genuine, evaluation.impostor);
  // 0.001 is FMR 0.1 %; the point is looked up on the same curve the EER came from, so the
  // report's FMR1000 line and the recommendation's threshold both come from this one lookup.
  summary.fmr1000 = LowestThresholdAtFmr(summary.rates.points, 0.001);
  // A run with no fingers reports 0 rather than dividing by zero; 3 failed of 120 fingers gives
  // 0.025, printed as 2.50 %.
  summary.failureToEnroll =
      evaluation.fingers == 0 ? 0.0 : static_cast<double>(evaluation.failedToEnroll) / evaluation.fingers;
  // With impostorAll empty, allPairsDefined stays false and both the report and the summary line
  // leave the all-pairs EER out.
  if (!evaluation.impostorAll.empty()) {
    const ErrorRates all = ComputeErrorRates(evaluation.genuine, evaluation.impostorAll);
    // Even with all-pairs scores present this can be false, for instance when there are no genuine
    // scores.
    summary.allPairsDefined = all.defined;
    summary.allPairsEer = all.eer.rate;
  }
  return summary;
}

// Prints three blocks in reading order: the set, protocol and comparison counts, then the error
// rates, then timings. Any protocol other than Fvc is described as the enrollment protocol, with
// its own wording for what the genuine and impostor counts mean.
void PrintPairEvaluationReport(const std::string& setName, const EvaluationSet& set,
                               const PairEvaluationOptions& options, const PairEvaluation& evaluation,
                               const RunSummary& summary) {
  const bool fvc = options.protocol == Protocol::Fvc;
  std::printf("Set %s: %zu fingers, %zu impressions\n", setName.c_str(), set.fingers.size(), set.impressionCount);
  std::printf("Matcher pairs (similarity 0..100), mode %d, %s protocol, %d thread%s\n", options.mode,
              fvc ? "FVC" : "enrollment", evaluation.threads, evaluation.threads == 1 ? "" : "s");
  if (fvc) {
    std::printf("  genuine              %zu (every pair of a finger's impressions)\n", evaluation.genuine.size());
    std::printf("  impostor             %zu (the first impressions of every two fingers)\n",
                evaluation.impostor.size());
    std::printf("  impostor, all pairs  %zu (every pair of impressions of two fingers)\n",
                evaluation.impostorAll.size());
  } else {
    std::printf("  enrollment           each finger's first %d impressions judged good captures\n",
                options.enrollCaptures);
    std::printf("  genuine              %zu (later impressions against their own finger)\n", evaluation.genuine.size());
    std::printf("  impostor             %zu (later impressions against every other finger)\n",
                evaluation.impostor.size());
  }
  // Failure to enroll is shown here as a share and as counts, and repeated beside each EER below
  // so that a low EER is never read without it.
  std::printf("  failure to enroll    %.2f %% (%zu of %zu fingers)\n", Percent(summary.failureToEnroll),
              evaluation.failedToEnroll, evaluation.fingers);
  // Skipped captures are listed by name on one line, so the user can find the files that
  // contributed no comparisons.
  if (!evaluation.unusable.empty()) {
    std::printf("  captures skipped     %zu judged unusable:", evaluation.unusable.size());
    for (const std::string& name : evaluation.unusable) std::printf(" %s", name.c_str());
    std::printf("\n");
  }
  const ErrorRates& rates = summary.rates;
  std::printf("\nError rates (accepted when the similarity is at least the threshold)\n");
  // Without both genuine and impostor scores no rate can be formed, so every rate line is replaced
  // by one explanation.
  if (!rates.defined) {
    std::printf("  none: genuine or impostor comparisons are missing\n");
  } else {
    std::printf("  EER                  %.2f %% (thresholds %d..%d; failure to enroll %.2f %%)\n",
                Percent(rates.eer.rate), rates.eer.lowThreshold, rates.eer.highThreshold,
                Percent(summary.failureToEnroll));
    if (summary.allPairsDefined) {
      std::printf("  EER, all pairs       %.2f %% (against every cross-finger pair; failure to enroll %.2f %%)\n",
                  Percent(summary.allPairsEer), Percent(summary.failureToEnroll));
    }
    // The FMR 1 % point comes from the computed rates themselves, while the FMR 0.1 % point is the
    // summary's own lookup.
    std::printf("  FMR100               FNMR %.2f %% (threshold %d, FMR %.2f %%)\n", Percent(rates.onePercentFmr.fnmr),
                rates.onePercentFmr.threshold, Percent(rates.onePercentFmr.fmr));
    std::printf("  FMR1000              FNMR %.2f %% (threshold %d, FMR %.2f %%)\n", Percent(summary.fmr1000.fnmr),
                summary.fmr1000.threshold, Percent(summary.fmr1000.fmr));
    std::printf("  ZeroFMR              FNMR %.2f %% (threshold %d)\n", Percent(rates.zeroFmr.fnmr),
                rates.zeroFmr.threshold);
    // The fixed thresholds are printed beside the measured ones so the user can compare them with
    // what this set achieves.
    std::printf("  calibrated           thresholds %d / %d / %d for FMR 1 %% / 0.1 %% / 0.01 %% (shared sets)\n",
                kPairThresholdFmr100, kPairThresholdFmr1000, kPairThresholdFmr10000);
  }
  std::printf("\nTimings (per-call figures are one thread's)\n");
  // Extraction and preparation totals are divided by all impressions; an empty set skips both
  // lines, which avoids a division by zero. For example, 2400 ms over 800 images prints 3.00 ms
  // per image.
  const std::size_t prints = set.impressionCount;
  if (prints > 0) {
    std::printf("  FP code              %.2f ms per image\n", evaluation.extractionMilliseconds / prints);
    std::printf("  preparation          %.4f ms per FP code\n", evaluation.preparationMilliseconds / prints);
  }
  const std::size_t comparisons = evaluation.table.size();
  // Rate is comparisons over seconds: 50000 comparisons in 2500 ms print 20000 per second. A run
  // with no comparisons or no measured time prints no rate.
  if (comparisons > 0 && evaluation.comparisonMilliseconds > 0.0) {
    std::printf("  comparison           %.0f per second (%zu comparisons)\n",
                comparisons / (evaluation.comparisonMilliseconds / 1000.0), comparisons);
  }
}

// Writes one CSV row per table entry, in table order. The probe indices address set.fingers and
// that finger's impressions directly, so the table must come from this same set.
std::string PairScoreTableCsv(const EvaluationSet& set, const PairEvaluation& evaluation) {
  std::string csv = kScoreTableHeader;
  for (const PairComparison& comparison : evaluation.table) {
    const Finger& finger = set.fingers[comparison.probeFinger];
    csv +=
        ScoreTableLine(finger.impressions[comparison.probeImpression].fileName, finger.name,
                       set.fingers[comparison.galleryFinger].name, ComparisonName(comparison.kind), comparison.score);
  }
  return csv;
}

// Writes one line per mode for the mode comparison; the all-pairs EER is added only under the FVC
// protocol and only when it was measured.
void PrintSummaryLine(const RunSummary& summary, bool fvc) {
  if (!summary.rates.defined) {
    std::printf("  mode %d: no error rates (failure to enroll %.2f %%)\n", summary.mode,
                Percent(summary.failureToEnroll));
    return;
  }
  std::printf("  mode %d: EER %5.2f %% (FTE %.2f %%)", summary.mode, Percent(summary.rates.eer.rate),
              Percent(summary.failureToEnroll));
  if (fvc && summary.allPairsDefined) std::printf(", all pairs %5.2f %%", Percent(summary.allPairsEer));
  std::printf(", FNMR %5.2f %% at FMR 1 %% (threshold %d), %5.2f %% at FMR 0.1 %% (threshold %d)\n",
              Percent(summary.rates.onePercentFmr.fnmr), summary.rates.onePercentFmr.threshold,
              Percent(summary.fmr1000.fnmr), summary.fmr1000.threshold);
}

void PrintRecommendation(const std::vector<RunSummary>& summaries) {
  // A finger that fails to enroll is turned away at every attempt, so its share counts as errors
  // beside the EER: a mode that reaches a low EER by enrolling only the easy fingers is not chosen.
  const RunSummary* best = nullptr;
  // Both terms are fractions, so a mode with EER 0.02 and FTE 0.01 costs 0.03 and loses to one
  // with EER 0.025 and FTE 0.
  auto cost = [](const RunSummary& summary) { return summary.rates.eer.rate + summary.failureToEnroll; };
  for (const RunSummary& summary : summaries) {
    // Modes without error rates cannot be compared and are never recommended.
    if (!summary.rates.defined) continue;
    // The strict comparison keeps the earlier summary on a tie, so the mode listed first wins.
    if (best == nullptr || cost(summary) < cost(*best)) best = &summary;
  }
  // Reached when the list is empty or no mode had defined rates.
  if (best == nullptr) {
    std::printf("\nNo mode could be measured: no recommendation.\n");
    return;
  }
  // The threshold offered is the FMR 0.1 % point of the chosen mode, so it is only as reliable as
  // that run's impostor count.
  std::printf(
      "\nRecommended for this sensor: mode %d (lowest EER plus failure to enroll: %.2f %% and %.2f %%), threshold %d\n"
      "(the lowest with FMR at most 0.1 %% here; raise it if fewer impostor comparisons were available\n"
      "than the false match rate you need)\n",
      best->mode, Percent(best->rates.eer.rate), Percent(best->failureToEnroll), best->fmr1000.threshold);
}

}  // namespace quorix::tool
