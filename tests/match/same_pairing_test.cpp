// The comparison must find exactly the pairing of its plain form (tests/match/reference_pair_matcher):
// the documented thresholds and the error rates were measured on its similarities, and stored
// deployments rely on them. Checked on every pair of the shared prints' FP codes in each mode, and
// on made-up records built to reach the corners a real print rarely does: dense clusters where
// distances and angles tie, lines of minutiae, a few minutiae, hundreds of minutiae, coordinates
// near the ends of the FP code's range, and turned, moved and damaged copies of one print.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "match/pair_matcher.h"
#include "match/reference_pair_matcher.h"
#include "support/minutiae_sets.h"
#include "support/test_data.h"

namespace quorix::test {
namespace {

using match::Pairing;
using match::PointMinutia;
using match::PreparedRecord;

struct OwnedRecord {
  std::string name;
  PreparedRecord record;
  ~OwnedRecord() { match::ReleasePreparedRecord(record); }
};

using Records = std::vector<std::unique_ptr<OwnedRecord>>;

std::string Describe(const Pairing& p) {
  return std::to_string(p.pairs) + " pairs, " + std::to_string(p.support) + " support, " +
         std::to_string(p.probeShared) + "/" + std::to_string(p.candidateShared) + " shared of " +
         std::to_string(p.probeCount) + "/" + std::to_string(p.candidateCount);
}

bool Same(const Pairing& a, const Pairing& b) {
  return a.pairs == b.pairs && a.support == b.support && a.probeCount == b.probeCount &&
         a.candidateCount == b.candidateCount && a.probeShared == b.probeShared &&
         a.candidateShared == b.candidateShared;
}

// Compares every probe (every `stride`-th) with every candidate, one scratch reused throughout as a
// search reuses it; reports the first few differences.
void ExpectSamePairings(const Records& probes, const Records& candidates, size_t stride) {
  match::MatchScratch scratch;
  int32_t differences = 0;
  int64_t compared = 0;
  for (size_t p = 0; p < probes.size(); p += stride) {
    for (const auto& candidate : candidates) {
      Pairing fast;
      ASSERT_TRUE(match::PairRecords(probes[p]->record, candidate->record, scratch, fast));
      const Pairing plain = ReferencePairing(probes[p]->record, candidate->record);
      ++compared;
      if (Same(fast, plain)) continue;
      if (++differences <= 5) {
        ADD_FAILURE() << probes[p]->name << " against " << candidate->name << ": " << Describe(fast)
                      << ", the plain form " << Describe(plain);
      }
    }
  }
  match::ReleaseMatchScratch(scratch);
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

void Add(Records& records, const std::string& name, const std::vector<PointMinutia>& minutiae) {
  auto owned = std::make_unique<OwnedRecord>();
  owned->name = name;
  ASSERT_EQ(match::PrepareMinutiae(minutiae.data(), static_cast<int32_t>(minutiae.size()), owned->record),
            match::PrepareStatus::Ok)
      << name;
  records.push_back(std::move(owned));
}

TEST(SamePairing, EveryPairOfTheSharedFPCodesInEachMode) {
  const std::filesystem::path vectors = ConformanceDir() / "fpcodes.tsv";
  if (!std::filesystem::exists(vectors)) GTEST_SKIP() << "shared conformance vectors absent";
  std::map<std::string, Records> byMode;
  for (const auto& row : ReadTsv(vectors)) {
    if (row.size() < 5 || row[4] == "-" || row[4].empty()) continue;
    const std::vector<uint8_t> code = FromHex(row[4]);
    auto owned = std::make_unique<OwnedRecord>();
    owned->name = row[0] + "/" + row[1] + " mode " + row[2];
    ASSERT_EQ(match::PrepareFPCode(code.data(), static_cast<int64_t>(code.size()), owned->record),
              match::PrepareStatus::Ok)
        << owned->name;
    byMode[row[2]].push_back(std::move(owned));
  }
  ASSERT_EQ(byMode.size(), 3u);
  for (auto& [mode, records] : byMode) {
    // Both sets together: pairs across the sets are impostor comparisons too.
    ExpectSamePairings(records, records, static_cast<size_t>(DataStride()));
  }
}

// A small generator of its own, free of any spacing rule, so minutiae may coincide.
struct Lcg {
  uint32_t state;
  int32_t Next(int32_t range) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(range));
  }
};

std::vector<PointMinutia> Scattered(uint32_t seed, int32_t count, int32_t x0, int32_t y0, int32_t spread,
                                    int32_t reach) {
  Lcg random{seed};
  std::vector<PointMinutia> minutiae;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = x0 + random.Next(spread), y = y0 + random.Next(spread);
    minutiae.push_back({x, y, x + random.Next(2 * reach + 1) - reach, y + random.Next(2 * reach + 1) - reach});
  }
  return minutiae;
}

TEST(SamePairing, MadeUpRecordsOfEveryShape) {
  Records records;
  const std::vector<PointMinutia> print = SeededMinutiae(21, 45);
  struct Shape {
    const char* name;
    std::vector<PointMinutia> minutiae;
  };
  std::vector<Shape> shapes = {
      {"empty", {}},
      {"one", {print.begin(), print.begin() + 1}},
      {"two", {print.begin(), print.begin() + 2}},
      {"ten (neighbour lists just full)", {print.begin(), print.begin() + 10}},
      {"print", print},
      {"print turned 90 and moved", Moved(print, 90, 12, -7)},
      {"print turned 181", Moved(print, 181, -40, 25)},
      {"print turned 333, a third lost", {}},
      {"upper half turned 45", {}},
      {"all at one point", std::vector<PointMinutia>(20, PointMinutia{100, 100, 110, 100})},
      {"dense cluster (ties everywhere)", Scattered(3, 60, 100, 100, 12, 3)},
      {"dense cluster, other seed", Scattered(4, 60, 100, 100, 12, 3)},
      {"a line of minutiae", {}},
      {"grid of minutiae", {}},
      {"near the far end of the range", Scattered(5, 40, 32000, 32000, 700, 20)},
      {"near the low end of the range", Scattered(6, 40, -32768, -32768, 700, 20)},
      {"spread over the whole range", Scattered(7, 40, -32768, -32768, 65535, 400)},
      {"many minutiae", Scattered(8, 400, 0, 0, 500, 10)},
      {"many minutiae, other seed", Scattered(9, 400, 0, 0, 500, 10)},
      {"print among spurious ones", print},
  };
  for (size_t i = 0; i < print.size(); ++i) {
    if (i % 3 != 0) shapes[7].minutiae.push_back(print[i]);
    if (print[i].y < 200) shapes[8].minutiae.push_back(print[i]);
  }
  shapes[7].minutiae = Moved(shapes[7].minutiae, 333, 5, 5);
  shapes[8].minutiae = Moved(shapes[8].minutiae, 45, -20, 30);
  for (int32_t i = 0; i < 30; ++i) {
    shapes[12].minutiae.push_back({50 + 9 * i, 200, 50 + 9 * i + (i % 2 == 0 ? 10 : -10), 200 + i % 3});
    shapes[13].minutiae.push_back({100 + 15 * (i % 6), 100 + 15 * (i / 6), 110 + 15 * (i % 6), 100 + 15 * (i / 6)});
  }
  const std::vector<PointMinutia> spurious = Scattered(10, 40, 20, 20, 340, 10);
  shapes.back().minutiae.insert(shapes.back().minutiae.end(), spurious.begin(), spurious.end());
  for (const Shape& shape : shapes) Add(records, shape.name, shape.minutiae);
  // Unrelated and related prints of a plausible spread, so that roots, growth and support all matter.
  for (uint32_t seed = 100; seed < 130; ++seed) {
    const std::vector<PointMinutia> base = SeededMinutiae(seed, 25 + static_cast<int32_t>(seed % 30));
    Add(records, "seeded " + std::to_string(seed), base);
    Add(records, "seeded " + std::to_string(seed) + " turned", Moved(base, seed * 11.0, 3, -4));
  }
  ExpectSamePairings(records, records, 1);
}

}  // namespace
}  // namespace quorix::test
