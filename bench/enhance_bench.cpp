// Time of the whole enhancement per image, modes 1 and 2, on one print of each shared set, with a
// plain copy of the same image as the yardstick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "enhance/enhance.h"

namespace {

struct Print {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// A binary PGM without comments, as the shared prints are.
Print LoadPrint(const std::string& set, const std::string& name) {
  Print print;
  std::ifstream in(std::string(QUORIX_SHARED_DIR) + "/data/fingerprints/" + set + "/" + name, std::ios::binary);
  std::string magic;
  int32_t maxValue = 0;
  if (!(in >> magic >> print.width >> print.height >> maxValue) || magic != "P5" || maxValue != 255) return Print{};
  in.get();
  print.pixels.resize(static_cast<size_t>(print.width) * static_cast<size_t>(print.height));
  in.read(reinterpret_cast<char*>(print.pixels.data()), static_cast<std::streamsize>(print.pixels.size()));
  return in ? print : Print{};
}

const Print& PrintOf(int64_t which) {
  static const Print db1 = LoadPrint("fvc2002_db1_b", "101_1.pgm");  // 388 × 374
  static const Print db3 = LoadPrint("fvc2002_db3_b", "101_1.pgm");  // 300 × 300
  return which == 1 ? db1 : db3;
}

void BM_EnhanceImage(benchmark::State& state) {
  const Print& print = PrintOf(state.range(0));
  const auto mode = static_cast<int16_t>(state.range(1));
  if (print.pixels.empty()) {
    state.SkipWithError("shared print not found");
    return;
  }
  quorix::WorkingSet set{};
  if (quorix::AllocWorkingSet(set, mode, print.width, print.height, 16, mode == 1 ? 5.0 : 3.0) != 0) {
    quorix::FreeWorkingSet(set);
    state.SkipWithError("no memory");
    return;
  }
  std::vector<uint8_t> working(print.pixels.size());
  for (auto _ : state) {
    quorix::EnhanceImage(set, print.pixels.data(), working.data());
    benchmark::DoNotOptimize(working.data());
    benchmark::ClobberMemory();
  }
  quorix::FreeWorkingSet(set);
  state.SetLabel("db" + std::to_string(state.range(0)) + " mode " + std::to_string(mode));
}
BENCHMARK(BM_EnhanceImage)->Args({1, 1})->Args({1, 2})->Args({3, 1})->Args({3, 2})->Unit(benchmark::kMillisecond);

void BM_CopyImage(benchmark::State& state) {
  const Print& print = PrintOf(state.range(0));
  if (print.pixels.empty()) {
    state.SkipWithError("shared print not found");
    return;
  }
  std::vector<uint8_t> copy(print.pixels.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), print.pixels.data(), print.pixels.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel("db" + std::to_string(state.range(0)));
}
BENCHMARK(BM_CopyImage)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
