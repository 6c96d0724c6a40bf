// quorix identify PROBE --gallery G.db: the gallery file loaded into memory, the probe processed
// once, every Template scored (IdentifyFind's score for an image, VerifyFPCode's for an FP code)
// and the best K listed, equal scores by id.
#include <chrono>
#include <cstdio>
#include <string>

#include "gallery_opening.h"
#include "identify_gallery.h"
#include "parallel_tasks.h"
#include "probe_file.h"
#include "records.h"

namespace quorix::tool {

namespace {

using Clock = std::chrono::steady_clock;

// Seconds elapsed on the steady clock, which never jumps with changes to the system clock, so
// timings stay meaningful.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

// The probe is loaded before the gallery file is opened, so an unreadable probe ends the run with
// an error before the gallery is touched.
int IdentifyInGalleryFile(const std::string& probePath, int ppi, const std::string& galleryPath, int16_t mode,
                          std::size_t top, int threads) {
  Probe probe;
  if (!LoadProbe(probePath, ppi, probe)) return kExitError;
  GalleryFile file;
  if (!OpenGalleryFile(galleryPath, true, file)) return kExitError;
  Gallery gallery;
  const Clock::time_point loadStart = Clock::now();
  // On success the value counts the stored Templates that were damaged and skipped; the rest are
  // in `gallery`.
  const Result<std::size_t> loaded = gallery.Load(file, threads);
  const double loadSeconds = SecondsSince(loadStart);
  if (!loaded.ok()) {
    // The gallery file's own message is more specific, so it is preferred; the status text is used
    // only when the file left none.
    ReportError(galleryPath, file.message().empty() ? StatusMessage(loaded.status) : file.message());
    return kExitError;
  }
  // Damaged Templates are reported but do not stop the search over the others; the final exit
  // status still reflects them.
  if (loaded.value > 0) {
    ReportError(galleryPath, std::to_string(loaded.value) +
                                 " stored Template(s) damaged and left out; the first: " + file.message());
  }
  // Refused whether the gallery was stored empty or every Template in it was damaged.
  if (gallery.size() == 0) {
    ReportError(galleryPath, "the gallery holds no Template: add some with 'quorix enroll ... --gallery'");
    return kExitError;
  }

  FingerprintEngine engine(mode);
  GalleryProbe galleryProbe(engine);
  const Clock::time_point probeStart = Clock::now();
  // The probe is prepared once here, so each Template is scored against the same prepared probe.
  const Status prepared =
      probe.isImage ? galleryProbe.Prepare(probe.image.image.view()) : galleryProbe.PrepareFPCode(probe.fpCode);
  const double probeMilliseconds = SecondsSince(probeStart) * 1000.0;
  if (prepared != Status::Ok) {
    ReportError(probePath, ProcessingProblem(prepared));
    return kExitError;
  }
  // A `top` of 0 asks for the whole gallery: with 500 Templates, top 0 gives 500 and top 10 gives
  // 10.
  const std::size_t shown = top == 0 ? gallery.size() : top;
  const Clock::time_point scoreStart = Clock::now();
  const Result<std::vector<GalleryMatch>> found = gallery.Identify(galleryProbe, shown, threads);
  const double scoreSeconds = SecondsSince(scoreStart);
  if (!found.ok()) {
    ReportError(galleryPath, ProcessingProblem(found.status));
    return kExitError;
  }

  if (probe.isImage) {
    std::printf("Probe %s: an image, processed once (IdentifyInit) in %.1f ms\n", probePath.c_str(), probeMilliseconds);
  } else {
    std::printf("Probe %s: an FP code with %zu minutiae\n", probePath.c_str(), probe.minutiae);
  }
  std::printf("Gallery %s: %zu Templates loaded in %.3f s, each scored as %s\n", galleryPath.c_str(), gallery.size(),
              loadSeconds, probe.isImage ? "IdentifyFind scores it" : "VerifyFPCode scores it");
  if (!found.value.empty()) std::printf("rank  score  id\n");
  for (std::size_t r = 0; r < found.value.size(); ++r) {
    std::printf("%4zu  %5d  %s\n", r + 1, found.value[r].score, found.value[r].id.c_str());
  }
  // For example, with 500 Templates and 10 listed, this prints "490 more".
  if (found.value.size() < gallery.size()) {
    std::printf("(%zu more with lower or equal scores; --top 0 lists all)\n", gallery.size() - found.value.size());
  }
  // A zero duration would divide by zero, so the rate is printed as 0 then.
  std::printf("%zu Templates scored in %.3f s (%.0f per second) on %d %s\n", gallery.size(), scoreSeconds,
              scoreSeconds > 0.0 ? static_cast<double>(gallery.size()) / scoreSeconds : 0.0, threads,
              threads == 1 ? "thread" : "threads");
  // Even with a full ranking printed, any damaged Template left out makes the run end with an
  // error.
  return loaded.value == 0 ? kExitOk : kExitError;
}

}  // namespace quorix::tool
