/*
 * Replays the conformance tables against the engine: each Compare function reads a TSV of recorded
 * cases, takes every step-th row from slice.first, reruns the engine in the recorded mode on the
 * shared print images, and tallies rows compared and a message for each that differs. PrintCache
 * loads each image once per call. CompareScores first indexes the Templates and FP codes of the
 * other two tables by set, finger or image, and mode.
 */
#include "support/conformance_vectors.h"

#include <map>
#include <sstream>

#include "engine/export_sequences.h"
#include "quorixc.h"
#include "support/engine_fixture.h"
#include "support/shared_data.h"

namespace quorix::test {
namespace {

// Each print is read once however many vectors use it; an unreadable print stays empty.
class PrintCache {
 public:
  // try_emplace adds an empty image only on a key's first request, so each file is loaded once and
  // a failed load is never retried; std::map keeps the returned references valid as more prints
  // are added.
  const GreyImage& Get(const std::string& set, const std::string& name) {
    auto [it, inserted] = prints_.try_emplace(set + "/" + name);
    if (inserted) LoadPgm(FingerprintSetDir(set) / name, it->second);
    return it->second;
  }

 private:
  std::map<std::string, GreyImage> prints_;
};

// Parses a comma list such as "0,0,1" into {0, 0, 1}; empty text gives an empty list, and
// std::stoi throws on an item that is not a number.
std::vector<int16_t> SplitResults(const std::string& text) {
  std::vector<int16_t> results;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) results.push_back(static_cast<int16_t>(std::stoi(item)));
  return results;
}

// The inverse of SplitResults: {0, 0, 1} becomes "0,0,1", the form the difference messages print.
std::string JoinResults(const std::vector<int16_t>& results) {
  std::string text;
  for (const int16_t r : results) {
    if (!text.empty()) text += ',';
    text += std::to_string(r);
  }
  return text;
}

}  // namespace

bool HaveConformanceVectors() {
  for (const std::string& set : FingerprintSets()) {
    if (!HaveDir(FingerprintSetDir(set))) return false;
  }
  return HaveDir(ConformanceDir());
}

VectorTally CompareFPCodes(VectorSlice slice) {
  VectorTally tally;
  PrintCache prints;
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
  const auto rows = ReadTsv(ConformanceDir() / "fpcodes.tsv");
  // With step 2, first 0 and first 1 split a table between two runs with no row in both.
  for (size_t i = slice.first; i < rows.size(); i += slice.step) {
    const auto& row = rows[i];  // set, image, mode, result, hex
    const GreyImage& image = prints.Get(row[0], row[1]);
    ScopedEngine scoped(static_cast<int16_t>(std::stoi(row[2])));
    const int16_t result = CreateFPCode(scoped.engine, image.pixels.data(), image.width, image.height, code.data());
    ++tally.compared;
    // The result doubles as the code's length: a row differs if it disagrees with the recorded
    // result, is not positive, or its first result bytes as hex differ from the recorded hex.
    if (result != std::stoi(row[3]) || result <= 0 || ToHex(code.data(), static_cast<size_t>(result)) != row[4]) {
      tally.differences.push_back(row[0] + " " + row[1] + " mode " + row[2] + ": result " + std::to_string(result) +
                                  ", expected " + row[3]);
    }
  }
  return tally;
}

VectorTally CompareEnrollments(VectorSlice slice) {
  VectorTally tally;
  PrintCache prints;
  const auto rows = ReadTsv(ConformanceDir() / "templates.tsv");
  for (size_t i = slice.first; i < rows.size(); i += slice.step) {
    const auto& row = rows[i];  // set, finger, mode, results, hex or -
    ScopedEngine scoped(static_cast<int16_t>(std::stoi(row[2])));
    TemplateBytes templ{};
    int16_t counter = 0;
    std::vector<int16_t> results;
    // Impressions 1 to 8 build one Template with a shared counter, stopping at the first call that
    // returns 1; every result is kept so the whole sequence is checked.
    for (int impression = 1; impression <= 8; ++impression) {
      const GreyImage& image = prints.Get(row[0], row[1] + "_" + std::to_string(impression) + ".pgm");
      results.push_back(
          CreateTemplate(scoped.engine, image.pixels.data(), image.width, image.height, templ.data(), &counter));
      if (results.back() == 1) break;
    }
    ++tally.compared;
    // A row whose hex is "-" has no recorded Template, so only its result sequence is checked.
    if (results != SplitResults(row[3]) || (row[4] != "-" && ToHex(templ.data(), templ.size()) != row[4])) {
      tally.differences.push_back(row[0] + " finger " + row[1] + " mode " + row[2] + ": results " +
                                  JoinResults(results) + ", expected " + row[3]);
    }
  }
  return tally;
}

VectorTally CompareScores(VectorSlice slice) {
  VectorTally tally;
  PrintCache prints;
  std::map<std::string, std::vector<uint8_t>> templates;
  // Keys join set, finger or image, and mode with spaces, so a scores row finds its Template by
  // template finger and its FP code by probe image.
  for (const auto& row : ReadTsv(ConformanceDir() / "templates.tsv")) {
    if (row[4] != "-") templates[row[0] + " " + row[1] + " " + row[2]] = FromHex(row[4]);
  }
  std::map<std::string, std::vector<uint8_t>> codes;
  for (const auto& row : ReadTsv(ConformanceDir() / "fpcodes.tsv")) {
    codes[row[0] + " " + row[1] + " " + row[2]] = FromHex(row[4]);
  }
  const auto rows = ReadTsv(ConformanceDir() / "scores.tsv");
  for (size_t i = slice.first; i < rows.size(); i += slice.step) {
    const auto& row = rows[i];  // set, template finger, probe, mode, Verify, VerifyFPCode
    const std::string where = row[0] + " finger " + row[1] + " probe " + row[2] + " mode " + row[3];
    ++tally.compared;
    const auto templ = templates.find(row[0] + " " + row[1] + " " + row[3]);
    const auto code = codes.find(row[0] + " " + row[2] + " " + row[3]);
    // A scores row with no matching vector counts both as compared and as a difference.
    if (templ == templates.end() || code == codes.end()) {
      tally.differences.push_back(where + ": no Template or FP code for it in the vectors");
      continue;
    }
    const GreyImage& image = prints.Get(row[0], row[2]);
    ScopedEngine scoped(static_cast<int16_t>(std::stoi(row[3])));
    Engine& engine = scoped.engine;
    // The probe is scored both from its image and from its recorded FP code against the same
    // recorded Template, and both must equal the table.
    const int16_t verify = Verify(engine, image.pixels.data(), image.width, image.height, templ->second.data());
    const int16_t verifyCode =
        VerifyFPCode(engine, code->second.data(), image.width, image.height, templ->second.data());
    if (verify != std::stoi(row[4]) || verifyCode != std::stoi(row[5])) {
      tally.differences.push_back(where + ": " + std::to_string(verify) + "/" + std::to_string(verifyCode) +
                                  ", expected " + row[4] + "/" + row[5]);
    }
  }
  return tally;
}

}  // namespace quorix::test
