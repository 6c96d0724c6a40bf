// End-to-end conformance: FP codes, enrollments and scores of the shared prints, byte for byte as an
// independent implementation of the same design computed them.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/export_sequences.h"
#include "quorixc.h"
#include "support/engine_fixture.h"

namespace quorix::test {
namespace {

// Expected values we are sure are wrong, one line each with the sentence that decides it.
// (none)

class Conformance : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDir(ConformanceDir()) || !HaveDir(FingerprintSetDir(FingerprintSets()[0]))) {
      GTEST_SKIP() << "conformance vectors or shared prints absent";
    }
  }

  const GreyImage& Print(const std::string& set, const std::string& name) {
    auto [it, inserted] = prints_.try_emplace(set + "/" + name);
    if (inserted) it->second = ReadPgm(FingerprintSetDir(set) / name);
    return it->second;
  }

 private:
  std::map<std::string, GreyImage> prints_;
};

std::vector<int16_t> SplitResults(const std::string& text) {
  std::vector<int16_t> results;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) results.push_back(static_cast<int16_t>(std::stoi(item)));
  return results;
}

TEST_F(Conformance, FPCodes) {
  const auto rows = ReadTsv(ConformanceDir() / "fpcodes.tsv");
  ASSERT_FALSE(rows.empty());
  int compared = 0, differing = 0;
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
  for (size_t i = 0; i < rows.size(); i += DataStride()) {
    const auto& row = rows[i];  // set, image, mode, result, hex
    const GreyImage& image = Print(row[0], row[1]);
    ScopedEngine scoped(static_cast<int16_t>(std::stoi(row[2])));
    const int16_t result = CreateFPCode(scoped.engine, image.pixels.data(), image.width, image.height, code.data());
    ++compared;
    const bool same = result == std::stoi(row[3]) && result > 0 && ToHex(code.data(), result) == row[4];
    if (!same) ++differing;
    EXPECT_TRUE(same) << row[0] << " " << row[1] << " mode " << row[2] << ": result " << result << ", expected "
                      << row[3];
  }
  std::printf("FP codes: %d compared, %d differing\n", compared, differing);
}

TEST_F(Conformance, Enrollments) {
  const auto rows = ReadTsv(ConformanceDir() / "templates.tsv");
  ASSERT_FALSE(rows.empty());
  int compared = 0, differing = 0;
  for (size_t i = 0; i < rows.size(); i += DataStride()) {
    const auto& row = rows[i];  // set, finger, mode, results, hex or -
    const std::vector<int16_t> expected = SplitResults(row[3]);
    ScopedEngine scoped(static_cast<int16_t>(std::stoi(row[2])));
    TemplateBytes templ{};
    int16_t counter = 0;
    std::vector<int16_t> results;
    for (int impression = 1; impression <= 8; ++impression) {
      const GreyImage& image = Print(row[0], row[1] + "_" + std::to_string(impression) + ".pgm");
      results.push_back(
          CreateTemplate(scoped.engine, image.pixels.data(), image.width, image.height, templ.data(), &counter));
      if (results.back() == 1) break;
    }
    ++compared;
    const bool same = results == expected && (row[4] == "-" || ToHex(templ.data(), templ.size()) == row[4]);
    if (!same) ++differing;
    EXPECT_TRUE(same) << row[0] << " finger " << row[1] << " mode " << row[2];
  }
  std::printf("Enrollments: %d compared, %d differing\n", compared, differing);
}

TEST_F(Conformance, Scores) {
  std::map<std::string, std::vector<uint8_t>> templates;
  for (const auto& row : ReadTsv(ConformanceDir() / "templates.tsv")) {
    if (row[4] != "-") templates[row[0] + " " + row[1] + " " + row[2]] = FromHex(row[4]);
  }
  const auto rows = ReadTsv(ConformanceDir() / "scores.tsv");
  ASSERT_FALSE(rows.empty());
  int compared = 0, differing = 0;
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
  for (size_t i = 0; i < rows.size(); i += DataStride()) {
    const auto& row = rows[i];  // set, template finger, probe, mode, Verify, VerifyFPCode
    const std::vector<uint8_t>& templ = templates.at(row[0] + " " + row[1] + " " + row[3]);
    const GreyImage& image = Print(row[0], row[2]);
    ScopedEngine scoped(static_cast<int16_t>(std::stoi(row[3])));
    Engine& engine = scoped.engine;
    const int16_t verify = Verify(engine, image.pixels.data(), image.width, image.height, templ.data());
    ASSERT_GT(CreateFPCode(engine, image.pixels.data(), image.width, image.height, code.data()), 0);
    const int16_t verifyCode = VerifyFPCode(engine, code.data(), image.width, image.height, templ.data());
    ++compared;
    const bool same = verify == std::stoi(row[4]) && verifyCode == std::stoi(row[5]);
    if (!same) ++differing;
    EXPECT_TRUE(same) << row[0] << " finger " << row[1] << " probe " << row[2] << " mode " << row[3] << ": " << verify
                      << "/" << verifyCode << ", expected " << row[4] << "/" << row[5];
  }
  std::printf("Scores: %d compared, %d differing\n", compared, differing);
}

}  // namespace
}  // namespace quorix::test
