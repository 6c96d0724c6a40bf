// The worst case of each export against the minutiae count, for inputs an attacker controls: FP
// codes of random minutiae up to the format's 8 190 (VerifyFPCode), noise images whose skeletons
// are nothing but minutiae (CreateFPCode, Verify, IdentifyInit and IdentifyFind, and an enrollment
// of five such captures). Each call runs once in a child process on a fresh engine; the counters
// give its time, the peak memory it added and the minutiae it handled. The yardstick is the same
// measurement of CreateFPCode on one real print, so that each figure can be read as a ratio.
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

// An engine in the benchmarks' mode, released at the end of the scope.
struct FreshEngine {
  Engine engine{};
  FreshEngine() { InitEngine(engine, kBenchMode); }
  ~FreshEngine() { ReleaseEngine(engine); }
  FreshEngine(const FreshEngine&) = delete;
  FreshEngine& operator=(const FreshEngine&) = delete;
};

// Each iteration: `prepare` then the measured `call`, on a fresh engine in a child process.
template <class Prepare, class Call>
ChildRun MeasureInChild(benchmark::State& state, Prepare&& prepare, Call&& call) {
  ChildRun run;
  for (auto _ : state) {
    Engine engine{};
    run = RunInChild(
        [&] {
          InitEngine(engine, kBenchMode);
          prepare(engine);
        },
        [&] { call(engine); });
  }
  return run;
}

void Nothing(Engine&) {}

// `call` measured in a child process, then run once more here on a fresh engine for the result
// reported with the time, and the minutiae it handled: minutiae(engine, result).
template <class Call, class Minutiae>
void MeasureAndReport(benchmark::State& state, Call&& call, Minutiae&& minutiae) {
  const ChildRun run = MeasureInChild(state, Nothing, call);
  FreshEngine fresh;
  const int16_t result = call(fresh.engine);
  Report(state, run, minutiae(fresh.engine, result), result);
}

// The minutiae of the engine's current capture.
double CaptureMinutiae(const Engine& engine, int16_t) { return engine.currentMinutiaCount; }

// The minutiae a noise image gives, from CreateFPCode's record (0 when it is refused).
double FPCodeMinutiae(const std::vector<uint8_t>& code, int16_t result) {
  // Lengths past 32767 come back as negative 16-bit values below the status codes.
  return result > 0 || result < -5 ? ReadU16(code.data() + kFPCodeCountOffset) : 0.0;
}

// CreateFPCode of an image, measured like the worst cases.
void MeasureCreateFPCode(benchmark::State& state, const std::vector<uint8_t>& image, int32_t width, int32_t height) {
  std::vector<uint8_t> code(kRecordHeaderSize + kFPCodeMinutiaSize * kFPCodeMaxMinutiae);
  const auto create = [&](Engine& engine) { return CreateFPCode(engine, image.data(), width, height, code.data()); };
  MeasureAndReport(state, create, [&](const Engine&, int16_t result) { return FPCodeMinutiae(code, result); });
}

// The yardstick: CreateFPCode of the first shared print.
void BM_WorstYardstickRealPrint(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const Print& print = SharedPrints().front();
  MeasureCreateFPCode(state, print.pixels, print.width, print.height);
}
BENCHMARK(BM_WorstYardstickRealPrint)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WorstVerifyFPCode(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto count = static_cast<int32_t>(state.range(0));
  const std::vector<uint8_t> code = RandomFPCode(count, 5);
  const std::vector<uint8_t>& templ = EnrolledTemplates().front();
  const auto verify = [&](Engine& engine) { return VerifyFPCode(engine, code.data(), 500, 500, templ.data()); };
  MeasureAndReport(state, verify, [count](const Engine&, int16_t) { return static_cast<double>(count); });
}
BENCHMARK(BM_WorstVerifyFPCode)
    ->Arg(kFPCodeProbeMaxMinutiae)
    ->Arg(kFPCodeProbeMaxMinutiae + 1)
    ->Arg(kFPCodeMaxMinutiae)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_WorstCreateFPCode(benchmark::State& state) {
  const auto side = static_cast<int32_t>(state.range(0));
  MeasureCreateFPCode(state, NoiseImage(side, 9), side, side);
}
// 2000 x 2000 gives 5 158 minutiae; from 2500 x 2500 (8 309) on, more than an FP code holds, so
// these are refused during the extraction, after an enhancement that grows with the area.
BENCHMARK(BM_WorstCreateFPCode)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(2500)
    ->Arg(4000)
    ->Arg(8000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Verify on a noise image: relation building and the matching stage for a large live capture.
void BM_WorstVerify(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto side = static_cast<int32_t>(state.range(0));
  const std::vector<uint8_t> image = NoiseImage(side, 9);
  const std::vector<uint8_t>& templ = EnrolledTemplates().front();
  const auto verify = [&](Engine& engine) { return Verify(engine, image.data(), side, side, templ.data()); };
  MeasureAndReport(state, verify, CaptureMinutiae);
}
BENCHMARK(BM_WorstVerify)->Arg(500)->Arg(1000)->Arg(2000)->Arg(2500)->Iterations(1)->Unit(benchmark::kMillisecond);

// IdentifyInit on a noise image (relations and their index).
void BM_WorstIdentifyInit(benchmark::State& state) {
  const auto side = static_cast<int32_t>(state.range(0));
  const std::vector<uint8_t> image = NoiseImage(side, 9);
  const auto init = [&](Engine& engine) { return IdentifyInit(engine, image.data(), side, side); };
  MeasureAndReport(state, init, CaptureMinutiae);
}
BENCHMARK(BM_WorstIdentifyInit)->Arg(500)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// IdentifyFind against a noise image's identification capture: the time is one find, the mean of
// kFinds.
constexpr int32_t kFinds = 100;

void BM_WorstIdentifyFind(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto side = static_cast<int32_t>(state.range(0));
  const std::vector<uint8_t> image = NoiseImage(side, 9);
  const std::vector<uint8_t>& templ = EnrolledTemplates().front();
  const auto init = [&](Engine& engine) { IdentifyInit(engine, image.data(), side, side); };
  ChildRun run = MeasureInChild(state, init, [&](Engine& engine) {
    for (int32_t i = 0; i < kFinds; ++i) IdentifyFind(engine, templ.data());
  });
  run.ms /= kFinds;
  FreshEngine fresh;
  init(fresh.engine);
  Report(state, run, fresh.engine.currentMinutiaCount, IdentifyFind(fresh.engine, templ.data()));
}
BENCHMARK(BM_WorstIdentifyFind)->Arg(500)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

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
  MeasureAndReport(state, enroll, CaptureMinutiae);
}
BENCHMARK(BM_WorstEnrollment)->Arg(400)->Arg(600)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench
