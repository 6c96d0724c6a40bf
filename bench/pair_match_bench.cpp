// The pair matcher on prepared records: one comparison of a probe with each entry of a gallery of
// 1 000 prepared FP codes (the shared prints' codes repeated), the way a 1:N search runs, both
// directly, through the in-memory gallery's search on one thread, and one C call each
// (quorix_pair_compare: its float guard and argument checks, so that their share shows beside the
// bare comparison); and the preparation of one FP code. Figures per comparison and per
// preparation, medians over the probes, with the spread of the probes' own medians (fastest,
// quartiles, slowest) beside them.
#include <algorithm>
#include <chrono>
#include <string>

#include "bench_data.h"
#include "gallery/pair_gallery.h"
#include "match/record_set.h"
#include "quorix/match.h"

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
  timer.ReportSpread(state);
  match::ReleaseMatchScratch(scratch);
  ReleaseAll(prepared);
}
BENCHMARK(BM_PairCompare)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PairCompareCApi(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto& codes = FPCodes();
  std::vector<quorix_pair_print*> prints(codes.size(), nullptr);
  quorix_pair_comparer* comparer = nullptr;
  bool ok = quorix_pair_comparer_create(&comparer) == QUORIX_OK;
  for (size_t p = 0; ok && p < codes.size(); ++p) {
    ok = quorix_pair_print_create(codes[p].data(), codes[p].size(), &prints[p]) == QUORIX_OK;
  }
  ItemTimer timer(codes.size());
  for (auto _ : state) {
    for (size_t p = kProbeImpression; ok && p < prints.size(); p += kImpressions) {
      int32_t best = 0;
      const auto start = std::chrono::steady_clock::now();
      for (size_t g = 0; g < kGallerySize; ++g) {
        int32_t similarity = 0;
        ok = quorix_pair_compare(comparer, prints[p], prints[g % prints.size()], &similarity) == QUORIX_OK && ok;
        best = similarity > best ? similarity : best;
      }
      const auto stop = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(best);
      timer.Record(p, std::chrono::duration<double, std::micro>(stop - start).count() / kGallerySize);
    }
  }
  if (!ok) state.SkipWithError("an FP code did not prepare or compare");
  timer.ReportSpread(state);
  for (quorix_pair_print* print : prints) quorix_pair_print_destroy(print);
  quorix_pair_comparer_destroy(comparer);
}
BENCHMARK(BM_PairCompareCApi)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same 1:N comparisons through the gallery's search (one thread, best 10 kept): what a
// deployment's identification costs per gallery entry, ranking included.
void BM_PairIdentify(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto& codes = FPCodes();
  std::vector<match::RecordSet> prepared = PrepareAll(codes);
  gallery::PairGallery pairs;
  gallery::InitPairGallery(pairs);
  bool added = prepared.size() == codes.size();
  for (size_t g = 0; g < kGallerySize && added; ++g) {
    match::RecordSet set;
    const std::vector<uint8_t>& code = codes[g % codes.size()];
    added = match::PrepareRecordSet(code.data(), static_cast<int64_t>(code.size()), set) == match::PrepareStatus::Ok &&
            gallery::AddToPairGallery(pairs, "entry-" + std::to_string(g), set) == 0;
    match::ReleaseRecordSet(set);
  }
  if (!added) {
    gallery::ReleasePairGallery(pairs);
    ReleaseAll(prepared);
    state.SkipWithError("the pair gallery could not be filled");
    return;
  }
  constexpr int32_t kTopK = 10;
  gallery::GalleryMatch matches[kTopK];
  ItemTimer timer(codes.size());
  for (auto _ : state) {
    for (size_t p = kProbeImpression; p < prepared.size(); p += kImpressions) {
      int32_t found = 0;
      const auto start = std::chrono::steady_clock::now();
      gallery::IdentifyInPairGallery(pairs, prepared[p], kTopK, 1, matches, found);
      const auto stop = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(found);
      timer.Record(p, std::chrono::duration<double, std::micro>(stop - start).count() / kGallerySize);
    }
  }
  timer.ReportSpread(state);
  gallery::ReleasePairGallery(pairs);
  ReleaseAll(prepared);
}
BENCHMARK(BM_PairIdentify)->Iterations(3)->Unit(benchmark::kMillisecond);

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
