// The summary is written for a reader who asks "how accurate is it on prints like these, and how
// fast": every figure says what it counts and how it was obtained, in the order the work was done.
#include "evaluation_report.h"

#include <array>
#include <cstdio>

#include "score_table.h"

namespace quorix::tool {

namespace {

// With 25 characters for 100 %, each '#' stands for 4 %, which is what the histogram heading says.
constexpr int kHistogramWidth = 25;  // characters for 100 % of a kind's comparisons
constexpr std::size_t kNamesShown = 10;

double Percent(double rate) { return rate * 100.0; }

// Up to kNamesShown names, then how many more.
std::string NameList(const std::vector<std::string>& names) {
  // For example, 12 names give the first ten, then " and 2 more".
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i) list += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kNamesShown) list += " and " + std::to_string(names.size() - kNamesShown) + " more";
  return list;
}

// For example, (1, "finger", "fingers") gives "1 finger" and (0, ...) gives "0 fingers".
std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void PrintEnrollment(const EvaluationSet& set, const EvaluationOptions& options, const Evaluation& evaluation) {
  // Indexed by capturesUsed. Cell 63 collects every count of 63 or more and is printed as "63+".
  std::array<std::size_t, 64> needed{};  // fingers by captures needed (more than 63 share the last cell)
  std::size_t capturesOfEnrolled = 0;
  std::vector<std::string> failed;
  for (std::size_t f = 0; f < set.fingers.size(); ++f) {
    const FingerEnrollment& enrollment = evaluation.enrollments[f];
    // Fingers that failed to enroll are left out of both the histogram and the mean.
    if (!enrollment.enrolled) {
      failed.push_back(set.fingers[f].name);
      continue;
    }
    capturesOfEnrolled += static_cast<std::size_t>(enrollment.capturesUsed);
    ++needed[enrollment.capturesUsed < 63 ? enrollment.capturesUsed : 63];
  }
  const std::size_t enrolled = evaluation.enrolled.size();
  std::printf("\nEnrollment (each finger's impressions in order, at most %d, until the Template is complete)\n",
              options.enrollLimit);
  std::printf("  enrolled             %zu of %zu fingers; %zu failed to enroll\n", enrolled, set.fingers.size(),
              failed.size());
  // Printed only when some finger enrolled, which also keeps the mean from dividing by zero. For
  // example, fingers needing 2, 2 and 5 captures give "2 captures: 2 fingers, 5 captures: 1 finger
  // (mean 3.00)".
  if (enrolled > 0) {
    std::string counts;
    for (std::size_t c = 0; c < needed.size(); ++c) {
      if (needed[c] == 0) continue;
      counts += (counts.empty() ? "" : ", ") + std::to_string(c) + (c == 63 ? "+" : "") +
                " captures: " + Plural(needed[c], "finger", "fingers");
    }
    std::printf("  captures needed      %s (mean %.2f)\n", counts.c_str(),
                static_cast<double>(capturesOfEnrolled) / enrolled);
  }
  if (!failed.empty()) {
    std::printf("  failed to enroll     %s (no complete Template from up to %d impressions each)\n",
                NameList(failed).c_str(), options.enrollLimit);
  }
}

void PrintRates(const ErrorRates& rates, std::size_t genuineCount, std::size_t impostorCount) {
  std::printf("\nError rates (a comparison is accepted when its score is at least the threshold)\n");
  // When the rates are undefined, the counts of each kind are printed instead.
  if (!rates.defined) {
    std::printf("  none: there are %s and %s\n",
                Plural(genuineCount, "genuine comparison", "genuine comparisons").c_str(),
                Plural(impostorCount, "impostor comparison", "impostor comparisons").c_str());
    return;
  }
  const EqualErrorRate& eer = rates.eer;
  // Equal thresholds mean the rates meet at one threshold; otherwise the EER lies between two
  // adjacent levels.
  if (eer.lowThreshold == eer.highThreshold) {
    std::printf("  EER                  %.2f %% (FMR = FNMR at threshold %d)\n", Percent(eer.rate), eer.lowThreshold);
  } else {
    std::printf(
        "  EER                  %.2f %% (between thresholds %d and %d: scores take only a few values, so\n"
        "                       FMR and FNMR are interpolated linearly between these two adjacent levels,\n"
        "                       where they cross)\n",
        Percent(eer.rate), eer.lowThreshold, eer.highThreshold);
  }
  const OperatingPoint& zero = rates.zeroFmr;
  std::printf("  FNMR at FMR 0        %.2f %% (threshold %d, the lowest at which no impostor is accepted)\n",
              Percent(zero.fnmr), zero.threshold);
  const OperatingPoint& one = rates.onePercentFmr;
  std::printf("  FNMR at FMR 1 %%      %.2f %% (threshold %d, the lowest with FMR at most 1 %%: FMR %.2f %%)\n",
              Percent(one.fnmr), one.threshold, Percent(one.fmr));
  // Below 100 impostor comparisons, "FMR at most 1 %" allows no false match at all.
  if (impostorCount < 100) {
    std::printf("  (with %zu impostor comparisons one false match is more than 1 %%)\n", impostorCount);
  }
}

// The length is rounded down, and a nonzero count too small for one '#' still shows as '.'. For
// example, 3 of 50 gives 75/50 = 1 '#', and 1 of 50 gives 25/50 = 0, so '.'. Because count ≤
// total, total is nonzero whenever count is.
std::string Bar(std::size_t count, std::size_t total) {
  if (count == 0) return "";
  const std::size_t length = count * kHistogramWidth / total;
  return length == 0 ? "." : std::string(length, '#');
}

void PrintHistograms(const std::vector<int>& genuine, const std::vector<int>& impostor) {
  // Scores index these arrays directly, so each score must be below kRejectAll. Only 0 to
  // kHighestScore are printed.
  std::array<std::size_t, kRejectAll> genuineCounts{}, impostorCounts{};
  for (const int score : genuine) ++genuineCounts[score];
  for (const int score : impostor) ++impostorCounts[score];
  std::printf("\nScore histograms (share of each kind's comparisons at each score; '#' = 4 %%)\n");
  std::printf("  score  genuine                           impostor\n");
  for (int score = 0; score <= kHighestScore; ++score) {
    if (genuineCounts[score] == 0 && impostorCounts[score] == 0) continue;
    // The guards avoid dividing by zero when one kind has no comparisons.
    const double genuineShare = genuine.empty() ? 0.0 : Percent(double(genuineCounts[score]) / genuine.size());
    const double impostorShare = impostor.empty() ? 0.0 : Percent(double(impostorCounts[score]) / impostor.size());
    char line[160];
    std::snprintf(line, sizeof line, "  %5d  %5.1f %% %-25s   %5.1f %% %s", score, genuineShare,
                  Bar(genuineCounts[score], genuine.size()).c_str(), impostorShare,
                  Bar(impostorCounts[score], impostor.size()).c_str());
    std::string text = line;
    while (text.back() == ' ') text.pop_back();
    std::printf("%s\n", text.c_str());
  }
  std::printf("  (scores no comparison reached are left out)\n");
}

void PrintTimings(const Evaluation& evaluation) {
  // Call times are summed over every worker, so each per-call average is the cost on one thread,
  // not the wall-clock time.
  double enrollMs = 0.0, extractMs = 0.0, compareMs = 0.0;
  std::size_t captures = 0, comparisons = 0;
  for (const FingerEnrollment& enrollment : evaluation.enrollments) {
    enrollMs += enrollment.milliseconds;
    captures += static_cast<std::size_t>(enrollment.capturesUsed);
  }
  for (const ProbeScores& probe : evaluation.probes) {
    extractMs += probe.extractionMilliseconds;
    compareMs += probe.comparisonMilliseconds;
    comparisons += probe.scores.size();
  }
  std::printf("\nTimings (%s; per-call figures are one thread's)\n",
              Plural(evaluation.threads, "thread", "threads").c_str());
  if (!evaluation.probes.empty()) {
    std::printf("  extraction           %.2f ms per image (IdentifyInit, %zu images)\n",
                extractMs / evaluation.probes.size(), evaluation.probes.size());
  }
  if (captures > 0) {
    std::printf("  enrollment           %.2f ms per capture (extraction and consolidation, %zu captures)\n",
                enrollMs / captures, captures);
  }
  // The guard on compareMs avoids dividing by zero when the timer measured nothing.
  if (comparisons > 0 && compareMs > 0.0) {
    // For example, 20000 comparisons in 400 ms gives 50000 per second at 0.0200 ms each.
    std::printf("  comparison           %.0f per second (%.4f ms each; IdentifyFind, %zu comparisons)\n",
                comparisons / (compareMs / 1000.0), compareMs / comparisons, comparisons);
  }
  std::printf("  wall clock           %.2f s enrolling, %.2f s scoring\n", evaluation.enrollmentSeconds,
              evaluation.scoringSeconds);
}

}  // namespace

// Walks probes in order and, within each probe, Templates in `enrolled` order, the same order
// ScoreTableCsv writes its lines in.
void CollectScores(const Evaluation& evaluation, std::vector<int>& genuine, std::vector<int>& impostor) {
  genuine.clear();
  impostor.clear();
  for (const ProbeScores& probe : evaluation.probes) {
    for (std::size_t t = 0; t < probe.scores.size(); ++t) {
      (IsGenuine(evaluation, probe, t) ? genuine : impostor).push_back(probe.scores[t]);
    }
  }
}

void PrintEvaluationReport(const std::string& setName, const EvaluationSet& set, const EvaluationOptions& options,
                           const Evaluation& evaluation, const ErrorRates& rates) {
  std::printf("Set %s: %s, %s", setName.c_str(), Plural(set.fingers.size(), "finger", "fingers").c_str(),
              Plural(set.impressionCount, "impression", "impressions").c_str());
  if (!set.ignored.empty()) {
    std::printf(" (%s ignored: %s)", Plural(set.ignored.size(), "other file", "other files").c_str(),
                NameList(set.ignored).c_str());
  }
  // The thread count printed is the one actually used, which may be lower than requested.
  std::printf("\nMode %d, %s\n", options.mode, Plural(evaluation.threads, "thread", "threads").c_str());
  PrintEnrollment(set, options, evaluation);

  std::vector<int> genuine, impostor;
  CollectScores(evaluation, genuine, impostor);
  std::printf("\nComparisons (scores 0..100: the percentage of a Template's 12 minutiae found in the image)\n");
  std::printf(
      "  compared as Verify   each impression not used for enrollment processed once (IdentifyInit) and\n"
      "                       scored against every Template (IdentifyFind: Verify's score for them)\n");
  std::printf("  genuine              %zu (each finger's unused impressions against its own Template)\n",
              genuine.size());
  std::printf("  impostor             %zu (every other finger's unused impressions against each Template)\n",
              impostor.size());
  PrintRates(rates, genuine.size(), impostor.size());
  // Histograms are skipped when there are no comparisons at all.
  if (!genuine.empty() || !impostor.empty()) PrintHistograms(genuine, impostor);
  PrintTimings(evaluation);
}

// One line per score, in the same order as CollectScores. The template finger's name is found
// through `enrolled[t]`.
std::string ScoreTableCsv(const EvaluationSet& set, const Evaluation& evaluation) {
  std::string csv = kScoreTableHeader;
  for (const ProbeScores& probe : evaluation.probes) {
    const Finger& finger = set.fingers[probe.finger];
    for (std::size_t t = 0; t < probe.scores.size(); ++t) {
      csv += ScoreTableLine(finger.impressions[probe.impression].fileName, finger.name,
                            set.fingers[evaluation.enrolled[t]].name,
                            IsGenuine(evaluation, probe, t) ? "genuine" : "impostor", probe.scores[t]);
    }
  }
  return csv;
}

}  // namespace quorix::tool
