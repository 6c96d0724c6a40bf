// Arbitrary bytes as a minutiae record of every format (detected, then each one forced): reading
// must either refuse with a message or give minutiae inside the image it reports, and never touch a
// byte beyond the input (the buffer is exactly the input, under AddressSanitizer). What is read must
// be written in every format and read back at the same positions, and a standard record written
// again must come out byte for byte the same; scaled to a finer resolution and written at it, a
// standard record must read back at the same positions too.
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/fp_code_minutiae.h"
#include "formats/record_exchange.h"
#include "formats/record_resolution.h"
#include "fuzz_support.h"

namespace {

using namespace quorix;

constexpr int32_t kFPCodeWidth = 388;  // FP codes and .xyt carry no size; one is given for them
constexpr int32_t kFPCodeHeight = 374;
constexpr RecordFormat kFormats[] = {RecordFormat::FPCode, RecordFormat::Iso19794_2, RecordFormat::Ansi378,
                                     RecordFormat::Xyt};

struct HeldSet {
  MinutiaSet set{};
  ~HeldSet() { ReleaseMinutiaSet(set); }
};

void RequireInside(const MinutiaSet& set) {
  fuzz::Require(set.width >= 1 && set.height >= 1 && set.count >= 1, "a read set has a size and minutiae");
  for (int32_t i = 0; i < set.count; ++i) {
    const RecordMinutia& m = set.minutiae[i];
    fuzz::Require(m.x >= 0 && m.x < set.width && m.y >= 0 && m.y < set.height, "minutiae lie inside the image");
  }
}

// Writes `set` in `format` and reads it back: same count and positions; a standard record written
// from what was read is the same bytes again.
void RequireRoundTrip(const MinutiaSet& set, RecordFormat format) {
  std::vector<uint8_t> bytes(static_cast<size_t>(ExportedSize(set, format)));
  FormatProblem problem = NoProblem();
  const FmrWriteOptions options{500, 0, 0};
  if (!ExportMinutiae(set, format, options, bytes.data(), static_cast<int64_t>(bytes.size()), problem)) {
    fuzz::Require(problem.status == FormatCannotHold && problem.message[0] != 0, "a refused write says why");
    return;
  }
  HeldSet back;
  const ImportOptions reading{format, 0, set.width, set.height};
  ImportFacts facts{};
  fuzz::Require(ImportMinutiae(bytes.data(), static_cast<int64_t>(bytes.size()), reading, back.set, facts, problem),
                "a written record reads back");
  fuzz::Require(back.set.count == set.count, "the count reads back");
  for (int32_t i = 0; i < set.count; ++i) {
    fuzz::Require(back.set.minutiae[i].x == set.minutiae[i].x && back.set.minutiae[i].y == set.minutiae[i].y,
                  "positions read back exactly");
  }
  if (format == RecordFormat::FPCode) return;
  std::vector<uint8_t> again(bytes.size());
  fuzz::Require(ExportMinutiae(back.set, format, options, again.data(), static_cast<int64_t>(again.size()), problem),
                "what was read is written again");
  fuzz::Require(again == bytes, "written again, the same bytes");
}

// `set` scaled to `dpi` (above 500) and written there as an ISO record reads back to 500 ppi at
// the same positions, unless the finer grid no longer fits the record's coordinates.
void RequireFinerRoundTrip(const MinutiaSet& set, int32_t dpi) {
  HeldSet fine;
  if (!AllocateMinutiaSet(fine.set, set.count)) return;
  fine.set.width = set.width;
  fine.set.height = set.height;
  for (int32_t i = 0; i < set.count; ++i) fine.set.minutiae[i] = set.minutiae[i];
  ScaleFrom500Ppi(fine.set, dpi);
  std::vector<uint8_t> bytes(static_cast<size_t>(ExportedSize(fine.set, RecordFormat::Iso19794_2)));
  FormatProblem problem = NoProblem();
  const FmrWriteOptions options{dpi, 0, 0};
  if (!ExportMinutiae(fine.set, RecordFormat::Iso19794_2, options, bytes.data(), static_cast<int64_t>(bytes.size()),
                      problem)) {
    fuzz::Require(problem.status == FormatCannotHold, "only a grid too large for the record is refused");
    return;
  }
  HeldSet back;
  const ImportOptions reading{RecordFormat::Iso19794_2, 0, 0, 0};
  ImportFacts facts{};
  fuzz::Require(ImportMinutiae(bytes.data(), static_cast<int64_t>(bytes.size()), reading, back.set, facts, problem),
                "a record at a finer resolution reads back");
  fuzz::Require(back.set.width == set.width && back.set.height == set.height, "the size reads back at 500 ppi");
  for (int32_t i = 0; i < set.count; ++i) {
    fuzz::Require(back.set.minutiae[i].x == set.minutiae[i].x && back.set.minutiae[i].y == set.minutiae[i].y,
                  "positions read back from a finer resolution exactly");
  }
}

void TryAs(const std::vector<uint8_t>& input, RecordFormat format) {
  HeldSet held;
  FormatProblem problem = NoProblem();
  ImportFacts facts{};
  const ImportOptions options{format, 0, kFPCodeWidth, kFPCodeHeight};
  if (!ImportMinutiae(input.data(), static_cast<int64_t>(input.size()), options, held.set, facts, problem)) {
    fuzz::Require(problem.status != FormatOk && problem.message[0] != 0, "a refusal says why");
    fuzz::Require(held.set.minutiae == nullptr, "a refusal keeps nothing");
    return;
  }
  RequireInside(held.set);
  for (const RecordFormat to : kFormats) RequireRoundTrip(held.set, to);
  // Odd and even ratios to 197 pixels per cm: 600 ppi is 236, 1000 ppi 394.
  for (const int32_t dpi : {600, 1000}) RequireFinerRoundTrip(held.set, dpi);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> input(data, data + size);
  TryAs(input, RecordFormat::Unknown);
  for (const RecordFormat format : kFormats) TryAs(input, format);
  return 0;
}
