// Relation building (BuildCaptureNodes) over the minutiae extracted from each shared print: every
// node's distances and relative angles to all others, sorted by distance. The node array is obtained
// and the relations released outside the timed call.
#include "bench_data.h"
#include "geometry/relations.h"
#include "base/allocation.h"

namespace quorix::bench {
namespace {

void BM_BuildCaptureNodes(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto& minutiae = PrintMinutiae();
  ItemTimer timer(minutiae.size());
  std::vector<std::vector<Minutia>> copies = minutiae;
  for (auto _ : state) {
    for (size_t p = 0; p < copies.size(); ++p) {
      const auto n = static_cast<int16_t>(copies[p].size());
      Capture capture{AllocateArray<MinutiaNode>(n), n};
      if (capture.nodes == nullptr) continue;
      bool built = false;
      timer.Time(p, [&] { built = BuildCaptureNodes(capture, copies[p].data(), n); });
      benchmark::DoNotOptimize(built);
      ReleaseCaptureNodes(capture);
    }
  }
  timer.Report(state);
}
BENCHMARK(BM_BuildCaptureNodes)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench
