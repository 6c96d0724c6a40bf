// The finger records of the folder are read and prepared into an in-memory gallery (each under its
// file name), then searched once with the prepared probe: the ranking is the gallery's, highest
// similarity first and equal similarities by file name, the same for any number of threads.
#include "identify_pairs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "cli.h"
#include "file_io.h"
#include "folder_listing.h"
#include "pair_prints.h"
#include "quorix/gallery.hpp"
#include "records.h"

namespace quorix::tool {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

int IdentifyPairsInFolder(const std::string& probePath, const std::string& dir, int16_t mode, std::size_t top,
                          int threads) {
  FingerprintEngine engine(mode);
  PairPrint probe;
  std::vector<std::filesystem::path> files;
  if (!LoadPairPrint(engine, probePath, probe) ||
      !ListFolderFiles(dir, kFingerRecordExtension,
                       "no finger records (*.qfr) in this folder: make them with 'quorix enroll --keep-captures'",
                       files)) {
    return kExitError;
  }

  Gallery gallery;
  std::size_t failed = 0;
  const Clock::time_point readStart = Clock::now();
  for (const std::filesystem::path& file : files) {
    std::vector<uint8_t> bytes;
    std::string error;
    Status status = Status::Ok;
    if (!ReadWholeFile(file.string(), bytes, error)) {
      ReportError(file.string(), error);
    } else if ((status = gallery.AddPairRecord(file.filename().string(), bytes)) != Status::Ok) {
      ReportError(file.string(), std::string("not a sound finger record: ") + StatusMessage(status));
    } else {
      continue;
    }
    ++failed;
  }
  const double readSeconds = Seconds(readStart, Clock::now());
  const Clock::time_point searchStart = Clock::now();
  const Result<std::vector<GalleryMatch>> ranked = gallery.IdentifyPairs(probe.print, gallery.pairSize(), threads);
  const double searchSeconds = Seconds(searchStart, Clock::now());
  if (!ranked.ok()) {
    ReportError(dir, std::string(StatusMessage(ranked.status)));
    return kExitError;
  }

  std::printf("Probe %s: %s\n", probePath.c_str(), probe.what.c_str());
  std::printf("Gallery %s: %zu finger records, compared with the pair matcher (similarity 0..100)\n", dir.c_str(),
              files.size());
  const std::size_t shown = top == 0 ? ranked.value.size() : std::min(ranked.value.size(), top);
  if (shown > 0) std::printf("rank  similarity  finger record\n");
  for (std::size_t r = 0; r < shown; ++r) {
    std::printf("%4zu  %10d  %s\n", r + 1, ranked.value[r].score, ranked.value[r].id.c_str());
  }
  if (shown < ranked.value.size()) {
    std::printf("(%zu more with lower or equal similarities; --top 0 lists all)\n", ranked.value.size() - shown);
  }
  std::printf("thresholds measured on the shared sets: %d for FMR 1 %%, %d for 0.1 %%, %d for 0.01 %%\n",
              kPairThresholdFmr100, kPairThresholdFmr1000, kPairThresholdFmr10000);
  std::printf("%zu finger records read and prepared in %.3f s, compared in %.3f s (%.0f per second) on %d %s\n",
              gallery.pairSize(), readSeconds, searchSeconds,
              searchSeconds > 0.0 ? static_cast<double>(ranked.value.size()) / searchSeconds : 0.0, threads,
              threads == 1 ? "thread" : "threads");
  if (failed == 0) return kExitOk;
  ReportError(dir, std::to_string(failed) + " of " + std::to_string(files.size()) +
                       " finger records could not be read (see above) and are not ranked");
  return kExitError;
}

}  // namespace quorix::tool
