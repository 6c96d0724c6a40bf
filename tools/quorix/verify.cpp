// quorix verify: the score of a probe (an image or a stored FP code) against a Template, and with
// a threshold the decision, in the exit status too.
#include <cstdio>
#include <string>

#include "capture_resolution.h"
#include "commands.h"
#include "file_io.h"
#include "image_io.h"
#include "pair_prints.h"
#include "record_formats.h"
#include "records.h"

namespace quorix::tool {

namespace {

// The count the score formula divides by.
constexpr int kTemplateMinutiae = 12;

// The score is (minutiae found) x 100 / 12, truncated; each count gives a different score.
int MinutiaeFound(int score) {
  // Tries each count in turn. For example, score 25 is matched at found = 3, since 300 / 12 = 25.
  // The steps of about 8.3 points keep every count's score distinct.
  for (int found = 0; found <= kTemplateMinutiae; ++found) {
    if (found * 100 / kTemplateMinutiae == score) return found;
  }
  // Returned for a score the formula never produces, such as 26; the caller prints it as is.
  return -1;
}

// Scores the probe; false after reporting why it could not.
bool ScoreProbe(FingerprintEngine& engine, const std::string& path, int ppi, std::span<const uint8_t> templ,
                int& score) {
  // Decides between image and FP code, rejects a Template given as the probe, and reports each
  // failure itself, so the caller only returns kExitError.
  std::vector<uint8_t> bytes;
  if (!ReadPrintOrRecord(path, bytes)) return false;
  const RecordKind kind = GuessRecordKind(path, bytes);
  Result<int> result;
  if (kind == RecordKind::Template) {
    ReportError(path, "this is a Template; verify takes an image or an FP code first and the Template second");
    return false;
  }
  // An Unknown file that does not look like an image is tried as an FP code. Only a failure on a
  // file identified as an FP code shows the detailed problem; other files get the general message.
  if (kind == RecordKind::FPCode || !LooksLikeImage(path, bytes)) {
    const std::string problem = FPCodeProblem(InspectFPCode(bytes));
    if (!problem.empty()) {
      ReportError(path, kind == RecordKind::FPCode ? problem : "neither an image nor a minutiae record");
      return false;
    }
    // Both branches set `result`, so a single status check below covers both the FP code and the
    // image paths.
    result = engine.VerifyFPCode(bytes, templ);
  } else {
    LoadedImage loaded;
    std::string error;
    // The image is loaded at the probe's stated resolution given by --dpi.
    if (!LoadCapture(path, ppi, loaded, error)) {
      ReportError(path, error);
      return false;
    }
    if (!loaded.notice.empty()) ReportNote(path, loaded.notice);
    result = engine.Verify(loaded.image.view(), templ);
  }
  if (!result.ok()) {
    ReportError(path, ProcessingProblem(result.status));
    return false;
  }
  score = result.value;
  return true;
}

int RunVerify(const Command& command, const Arguments& arguments) {
  bool pairs = false;
  // The matcher is read first because the pairs matcher hands the whole command to ComparePrints,
  // which applies its own argument rules.
  if (!ReadMatcherOption(command, arguments, pairs)) return kExitError;
  if (pairs) return ComparePrints(command, arguments);
  if (arguments.positionals.size() != 2) return UsageError(command, "give a PROBE and a TEMPLATE");
  int16_t mode = kDefaultMode;
  if (!ReadModeOption(command, arguments, mode)) return kExitError;
  // -1 means no --threshold was given; only then does the score alone decide the exit status, as
  // kExitOk.
  int64_t threshold = -1;
  if (!ReadThresholdOption(command, arguments, threshold)) return kExitError;
  int ppi = kNativePpi;
  if (!ReadSensorDpiOption(command, arguments, ppi)) return kExitError;
  const std::string& probe = arguments.positionals[0];
  const std::string& templatePath = arguments.positionals[1];
  std::vector<uint8_t> templ;
  std::string error;
  // The Template is loaded and checked before the probe, so a bad Template is reported without
  // processing the probe.
  if (!LoadTemplateFile(templatePath, templ, error)) {
    ReportError(templatePath, error);
    return kExitError;
  }
  FingerprintEngine engine(mode);
  int score = 0;
  if (!ScoreProbe(engine, probe, ppi, templ, score)) return kExitError;
  std::printf("%s against %s: score %d of 100 (%d of the Template's 12 minutiae found)\n", probe.c_str(),
              templatePath.c_str(), score, MinutiaeFound(score));
  if (threshold < 0) return kExitOk;
  // The threshold is inclusive. For example, score 25 with threshold 25 is accepted, while score
  // 16 is rejected and returns kExitRejected.
  const bool accepted = score >= threshold;
  std::printf("%s (score %d %s threshold %lld)\n", accepted ? "accepted" : "rejected", score, accepted ? ">=" : "<",
              static_cast<long long>(threshold));
  return accepted ? kExitOk : kExitRejected;
}

}  // namespace

// The help text gives the exit statuses 0, 1 and 2 and the resolution range in words; they must be
// kept in step with the values the code uses.
const Command kVerifyCommand{
    "verify",
    "score a probe image or FP code against a Template",
    "quorix verify PROBE TEMPLATE [--threshold S] [--mode N] [--matcher exact|pairs] [--dpi N]",
    "Scores PROBE, an image or an FP code file (from 'quorix extract -o'), against TEMPLATE: the\n"
    "(ISO/IEC 19794-2, ANSI INCITS 378 and NIST .xyt minutiae records are taken as FP codes)\n"
    "percentage 0..100 of the Template's twelve minutiae found again in the probe. The library\n"
    "applies no threshold; with --threshold the tool does: exit status 0 when the score is at\n"
    "least S (accepted), 1 when below (rejected), 2 on an error.\n"
    "With --matcher pairs, TEMPLATE is a finger record (.qfr) or an FP code instead, and the\n"
    "pair matcher's similarity is printed (as 'quorix compare').\n",
    "  --threshold S  accept scores of at least S (0 to 100)\n"
    "  --matcher M    exact (default: the Template's score) or pairs (a finger record)\n"
    "  --dpi N        the probe sensor's resolution (200 to 2000 ppi, default 500): an image is\n"
    "                 resampled to 500 ppi before processing\n",
    "  quorix verify 101_7.pgm 101.tpl --threshold 25\n"
    "  quorix verify codes/101_7.fpc 101.tpl\n",
    {kModeOption, {"--threshold", nullptr, true}, kMatcherOption, kDpiOption},
    RunVerify,
};

}  // namespace quorix::tool
