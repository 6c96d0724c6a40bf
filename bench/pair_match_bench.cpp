// The pair matcher on prepared records: one comparison of a probe with each entry of a gallery of
// 1 000 prepared FP codes (the shared prints' codes repeated), the way a 1:N search runs; and the
// preparation of one FP code. Figures per comparison and per preparation, medians over the probes.
#include <chrono>

#include "bench_data.h"
#include "match/record_set.h"

namespace quorix::bench {
namespace {

constexpr size_t kGallerySize = 1000;
constexpr size_t kProbeImpression = 7;
constexpr size_t kImpressions = 8;

std::vector<match::RecordSet> PrepareAll(const std::vector<std::vector<uint8_t>>& codes) {
  std::vector<match::RecordSet> sets;
  for (const auto& code : codes) {
    sets.emplace_back();
    if (code.empty() || match::PrepareRecordSet(code.data(), static_cast<int64_t>(code.size()), sets.back()) !=
                            match::PrepareStatus::Ok) {
      sets.pop_back();
    }
  }
  return sets;
}

void ReleaseAll(std::vector<match::RecordSet>& sets) {
  for (match::RecordSet& set : sets) match::ReleaseRecordSet(set);
}

void BM_PairCompare(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto& codes = FPCodes();
  std::vector<match::RecordSet> prepared = PrepareAll(codes);
  if (prepared.size() != codes.size()) {
    ReleaseAll(prepared);
    state.SkipWithError("an FP code did not prepare");
    return;
  }
  ItemTimer timer(codes.size());
  match::MatchScratch scratch;
  for (auto _ : state) {
    for (size_t p = kProbeImpression; p < prepared.size(); p += kImpressions) {
      int32_t best = 0;
      const auto start = std::chrono::steady_clock::now();
      for (size_t g = 0; g < kGallerySize; ++g) {
        int32_t similarity = 0;
        match::CompareRecordSets(prepared[p], prepared[g % prepared.size()], scratch, similarity);
        best = similarity > best ? similarity : best;
      }
      const auto stop = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(best);
      timer.Record(p, std::chrono::duration<double, std::micro>(stop - start).count() / kGallerySize);
    }
  }
  timer.Report(state);
  match::ReleaseMatchScratch(scratch);
  ReleaseAll(prepared);
}
BENCHMARK(BM_PairCompare)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PairPrepare(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto& codes = FPCodes();
  ItemTimer timer(codes.size());
  for (auto _ : state) {
    for (size_t p = 0; p < codes.size(); ++p) {
      if (codes[p].empty()) continue;
      match::RecordSet set;
      timer.Time(p, [&] {
        benchmark::DoNotOptimize(match::PrepareRecordSet(codes[p].data(), static_cast<int64_t>(codes[p].size()), set));
      });
      match::ReleaseRecordSet(set);
    }
  }
  timer.Report(state);
}
BENCHMARK(BM_PairPrepare)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench
