// The interchange formats on the shared prints' minutiae (mode 2, as the other benchmarks): each
// print's FP code written as an ISO/IEC 19794-2 record, and that record read back into an FP code,
// one item per print. VerifyFPCode of the same FP codes (BM_VerifyFPCode) is the yardstick: reading
// a record should cost a fraction of scoring what it gives.
#include <vector>

#include "bench_data.h"
#include "formats/fp_code_minutiae.h"
#include "formats/record_exchange.h"

namespace quorix::bench {
namespace {

constexpr FmrWriteOptions kOptions{kDefaultDpi, 0, 0};

struct HeldSet {
  MinutiaSet set{};
  ~HeldSet() { ReleaseMinutiaSet(set); }
};

// Each print's ISO record, made once.
const std::vector<std::vector<uint8_t>>& IsoRecords() {
  static const std::vector<std::vector<uint8_t>> records = [] {
    std::vector<std::vector<uint8_t>> made;
    const auto& prints = SharedPrints();
    for (size_t p = 0; p < prints.size(); ++p) {
      HeldSet held;
      FormatProblem problem = NoProblem();
      const std::vector<uint8_t>& code = FPCodes()[p];
      std::vector<uint8_t> record;
      if (ReadFPCodeMinutiae(code.data(), static_cast<int64_t>(code.size()), prints[p].width, prints[p].height,
                             held.set, problem)) {
        record.resize(static_cast<size_t>(ExportedSize(held.set, RecordFormat::Iso19794_2)));
        ExportMinutiae(held.set, RecordFormat::Iso19794_2, kOptions, record.data(), static_cast<int64_t>(record.size()),
                       problem);
      }
      made.push_back(record);
    }
    return made;
  }();
  return records;
}

void BM_ExportIsoRecord(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto& prints = SharedPrints();
  ItemTimer timer(prints.size());
  std::vector<uint8_t> record(4096);
  for (auto _ : state) {
    for (size_t p = 0; p < prints.size(); ++p) {
      timer.Time(p, [&] {
        HeldSet held;
        FormatProblem problem = NoProblem();
        const std::vector<uint8_t>& code = FPCodes()[p];
        ReadFPCodeMinutiae(code.data(), static_cast<int64_t>(code.size()), prints[p].width, prints[p].height, held.set,
                           problem);
        benchmark::DoNotOptimize(ExportMinutiae(held.set, RecordFormat::Iso19794_2, kOptions, record.data(),
                                                static_cast<int64_t>(record.size()), problem));
      });
    }
  }
  timer.Report(state);
}
BENCHMARK(BM_ExportIsoRecord)->Iterations(5)->Unit(benchmark::kMicrosecond);

void BM_ImportIsoRecord(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto& records = IsoRecords();
  ItemTimer timer(records.size());
  std::vector<uint8_t> code(65536);
  const ImportOptions options{RecordFormat::Unknown, 0, 0, 0};
  for (auto _ : state) {
    for (size_t p = 0; p < records.size(); ++p) {
      timer.Time(p, [&] {
        HeldSet held;
        ImportFacts facts{};
        FormatProblem problem = NoProblem();
        ImportMinutiae(records[p].data(), static_cast<int64_t>(records[p].size()), options, held.set, facts, problem);
        benchmark::DoNotOptimize(
            WriteFPCodeMinutiae(held.set, code.data(), static_cast<int64_t>(code.size()), problem));
      });
    }
  }
  timer.Report(state);
}
BENCHMARK(BM_ImportIsoRecord)->Iterations(5)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorix::bench
