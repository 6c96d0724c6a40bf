// The exports that take an image or an FP code, through the C interface on the process-wide engine,
// one call per shared print: CreateFPCode per mode, each CreateTemplate capture of the enrollments,
// Verify and VerifyFPCode against the print's own finger's Template (mode 2).
#include "bench_data.h"
#include "quorixc.h"

namespace quorix::bench {
namespace {

void BM_CreateFPCode(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto mode = static_cast<int16_t>(state.range(0));
  const auto& prints = SharedPrints();
  ItemTimer timer(prints.size());
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
  InitQuorix(mode);
  for (auto _ : state) {
    for (size_t p = 0; p < prints.size(); ++p) {
      const Print& print = prints[p];
      timer.Time(p, [&] {
        benchmark::DoNotOptimize(CreateFPCode(print.pixels.data(), print.width, print.height, code.data()));
      });
    }
  }
  InitQuorix(kBenchMode);
  timer.Report(state);
  state.SetLabel("mode " + std::to_string(mode));
}
BENCHMARK(BM_CreateFPCode)->Arg(2)->Arg(1)->Arg(3)->Iterations(3)->Unit(benchmark::kMillisecond);

// Every capture of every finger's enrollment, fed in order until the first 1 (at most 8), as one item
// each: later captures search more columns.
void BM_CreateTemplateCapture(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto& prints = SharedPrints();
  ItemTimer timer(prints.size());
  std::vector<uint8_t> templ(QUORIX_TEMPLATE_SIZE);
  InitQuorix(kBenchMode);
  for (auto _ : state) {
    int16_t counter = 0;
    bool complete = false;
    for (size_t p = 0; p < prints.size(); ++p) {
      if (p > 0 && prints[p].finger != prints[p - 1].finger) {
        counter = 0;
        complete = false;
      }
      if (complete) continue;
      const Print& print = prints[p];
      timer.Time(p, [&] {
        complete = CreateTemplate(print.pixels.data(), print.width, print.height, templ.data(), &counter) == 1;
      });
    }
  }
  timer.Report(state);
}
BENCHMARK(BM_CreateTemplateCapture)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Verify(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto& prints = SharedPrints();
  const auto& templates = EnrolledTemplates();
  const auto& templateOf = TemplateOfPrint();
  ItemTimer timer(prints.size());
  InitQuorix(kBenchMode);
  for (auto _ : state) {
    for (size_t p = 0; p < prints.size(); ++p) {
      const Print& print = prints[p];
      const uint8_t* templ = templates[templateOf[p]].data();
      timer.Time(p, [&] { benchmark::DoNotOptimize(Verify(print.pixels.data(), print.width, print.height, templ)); });
    }
  }
  timer.Report(state);
}
BENCHMARK(BM_Verify)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_VerifyFPCode(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto& prints = SharedPrints();
  const auto& codes = FPCodes();
  const auto& templates = EnrolledTemplates();
  const auto& templateOf = TemplateOfPrint();
  ItemTimer timer(prints.size());
  InitQuorix(kBenchMode);
  for (auto _ : state) {
    for (size_t p = 0; p < prints.size(); ++p) {
      if (codes[p].empty()) continue;
      const uint8_t* templ = templates[templateOf[p]].data();
      timer.Time(p, [&] {
        benchmark::DoNotOptimize(VerifyFPCode(codes[p].data(), prints[p].width, prints[p].height, templ));
      });
    }
  }
  timer.Report(state);
}
BENCHMARK(BM_VerifyFPCode)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench
