// The library's own exp, cos, sin and atan2 per call, each beside the libm function on the same
// arguments in the same run (the summary compares them: within 2× is the target), on the ranges
// the enhancement uses; and the floating-point guard's cost per entry.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "base/exact_math.h"
#include "base/float_environment_guard.h"

namespace {

constexpr size_t kCalls = 1024;

std::vector<double> Arguments(double low, double high, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(low, high);
  std::vector<double> values(kCalls);
  for (double& v : values) v = value(random);
  return values;
}

template <double (*Function)(double)>
void RunUnary(benchmark::State& state, double low, double high, uint32_t seed) {
  const std::vector<double> x = Arguments(low, high, seed);
  for (auto _ : state) {
    double sum = 0.0;
    for (double v : x) sum += Function(v);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["calls"] = static_cast<double>(kCalls);
}

double LibmExp(double x) { return std::exp(x); }
double LibmCos(double x) { return std::cos(x); }
double LibmSin(double x) { return std::sin(x); }

// The Gabor envelope's range, the Gabor wave's, and the orientation's doubled angles.
void BM_OwnExp(benchmark::State& state) { RunUnary<quorix::math::Exp>(state, -10.0, 0.0, 1); }
void BM_LibmExp(benchmark::State& state) { RunUnary<LibmExp>(state, -10.0, 0.0, 1); }
void BM_OwnCos(benchmark::State& state) { RunUnary<quorix::math::Cos>(state, -22.0, 22.0, 2); }
void BM_LibmCos(benchmark::State& state) { RunUnary<LibmCos>(state, -22.0, 22.0, 2); }
void BM_OwnSin(benchmark::State& state) { RunUnary<quorix::math::Sin>(state, 0.0, 6.3, 3); }
void BM_LibmSin(benchmark::State& state) { RunUnary<LibmSin>(state, 0.0, 6.3, 3); }
BENCHMARK(BM_OwnExp);
BENCHMARK(BM_LibmExp);
BENCHMARK(BM_OwnCos);
BENCHMARK(BM_LibmCos);
BENCHMARK(BM_OwnSin);
BENCHMARK(BM_LibmSin);

template <double (*Function)(double, double)>
void RunAtan2(benchmark::State& state) {
  // Integer block moments, as the orientation field passes them.
  std::vector<double> y = Arguments(-5e8, 5e8, 4);
  std::vector<double> x = Arguments(-2.6e8, 2.6e8, 5);
  for (size_t i = 0; i < kCalls; ++i) {
    y[i] = std::round(y[i]);
    x[i] = std::round(x[i]);
  }
  for (auto _ : state) {
    double sum = 0.0;
    for (size_t i = 0; i < kCalls; ++i) sum += Function(y[i], x[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["calls"] = static_cast<double>(kCalls);
}

double LibmAtan2(double y, double x) { return std::atan2(y, x); }
void BM_OwnAtan2(benchmark::State& state) { RunAtan2<quorix::math::Atan2>(state); }
void BM_LibmAtan2(benchmark::State& state) { RunAtan2<LibmAtan2>(state); }
BENCHMARK(BM_OwnAtan2);
BENCHMARK(BM_LibmAtan2);

// One guarded entry: save the host's environment, set the library's, restore the host's.
void BM_FloatEnvironmentGuard(benchmark::State& state) {
  for (auto _ : state) {
    const quorix::FloatEnvironmentGuard guard;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FloatEnvironmentGuard);

}  // namespace
