// Identification on the shared prints: after IdentifyInit with a probe, IdentifyFind must give its
// own finger's Template the score that Verify gives the same probe (the conformance vectors' Verify
// column), and every Template of the mode the same score through the identification capture's index
// as through the builder (the index dropped).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/export_sequences.h"
#include "support/engine_fixture.h"

namespace quorix::test {
namespace {

TEST(IdentifyConformance, IdentifyFindScoresLikeVerify) {
  if (!HaveDir(ConformanceDir()) || !HaveDir(FingerprintSetDir(FingerprintSets()[0]))) {
    GTEST_SKIP() << "conformance vectors or shared prints absent";
  }
  std::map<std::string, std::vector<uint8_t>> templates;
  for (const auto& row : ReadTsv(ConformanceDir() / "templates.tsv")) {
    if (row[4] != "-") templates[row[0] + " " + row[1] + " " + row[2]] = FromHex(row[4]);
  }
  // Probes with the Templates they are scored against: (set, probe, mode) -> (finger, Verify score).
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::pair<std::string, int16_t>>> probes;
  for (const auto& row : ReadTsv(ConformanceDir() / "scores.tsv")) {
    probes[{row[0], row[2], row[3]}].emplace_back(row[1], static_cast<int16_t>(std::stoi(row[4])));
  }
  ASSERT_FALSE(probes.empty());

  int32_t compared = 0;
  int32_t differing = 0;
  size_t line = 0;
  for (const auto& [probe, scored] : probes) {
    if (line++ % static_cast<size_t>(DataStride()) != 0) continue;
    const auto& [set, name, mode] = probe;
    const GreyImage image = ReadPgm(FingerprintSetDir(set) / name);
    ScopedEngine scoped(static_cast<int16_t>(std::stoi(mode)));
    Engine& engine = scoped.engine;
    ASSERT_EQ(IdentifyInit(engine, image.pixels.data(), image.width, image.height), 0) << name;
    ASSERT_NE(engine.identifyIndex.block, nullptr) << "the identification capture is indexed";
    std::vector<const std::vector<uint8_t>*> gallery;
    for (const auto& [key, bytes] : templates) {
      if (key.substr(key.rfind(' ') + 1) == mode) gallery.push_back(&bytes);
    }
    std::vector<int16_t> indexed;
    for (const auto* templ : gallery) indexed.push_back(IdentifyFind(engine, templ->data()));
    for (const auto& [finger, expected] : scored) {
      const int16_t score = IdentifyFind(engine, templates.at(set + " " + finger + " " + mode).data());
      ++compared;
      if (score != expected) {
        ++differing;
        ADD_FAILURE() << set << " probe " << name << " mode " << mode << " Template " << finger << ": " << score
                      << ", Verify gives " << expected;
      }
    }
    // The whole gallery again through the builder, as IdentifyFind goes without an index.
    ReleaseCaptureIndex(engine.identifyIndex);
    for (size_t t = 0; t < gallery.size(); ++t) {
      ASSERT_EQ(IdentifyFind(engine, gallery[t]->data()), indexed[t]) << set << " probe " << name << " mode " << mode;
    }
  }
  std::printf("IdentifyFind scores: %d compared, %d differing\n", compared, differing);
}

}  // namespace
}  // namespace quorix::test
