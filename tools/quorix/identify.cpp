// quorix identify: one probe against a whole gallery of Templates, ranked. An image probe is
// processed once per worker thread (IdentifyInit on the worker's own engine), then each Template
// costs one IdentifyFind; an FP code probe is scored with VerifyFPCode per Template.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "capture_resolution.h"
#include "commands.h"
#include "file_io.h"
#include "folder_listing.h"
#include "identify_gallery.h"
#include "identify_pairs.h"
#include "image_io.h"
#include "pair_prints.h"
#include "parallel_tasks.h"
#include "probe_file.h"
#include "progress.h"
#include "records.h"

namespace quorix::tool {

namespace {

using Clock = std::chrono::steady_clock;

// The number of ranked Templates printed when --top is not given; --top 0 prints the whole
// ranking.
constexpr int64_t kDefaultTop = 10;
// Every worker processes the probe image once, which costs about as much as reading and scoring a
// hundred Templates: small galleries get fewer workers than asked for.
constexpr std::size_t kTemplatesPerWorker = 64;

// One Template as it moves through a run: its path from the listing, its bytes after the read
// phase, then a score or a problem. After scoring, an entry whose problem is empty has a score.
struct GalleryEntry {
  std::string name;  // file name in the gallery
  std::string path;
  std::vector<uint8_t> templ;
  // -1 means not scored; only entries whose problem is empty are ranked, so this value is never
  // printed.
  int score = -1;
  std::string problem;  // why it has no score
};

// The engines of the workers; an image probe is processed once on each before its first Template.
struct Workers {
  // One engine per worker, built with the chosen mode; ScoreEntry picks the engine by the worker
  // number its task is given.
  std::vector<FingerprintEngine> engines;
  // char rather than bool because std::vector<bool> packs its flags into shared bytes, and workers
  // writing their own flags at once would then touch the same memory.
  std::vector<char> prepared;  // one flag per worker, written only by that worker
};

struct Timings {
  // Measured only for an image probe; it stays 0 for an FP code probe and is printed only for
  // images.
  double probeMilliseconds = 0.0;  // the first engine's IdentifyInit
  double readSeconds = 0.0;
  double scoreSeconds = 0.0;
};

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The *.tpl files of the folder (not its subfolders), by name; false after reporting a problem.
bool ListGallery(const std::string& dir, std::vector<GalleryEntry>& gallery) {
  std::vector<std::filesystem::path> files;
  // ListFolderFiles reports its own problems and returns the files sorted by path, which puts the
  // gallery in name order and so breaks ties in the ranking.
  if (!ListFolderFiles(dir, kTemplateExtension,
                       "no Template files (*.tpl) in this folder: make them with 'quorix enroll'", files)) {
    return false;
  }
  for (const std::filesystem::path& file : files) {
    GalleryEntry entry;
    // The bare file name is what the ranking prints; the full path is kept for reading and for
    // naming the file in error messages.
    entry.name = file.filename().string();
    entry.path = file.string();
    gallery.push_back(std::move(entry));
  }
  return true;
}

void ScoreEntry(Workers& workers, int worker, const Probe& probe, GalleryEntry& entry) {
  // An entry whose Template could not be read keeps that problem and gets no score.
  if (!entry.problem.empty()) return;
  FingerprintEngine& engine = workers.engines[worker];
  // Engine 0 was prepared in ScoreGallery; any other engine processes the probe image on its first
  // Template. The flag is set before the call, so each engine tries this only once.
  if (probe.isImage && !workers.prepared[worker]) {
    workers.prepared[worker] = 1;
    const Status status = engine.IdentifyInit(probe.image.image.view());
    if (status != Status::Ok) {
      entry.problem = "the probe could not be processed: " + ProcessingProblem(status);
      return;
    }
  }
  // An image probe was processed already, so each Template costs one IdentifyFind; an FP code
  // probe is passed in full to VerifyFPCode for every Template.
  const Result<int> score =
      probe.isImage ? engine.IdentifyFind(entry.templ) : engine.VerifyFPCode(probe.fpCode, entry.templ);
  if (score.ok()) {
    entry.score = score.value;
  } else {
    entry.problem = ProcessingProblem(score.status);
  }
}

// Reads and checks every Template, then scores the sound ones; false after reporting a probe that
// the library cannot process.
bool ScoreGallery(const std::string& probePath, Probe& probe, std::vector<GalleryEntry>& gallery, int threads,
                  int16_t mode, int& workerCount, Timings& timings) {
  // Rounds up: one worker per 64 Templates or part of them. With 130 Templates the limit is 3, so
  // --threads 8 runs 3 workers. The listing is never empty, so the limit is at least 1.
  const std::size_t workerLimit = (gallery.size() + kTemplatesPerWorker - 1) / kTemplatesPerWorker;
  workerCount = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), workerLimit));
  Workers workers;
  for (int i = 0; i < workerCount; ++i) workers.engines.emplace_back(mode);
  workers.prepared.assign(static_cast<std::size_t>(workerCount), 0);
  // The first engine processes the probe here, so that a failure is reported once, before any work.
  if (probe.isImage) {
    const Clock::time_point start = Clock::now();
    // This runs on the calling thread before any worker starts, and its time is the probe time
    // printed at the end.
    const Status status = workers.engines[0].IdentifyInit(probe.image.image.view());
    timings.probeMilliseconds = Seconds(start, Clock::now()) * 1000.0;
    if (status != Status::Ok) {
      ReportError(probePath, ProcessingProblem(status));
      return false;
    }
    // The minutiae count that PrintRanking shows is read from engine 0 once it holds the processed
    // probe.
    probe.minutiae = workers.engines[0].Minutiae().size();
    // Marks engine 0 as prepared, so that ScoreEntry does not process the probe on it again.
    workers.prepared[0] = 1;
  }
  const std::string count = std::to_string(gallery.size());
  ProgressBar bar = StartProgress("reading " + count + " Templates", gallery.size());
  // Every Template is read before any is scored, so read and score times are measured apart. A
  // failed read leaves its reason in entry.problem, which is what ScoreEntry and the ranking
  // check, so the return value is not needed here.
  timings.readSeconds = RunProgressPhase(bar, gallery.size(), workerCount, [&](int, std::size_t i) {
    GalleryEntry& entry = gallery[i];
    LoadTemplateFile(entry.path, entry.templ, entry.problem);
  });
  NextProgressPhase(bar, "scoring " + count + " Templates", gallery.size());
  timings.scoreSeconds = RunProgressPhase(bar, gallery.size(), workerCount, [&](int worker, std::size_t i) {
    ScoreEntry(workers, worker, probe, gallery[i]);
  });
  EndProgress(bar);
  return true;
}

void PrintRanking(const std::string& probePath, const Probe& probe, const std::string& dir,
                  const std::vector<const GalleryEntry*>& ranked, std::size_t gallerySize, std::size_t top) {
  if (probe.isImage) {
    std::printf("Probe %s: an image with %zu minutiae, processed once per thread (IdentifyInit)\n", probePath.c_str(),
                probe.minutiae);
    std::printf("Gallery %s: %zu Templates, each scored with IdentifyFind (the score Verify gives)\n", dir.c_str(),
                gallerySize);
  } else {
    std::printf("Probe %s: an FP code with %zu minutiae\n", probePath.c_str(), probe.minutiae);
    std::printf("Gallery %s: %zu Templates, each scored with VerifyFPCode\n", dir.c_str(), gallerySize);
  }
  // With --top 0 every ranked entry is shown; otherwise at most top. For example, 25 ranked with
  // --top 10 shows 10 and notes 15 more.
  const std::size_t shown = top == 0 ? ranked.size() : std::min(ranked.size(), top);
  if (shown > 0) std::printf("rank  score  Template\n");
  for (std::size_t r = 0; r < shown; ++r) {
    std::printf("%4zu  %5d  %s\n", r + 1, ranked[r]->score, ranked[r]->name.c_str());
  }
  if (shown < ranked.size()) {
    std::printf("(%zu more with lower or equal scores; --top 0 lists all)\n", ranked.size() - shown);
  }
}

// Checks the shape of the arguments and reads every option, then hands pair matching and gallery
// files to their own functions. Only an exact search of a folder is done here.
int RunIdentify(const Command& command, const Arguments& arguments) {
  const std::string* galleryFile = arguments.Value("--gallery");
  // Without --gallery the positionals are exactly PROBE and GALLERY_DIR; with it, only PROBE.
  if (galleryFile == nullptr && arguments.positionals.size() != 2) {
    return UsageError(command, "give a PROBE and a GALLERY_DIR (or --gallery G.db)");
  }
  if (galleryFile != nullptr && arguments.positionals.size() != 1) {
    return UsageError(command, "with --gallery give only the PROBE");
  }
  int16_t mode = kDefaultMode;
  if (!ReadModeOption(command, arguments, mode)) return kExitError;
  int64_t top = kDefaultTop;
  const std::string* topText = arguments.Value("--top");
  // The bounds 0..INT32_MAX keep top non-negative, so the casts to std::size_t below keep its
  // value.
  if (topText != nullptr && !ParseInteger(*topText, 0, INT32_MAX, top)) {
    return UsageError(command, "--top takes a whole number (0 for all), not '" + *topText + "'");
  }
  int threads = 1;
  if (!ReadThreadsOption(command, arguments, threads)) return kExitError;
  bool pairs = false;
  if (!ReadMatcherOption(command, arguments, pairs)) return kExitError;
  int ppi = kNativePpi;
  if (!ReadSensorDpiOption(command, arguments, ppi)) return kExitError;
  const std::string& probePath = arguments.positionals[0];
  // There are four routes: pairs with a gallery file, pairs with a folder, exact with a gallery
  // file, and exact with a folder, which is the code below.
  if (pairs && galleryFile != nullptr) {
    return IdentifyPairsInGalleryFile(probePath, ppi, *galleryFile, mode, static_cast<std::size_t>(top), threads);
  }
  if (pairs)
    return IdentifyPairsInFolder(probePath, ppi, arguments.positionals[1], mode, static_cast<std::size_t>(top),
                                 threads);
  if (galleryFile != nullptr) {
    return IdentifyInGalleryFile(probePath, ppi, *galleryFile, mode, static_cast<std::size_t>(top), threads);
  }
  const std::string& dir = arguments.positionals[1];
  Probe probe;
  std::vector<GalleryEntry> gallery;
  // The probe is loaded before the folder is listed, so a probe that cannot be read is reported
  // first and no Template is read.
  if (!LoadProbe(probePath, ppi, probe) || !ListGallery(dir, gallery)) return kExitError;
  int workers = 1;
  Timings timings;
  if (!ScoreGallery(probePath, probe, gallery, threads, mode, workers, timings)) return kExitError;

  // Failed entries are named on standard error and counted, and only scored entries are ranked, as
  // pointers into the gallery.
  std::vector<const GalleryEntry*> ranked;
  std::size_t failed = 0;
  for (const GalleryEntry& entry : gallery) {
    if (entry.problem.empty()) {
      ranked.push_back(&entry);
    } else {
      ReportError(entry.path, entry.problem);
      ++failed;
    }
  }
  // The gallery is in name order, so a stable sort leaves equal scores by name.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const GalleryEntry* a, const GalleryEntry* b) { return a->score > b->score; });
  PrintRanking(probePath, probe, dir, ranked, gallery.size(), static_cast<std::size_t>(top));
  // The rate counts only scored Templates over the scoring time; a time of zero prints 0 rather
  // than dividing by it.
  std::printf("%zu Templates read in %.3f s and scored in %.3f s (%.0f per second) on %d %s", gallery.size(),
              timings.readSeconds, timings.scoreSeconds,
              timings.scoreSeconds > 0.0 ? ranked.size() / timings.scoreSeconds : 0.0, workers,
              workers == 1 ? "thread" : "threads");
  if (probe.isImage) std::printf("; probe processed in %.1f ms", timings.probeMilliseconds);
  std::printf("\n");
  // The ranking has been printed, but the run still exits with an error when any Template could
  // not be scored.
  if (failed == 0) return kExitOk;
  ReportError(dir, std::to_string(failed) + " of " + std::to_string(gallery.size()) +
                       " Templates could not be scored (see above) and are not ranked");
  return kExitError;
}

}  // namespace

// Describes identify: its usage and help text, the options RunIdentify reads, and RunIdentify as
// the function that runs it.
const Command kIdentifyCommand{
    "identify",
    "rank a gallery of Templates against a probe",
    "quorix identify PROBE GALLERY_DIR | PROBE --gallery G.db  [--top K] [--threads N] [--mode N] "
    "[--matcher exact|pairs] [--dpi N]",
    "Scores PROBE, an image or an FP code file, against every Template (*.tpl) in GALLERY_DIR\n"
    "(not its subfolders) and lists the best K, highest score first, equal scores by file name.\n"
    "An image is processed once per thread (IdentifyInit) and each Template then scored with\n"
    "IdentifyFind, which gives the score Verify gives; an FP code is scored with VerifyFPCode.\n"
    "ISO/IEC 19794-2, ANSI INCITS 378 and NIST .xyt minutiae records are taken as FP codes.\n"
    "The threads only share out the work: the ranking is the same for any number of them. A\n"
    "Template that cannot be read or is damaged is named on standard error and left out of the\n"
    "ranking; the exit status is then 2.\n"
    "With --gallery the Templates come from a gallery file (quorix gallery): it is loaded into\n"
    "memory, and the ids it stores name the candidates.\n"
    "With --matcher pairs the probe (an image, an FP code or a finger record) is compared with the\n"
    "pair matcher against every finger record (*.qfr, from 'quorix enroll --keep-captures') in\n"
    "GALLERY_DIR, and the similarities (0..100) are ranked, equal ones by file name; with --gallery\n"
    "too, against the finger record of every enrollee stored with its captures' FP codes ('quorix\n"
    "enroll --keep-captures --gallery'), ranked by id (enrollees stored without them are counted).\n",
    "  --gallery G.db  search the Templates of this gallery file instead of a folder\n"
    "  --top K      list the K best (default 10; 0 lists all)\n"
    "  --threads N  worker threads, each with its own engine (default: the processors; at\n"
    "               most one per 64 Templates, since each processes the probe image once)\n"
    "  --matcher M  exact (default: Templates, the classic scores) or pairs (finger records)\n"
    "  --dpi N      the probe sensor's resolution (200 to 2000 ppi, default 500): an image is\n"
    "               resampled to 500 ppi before processing\n",
    "  quorix identify 101_8.pgm gallery/ --top 5\n"
    "  quorix identify 101_8.pgm gallery/ --matcher pairs\n"
    "  quorix identify 101_8.pgm --gallery people.db --matcher pairs\n",
    {kModeOption, {"--top", nullptr, true}, kThreadsOption, {"--gallery", nullptr, true}, kMatcherOption, kDpiOption},
    RunIdentify,
};

}  // namespace quorix::tool
