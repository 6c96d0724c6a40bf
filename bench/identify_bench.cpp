// Identification: IdentifyInit with a shared print, then one IdentifyFind per Template of a gallery
// of 1 000 or 10 000 (the Templates enrolled from the shared prints, repeated). The figure is the
// time per IdentifyFind; its median is over the probes (one impression of every finger).
#include <chrono>

#include "bench_data.h"
#include "quorixc.h"

namespace quorix::bench {
namespace {

constexpr size_t kProbeImpression = 7;  // _8: usually not among its finger's enrollment captures
constexpr size_t kImpressions = 8;

void BM_IdentifyFind(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto& prints = SharedPrints();
  const std::vector<std::vector<uint8_t>> gallery = Gallery(static_cast<size_t>(state.range(0)));
  ItemTimer timer(prints.size());
  InitQuorix(kBenchMode);
  int64_t finds = 0;
  for (auto _ : state) {
    for (size_t p = kProbeImpression; p < prints.size(); p += kImpressions) {
      const Print& probe = prints[p];
      if (IdentifyInit(probe.pixels.data(), probe.width, probe.height) != 0) continue;
      int32_t best = 0;
      const auto start = std::chrono::steady_clock::now();
      for (const auto& templ : gallery) {
        const int16_t score = IdentifyFind(templ.data());
        best = score > best ? score : best;
      }
      const auto stop = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(best);
      timer.Record(
          p, std::chrono::duration<double, std::micro>(stop - start).count() / static_cast<double>(gallery.size()));
      finds += static_cast<int64_t>(gallery.size());
    }
  }
  timer.Report(state);
  state.counters["finds"] = static_cast<double>(finds);
}
BENCHMARK(BM_IdentifyFind)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench
