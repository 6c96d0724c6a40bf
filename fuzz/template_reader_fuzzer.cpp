// Arbitrary bytes as a stored Template: the two inspectors, IdentifyFind against a real print's
// capture, and the matching stage it must agree with. Each input is tried as it is and with its
// header and CRC made valid, so that decoding, loading and matching see hostile entries too. The
// record lives in a heap buffer of exactly 825 bytes, so any read beyond it is caught.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "engine/export_sequences.h"
#include "base/status.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "template/template_format.h"

namespace {

using namespace quorix;

constexpr int32_t kBodySize = 816;

Engine identification{};  // one capture, made once; IdentifyFind never changes it

struct Results {
  int16_t length;
  int16_t quality;
  int16_t score;
};

// The score of the matching stage itself: the Template loaded into the builder as column 0 and the
// identification capture placed against it, as Verify scores. IdentifyFind reaches the same score
// through its own index of the capture, and must.
int16_t BuilderScore(const std::vector<uint8_t>& record) {
  TemplateBuilder& builder = *identification.builder;
  ClearTemplateBuilder(builder);
  const int16_t status = ReadTemplate(builder, record.data());
  if (status != StatusOk) return status;
  return RunBuilderStage(builder, identification.captures[identification.currentCapture], StageMatch);
}

Results Inspect(const std::vector<uint8_t>& record) {
  Results results{GetLengthTemplate(identification, record.data()), GetQualityTemplate(identification, record.data()),
                  IdentifyFind(identification, record.data())};
  fuzz::Require(IdentifyFind(identification, record.data()) == results.score, "the same Template scores the same");
  fuzz::Require(BuilderScore(record) == results.score, "IdentifyFind scores as the matching stage does");
  return results;
}

void CheckAnyRecord(const std::vector<uint8_t>& record) {
  const Results r = Inspect(record);
  const bool lengthFails = r.length == StatusBadKind || r.length == StatusBadCount || r.length == StatusBadCrc;
  fuzz::Require(lengthFails || (r.length >= fuzz::kHeaderSize && r.length <= fuzz::kTemplateSize),
                "GetLengthTemplate gives a header test's code or bodyLength + 9");
  fuzz::Require(lengthFails == (r.quality < 0), "both inspectors accept or refuse the same Template");
  fuzz::Require(r.quality == StatusBadKind || r.quality == StatusBadCount || r.quality == StatusBadCrc ||
                    (r.quality >= 0 && r.quality <= 255),
                "GetQualityTemplate gives a check's code or a mean byte");
  // The reader runs the quality inspector's tests, and takes only a full body.
  if (r.quality < 0) fuzz::Require(r.score == r.quality, "IdentifyFind refuses as GetQualityTemplate does");
  if (r.quality >= 0 && r.length != fuzz::kTemplateSize) fuzz::Require(r.score == StatusBadCrc, "short body refused");
  if (r.length == fuzz::kTemplateSize) fuzz::Require(fuzz::IsScore(r.score), "a sound Template gets a score");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitEngine(identification, kLoadMode);
  const fuzz::Image print = fuzz::PrintOrRidges("fvc2002_db3_b", "101_8.pgm");
  fuzz::Require(IdentifyInit(identification, print.pixels.data(), print.width, print.height) == 0,
                "IdentifyInit of the fixed print");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> record(fuzz::kTemplateSize, 0);
  std::memcpy(record.data(), data, std::min<size_t>(size, record.size()));
  CheckAnyRecord(record);

  // Past the header tests and the CRC: the claimed body length as it is where a reader takes it,
  // then the full body.
  record[4] = 1;
  record[8] = 12;
  if (ReadU16(record.data() + 5) <= kBodySize) {
    fuzz::SealTemplate(record.data());
    CheckAnyRecord(record);
  }
  WriteU16(record.data() + 5, kBodySize);
  fuzz::SealTemplate(record.data());
  CheckAnyRecord(record);
  return 0;
}
