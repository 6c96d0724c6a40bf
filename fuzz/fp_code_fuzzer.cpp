// Arbitrary bytes as a stored FP code, read by VerifyFPCode against a fixed sound Template. Random
// bytes almost never pass the CRC, so each input is also tried with its kind and CRC made valid,
// and once more with its count and length made to agree: then the records themselves (hostile
// coordinates, any count) go through relation building and matching, must read back as written,
// and must give the relations of the plain reference builder. A code more crowded than a finger is
// refused as a probe, and its records go through relation building directly. Every buffer is exactly as long as
// the record claims, so any read beyond is caught.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "geometry/plain_geometry.h"
#include "geometry/relations_internal.h"
#include "base/allocation.h"
#include "engine/export_sequences.h"
#include "engine/fp_code.h"
#include "minutiae/minutia_table.h"
#include "base/status.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "base/record_layout.h"

namespace {

using namespace quorix;

// The image size the FP code was made from; it only sizes the working image of the reset.
constexpr int32_t kWidth = 388;
constexpr int32_t kHeight = 374;
// Relation building is quadratic in the count and the exchange sort of long lists up to cubic: a
// sound FP code of thousands of minutiae takes minutes, so the target keeps counts where an input
// runs in moments, just past the 256 relations where the fast ordering hands over to the sort.
constexpr int32_t kMaxAgreeingCount = 260;

Engine engine{};
std::vector<uint8_t> soundTemplate;

// A buffer of exactly the bytes a reader may touch: the header, and up to the claimed length.
std::vector<uint8_t> AsClaimed(const uint8_t* data, size_t size) {
  uint8_t header[fuzz::kHeaderSize] = {};
  std::memcpy(header, data, std::min<size_t>(size, sizeof header));
  const size_t length = std::max<size_t>(fuzz::kHeaderSize, ReadU16(header + 5));
  std::vector<uint8_t> code(length, 0);
  std::memcpy(code.data(), data, std::min(size, length));
  return code;
}

int16_t Read(const std::vector<uint8_t>& code) {
  return VerifyFPCode(engine, code.data(), kWidth, kHeight, soundTemplate.data());
}

// The relations of `built` are those of the plain builder (owner after owner, the exchange sort),
// whatever the coordinates: the fast paths must not depend on sane positions.
void RequireRelationsAsPlain(const Capture& built) {
  Capture plain{AllocateArray<MinutiaNode>(built.nodeCount), built.nodeCount};
  fuzz::Require(plain.nodes != nullptr, "room for the plain capture");
  for (int16_t i = 0; i < plain.nodeCount; ++i) plain.nodes[i] = MinutiaNode{built.nodes[i].minutia, nullptr, 0};
  fuzz::Require(test::PlainBuildRelations(plain), "plain relations built");
  for (int16_t i = 0; i < plain.nodeCount; ++i) {
    const MinutiaNode& fast = built.nodes[i];
    const MinutiaNode& reference = plain.nodes[i];
    fuzz::Require(fast.relationCount == reference.relationCount, "relation count as the plain builder's");
    for (int16_t r = 0; r < reference.relationCount; ++r) {
      const Relation& a = fast.relations[r];
      const Relation& b = reference.relations[r];
      fuzz::Require(a.distance == b.distance && a.angleAtOwner == b.angleAtOwner &&
                        a.angleAtTarget == b.angleAtTarget && a.target - built.nodes == b.target - plain.nodes,
                    "relations in the plain builder's values and order");
    }
  }
  ReleaseCaptureNodes(plain);
}

void RequireRelationsAsPlain() { RequireRelationsAsPlain(engine.captures[engine.currentCapture]); }

// A code too crowded to be scored is no probe, but a capture of as many minutiae can still come from
// an image: its records go through the fast relation builder directly, past the 256 relations
// where the fast ordering hands over to the long sort.
void RequireCrowdedRelationsAsPlain(const std::vector<uint8_t>& code, int16_t count) {
  MinutiaTable table{};
  fuzz::Require(LoadMinutiae(table, code.data() + fuzz::kHeaderSize, count), "crowded minutiae loaded");
  Capture built{AllocateArray<MinutiaNode>(count), count};
  fuzz::Require(built.nodes != nullptr, "room for the crowded capture");
  fuzz::Require(BuildCaptureNodes(built, table.minutiae, count), "fast relations built");
  RequireRelationsAsPlain(built);
  ReleaseCaptureNodes(built);
  ReleaseMinutiaTable(table);
}

// The capture read from `code` is written back as the same records.
void RequireRoundTrip(const std::vector<uint8_t>& code, int16_t count) {
  const size_t length = fuzz::kHeaderSize + size_t{fuzz::kFPCodeRecordSize} * static_cast<size_t>(count);
  std::vector<uint8_t> written(length, 0);
  fuzz::Require(WriteFPCode(engine, written.data()) == Low16(static_cast<int64_t>(length)), "length written back");
  fuzz::Require(std::equal(written.begin() + 7, written.end(), code.begin() + 7), "records written back unchanged");
}

void TryAsGiven(const std::vector<uint8_t>& code) {
  const int16_t result = Read(code);
  fuzz::Require(fuzz::IsScore(result) || result == StatusBadKind || result == StatusBadCrc ||
                    result == StatusBadCount || result == StatusNoMemory,
                "VerifyFPCode gives a score or a reader's code");
  if (code[4] != 1) fuzz::Require(result == StatusBadKind, "kind is tested first");
}

// Kind and CRC made valid over the claimed length: only the length and count can still fail.
void TrySealed(std::vector<uint8_t>& code) {
  code[4] = 1;
  const uint16_t claimed = ReadU16(code.data() + 5);
  const int16_t count = ReadI16(code.data() + 7);
  if (claimed >= fuzz::kHeaderSize) fuzz::SealFPCode(code.data());
  const bool recordsFit = count >= 0 && fuzz::kHeaderSize + fuzz::kFPCodeRecordSize * int32_t{count} <= claimed;
  if (recordsFit && count > kMaxAgreeingCount) return;  // sound but slow; TryAgreeing takes its first records
  const int16_t result = Read(code);
  if (claimed < fuzz::kHeaderSize) {
    fuzz::Require(result == StatusBadCount, "a length below the header is refused");
  } else if (count < 0) {
    fuzz::Require(result == StatusNoMemory, "a negative count cannot be allocated");
  } else if (!recordsFit) {
    fuzz::Require(result == StatusBadCount, "records beyond the claimed length are refused");
  } else if (count > kFPCodeProbeMaxMinutiae) {
    fuzz::Require(result == StatusBadCount, "a code more crowded than a finger is refused as a probe");
    RequireCrowdedRelationsAsPlain(code, count);
  } else {
    fuzz::Require(fuzz::IsScore(result), "a sealed FP code gets a score");
    RequireRoundTrip(code, count);
    RequireRelationsAsPlain();
  }
}

// Count and length made to agree with the bytes given.
void TryAgreeing(const uint8_t* data, size_t size) {
  uint8_t header[fuzz::kHeaderSize] = {};
  std::memcpy(header, data, std::min<size_t>(size, sizeof header));
  const int32_t available =
      size > size_t{fuzz::kHeaderSize} ? static_cast<int32_t>((size - fuzz::kHeaderSize) / fuzz::kFPCodeRecordSize) : 0;
  const int32_t agreed = std::min({int32_t{ReadU16(header + 7)}, available, kMaxAgreeingCount});
  std::vector<uint8_t> code(fuzz::kHeaderSize + size_t{fuzz::kFPCodeRecordSize} * agreed, 0);
  std::memcpy(code.data(), data, std::min(size, code.size()));
  fuzz::SealWholeFPCode(code, static_cast<size_t>(agreed));
  const int16_t result = Read(code);
  if (agreed > kFPCodeProbeMaxMinutiae) {
    fuzz::Require(result == StatusBadCount, "a well-formed but crowded FP code is refused as a probe");
    RequireCrowdedRelationsAsPlain(code, static_cast<int16_t>(agreed));
    return;
  }
  fuzz::Require(fuzz::IsScore(result), "a well-formed FP code gets a score");
  RequireRoundTrip(code, static_cast<int16_t>(agreed));
  RequireRelationsAsPlain();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitEngine(engine, kLoadMode);
  soundTemplate = fuzz::SoundTemplate("fvc2002_db1_b");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> code = AsClaimed(data, size);
  TryAsGiven(code);
  TrySealed(code);
  TryAgreeing(data, size);
  return 0;
}
