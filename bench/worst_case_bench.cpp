// The worst case of each export against the minutiae count, for inputs an attacker controls: FP
// codes of random minutiae up to the format's 8 190 (VerifyFPCode), noise images whose skeletons
// are nothing but minutiae (CreateFPCode, Verify, and an enrollment of five such captures). Each
// call runs once in a child process on a fresh engine; the counters give its time, the peak memory
// it added and the minutiae it handled.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/byte_fields.h"
#include "base/crc32.h"
#include "base/record_layout.h"
#include "bench_data.h"
#include "child_run.h"
#include "engine/export_sequences.h"

namespace quorix::bench {
namespace {

// `count` minutiae spread over a 500 x 500 image with direction points up to 20 pixels away: the
// distances of a real capture, with as many minutiae as the format holds.
std::vector<uint8_t> RandomFPCode(int32_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> position(0, 499);
  std::uniform_int_distribution<int32_t> offset(-20, 20);
  std::vector<uint8_t> code(static_cast<size_t>(kRecordHeaderSize + kFPCodeMinutiaSize * count));
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* record = code.data() + kRecordHeaderSize + kFPCodeMinutiaSize * i;
    const int32_t x = position(random);
    const int32_t y = position(random);
    WriteI16(record, static_cast<int16_t>(x));
    WriteI16(record + 2, static_cast<int16_t>(y));
    WriteI16(record + 4, static_cast<int16_t>(x + offset(random)));
    WriteI16(record + 6, static_cast<int16_t>(y + offset(random)));
  }
  code[kRecordKindOffset] = kRecordKind;
  WriteU16(code.data() + kRecordLengthOffset, static_cast<uint16_t>(code.size()));
  WriteI16(code.data() + kFPCodeCountOffset, static_cast<int16_t>(count));
  WriteU32(code.data(), Crc32(code.data() + kFPCodeCrcStartOffset,
                              static_cast<int32_t>(code.size()) - kFPCodeCrcStartOffset, kCrcStart));
  return code;
}

std::vector<uint8_t> NoiseImage(int32_t side, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> pixels(static_cast<size_t>(side) * static_cast<size_t>(side));
  for (uint8_t& pixel : pixels) pixel = static_cast<uint8_t>(random() & 0xFFu);
  return pixels;
}

void Report(benchmark::State& state, const ChildRun& run, double minutiae, int64_t result) {
  state.counters["call_ms"] = run.ms;
  state.counters["peak_rise_MB"] = run.peakRiseMb;
  state.counters["minutiae"] = minutiae;
  state.counters["result"] = static_cast<double>(result);
}

void BM_WorstVerifyFPCode(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto count = static_cast<int32_t>(state.range(0));
  const std::vector<uint8_t> code = RandomFPCode(count, 5);
  const std::vector<uint8_t>& templ = EnrolledTemplates().front();
  ChildRun run;
  for (auto _ : state) {
    Engine engine{};
    run = RunInChild([&] { InitEngine(engine, kBenchMode); },
                     [&] { VerifyFPCode(engine, code.data(), 500, 500, templ.data()); });
  }
  Engine engine{};
  InitEngine(engine, kBenchMode);
  const int16_t result = VerifyFPCode(engine, code.data(), 500, 500, templ.data());
  ReleaseEngine(engine);
  Report(state, run, count, result);
}
BENCHMARK(BM_WorstVerifyFPCode)
    ->Arg(kFPCodeProbeMaxMinutiae)
    ->Arg(kFPCodeProbeMaxMinutiae + 1)
    ->Arg(kFPCodeMaxMinutiae)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The minutiae a noise image gives, from CreateFPCode's record (0 when it is refused).
double FPCodeMinutiae(const std::vector<uint8_t>& code, int16_t result) {
  return result > 0 || result < -5 ? ReadU16(code.data() + kFPCodeCountOffset) : 0.0;
}

void BM_WorstCreateFPCode(benchmark::State& state) {
  const auto side = static_cast<int32_t>(state.range(0));
  const std::vector<uint8_t> image = NoiseImage(side, 9);
  std::vector<uint8_t> code(kRecordHeaderSize + kFPCodeMinutiaSize * kFPCodeMaxMinutiae);
  ChildRun run;
  for (auto _ : state) {
    Engine engine{};
    run = RunInChild([&] { InitEngine(engine, kBenchMode); },
                     [&] { CreateFPCode(engine, image.data(), side, side, code.data()); });
  }
  Engine engine{};
  InitEngine(engine, kBenchMode);
  const int16_t result = CreateFPCode(engine, image.data(), side, side, code.data());
  ReleaseEngine(engine);
  Report(state, run, FPCodeMinutiae(code, result), result);
}
BENCHMARK(BM_WorstCreateFPCode)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Verify on a noise image: relation building and the matching stage for a large live capture.
void BM_WorstVerify(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto side = static_cast<int32_t>(state.range(0));
  const std::vector<uint8_t> image = NoiseImage(side, 9);
  const std::vector<uint8_t>& templ = EnrolledTemplates().front();
  ChildRun run;
  for (auto _ : state) {
    Engine engine{};
    run = RunInChild([&] { InitEngine(engine, kBenchMode); },
                     [&] { Verify(engine, image.data(), side, side, templ.data()); });
  }
  Engine engine{};
  InitEngine(engine, kBenchMode);
  std::vector<uint8_t> code(kRecordHeaderSize + kFPCodeMinutiaSize * kFPCodeMaxMinutiae);
  const double minutiae = FPCodeMinutiae(code, CreateFPCode(engine, image.data(), side, side, code.data()));
  const int16_t result = Verify(engine, image.data(), side, side, templ.data());
  ReleaseEngine(engine);
  Report(state, run, minutiae, result);
}
BENCHMARK(BM_WorstVerify)->Arg(500)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Five noise captures of one enrollment, fed to CreateTemplate in turn.
void BM_WorstEnrollment(benchmark::State& state) {
  const auto side = static_cast<int32_t>(state.range(0));
  std::vector<std::vector<uint8_t>> images;
  for (uint32_t seed = 1; seed <= 5; ++seed) images.push_back(NoiseImage(side, seed));
  std::vector<uint8_t> templ(kTemplateSize);
  const auto enroll = [&](Engine& engine) {
    int16_t counter = 0;
    int16_t result = 0;
    for (const auto& image : images) result = CreateTemplate(engine, image.data(), side, side, templ.data(), &counter);
    return result;
  };
  ChildRun run;
  for (auto _ : state) {
    Engine engine{};
    run = RunInChild([&] { InitEngine(engine, kBenchMode); }, [&] { enroll(engine); });
  }
  Engine engine{};
  InitEngine(engine, kBenchMode);
  std::vector<uint8_t> code(kRecordHeaderSize + kFPCodeMinutiaSize * kFPCodeMaxMinutiae);
  const int16_t made = CreateFPCode(engine, images.front().data(), side, side, code.data());
  const double minutiae = FPCodeMinutiae(code, made);
  const int16_t result = enroll(engine);
  ReleaseEngine(engine);
  Report(state, run, minutiae, result);
}
BENCHMARK(BM_WorstEnrollment)->Arg(400)->Arg(600)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench
