// The pieces of IdentifyFind that do not depend on the live capture: the library's CRC-32 of a
// Template body, and clearing the builder and reading a Template into it (checks, decoding, loading).
#include "bench_data.h"
#include "template/template_builder.h"
#include "template/template_format.h"

namespace quorix::bench {
namespace {

void BM_Crc32TemplateBody(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const std::vector<uint8_t>& templ = EnrolledTemplates().front();
  for (auto _ : state) {
    benchmark::DoNotOptimize(templ.data());
    benchmark::DoNotOptimize(Crc32(templ.data() + kRecordHeaderSize, kTemplateBodySize, 0xFFFFFFFFu));
  }
  state.counters["calls"] = 1;
}
BENCHMARK(BM_Crc32TemplateBody);

void BM_ClearAndReadTemplate(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto& templates = EnrolledTemplates();
  TemplateBuilder builder{};
  InitTemplateBuilder(builder);
  size_t next = 0;
  for (auto _ : state) {
    ClearTemplateBuilder(builder);
    benchmark::DoNotOptimize(ReadTemplate(builder, templates[next].data()));
    next = next + 1 < templates.size() ? next + 1 : 0;
  }
  ClearTemplateBuilder(builder);
  state.counters["calls"] = 1;
}
BENCHMARK(BM_ClearAndReadTemplate);

}  // namespace
}  // namespace quorix::bench
