// How the cost of one capture grows with the image area: the first impression of every finger of the
// 388 x 374 set, tiled 1 x 1, 2 x 2 and 3 x 3 (about 400², 800² and 1200² pixels, with real ridge
// spacing and about t² times the minutiae). Per size: the median time of the enhancement, the
// extraction, the relation building and the whole CreateFPCode, the enhancement and extraction time
// per megapixel, the minutiae count, and the peak memory one CreateFPCode adds to the process.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench_data.h"
#include "child_run.h"
#include "enhance/enhance.h"
#include "base/allocation.h"
#include "engine/export_sequences.h"
#include "quorixc.h"

namespace quorix::bench {
namespace {

constexpr const char* kScalingSet = "fvc2002_db1_b";

struct Tiled {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

Tiled Tile(const Print& print, int32_t tiles) {
  Tiled t{print.width * tiles, print.height * tiles, {}};
  t.pixels.resize(static_cast<size_t>(t.width) * static_cast<size_t>(t.height));
  for (int32_t y = 0; y < t.height; ++y) {
    for (int32_t x = 0; x < t.width; ++x) {
      t.pixels[static_cast<size_t>(y) * t.width + x] =
          print.pixels[static_cast<size_t>(y % print.height) * print.width + x % print.width];
    }
  }
  return t;
}

std::vector<const Print*> FirstImpressions() {
  std::vector<const Print*> chosen;
  for (const Print& print : SharedPrints()) {
    if (print.set == kScalingSet && print.name.size() > 6 && print.name.ends_with("_1.pgm")) chosen.push_back(&print);
  }
  return chosen;
}

// The memory one CreateFPCode on a fresh engine needs at its busiest, in a child process.
double PeakRiseMb(const Tiled& image, int16_t mode) {
  Engine engine{};
  std::vector<uint8_t> code;
  return RunInChild(
             [&] {
               InitEngine(engine, mode);
               code.assign(QUORIX_FPCODE_MAX_SIZE, 0);
             },
             [&] { CreateFPCode(engine, image.pixels.data(), image.width, image.height, code.data()); })
      .peakRiseMb;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_Scaling(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto tiles = static_cast<int32_t>(state.range(0));
  const auto mode = static_cast<int16_t>(state.range(1));
  std::vector<Tiled> images;
  for (const Print* print : FirstImpressions()) images.push_back(Tile(*print, tiles));
  if (images.empty()) {
    state.SkipWithError("no first impressions in the shared prints");
    return;
  }
  std::vector<double> enhance;
  std::vector<double> extract;
  std::vector<double> relate;
  std::vector<double> whole;
  std::vector<double> minutiae;
  Engine engine{};
  InitEngine(engine, mode);
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
  std::vector<uint8_t> working;
  for (auto _ : state) {
    for (const Tiled& image : images) {
      working.assign(image.pixels.size(), 0);  // touched before the timing, as the engine's buffer is warm
      auto start = std::chrono::steady_clock::now();
      WorkingSet set{};
      if (AllocateWorkingSet(set, mode, image.width, image.height, kBlockSize, SegmentationThresholdForMode(mode))) {
        EnhanceImage(set, image.pixels.data(), working.data());
      }
      ReleaseWorkingSet(set);
      enhance.push_back(Since(start));

      start = std::chrono::steady_clock::now();
      MinutiaTable table{};
      if (InitMinutiaTable(table, working.data(), image.width, image.height, kTraceLength) && !ExtractMinutiae(table)) {
        state.SkipWithError("no memory");
      }
      extract.push_back(Since(start));
      minutiae.push_back(table.count);

      const auto count = static_cast<int16_t>(table.count < INT16_MAX ? table.count : INT16_MAX);
      Capture capture{AllocateArray<MinutiaNode>(count), count};
      start = std::chrono::steady_clock::now();
      if (capture.nodes != nullptr && !BuildCaptureNodes(capture, table.minutiae, count))
        state.SkipWithError("no memory");
      relate.push_back(Since(start));
      ReleaseCaptureNodes(capture);
      ReleaseMinutiaTable(table);

      start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(CreateFPCode(engine, image.pixels.data(), image.width, image.height, code.data()));
      whole.push_back(Since(start));
    }
  }
  ReleaseEngine(engine);

  std::vector<double> peaks;
  for (const Tiled& image : images) peaks.push_back(PeakRiseMb(image, mode));
  const double megapixels = static_cast<double>(images.front().width) * images.front().height / 1e6;
  state.counters["side"] = std::sqrt(static_cast<double>(images.front().width) * images.front().height);
  state.counters["MP"] = megapixels;
  state.counters["minutiae"] = Median(minutiae);
  state.counters["enhance_ms"] = Median(enhance);
  state.counters["extract_ms"] = Median(extract);
  state.counters["relations_ms"] = Median(relate);
  state.counters["fpcode_ms"] = Median(whole);
  state.counters["image_ms_per_MP"] = (Median(enhance) + Median(extract)) / megapixels;
  state.counters["fpcode_ms_per_MP"] = Median(whole) / megapixels;
  state.counters["peak_rise_MB"] = Median(peaks);
  state.SetLabel(std::to_string(images.front().width) + "x" + std::to_string(images.front().height) + " mode " +
                 std::to_string(mode));
}
BENCHMARK(BM_Scaling)
    ->Args({1, 2})
    ->Args({2, 2})
    ->Args({3, 2})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({3, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench
