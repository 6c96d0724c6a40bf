// quorix compare: the pair matcher's similarity of two prints, each an image, an FP code or a
// finger record; with a threshold, the decision in the exit status too. verify --matcher pairs
// runs the same comparison.
#include <cstdio>
#include <string>

#include "capture_resolution.h"
#include "commands.h"
#include "pair_prints.h"

namespace quorix::tool {

// All options are checked before any file is read, so a bad option gives a usage error without
// loading prints. The return value is the process exit status: kExitOk, kExitRejected or
// kExitError.
int ComparePrints(const Command& command, const Arguments& arguments) {
  if (arguments.positionals.size() != 2) return UsageError(command, "give two prints");
  int16_t mode = kDefaultMode;
  if (!ReadModeOption(command, arguments, mode)) return kExitError;
  int64_t threshold = -1;
  if (!ReadThresholdOption(command, arguments, threshold)) return kExitError;
  int ppi = kNativePpi;
  if (!ReadSensorDpiOption(command, arguments, ppi)) return kExitError;
  // Both prints go through this one engine, so an image input is turned into an FP code in the
  // same mode for each.
  FingerprintEngine engine(mode);
  PairPrint first, second;
  // The || short-circuits, so the second print is not loaded when the first fails.
  if (!LoadPairPrint(engine, arguments.positionals[0], ppi, first) ||
      !LoadPairPrint(engine, arguments.positionals[1], ppi, second)) {
    return kExitError;
  }
  PairComparer comparer;
  const Result<int> similarity = comparer.Compare(first.print, second.print);
  if (!similarity.ok()) {
    // A comparison failure is reported against the first path, whichever print caused it.
    ReportError(arguments.positionals[0], StatusMessage(similarity.status));
    return kExitError;
  }
  std::printf("%s (%s) against %s (%s): similarity %d of 100\n", arguments.positionals[0].c_str(), first.what.c_str(),
              arguments.positionals[1].c_str(), second.what.c_str(), similarity.value);
  // -1 is ReadThresholdOption's value for "no threshold": the reference thresholds are printed and
  // the exit status stays 0.
  if (threshold < 0) {
    std::printf("thresholds measured on the shared sets: %d for FMR 1 %%, %d for 0.1 %%, %d for 0.01 %%\n",
                kPairThresholdFmr100, kPairThresholdFmr1000, kPairThresholdFmr10000);
    return kExitOk;
  }
  // The test is inclusive: a similarity of 31 against --threshold 31 exits 0, and 30 exits 1.
  const bool accepted = similarity.value >= threshold;
  std::printf("%s (similarity %d %s threshold %lld)\n", accepted ? "accepted" : "rejected", similarity.value,
              accepted ? ">=" : "<", static_cast<long long>(threshold));
  return accepted ? kExitOk : kExitRejected;
}

// --help is not listed here because ParseArguments handles it for every command.
const Command kCompareCommand{
    "compare",
    "pair-matcher similarity of two prints (images, FP codes, finger records)",
    "quorix compare PRINT PRINT [--threshold S] [--mode N] [--dpi N]",
    "Compares two prints with the pair matcher: each is an image (made into an FP code in the\n"
    "mode given), an FP code (from 'quorix extract -o') or a finger record (.qfr, from 'quorix\n"
    "enroll --keep-captures', compared as its best capture); ISO/IEC 19794-2, ANSI INCITS 378 and\n"
    "NIST .xyt minutiae records are taken as FP codes. Prints the similarity 0..100: the\n"
    "edges between paired minutiae that agree, per minutia of the area both prints share. It does\n"
    "not depend on where the finger lay or how it was turned. With --threshold: exit status 0\n"
    "when the similarity is at least S (accepted), 1 when below, 2 on an error. Thresholds\n"
    "measured on the shared sets: 23 (FMR 1 %), 31 (0.1 %), 39 (0.01 %).\n",
    "  --threshold S  accept similarities of at least S (0 to 100)\n"
    "  --dpi N        the sensor's resolution (200 to 2000 ppi, default 500): images are\n"
    "                 resampled to 500 ppi before processing\n",
    "  quorix compare 101_1.pgm 101_2.pgm\n"
    "  quorix compare codes/101_7.fpc 101.qfr --threshold 31\n",
    {kModeOption, {"--threshold", nullptr, true}, kDpiOption},
    ComparePrints,
};

}  // namespace quorix::tool
