// FP codes and finger records into prepared sets: every damaged record is refused with its own
// status before anything past its length is read, a finger record compares as its best capture,
// and every allocation failure is reported without a leak.
#include <gtest/gtest.h>

#include <vector>

#include "base/allocation.h"
#include "base/byte_fields.h"
#include "support/minutiae_sets.h"
#include "match/record_set.h"
#include "support/engine_fixture.h"

namespace quorix::test {
namespace {

using match::PointMinutia;
using match::PrepareStatus;

// Works in two steps: FingerRecordLength checks the codes and computes the total size, then
// WriteFingerRecord fills a buffer of exactly that size. If the codes are refused it records a
// test failure and returns an empty vector.
std::vector<uint8_t> FingerRecordOf(const std::vector<std::vector<uint8_t>>& codes) {
  std::vector<const uint8_t*> pointers;
  std::vector<int64_t> sizes;
  for (const auto& code : codes) {
    pointers.push_back(code.data());
    sizes.push_back(static_cast<int64_t>(code.size()));
  }
  const int32_t count = static_cast<int32_t>(codes.size());
  int64_t length = 0;
  if (match::FingerRecordLength(pointers.data(), sizes.data(), count, length) != PrepareStatus::Ok) {
    ADD_FAILURE() << "FP codes refused";
    return {};
  }
  std::vector<uint8_t> record(static_cast<std::size_t>(length));
  match::WriteFingerRecord(pointers.data(), count, length, record.data());
  return record;
}

// The set is released whatever the status, so a refused record must still leave the set safe to
// release.
PrepareStatus PrepareStatusOf(const std::vector<uint8_t>& bytes) {
  match::RecordSet set;
  const PrepareStatus status = match::PrepareRecordSet(bytes.data(), static_cast<int64_t>(bytes.size()), set);
  match::ReleaseRecordSet(set);
  return status;
}

TEST(RecordSet, DamagedRecordsAreRefusedWithTheirStatus) {
  const std::vector<uint8_t> code = FPCodeOf(SeededMinutiae(4, 20));
  const std::vector<uint8_t> finger = FingerRecordOf({code, FPCodeOf(SeededMinutiae(5, 25))});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    PrepareStatus status;
  };
  std::vector<Case> cases;
  cases.push_back({"good FP code", code, PrepareStatus::Ok});
  cases.push_back({"good finger record", finger, PrepareStatus::Ok});
  // An FP code with no minutiae is accepted, unlike zero bytes, which are a BadSize.
  cases.push_back({"empty FP code", FPCodeOf({}), PrepareStatus::Ok});
  cases.push_back({"no bytes", {}, PrepareStatus::BadSize});
  std::vector<uint8_t> bytes = code;
  // One bit is flipped while the size and count fields stay intact, so only the CRC can refuse the
  // record.
  bytes[12] ^= 1;
  cases.push_back({"FP code record changed", bytes, PrepareStatus::BadCrc});
  bytes = code;
  bytes[4] = 3;
  cases.push_back({"unknown kind", bytes, PrepareStatus::BadKind});
  bytes = code;
  // Even one missing byte must be caught as BadSize.
  bytes.resize(bytes.size() - 1);
  cases.push_back({"FP code cut short", bytes, PrepareStatus::BadSize});
  bytes = code;
  // The count is rewritten and the record resealed, so the CRC matches; 200 minutiae cannot fit in
  // the code's length, so the count check refuses it.
  WriteU16(bytes.data() + 7, 200);
  SealFPCode(bytes);
  cases.push_back({"count past the length", bytes, PrepareStatus::BadCount});
  bytes = code;
  // 0x8000 sets the top bit of the 16-bit field; the expected BadCount shows it is refused rather
  // than read as a huge count.
  WriteU16(bytes.data() + 7, 0x8000);
  SealFPCode(bytes);
  cases.push_back({"negative count", bytes, PrepareStatus::BadCount});
  bytes = code;
  // This record is not resealed, yet the expected status is BadCount rather than BadCrc, so the
  // length is checked before the CRC.
  WriteU16(bytes.data() + 5, 4);
  cases.push_back({"length below the header", bytes, PrepareStatus::BadCount});
  bytes = FPCodeOf(SeededMinutiae(6, 1));
  cases.push_back({"one minutia", bytes, PrepareStatus::Ok});
  bytes = finger;
  bytes[30] ^= 0x40;
  cases.push_back({"finger record changed", bytes, PrepareStatus::BadCrc});
  bytes = finger;
  // Cutting 8 bytes from a finger record gives BadSize, not a CRC or count error.
  bytes.resize(bytes.size() - 8);
  cases.push_back({"finger record cut short", bytes, PrepareStatus::BadSize});
  std::vector<PointMinutia> many;
  // 1025 points are laid out in rows of 200, with y stepping by 10 per row; for example, i = 403
  // gives 3, 20, 8, 20.
  for (int32_t i = 0; i < 1025; ++i) many.push_back({i % 200, i / 200 * 10, i % 200 + 5, i / 200 * 10});
  cases.push_back({"too many minutiae", FPCodeOf(many), PrepareStatus::TooManyMinutiae});
  for (const Case& c : cases) EXPECT_EQ(PrepareStatusOf(c.bytes), c.status) << c.what;
}

// The probe is the print moved, and the finger record holds it between two unrelated captures. Its
// score must equal the direct score against the print itself, so the best capture decides whatever
// its position.
TEST(RecordSet, FingerRecordScoresItsBestCapture) {
  const std::vector<PointMinutia> print = SeededMinutiae(21, 40);
  const std::vector<uint8_t> probe = FPCodeOf(Moved(print, 200, 5, 5));
  const std::vector<uint8_t> other = FPCodeOf(SeededMinutiae(22, 40));
  const std::vector<uint8_t> own = FPCodeOf(print);
  match::RecordSet probeSet, fingerSet, ownSet;
  ASSERT_EQ(match::PrepareRecordSet(probe.data(), static_cast<int64_t>(probe.size()), probeSet), PrepareStatus::Ok);
  const std::vector<uint8_t> finger = FingerRecordOf({other, own, other});
  ASSERT_EQ(match::PrepareRecordSet(finger.data(), static_cast<int64_t>(finger.size()), fingerSet), PrepareStatus::Ok);
  ASSERT_EQ(match::PrepareRecordSet(own.data(), static_cast<int64_t>(own.size()), ownSet), PrepareStatus::Ok);
  EXPECT_EQ(fingerSet.count, 3);
  match::MatchScratch scratch;
  int32_t viaFinger = 0, direct = 0;
  ASSERT_TRUE(match::CompareRecordSets(probeSet, fingerSet, scratch, viaFinger));
  ASSERT_TRUE(match::CompareRecordSets(probeSet, ownSet, scratch, direct));
  EXPECT_EQ(viaFinger, direct);
  // Above 50 shows the direct match really matched, so the equality on the previous line is not
  // two low scores.
  EXPECT_GT(direct, 50);
  match::ReleaseMatchScratch(scratch);
  match::ReleaseRecordSet(probeSet);
  match::ReleaseRecordSet(fingerSet);
  match::ReleaseRecordSet(ownSet);
}

// Each allocation of preparing two records and comparing them, made to fail in turn.
TEST(RecordSet, EveryAllocationFailureIsReportedWithoutALeak) {
  // b has the same seed and size as a's first capture, so the comparison is of a print with
  // itself.
  const std::vector<uint8_t> a = FingerRecordOf({FPCodeOf(SeededMinutiae(31, 30)), FPCodeOf(SeededMinutiae(32, 35))});
  const std::vector<uint8_t> b = FPCodeOf(SeededMinutiae(31, 30));
  // Prepares both records and compares them, then always releases all three objects whichever step
  // failed. Any failure gives -1.
  auto run = [&]() {
    match::RecordSet first, second;
    match::MatchScratch scratch;
    int32_t similarity = -1;
    bool ok = match::PrepareRecordSet(a.data(), static_cast<int64_t>(a.size()), first) == PrepareStatus::Ok &&
              match::PrepareRecordSet(b.data(), static_cast<int64_t>(b.size()), second) == PrepareStatus::Ok &&
              match::CompareRecordSets(second, first, scratch, similarity);
    match::ReleaseMatchScratch(scratch);
    match::ReleaseRecordSet(first);
    match::ReleaseRecordSet(second);
    return ok ? similarity : -1;
  };
  // The blocks held before the sweep; after every failed run the count must be back to this, so no
  // failure path leaves memory allocated.
  const int64_t held = BlocksHeld();
  ArmAllocationFailure(0);
  const int32_t clean = run();
  // The number of allocations in the clean run is the number of sites swept below.
  const int64_t sites = AllocationsSoFar();
  // A print compared with itself through a finger record scores 100.
  ASSERT_EQ(clean, 100);
  // Each n makes the nth allocation fail in turn, and every such run must report -1.
  for (int64_t n = 1; n <= sites; ++n) {
    ArmAllocationFailure(n);
    EXPECT_EQ(run(), -1) << "allocation " << n;
    EXPECT_EQ(BlocksHeld(), held) << "allocation " << n;
  }
  ArmAllocationFailure(0);
  // Once disarmed, the same calls must give the clean score again.
  EXPECT_EQ(run(), clean);
}

}  // namespace
}  // namespace quorix::test
