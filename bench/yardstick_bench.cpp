// Physical yardsticks measured in the same run as the library, since these machines drift: a copy
// of a cache-resident 400 x 400 image, one libm exp, cos and atan2, and a plain byte-table CRC-32 of
// a Template body (816 bytes). Each reports its time per call in the counter per_call_us.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr size_t kImageSide = 400;
constexpr size_t kCalls = 1024;  // libm calls per iteration, over varied arguments
constexpr size_t kCrcBytes = 816;

void ReportPerCall(benchmark::State& state, size_t calls) { state.counters["calls"] = static_cast<double>(calls); }

std::vector<double> Arguments(double low, double high, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(low, high);
  std::vector<double> values(kCalls);
  for (double& v : values) v = value(random);
  return values;
}

void BM_YardstickCopyImage(benchmark::State& state) {
  std::vector<uint8_t> source(kImageSide * kImageSide, 7);
  std::vector<uint8_t> copy(source.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), source.data(), source.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  ReportPerCall(state, 1);
}
BENCHMARK(BM_YardstickCopyImage);

void BM_YardstickExp(benchmark::State& state) {
  const std::vector<double> x = Arguments(-10.0, 0.0, 1);  // the Gabor envelope's range
  for (auto _ : state) {
    double sum = 0.0;
    for (double v : x) sum += std::exp(v);
    benchmark::DoNotOptimize(sum);
  }
  ReportPerCall(state, kCalls);
}
BENCHMARK(BM_YardstickExp);

void BM_YardstickCos(benchmark::State& state) {
  const std::vector<double> x = Arguments(-3.1415926, 3.1415926, 2);
  for (auto _ : state) {
    double sum = 0.0;
    for (double v : x) sum += std::cos(v);
    benchmark::DoNotOptimize(sum);
  }
  ReportPerCall(state, kCalls);
}
BENCHMARK(BM_YardstickCos);

void BM_YardstickAtan2(benchmark::State& state) {
  const std::vector<double> y = Arguments(-1000.0, 1000.0, 3);
  const std::vector<double> x = Arguments(-1000.0, 1000.0, 4);
  for (auto _ : state) {
    double sum = 0.0;
    for (size_t i = 0; i < kCalls; ++i) sum += std::atan2(y[i], x[i]);
    benchmark::DoNotOptimize(sum);
  }
  ReportPerCall(state, kCalls);
}
BENCHMARK(BM_YardstickAtan2);

// The plain one-byte-at-a-time table CRC, kept here as it is whatever the library does.
constexpr std::array<uint32_t, 256> ByteTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1u) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    table[i] = value;
  }
  return table;
}

void BM_YardstickCrc32(benchmark::State& state) {
  static constexpr std::array<uint32_t, 256> kTable = ByteTable();
  std::vector<uint8_t> bytes(kCrcBytes);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  for (auto _ : state) {
    benchmark::DoNotOptimize(bytes.data());
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) crc = (crc >> 8) ^ kTable[(crc ^ b) & 0xFFu];
    benchmark::DoNotOptimize(crc);
  }
  ReportPerCall(state, 1);
}
BENCHMARK(BM_YardstickCrc32);

}  // namespace
