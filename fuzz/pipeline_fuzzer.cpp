// Small images through every export that takes one: width, height and mode from the first three
// bytes (sides 1..200), the rest as pixels (repeated when short). Each input runs CreateFPCode and
// reads its FP code back, enrolls four captures (shifted copies), verifies against the Template
// it made (or a fixed one) and identifies against it; the results must agree with each other.
// The image lives in a heap buffer of exactly width x height bytes.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "engine/export_sequences.h"
#include "base/status.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"

namespace {

using namespace quorix;

constexpr int32_t kMaxSide = 200;
constexpr int32_t kModes = 5;  // 0 stands for every unlisted mode
constexpr size_t kSettingsBytes = 3;
constexpr int32_t kEnrollmentCaptures = 4;
constexpr size_t kFPCodeBufferSize = 65529;

std::vector<uint8_t> fixedTemplate;

std::vector<uint8_t> Shifted(const std::vector<uint8_t>& image, int32_t width, int32_t height, int32_t dx, int32_t dy) {
  std::vector<uint8_t> shifted(image.size());
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t from = ((y + dy) % height) * width + (x + dx) % width;
      shifted[static_cast<size_t>(y) * width + x] = image[static_cast<size_t>(from)];
    }
  }
  return shifted;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fixedTemplate = fuzz::SoundTemplate("fvc2002_db3_b");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSettingsBytes) return 0;
  const int32_t width = 1 + data[0] % kMaxSide;
  const int32_t height = 1 + data[1] % kMaxSide;
  const auto mode = static_cast<int16_t>(data[2] % kModes);
  std::vector<uint8_t> image(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  const size_t given = size - kSettingsBytes;
  for (size_t i = 0; i < image.size() && given > 0; ++i) image[i] = data[kSettingsBytes + i % given];

  Engine engine{};
  InitEngine(engine, mode);

  std::vector<uint8_t> fpCode(kFPCodeBufferSize, 0);
  const int16_t length = CreateFPCode(engine, image.data(), width, height, fpCode.data());
  const int32_t count = ReadU16(fpCode.data() + 7);
  fuzz::Require(static_cast<uint16_t>(length) == 9 + 8 * count, "CreateFPCode returns 9 + 8 x its count");
  fpCode.resize(static_cast<uint16_t>(length));
  fuzz::Require(fuzz::IsScore(VerifyFPCode(engine, fpCode.data(), width, height, fixedTemplate.data())),
                "its own FP code reads back");

  std::vector<uint8_t> made(fuzz::kTemplateSize, 0);
  int16_t counter = 0;
  for (int32_t c = 0; c < kEnrollmentCaptures; ++c) {
    const std::vector<uint8_t> capture = Shifted(image, width, height, 2 * c, c);
    const int16_t answer = CreateTemplate(engine, capture.data(), width, height, made.data(), &counter);
    fuzz::Require(answer == 0 || answer == 1, "CreateTemplate answers 0 or 1");
    fuzz::Require(answer == 0 || c == kEnrollmentCaptures - 1, "1 comes at the earliest on the fourth capture");
    fuzz::Require(counter == c + 1, "the counter counts captures");
  }
  // Only a completing capture writes the buffer; until then it holds zeros, which fail the checks.
  const bool wroteTemplate = GetLengthTemplate(engine, made.data()) == fuzz::kTemplateSize;
  if (wroteTemplate) {
    const int16_t quality = GetQualityTemplate(engine, made.data());
    fuzz::Require(quality >= 1 && quality <= 100, "a written Template's quality is 1..100");
  }
  const std::vector<uint8_t>& templ = wroteTemplate ? made : fixedTemplate;

  const int16_t score = Verify(engine, image.data(), width, height, templ.data());
  fuzz::Require(fuzz::IsScore(score), "Verify gives a score");
  fuzz::Require(IdentifyInit(engine, image.data(), width, height) == 0, "IdentifyInit succeeds");
  fuzz::Require(IdentifyFind(engine, templ.data()) == score, "IdentifyFind scores as Verify does");
  ReleaseEngine(engine);
  return 0;
}
