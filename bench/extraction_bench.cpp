// Minutiae extraction over the skeleton of each shared print (mode 2): the working image is the
// skeleton copied afresh, as the enhancement leaves it, and the table is released untimed.
#include <cstring>

#include "bench_data.h"
#include "minutiae/minutia_table.h"

namespace quorix::bench {
namespace {

void BM_ExtractMinutiae(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto& prints = SharedPrints();
  const auto& skeletons = Skeletons();
  ItemTimer timer(prints.size());
  std::vector<uint8_t> working;
  for (auto _ : state) {
    for (size_t p = 0; p < prints.size(); ++p) {
      working.resize(skeletons[p].size());
      MinutiaTable table{};
      timer.Time(p, [&] {
        std::memcpy(working.data(), skeletons[p].data(), working.size());
        if (InitMinutiaTable(table, working.data(), prints[p].width, prints[p].height, kTraceLength)) {
          benchmark::DoNotOptimize(ExtractMinutiae(table));
        }
      });
      benchmark::DoNotOptimize(table.count);
      ReleaseMinutiaTable(table);
    }
  }
  timer.Report(state);
}
BENCHMARK(BM_ExtractMinutiae)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench
