// The in-memory gallery: a gallery of copies of the Templates enrolled from the shared prints (each
// under its own id), searched with one impression of every finger as the probe. Reported per probe
// and then as the median over the probes, with the slowest and fastest probe as the spread, since
// the cost grows with the probe's minutiae: comparisons per second per core (every score exact, and
// the best 10), the same on all cores, and IdentifyFind measured in the same run as the yardstick.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench_data.h"
#include "engine/export_sequences.h"
#include "gallery/gallery_search.h"
#include "store/sqlite_gallery.h"

namespace quorix::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kProbeImpression = 7;
constexpr size_t kImpressions = 8;
constexpr size_t kYardstickTemplates = 2000;
constexpr int32_t kTop = 10;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string IdOf(size_t i) {
  char id[32];
  std::snprintf(id, sizeof(id), "person-%08zu", i);
  return id;
}

// Processor time of the whole process (every thread), in the program and in the kernel.
struct CpuSeconds {
  double user;
  double system;
};

CpuSeconds ProcessCpu() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return CpuSeconds{static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6,
                    static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) * 1e-6};
}

struct GalleryHolder {
  gallery::Gallery gallery{};
  GalleryHolder() { gallery::InitGallery(gallery); }
  ~GalleryHolder() { gallery::ReleaseGallery(gallery); }
};

bool Fill(GalleryHolder& holder, size_t size) {
  const auto& templates = EnrolledTemplates();
  if (gallery::ReserveGallery(holder.gallery, static_cast<int32_t>(size)) != 0) return false;
  for (size_t i = 0; i < size; ++i) {
    if (gallery::AddToGallery(holder.gallery, IdOf(i), templates[i % templates.size()].data()) != 0) return false;
  }
  return true;
}

// IdentifyFind's comparisons per second for one probe: the yardstick, in the same run.
double IdentifyFindRate(const Print& probe) {
  Engine engine{};
  InitEngine(engine, kBenchMode);
  const auto& templates = EnrolledTemplates();
  double rate = 0.0;
  if (IdentifyInit(engine, probe.pixels.data(), probe.width, probe.height) == 0) {
    int32_t best = 0;
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < kYardstickTemplates; ++i) {
      best = std::max<int32_t>(best, IdentifyFind(engine, templates[i % templates.size()].data()));
    }
    rate = static_cast<double>(kYardstickTemplates) / SecondsSince(start);
    benchmark::DoNotOptimize(best);
  }
  ReleaseEngine(engine);
  return rate;
}

// Args: gallery size, threads (0: every core), 0 = every score exact / 1 = the best 10.
void BM_GalleryIdentify(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto size = static_cast<size_t>(state.range(0));
  const int32_t threads = state.range(1) > 0 ? static_cast<int32_t>(state.range(1))
                                             : static_cast<int32_t>(std::thread::hardware_concurrency());
  const bool topOnly = state.range(2) != 0;
  GalleryHolder holder;
  if (!Fill(holder, size)) {
    state.SkipWithError("the gallery could not be filled");
    return;
  }
  const auto& prints = SharedPrints();
  std::vector<int16_t> scores(size);
  std::vector<gallery::GalleryMatch> matches(kTop);
  std::vector<double> perCore;
  std::vector<double> ratios;
  gallery::GalleryProbe probe;
  gallery::InitGalleryProbe(probe, kBenchMode);
  for (auto _ : state) {
    for (size_t p = kProbeImpression; p < prints.size(); p += kImpressions) {
      if (gallery::PrepareImageProbe(probe, prints[p].pixels.data(), prints[p].width, prints[p].height) != 0) continue;
      const Clock::time_point start = Clock::now();
      int32_t found = 0;
      if (topOnly) {
        gallery::IdentifyInGallery(holder.gallery, probe, kTop, threads, matches.data(), found);
      } else {
        gallery::ScoreGallery(holder.gallery, probe, threads, scores.data());
      }
      const double seconds = SecondsSince(start);
      benchmark::DoNotOptimize(scores.data());
      const double rate = static_cast<double>(size) / seconds / threads;
      perCore.push_back(rate);
      ratios.push_back(rate / IdentifyFindRate(prints[p]));
    }
  }
  gallery::ReleaseGalleryProbe(probe);
  if (perCore.empty()) return;
  const double median = Median(perCore);
  state.counters["per_core_per_s"] = median;
  state.counters["slowest_probe"] = *std::min_element(perCore.begin(), perCore.end());
  state.counters["fastest_probe"] = *std::max_element(perCore.begin(), perCore.end());
  state.counters["all_threads_per_s"] = median * threads;
  state.counters["x_IdentifyFind"] = Median(ratios);
  state.counters["threads"] = threads;
  state.counters["median_us"] = 1e6 / median;
}
BENCHMARK(BM_GalleryIdentify)
    ->Args({100000, 1, 0})
    ->Args({100000, 1, 1})
    ->Args({100000, 4, 0})
    ->Args({100000, 0, 0})
    ->Args({100000, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Scaling over threads on a gallery of 100 000: for each probe, the search on 1, 2, 4 and 8 threads
// one after the other (so that the machine's load weighs on every count alike), reported as the
// median over the probes of each count's comparisons per second in all and as its ratio to one
// thread's. The load average before and after the run says how much of the machine was free: on a
// shared machine a ratio below the thread count can be other work, not a limit of the search.
// What the load cannot hide: the processor time all threads spend per comparison, as a ratio to
// one thread's (cpu_x1_N). Shared cache lines, a contended counter or a saturated memory bus would
// raise it; waiting for a core while other programs run does not.
// Arg: 0 = every score exact, 1 = the best 10.
void BM_GalleryScaling(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  constexpr size_t kSize = 100000;
  constexpr int32_t kThreadCounts[] = {1, 2, 4, 8};
  const bool topOnly = state.range(0) != 0;
  GalleryHolder holder;
  if (!Fill(holder, kSize)) {
    state.SkipWithError("the gallery could not be filled");
    return;
  }
  const auto& prints = SharedPrints();
  std::vector<int16_t> scores(kSize);
  std::vector<gallery::GalleryMatch> matches(kTop);
  std::vector<std::vector<double>> rates(std::size(kThreadCounts));
  std::vector<std::vector<double>> ratios(std::size(kThreadCounts));
  std::vector<std::vector<double>> cpuRatios(std::size(kThreadCounts));
  double loadBefore[1] = {0.0};
  double loadAfter[1] = {0.0};
  getloadavg(loadBefore, 1);
  gallery::GalleryProbe probe;
  gallery::InitGalleryProbe(probe, kBenchMode);
  for (auto _ : state) {
    for (size_t p = kProbeImpression; p < prints.size(); p += kImpressions) {
      if (gallery::PrepareImageProbe(probe, prints[p].pixels.data(), prints[p].width, prints[p].height) != 0) continue;
      double single = 0.0;
      double singleCpu = 0.0;
      for (size_t t = 0; t < std::size(kThreadCounts); ++t) {
        const CpuSeconds cpuBefore = ProcessCpu();
        const Clock::time_point start = Clock::now();
        int32_t found = 0;
        if (topOnly) {
          gallery::IdentifyInGallery(holder.gallery, probe, kTop, kThreadCounts[t], matches.data(), found);
        } else {
          gallery::ScoreGallery(holder.gallery, probe, kThreadCounts[t], scores.data());
        }
        const double rate = static_cast<double>(kSize) / SecondsSince(start);
        const CpuSeconds cpuAfter = ProcessCpu();
        const double cpu = cpuAfter.user + cpuAfter.system - cpuBefore.user - cpuBefore.system;
        benchmark::DoNotOptimize(scores.data());
        if (t == 0) {
          single = rate;
          singleCpu = cpu;
        }
        rates[t].push_back(rate);
        ratios[t].push_back(rate / single);
        cpuRatios[t].push_back(cpu / singleCpu);
      }
    }
  }
  gallery::ReleaseGalleryProbe(probe);
  getloadavg(loadAfter, 1);
  if (rates[0].empty()) return;
  for (size_t t = 0; t < std::size(kThreadCounts); ++t) {
    const std::string threads = std::to_string(kThreadCounts[t]);
    state.counters["per_s_" + threads] = Median(rates[t]);
    if (t == 0) continue;
    state.counters["x1_" + threads] = Median(ratios[t]);
    state.counters["cpu_x1_" + threads] = Median(cpuRatios[t]);
  }
  state.counters["load_before"] = loadBefore[0];
  state.counters["load_after"] = loadAfter[0];
}
BENCHMARK(BM_GalleryScaling)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Filling a gallery from Template bytes (each checked once), and what it holds per Template.
void BM_GalleryLoad(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto size = static_cast<size_t>(state.range(0));
  double bytesPerTemplate = 0.0;
  double seconds = 0.0;
  for (auto _ : state) {
    GalleryHolder holder;
    const Clock::time_point start = Clock::now();
    if (!Fill(holder, size)) {
      state.SkipWithError("the gallery could not be filled");
      return;
    }
    seconds = SecondsSince(start);
    bytesPerTemplate = gallery::GalleryBytesPerTemplate(holder.gallery);
  }
  state.counters["load_s"] = seconds;
  state.counters["bytes_per_template"] = bytesPerTemplate;
  state.counters["median_us"] = seconds * 1e6 / static_cast<double>(size);
}
BENCHMARK(BM_GalleryLoad)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench

namespace quorix::bench {
namespace {

// The SQLite gallery: `size` Templates imported in one transaction, then the whole file loaded into
// an in-memory gallery (every Template checked again on the way in), with the file in the page cache.
// Where the time goes: the load into fresh memory (as a new process has it), the same load into
// memory the process has touched already, the SQLite scan alone (one connection stepping through
// every row: the floor of a load that reads through one connection), and the processor time the
// load took in the process and in the kernel (mostly clearing fresh pages). The yardstick, in the
// same run: obtaining the records' memory as the gallery does and touching it once. On some virtual
// machines every fresh page costs a fault in the hypervisor, and that alone takes seconds here.
double ScanSeconds(store::GalleryStore& s) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(s.db, "SELECT id, template FROM templates ORDER BY rowid", -1, &statement, nullptr) != 0) {
    return 0.0;
  }
  const Clock::time_point start = Clock::now();
  size_t bytes = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    bytes += static_cast<size_t>(sqlite3_column_bytes(statement, 0));
    const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(statement, 1));
    bytes += static_cast<size_t>(sqlite3_column_bytes(statement, 1)) + blob[kTemplateSize - 1];
  }
  const double seconds = SecondsSince(start);
  benchmark::DoNotOptimize(bytes);
  sqlite3_finalize(statement);
  return seconds;
}

void BM_SqliteGalleryLoad(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto size = static_cast<size_t>(state.range(0));
  const std::string path =
      (std::filesystem::temp_directory_path() / ("quorix_bench_gallery_" + std::to_string(getpid()) + ".db")).string();
  std::filesystem::remove(path);
  const auto& templates = EnrolledTemplates();
  std::vector<std::string> ids(size);
  std::vector<store::StoredTemplate> entries(size);
  for (size_t i = 0; i < size; ++i) {
    ids[i] = IdOf(i);
    const auto& bytes = templates[i % templates.size()];
    entries[i] = store::StoredTemplate{ids[i], "", bytes.data(), bytes.size(), nullptr, nullptr, 0};
  }
  store::GalleryStore s;
  double importSeconds = 0.0;
  {
    const Clock::time_point start = Clock::now();
    if (store::CreateGalleryStore(s, path.c_str()) != 0 ||
        store::PutStoredTemplates(s, entries.data(), static_cast<int64_t>(size)) != 0) {
      state.SkipWithError(s.message);
      store::CloseGalleryStore(s);
      std::filesystem::remove(path);
      return;
    }
    importSeconds = SecondsSince(start);
  }
  std::vector<double> loads;
  std::vector<double> warmLoads;
  std::vector<double> scans;
  std::vector<double> touches;
  CpuSeconds cpu{0.0, 0.0};
  const auto threads = static_cast<int32_t>(state.range(1) > 0 ? state.range(1) : std::thread::hardware_concurrency());
  for (auto _ : state) {
    scans.push_back(ScanSeconds(s));
    // Both galleries are held to the end, so that the second does not get the first one's pages
    // back: the yardstick then takes fresh memory as the cold load did.
    int64_t refused = 0;
    GalleryHolder cold;
    const CpuSeconds before = ProcessCpu();
    Clock::time_point start = Clock::now();
    if (store::LoadStoreIntoGallery(s, cold.gallery, threads, refused) != 0 || refused != 0) {
      state.SkipWithError(s.message);
      break;
    }
    loads.push_back(SecondsSince(start));
    const CpuSeconds after = ProcessCpu();
    cpu = CpuSeconds{after.user - before.user, after.system - before.system};
    // The yardstick: the records' memory obtained as the gallery asks for it and touched once.
    // Then the load into that memory.
    GalleryHolder warm;
    start = Clock::now();
    if (gallery::ReserveGallery(warm.gallery, static_cast<int32_t>(size)) != 0) break;
    std::memset(static_cast<void*>(warm.gallery.records), 0, size * sizeof(gallery::PackedRecord));
    touches.push_back(SecondsSince(start));
    start = Clock::now();
    if (store::LoadStoreIntoGallery(s, warm.gallery, threads, refused) != 0 || refused != 0) break;
    warmLoads.push_back(SecondsSince(start));
  }
  store::CloseGalleryStore(s);
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ignored);
  if (loads.empty() || warmLoads.empty()) return;
  state.counters["import_s"] = importSeconds;
  state.counters["load_s"] = Median(loads);
  state.counters["warm_load_s"] = Median(warmLoads);
  state.counters["scan_s"] = Median(scans);
  state.counters["cpu_user_s"] = cpu.user;
  state.counters["cpu_kernel_s"] = cpu.system;
  state.counters["threads"] = threads;
  state.counters["fresh_memory_s"] = Median(touches);
  state.counters["x_fresh_memory"] = Median(loads) / Median(touches);
  state.counters["warm_x_scan"] = Median(warmLoads) / Median(scans);
  state.counters["median_us"] = Median(loads) * 1e6 / static_cast<double>(size);
}
BENCHMARK(BM_SqliteGalleryLoad)->Args({1000000, 1})->Args({1000000, 0})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench
