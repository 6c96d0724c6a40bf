// The shared real prints and what the benchmarks derive from them once (skeletons, minutiae, FP
// codes, enrolled Templates), and the per-item timing that turns a pass over the set into a median.
// Everything is empty when the shared folder is absent; benchmarks then skip.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "minutiae/minutia_table.h"

namespace quorix::bench {

constexpr int16_t kBenchMode = 2;  // the load mode: every derived record is made in it

struct Print {
  std::string set;
  std::string name;    // e.g. "101_3.pgm"
  std::string finger;  // set and finger, e.g. "fvc2002_db1_b 101"
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// Every print of both shared sets, in set and name order (8 impressions per finger).
const std::vector<Print>& SharedPrints();
bool HaveSharedPrints();

// Per print, made in mode 2: the skeleton the enhancement leaves, the extracted minutiae, the FP code.
const std::vector<std::vector<uint8_t>>& Skeletons();
const std::vector<std::vector<Minutia>>& PrintMinutiae();
const std::vector<std::vector<uint8_t>>& FPCodes();

// Templates enrolled in mode 2 from each finger's impressions in order (as CreateTemplate is fed),
// for the fingers whose enrollment completed; and per print the index of its finger's Template
// (or of the first Template when its finger did not complete).
const std::vector<std::vector<uint8_t>>& EnrolledTemplates();
const std::vector<size_t>& TemplateOfPrint();

// A gallery of `size` Templates: the enrolled ones repeated in order.
std::vector<std::vector<uint8_t>> Gallery(size_t size);

// Skips the benchmark (with a message in the table) when the shared prints are absent.
bool SkipWithoutPrints(benchmark::State& state);

// Times one call per item, item after item, and reports in counters the median over the items of
// each item's median time (median_us) and the item count. One benchmark iteration is one pass.
class ItemTimer {
 public:
  explicit ItemTimer(size_t items) : samples_(items) {}

  template <class Call>
  void Time(size_t item, Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    const auto stop = std::chrono::steady_clock::now();
    samples_[item].push_back(std::chrono::duration<double, std::micro>(stop - start).count());
  }

  // Records a time measured by the caller (for one item's share of a longer loop).
  void Record(size_t item, double microseconds) { samples_[item].push_back(microseconds); }

  void Report(benchmark::State& state) const;
  // Report's counters and the spread of the items' medians: fastest_us, q1_us, q3_us, slowest_us.
  void ReportSpread(benchmark::State& state) const;

 private:
  std::vector<double> ItemMedians() const;  // sorted
  std::vector<std::vector<double>> samples_;
};

double Median(std::vector<double> values);

}  // namespace quorix::bench
