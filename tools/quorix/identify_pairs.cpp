// The finger records of the folder are read and prepared into an in-memory gallery (each under its
// file name), or those of a gallery file loaded into one (each under its enrollee's id), then
// searched once with the prepared probe: the ranking is the gallery's, highest similarity first and
// equal similarities by name, the same for any number of threads.
#include "identify_pairs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "cli.h"
#include "file_io.h"
#include "folder_listing.h"
#include "gallery_opening.h"
#include "pair_prints.h"
#include "quorix/gallery.hpp"
#include "records.h"

namespace quorix::tool {

namespace {

using Clock = std::chrono::steady_clock;

// Seconds between two steady-clock points.
double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Searches the gallery's prints once and prints the ranking; `gallery` names where the prints came
// from and `loaded` how long reading and preparing them took. False after reporting a failure.
bool SearchAndPrint(const std::string& probePath, const PairPrint& probe, const Gallery& gallery,
                    const std::string& source, const std::string& loaded, std::size_t top, int threads) {
  const Clock::time_point searchStart = Clock::now();
  // It asks for as many matches as the gallery holds, so the ranking is complete; the `top` cut is
  // made only when printing, and the count of unlisted records comes from this full list.
  const Result<std::vector<GalleryMatch>> ranked = gallery.IdentifyPairs(probe.print, gallery.pairSize(), threads);
  const double searchSeconds = Seconds(searchStart, Clock::now());
  if (!ranked.ok()) {
    ReportError(source, std::string(StatusMessage(ranked.status)));
    return false;
  }
  std::printf("Probe %s: %s\n", probePath.c_str(), probe.what.c_str());
  std::printf("Gallery %s: %zu finger records, compared with the pair matcher (similarity 0..100)\n", source.c_str(),
              gallery.pairSize());
  // Clamped to the ranking's length: with 40 ranked, top 10 shows 10, top 100 shows 40, and top 0
  // shows all 40.
  const std::size_t shown = top == 0 ? ranked.value.size() : std::min(ranked.value.size(), top);
  if (shown > 0) std::printf("rank  similarity  finger record\n");
  for (std::size_t r = 0; r < shown; ++r) {
    std::printf("%4zu  %10d  %s\n", r + 1, ranked.value[r].score, ranked.value[r].id.c_str());
  }
  if (shown < ranked.value.size()) {
    std::printf("(%zu more with lower or equal similarities; --top 0 lists all)\n", ranked.value.size() - shown);
  }
  // The similarity thresholds are printed as fixed constants so the reader can judge the listed
  // similarities against them.
  std::printf("thresholds measured on the shared sets: %d for FMR 1 %%, %d for 0.1 %%, %d for 0.01 %%\n",
              kPairThresholdFmr100, kPairThresholdFmr1000, kPairThresholdFmr10000);
  // The rate divides by the search time only when it is above zero, so a search too fast to
  // measure shows 0 per second.
  std::printf("%zu finger records %s, compared in %.3f s (%.0f per second) on %d %s\n", gallery.pairSize(),
              loaded.c_str(), searchSeconds,
              searchSeconds > 0.0 ? static_cast<double>(ranked.value.size()) / searchSeconds : 0.0, threads,
              threads == 1 ? "thread" : "threads");
  return true;
}

// Three decimals in a fixed buffer, for example 1.23456 becomes "1.235 s".
std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

}  // namespace

int IdentifyPairsInFolder(const std::string& probePath, int ppi, const std::string& dir, int16_t mode, std::size_t top,
                          int threads) {
  FingerprintEngine engine(mode);
  PairPrint probe;
  std::vector<std::filesystem::path> files;
  // Short-circuit order: the folder is listed only if the probe loaded, and either failure has
  // already been reported when the error is returned.
  if (!LoadPairPrint(engine, probePath, ppi, probe) ||
      !ListFolderFiles(dir, kFingerRecordExtension,
                       "no finger records (*.qfr) in this folder: make them with 'quorix enroll --keep-captures'",
                       files)) {
    return kExitError;
  }

  Gallery gallery;
  std::size_t failed = 0;
  const Clock::time_point readStart = Clock::now();
  // Each file is read whole and added under its file name, not its full path. A failure is
  // reported and counted, and the loop goes on with the next file.
  for (const std::filesystem::path& file : files) {
    std::vector<uint8_t> bytes;
    std::string error;
    Status status = Status::Ok;
    if (!ReadWholeFile(file.string(), bytes, error)) {
      ReportError(file.string(), error);
    } else if ((status = gallery.AddPairRecord(file.filename().string(), bytes)) != Status::Ok) {
      ReportError(file.string(), std::string("not a sound finger record: ") + StatusMessage(status));
    } else {
      // Only an added record skips the failure count below.
      continue;
    }
    ++failed;
  }
  // This one time covers both reading the files and preparing them into the gallery.
  const double readSeconds = Seconds(readStart, Clock::now());
  // The search runs over whatever records were added, even when some files failed.
  if (!SearchAndPrint(probePath, probe, gallery, dir, "read and prepared in " + SecondsText(readSeconds), top,
                      threads)) {
    return kExitError;
  }
  // For example, with 2 of 30 files refused, the ranking of the other 28 is still printed, but the
  // run ends with an error naming "2 of 30".
  if (failed == 0) return kExitOk;
  ReportError(dir, std::to_string(failed) + " of " + std::to_string(files.size()) +
                       " finger records could not be read (see above) and are not ranked");
  return kExitError;
}

int IdentifyPairsInGalleryFile(const std::string& probePath, int ppi, const std::string& galleryPath, int16_t mode,
                               std::size_t top, int threads) {
  FingerprintEngine engine(mode);
  PairPrint probe;
  if (!LoadPairPrint(engine, probePath, ppi, probe)) return kExitError;
  GalleryFile file;
  if (!OpenGalleryFile(galleryPath, true, file)) return kExitError;
  Gallery gallery;
  const Clock::time_point loadStart = Clock::now();
  // On success the result reports two counts: enrollees refused because their stored captures were
  // damaged, and enrollees stored without their captures' FP codes.
  const Result<PairRecordsLoaded> loaded = gallery.LoadPairRecords(file, threads);
  const double loadSeconds = Seconds(loadStart, Clock::now());
  if (!loaded.ok()) {
    ReportError(galleryPath, file.message().empty() ? StatusMessage(loaded.status) : file.message());
    return kExitError;
  }
  if (loaded.value.refused > 0) {
    ReportError(galleryPath, std::to_string(loaded.value.refused) +
                                 " enrollee(s) with damaged stored captures left out; the first: " + file.message());
  }
  // Enrollees kept without captures get only a note, since nothing is wrong with them; they do not
  // change the exit status.
  if (loaded.value.withoutCaptures > 0) {
    ReportNote(galleryPath, std::to_string(loaded.value.withoutCaptures) +
                                " enrollee(s) stored without their captures' FP codes, not searched (enroll with "
                                "--keep-captures to keep them)");
  }
  // Refused when no enrollee has captures to compare, even if the gallery holds Templates.
  if (gallery.pairSize() == 0) {
    ReportError(galleryPath,
                "the gallery holds no captures' FP codes: enroll with 'quorix enroll ... --keep-captures --gallery'");
    return kExitError;
  }
  if (!SearchAndPrint(probePath, probe, gallery, galleryPath, "loaded and prepared in " + SecondsText(loadSeconds), top,
                      threads)) {
    return kExitError;
  }
  // Only refused enrollees make the run fail; enrollees without captures do not.
  return loaded.value.refused == 0 ? kExitOk : kExitError;
}

}  // namespace quorix::tool
