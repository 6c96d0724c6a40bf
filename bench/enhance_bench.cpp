// The image side per shared print: EnhanceImage with its working set obtained and released per call
// (as the capture pipeline does), the median of every enhancement stage and extraction step, and a
// scalar 10 x 10 integer convolution of a 400 x 400 image as the yardstick of this kind of work.
#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <string>

#include "bench_data.h"
#include "enhance/enhance.h"
#include "enhance/stages.h"
#include "engine/engine.h"
#include "minutiae/extraction.h"

namespace quorix::bench {
namespace {

void BM_EnhanceImage(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto mode = static_cast<int16_t>(state.range(0));
  const auto& prints = SharedPrints();
  ItemTimer timer(prints.size());
  std::vector<uint8_t> working;
  for (auto _ : state) {
    for (size_t p = 0; p < prints.size(); ++p) {
      const Print& print = prints[p];
      working.resize(print.pixels.size());
      timer.Time(p, [&] {
        WorkingSet set{};
        if (AllocateWorkingSet(set, mode, print.width, print.height, kBlockSize, SegmentationThresholdForMode(mode))) {
          EnhanceImage(set, print.pixels.data(), working.data());
        }
        ReleaseWorkingSet(set);
      });
      benchmark::DoNotOptimize(working.data());
    }
  }
  timer.Report(state);
  state.SetLabel("mode " + std::to_string(mode));
}
BENCHMARK(BM_EnhanceImage)->Arg(2)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// Per step, the median over the prints of each print's median time, in µs.
class StepTimes {
 public:
  explicit StepTimes(size_t items) : items_(items) {}

  template <class Call>
  void Time(const std::string& step, size_t item, Call&& call) {
    auto& samples = steps_[step];
    if (samples.empty()) {
      samples.resize(items_);
      order_.push_back(step);
    }
    const auto start = std::chrono::steady_clock::now();
    call();
    const auto stop = std::chrono::steady_clock::now();
    samples[item].push_back(std::chrono::duration<double, std::micro>(stop - start).count());
  }

  void Report(benchmark::State& state) const {
    for (const std::string& step : order_) {
      std::vector<double> medians;
      for (const auto& item : steps_.at(step)) {
        if (!item.empty()) medians.push_back(Median(item));
      }
      state.counters[step + "_us"] = Median(medians);
    }
  }

 private:
  size_t items_;
  std::map<std::string, std::vector<std::vector<double>>> steps_;
  std::vector<std::string> order_;
};

// One filter pass of mode 2 on the stretched print, then thinning: the stages as FilterPass and
// EnhanceImage call them, each timed on its own.
void BM_EnhanceStages(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  using namespace enhance;
  const auto& prints = SharedPrints();
  StepTimes times(prints.size());
  std::vector<uint8_t> working;
  for (auto _ : state) {
    for (size_t p = 0; p < prints.size(); ++p) {
      const Print& print = prints[p];
      const int32_t W = print.width;
      const int32_t H = print.height;
      WorkingSet set{};
      if (!AllocateWorkingSet(set, kBenchMode, W, H, kBlockSize, SegmentationThresholdForMode(kBenchMode))) {
        ReleaseWorkingSet(set);
        continue;
      }
      const int32_t B = set.blockSize;
      EnhanceScratch& s = set.scratch;
      working = print.pixels;
      times.Time("stretch", p, [&] { StretchContrast(print.pixels.data(), working.data(), W * H, 255, 0); });
      times.Time("orientation", p, [&] {
        ComputeOrientationField(working.data(), W, H, B, set.orientationField, set.blockMask, s.blockCos2, s.blockSin2);
      });
      times.Time("frequency", p, [&] {
        ComputeFrequencyField(working.data(), W, H, B, set.orientationField, set.frequencyField, set.blockMask,
                              s.frequencyCopy, s.blockOrder);
      });
      times.Time("segmentation", p,
                 [&] { SegmentForeground(working.data(), W, H, B, set.blockMask, set.segmentationThreshold); });
      times.Time("gabor", p, [&] {
        GaborBinarize(working.data(), set.filteredImage, set.orientationField, set.frequencyField, set.blockMask, B, W,
                      H, GaborScratch{s.gaborResponses, s.blockOrder});
      });
      times.Time("thinning", p, [&] { ThinRidges(set.filteredImage, W, H, working.data(), s.peelPlanes); });
      ReleaseWorkingSet(set);
      benchmark::DoNotOptimize(working.data());
    }
  }
  times.Report(state);
}
BENCHMARK(BM_EnhanceStages)->Iterations(3)->Unit(benchmark::kMillisecond);

// The extraction steps of ExtractMinutiae on each print's skeleton (mode 2), each timed on its own.
void BM_ExtractionSteps(benchmark::State& state) {
  if (SkipWithoutPrints(state)) return;
  const auto& prints = SharedPrints();
  const auto& skeletons = Skeletons();
  StepTimes times(prints.size());
  std::vector<uint8_t> image;
  for (auto _ : state) {
    for (size_t p = 0; p < prints.size(); ++p) {
      const int32_t W = prints[p].width;
      const int32_t H = prints[p].height;
      image = skeletons[p];
      MinutiaTable table{};
      if (!InitMinutiaTable(table, image.data(), W, H, kTraceLength)) continue;
      times.Time("trim", p, [&] { TrimEdges(image.data(), W, H); });
      times.Time("corners", p, [&] { RemoveCorners(image.data(), W, H); });
      times.Time("four_neighbours", p, [&] { RemoveFourNeighbourPixels(image.data(), W, H); });
      times.Time("edge_ends", p, [&] { MarkEdgeEnds(image.data(), W, H); });
      times.Time("candidates", p, [&] { MarkCandidates(image.data(), W, H); });
      times.Time("detect", p, [&] { benchmark::DoNotOptimize(DetectMinutiae(table)); });
      benchmark::DoNotOptimize(table.count);
      ReleaseMinutiaTable(table);
    }
  }
  times.Report(state);
}
BENCHMARK(BM_ExtractionSteps)->Iterations(5)->Unit(benchmark::kMillisecond);

// The yardstick: every pixel of a 400 x 400 image (zero-padded, so no bounds test) times a 10 x 10
// integer kernel, kept scalar so that it measures the machine rather than the compiler's vectoriser.
constexpr int32_t kConvolutionSide = 400;
constexpr int32_t kConvolutionTaps = 10;
constexpr int32_t kConvolutionStride = kConvolutionSide + kConvolutionTaps;

__attribute__((optimize("no-tree-vectorize"))) void Convolve(const uint8_t* padded, const int32_t* kernel,
                                                             int32_t* out) {
  for (int32_t y = 0; y < kConvolutionSide; ++y) {
    for (int32_t x = 0; x < kConvolutionSide; ++x) {
      int32_t sum = 0;
      for (int32_t ky = 0; ky < kConvolutionTaps; ++ky) {
        const uint8_t* row = padded + (y + ky) * kConvolutionStride + x;
        const int32_t* taps = kernel + ky * kConvolutionTaps;
        for (int32_t kx = 0; kx < kConvolutionTaps; ++kx) sum += taps[kx] * row[kx];
      }
      out[y * kConvolutionSide + x] = sum;
    }
  }
}

void BM_YardstickConvolution10x10(benchmark::State& state) {
  std::vector<uint8_t> padded(static_cast<size_t>(kConvolutionStride * kConvolutionStride));
  for (size_t i = 0; i < padded.size(); ++i) padded[i] = static_cast<uint8_t>(i * 131 + i / 7);
  std::array<int32_t, kConvolutionTaps * kConvolutionTaps> kernel{};
  for (size_t i = 0; i < kernel.size(); ++i) kernel[i] = static_cast<int32_t>(i * 37 % 2049) - 1024;
  std::vector<int32_t> out(static_cast<size_t>(kConvolutionSide * kConvolutionSide));
  for (auto _ : state) {
    Convolve(padded.data(), kernel.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_YardstickConvolution10x10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench
