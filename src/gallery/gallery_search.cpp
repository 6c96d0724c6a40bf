// Searching a gallery on several threads. Workers take fixed-size runs of records from a shared
// counter and keep their own best k; the runs they take differ from one search to the next, but the
// best k of the whole gallery under (score, then id) is one set whatever the split, so merging the
// workers' sets gives the same answer for any thread count. A worker skips a record as soon as it
// provably cannot beat the worst of its own best k, which is never better than the gallery's.
#include "gallery/gallery_search.h"

#include <algorithm>

#include "base/allocation.h"
#include "gallery/parallel_runs.h"
#include "gallery/record_scoring.h"

namespace quorix::gallery {
namespace {

constexpr int32_t kRunLength = 512;  // records a worker takes at a time
constexpr int32_t kMaxThreads = 256;

// True when a ranks before b: higher score, then smaller id.
bool RanksBefore(const Gallery& gallery, const GalleryMatch& a, const GalleryMatch& b) {
  if (a.score != b.score) return a.score > b.score;
  return GalleryId(gallery, a.record) < GalleryId(gallery, b.record);
}

// A worker's best k, as a heap whose top is the worst of them.
struct BestSet {
  GalleryMatch* entries;
  int32_t size;
  int32_t capacity;
};

void Offer(const Gallery& gallery, BestSet& best, const GalleryMatch& match) {
  const auto worseOnTop = [&gallery](const GalleryMatch& a, const GalleryMatch& b) {
    return RanksBefore(gallery, a, b);
  };
  if (best.size < best.capacity) {
    best.entries[best.size++] = match;
    std::push_heap(best.entries, best.entries + best.size, worseOnTop);
    return;
  }
  if (!RanksBefore(gallery, match, best.entries[0])) return;
  std::pop_heap(best.entries, best.entries + best.size, worseOnTop);
  best.entries[best.size - 1] = match;
  std::push_heap(best.entries, best.entries + best.size, worseOnTop);
}

// The lowest score a record needs to enter the worker's set (0 while it is not full).
int16_t Floor(const BestSet& best) { return best.size < best.capacity ? int16_t{0} : best.entries[0].score; }

struct Worker {
  ScoringScratch scratch;
  BestSet best;
};

struct SharedWork {
  const Gallery* gallery;
  ScoredProbe probe;
  int16_t* scores;  // ScoreGallery: every score; IdentifyInGallery: none
  Worker* workers;
};

// One worker's run. Works on a copy of the worker on its own thread's stack (workers side by side in
// one array would share cache lines, and each writes its own all the time), handed back at the end.
void ScoreRun(void* context, int32_t w, int64_t first, int64_t end) {
  SharedWork& work = *static_cast<SharedWork*>(context);
  const Gallery& gallery = *work.gallery;
  Worker worker = work.workers[w];
  for (auto i = static_cast<int32_t>(first); i < end; ++i) {
    if (work.scores != nullptr) {
      work.scores[i] = ScoreRecord(work.probe, gallery.records[i], worker.scratch, 0);
      continue;
    }
    const int16_t floor = Floor(worker.best);
    const int16_t score = ScoreRecord(work.probe, gallery.records[i], worker.scratch, floor);
    if (score >= floor) Offer(gallery, worker.best, GalleryMatch{i, score});
  }
  work.workers[w] = worker;
}

void RunWorkers(SharedWork& work, int32_t count) {
  RunInParallel(count, work.gallery->count, kRunLength, ScoreRun, &work);
}

ScoredProbe ScoredOf(const GalleryProbe& probe) {
  return ScoredProbe{&ProbeCapture(probe), &probe.index, probe.indexed};
}

int32_t WorkerCount(const Gallery& gallery, int32_t threads) {
  const int64_t runs = (int64_t{gallery.count} + kRunLength - 1) / kRunLength;
  return static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(threads, runs), 1, kMaxThreads));
}

void ReleaseWorkers(Worker* workers, int32_t count) {
  for (int32_t w = 0; w < count; ++w) {
    ReleaseScoringScratch(workers[w].scratch);
    ReleaseArray(workers[w].best.entries);
  }
  ReleaseArray(workers);
}

// Workers with their scratch (and a best set of `keep` entries each when keep > 0); null when
// memory runs out.
Worker* MakeWorkers(const ScoredProbe& probe, int32_t count, int32_t keep) {
  Worker* workers = AllocateArray<Worker>(count);
  if (workers == nullptr) return nullptr;
  for (int32_t w = 0; w < count; ++w) workers[w] = Worker{};
  for (int32_t w = 0; w < count; ++w) {
    bool ok = InitScoringScratch(workers[w].scratch, probe) == StatusOk;
    if (ok && keep > 0) {
      workers[w].best.entries = AllocateArray<GalleryMatch>(keep);
      workers[w].best.capacity = keep;
      ok = workers[w].best.entries != nullptr;
    }
    if (!ok) {
      ReleaseWorkers(workers, count);
      return nullptr;
    }
  }
  return workers;
}

}  // namespace

int16_t IdentifyInGallery(const Gallery& gallery, const GalleryProbe& probe, int32_t topK, int32_t threads,
                          GalleryMatch* matches, int32_t& found) {
  found = 0;
  if (!probe.ready) return kGalleryNoProbe;
  const int32_t keep = std::min(topK, gallery.count);
  if (keep <= 0) return StatusOk;
  const int32_t count = WorkerCount(gallery, threads);
  const ScoredProbe scored = ScoredOf(probe);
  Worker* workers = MakeWorkers(scored, count, keep);
  if (workers == nullptr) return StatusNoMemory;
  SharedWork work{&gallery, scored, nullptr, workers};
  RunWorkers(work, count);

  // Every worker's set, then the best `keep` of them all in rank order.
  BestSet merged{matches, 0, keep};
  for (int32_t w = 0; w < count; ++w) {
    for (int32_t i = 0; i < workers[w].best.size; ++i) Offer(gallery, merged, workers[w].best.entries[i]);
  }
  ReleaseWorkers(workers, count);
  std::sort(matches, matches + merged.size,
            [&gallery](const GalleryMatch& a, const GalleryMatch& b) { return RanksBefore(gallery, a, b); });
  found = merged.size;
  return StatusOk;
}

int16_t ScoreGallery(const Gallery& gallery, const GalleryProbe& probe, int32_t threads, int16_t* scores) {
  if (!probe.ready) return kGalleryNoProbe;
  if (gallery.count == 0) return StatusOk;
  const int32_t count = WorkerCount(gallery, threads);
  const ScoredProbe scored = ScoredOf(probe);
  Worker* workers = MakeWorkers(scored, count, 0);
  if (workers == nullptr) return StatusNoMemory;
  SharedWork work{&gallery, scored, scores, workers};
  RunWorkers(work, count);
  ReleaseWorkers(workers, count);
  return StatusOk;
}

}  // namespace quorix::gallery
