// quorix evaluate: the accuracy and speed of the library on a set of prints named
// FINGER_IMPRESSION, with the standard figures (EER, FNMR at fixed FMR), every score as CSV and a
// DET plot.
#include <cstdio>
#include <filesystem>
#include <string>

#include "commands.h"
#include "distinct_outputs.h"
#include "det_plot.h"
#include "evaluate_pairs.h"
#include "evaluation_files.h"
#include "evaluation_report.h"
#include "pair_evaluation_report.h"
#include "parallel_tasks.h"

namespace quorix::tool {

namespace {

// The exact matcher's default K. The pair matcher's own default applies because enrollCaptures is
// set only when --enroll is given (see the pairs branch).
constexpr int64_t kDefaultEnrollLimit = 8;
constexpr int64_t kLargestEnrollLimit = 1000;

// The last folder name of SET_DIR, for the plot title. "prints/db1/" has no filename after
// normalising, so its parent "prints/db1" gives "db1". For "/" both are empty, and the text is
// returned as given.
std::string FolderName(const std::string& dir) {
  const std::filesystem::path path = std::filesystem::path(dir).lexically_normal();
  const std::string name = (path.has_filename() ? path : path.parent_path()).filename().string();
  return name.empty() ? dir : name;
}

// --mode N or --mode all (modes 1 to 4, compared).
bool ReadModes(const Command& command, const Arguments& arguments, std::vector<int16_t>& modes) {
  // "all" is checked before ReadModeOption, so it never reaches the numeric parser. Any other
  // value, or none, goes through ReadModeOption and its default.
  const std::string* text = arguments.Value("--mode");
  if (text != nullptr && *text == "all") {
    modes = {1, 2, 3, 4};
    return true;
  }
  int16_t mode = kDefaultMode;
  if (!ReadModeOption(command, arguments, mode)) return false;
  modes = {mode};
  return true;
}

// The failure-to-enroll share is (fingers - enrolled) / fingers: 10 fingers with 9 enrolled gives
// 0.1. An empty set leaves the default. fmr1000 is the lowest threshold with FMR at most 0.1 %.
RunSummary SummarizeExact(int16_t mode, const EvaluationSet& set, const Evaluation& evaluation) {
  std::vector<int> genuine, impostor;
  CollectScores(evaluation, genuine, impostor);
  RunSummary summary;
  summary.mode = mode;
  summary.rates = ComputeErrorRates(genuine, impostor);
  summary.fmr1000 = LowestThresholdAtFmr(summary.rates.points, 0.001);
  if (!set.fingers.empty()) {
    summary.failureToEnroll = static_cast<double>(set.fingers.size() - evaluation.enrolled.size()) / set.fingers.size();
  }
  return summary;
}

// The exact matcher in every mode of --mode all: one summary line each, then the recommendation.
// `evaluation` and `lastRates` are left with the last mode's run, for the score table and plot (as
// with the pair matcher). False after reporting what stopped a run.
bool CompareExactModes(const EvaluationSet& set, EvaluationOptions options, const std::vector<int16_t>& modes,
                       Evaluation& evaluation, ErrorRates& lastRates) {
  // `options` is a copy, so setting its mode per run does not reach RunEvaluate's. `evaluation` is
  // overwritten by each run.
  std::vector<RunSummary> summaries;
  for (const int16_t mode : modes) {
    options.mode = mode;
    std::string subject, error;
    if (!RunEvaluation(set, options, evaluation, subject, error)) {
      ReportError(subject, error + "; nothing evaluated");
      return false;
    }
    summaries.push_back(SummarizeExact(mode, set, evaluation));
  }
  std::printf("Modes compared (exact matcher, Templates)\n");
  for (const RunSummary& summary : summaries) PrintSummaryLine(summary, false);
  PrintRecommendation(summaries);
  // `summaries` is not empty here: RunEvaluate calls this only with more than one mode, and any
  // failed run returned above.
  lastRates = summaries.back().rates;
  return true;
}

// The failure-to-enroll share as a percentage with two decimals: 10 fingers, 9 enrolled gives
// "10.00 %". An empty set gives "0.00 %".
std::string FteText(const EvaluationSet& set, const Evaluation& evaluation) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %%",
                set.fingers.empty() ? 0.0
                                    : 100.0 * static_cast<double>(set.fingers.size() - evaluation.enrolled.size()) /
                                          set.fingers.size());
  return text;
}

int RunEvaluate(const Command& command, const Arguments& arguments) {
  if (arguments.positionals.size() != 1) return UsageError(command, "give one SET_DIR");
  EvaluationOptions options;
  int64_t enrollLimit = kDefaultEnrollLimit;
  std::vector<int16_t> modes;
  // Modes and threads are read first. Both report their own errors, so only the exit status is
  // returned here.
  if (!ReadModes(command, arguments, modes) || !ReadThreadsOption(command, arguments, options.threads)) {
    return kExitError;
  }
  // The first mode. With --mode all it is replaced for each run in CompareExactModes, and set to
  // the last one afterwards.
  options.mode = modes.front();
  const std::string* matcherText = arguments.Value("--matcher");
  if (matcherText != nullptr && *matcherText != "exact" && *matcherText != "pairs") {
    return UsageError(command, "--matcher takes exact or pairs, not '" + *matcherText + "'");
  }
  // Exact is the default: only an explicit "pairs" selects the pair matcher.
  const bool pairs = matcherText != nullptr && *matcherText == "pairs";
  const std::string* protocolText = arguments.Value("--protocol");
  if (protocolText != nullptr && *protocolText != "enroll" && *protocolText != "fvc") {
    return UsageError(command, "--protocol takes enroll or fvc, not '" + *protocolText + "'");
  }
  const bool fvc = protocolText != nullptr && *protocolText == "fvc";
  // fvc pairs impressions with each other, which only the FP-code matcher does. It is refused with
  // the exact matcher before any file is read.
  if (fvc && !pairs) {
    return UsageError(command, "--protocol fvc compares impressions with each other: it needs --matcher pairs");
  }
  const std::string* enrollText = arguments.Value("--enroll");
  // ParseInteger bounds K to 1..1000, so the cast below cannot overflow an int.
  if (enrollText != nullptr && !ParseInteger(*enrollText, 1, kLargestEnrollLimit, enrollLimit)) {
    return UsageError(command, "--enroll takes a whole number from 1 to " + std::to_string(kLargestEnrollLimit) +
                                   ", not '" + *enrollText + "'");
  }
  options.enrollLimit = static_cast<int>(enrollLimit);
  const std::string& dir = arguments.positionals[0];
  const std::string* csvPath = arguments.Value("--csv");
  const std::string* plotPath = arguments.Value("--plot");

  EvaluationSet set;
  std::string subject, error;
  // The set is scanned before the clash check, because the inputs are the image files found in
  // SET_DIR.
  if (!ScanEvaluationSet(dir, set, error)) {
    ReportError(dir, error);
    return kExitError;
  }
  std::vector<std::string> images, outputs;
  for (const Finger& finger : set.fingers) {
    for (const Impression& impression : finger.impressions) images.push_back(impression.path);
  }
  // The outputs are whichever of --csv and --plot were given. The check refuses either one naming
  // a scanned image, and both naming one file.
  for (const std::string* path : {csvPath, plotPath}) {
    if (path != nullptr) outputs.push_back(*path);
  }
  if (!CheckDistinctOutputs(images, outputs)) return kExitError;
  // The pair matcher has its own runner, which also writes the CSV and plot. Its exit status is
  // returned unchanged.
  if (pairs) {
    PairEvaluateRequest request;
    request.dir = dir;
    request.modes = modes;
    request.options.protocol = fvc ? Protocol::Fvc : Protocol::Enrollment;
    request.options.threads = options.threads;
    if (enrollText != nullptr) request.options.enrollCaptures = options.enrollLimit;
    request.csvPath = csvPath;
    request.plotPath = plotPath;
    return EvaluatePairs(set, request);
  }
  Evaluation evaluation;
  std::vector<int> genuine, impostor;
  ErrorRates rates;
  // Several modes: CompareExactModes prints the summaries and supplies the last mode's rates.
  // options.mode is set to that mode so the plot label matches the data.
  if (modes.size() > 1) {
    if (!CompareExactModes(set, options, modes, evaluation, rates)) return kExitError;
    options.mode = modes.back();
  } else if (!RunEvaluation(set, options, evaluation, subject, error)) {
    ReportError(subject, error + "; nothing evaluated");
    return kExitError;
  }
  // Scores of the single run, or of the last mode's run, feed the table, the plot and the
  // comparison count.
  CollectScores(evaluation, genuine, impostor);
  // Only a single-mode run prints the full report. With several modes, `rates` came from
  // CompareExactModes.
  if (modes.size() == 1) {
    rates = ComputeErrorRates(genuine, impostor);
    PrintEvaluationReport(dir, set, options, evaluation, rates);
  }

  EvaluationFiles files;
  files.csvPath = csvPath;
  files.plotPath = plotPath;
  files.comparisons = genuine.size() + impostor.size();
  // The CSV and SVG texts are built only when asked for, then written together by
  // WriteEvaluationFiles.
  if (csvPath != nullptr) files.csv = ScoreTableCsv(set, evaluation);
  if (plotPath != nullptr) {
    // Title like "fvc2002_db1_b, mode 4". The subtitle gives the genuine and impostor counts and
    // "9 of 10 fingers enrolled (failure to enroll 10.00 %)".
    const DetPlotLabels labels{FolderName(dir) + ", mode " + std::to_string(options.mode),
                               std::to_string(genuine.size()) + " genuine and " + std::to_string(impostor.size()) +
                                   " impostor comparisons; " + std::to_string(evaluation.enrolled.size()) + " of " +
                                   std::to_string(set.fingers.size()) + " fingers enrolled (failure to enroll " +
                                   FteText(set, evaluation) + ")"};
    files.svg = DetPlotSvg(rates, genuine.size(), impostor.size(), labels);
  }
  // The exit status is an error when writing either file fails.
  return WriteEvaluationFiles(files) ? kExitOk : kExitError;
}

}  // namespace

// Registers the evaluate command with its help text, option list and RunEvaluate as the handler.
const Command kEvaluateCommand{
    "evaluate",
    "measure accuracy and speed on a set of prints",
    "quorix evaluate SET_DIR [--matcher exact|pairs] [--protocol enroll|fvc] [--enroll K] [--threads N]\n"
    "                [--mode N|all] [--csv FILE] [--plot FILE.svg]",
    "Evaluates the library on SET_DIR, a folder of images named FINGER_IMPRESSION (101_1.pgm,\n"
    "101_2.pgm, ..., 110_8.pgm: the impressions of a finger share its name). Each finger is enrolled from its "
    "impressions in\n"
    "impression order, as many as enrollment needs (at least four) and at most K; a finger whose\n"
    "Template is not complete by then failed to enroll. Every impression not used for enrollment\n"
    "is then processed once and scored against every Template: against its own finger's Template\n"
    "a genuine comparison, against the others an impostor comparison. The scores are Verify's\n"
    "(IdentifyInit on the image, then IdentifyFind per Template, which gives the same score).\n"
    "Prints the failures to enroll, the counts, the equal error rate (FMR and FNMR interpolated\n"
    "linearly between the two adjacent score levels where they cross), the FNMR at the lowest\n"
    "threshold with no false match and at FMR 1 %, score histograms and timings. The threads only\n"
    "share out the work: every score is the same for any number of them.\n"
    "With --matcher pairs, the pair matcher compares FP codes instead: each finger is enrolled as\n"
    "the FP codes of its first K impressions (default 4; captures with too few minutiae are skipped\n"
    "and named), and every later impression is compared with every finger. --protocol fvc compares\n"
    "every two impressions of a finger (genuine) and the first impressions of every two fingers\n"
    "(impostor), and also reports the EER against every pair of impressions of two fingers.\n"
    "--mode all runs modes 1 to 4 and recommends a mode and a threshold for the sensor; --csv and\n"
    "--plot then hold the last mode's run (mode 4).\n",
    "  --matcher M  exact (default: Templates, the legacy scores) or pairs (FP codes)\n"
    "  --protocol P enroll (default) or fvc (with --matcher pairs)\n"
    "  --enroll K   offer each finger's first K impressions to enrollment (default 8; pairs: 4)\n"
    "  --threads N  worker threads, each with its own engine (default: the processors)\n"
    "  --csv FILE   write every score, one comparison a line:\n"
    "               probe,probe_finger,template_finger,comparison,score\n"
    "               (with --matcher pairs, the finger record's finger; with --protocol fvc, the\n"
    "               finger of the pair's second impression, and the comparison genuine, impostor\n"
    "               for first impressions or impostor_other for any other pair of two fingers)\n"
    "  --plot FILE  write the DET plot (FNMR against FMR on normal-deviate scales) as SVG\n",
    "  quorix evaluate prints/fvc2002_db1_b --csv scores.csv --plot det.svg\n"
    "  quorix evaluate prints/fvc2002_db1_b --matcher pairs --protocol fvc --mode all\n"
    "  quorix evaluate prints/fvc2002_db1_b --matcher pairs --mode 3 --csv pairs.csv\n",
    {kModeOption,
     {"--matcher", nullptr, true},
     {"--protocol", nullptr, true},
     {"--enroll", nullptr, true},
     kThreadsOption,
     {"--csv", nullptr, true},
     {"--plot", nullptr, true}},
    RunEvaluate,
};

}  // namespace quorix::tool
