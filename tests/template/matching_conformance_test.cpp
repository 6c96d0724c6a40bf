// Scores of stored FP codes against stored Templates, without the image pipeline: each probe's FP
// code becomes a capture of typeless minutiae, its finger's Template is read into a fresh builder,
// and the matching stage must give the recorded VerifyFPCode score.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "builder_fixtures.h"
#include "base/allocation.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "support/test_data.h"

namespace quorix {
namespace {

using Key = std::tuple<std::string, std::string, std::string>;  // set, image or finger, mode

std::map<Key, std::string> HexColumn(const std::vector<std::vector<std::string>>& rows) {
  std::map<Key, std::string> hex;
  for (const auto& row : rows) hex[{row[0], row[1], row[2]}] = row.back();
  return hex;
}

// The FP code's records as minutiae without a type, values sign-extended from 16 bits.
std::vector<Minutia> DecodeFpCode(const std::vector<uint8_t>& bytes) {
  std::vector<Minutia> minutiae;
  const int16_t count = ReadI16(bytes.data() + 7);
  for (int32_t i = 0; i < count && 9 + 8 * (i + 1) <= static_cast<int32_t>(bytes.size()); ++i) {
    const uint8_t* record = bytes.data() + 9 + 8 * i;
    minutiae.push_back(
        Minutia{ReadI16(record), ReadI16(record + 2), MinutiaUnknown, ReadI16(record + 4), ReadI16(record + 6)});
  }
  return minutiae;
}

TEST(MatchingConformance, FpCodeScoresAgainstStoredTemplates) {
  const auto dir = test::ConformanceDir();
  if (!test::HaveDir(dir)) GTEST_SKIP() << "no conformance folder";
  const auto fpCodes = HexColumn(test::ReadTsv(dir / "fpcodes.tsv"));
  const auto templates = HexColumn(test::ReadTsv(dir / "templates.tsv"));
  const auto scores = test::ReadTsv(dir / "scores.tsv");

  int32_t matched = 0;
  int32_t differing = 0;
  const int stride = test::DataStride();
  for (size_t line = 0; line < scores.size(); line += static_cast<size_t>(stride)) {
    const auto& row = scores[line];
    ASSERT_EQ(row.size(), 6u);
    const auto fpCode = fpCodes.find({row[0], row[2], row[3]});
    const auto stored = templates.find({row[0], row[1], row[3]});
    ASSERT_NE(fpCode, fpCodes.end()) << row[2];
    ASSERT_NE(stored, templates.end()) << row[1];
    const std::vector<uint8_t> templateBytes = test::FromHex(stored->second);
    ASSERT_EQ(templateBytes.size(), static_cast<size_t>(kTemplateSize));

    std::vector<Minutia> minutiae = DecodeFpCode(test::FromHex(fpCode->second));
    const int16_t n = static_cast<int16_t>(minutiae.size());
    Capture capture{AllocateArray<MinutiaNode>(n), n};
    ASSERT_NE(capture.nodes, nullptr);
    ASSERT_TRUE(BuildCaptureNodes(capture, minutiae.data(), n));

    test::BuilderHolder holder;
    ASSERT_EQ(ReadTemplate(holder.builder, templateBytes.data()), 0);
    const int16_t score = RunBuilderStage(holder.builder, capture, StageMatch);
    ReleaseCaptureNodes(capture);

    const int16_t expected = static_cast<int16_t>(std::stoi(row[5]));
    if (score == expected) {
      ++matched;
    } else {
      ++differing;
      ADD_FAILURE() << row[0] << " finger " << row[1] << " probe " << row[2] << " mode " << row[3] << ": score "
                    << score << ", expected " << expected;
    }
  }
  std::cout << "FP code scores: " << matched << " matched, " << differing << " differing\n";
}

}  // namespace
}  // namespace quorix
