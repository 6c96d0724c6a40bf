// The pair matcher's C API: its argument and record checks, the finger record's two-call size
// protocol, and that a comparison through the handles gives the matcher's own similarity.
#include <gtest/gtest.h>

#include <vector>

#include "support/minutiae_sets.h"
#include "quorix/match.h"

namespace quorix::test {
namespace {

using match::PointMinutia;

// The test expects a null out pointer or null code to be refused as a null argument, a code one
// byte short to be truncated, a flipped bit to fail the checksum and byte 4 set to 7 to be refused
// as the wrong kind; queries on a null print answer 0 and both destroys accept null.
TEST(PairMatchApi, NullArgumentsAndDamagedRecordsAreReported) {
  const std::vector<uint8_t> code = FPCodeOf(SeededMinutiae(41, 30));
  quorix_pair_print* print = nullptr;
  EXPECT_EQ(quorix_pair_print_create(code.data(), code.size(), nullptr), QUORIX_NULL_ARGUMENT);
  EXPECT_EQ(quorix_pair_print_create(nullptr, code.size(), &print), QUORIX_NULL_ARGUMENT);
  EXPECT_EQ(quorix_pair_print_create(code.data(), code.size() - 1, &print), QUORIX_TRUNCATED);
  // A failed create must not write a handle: print is still the nullptr it started as after the
  // two refusals that passed an out pointer.
  EXPECT_EQ(print, nullptr);
  std::vector<uint8_t> damaged = code;
  // Flipping one bit of byte 15 keeps the length whole, so the refusal expected is the checksum
  // rather than truncation.
  damaged[15] ^= 4;
  EXPECT_EQ(quorix_pair_print_create(damaged.data(), damaged.size(), &print), QUORIX_BAD_CRC);
  // damaged is reset to the sound code so each case carries exactly one fault.
  damaged = code;
  damaged[4] = 7;
  EXPECT_EQ(quorix_pair_print_create(damaged.data(), damaged.size(), &print), QUORIX_BAD_KIND);
  EXPECT_EQ(quorix_pair_print_captures(nullptr), 0);
  EXPECT_EQ(quorix_pair_print_minutiae(nullptr), 0);
  quorix_pair_print_destroy(nullptr);
  quorix_pair_comparer_destroy(nullptr);

  quorix_pair_comparer* comparer = nullptr;
  ASSERT_EQ(quorix_pair_comparer_create(&comparer), QUORIX_OK);
  ASSERT_EQ(quorix_pair_print_create(code.data(), code.size(), &print), QUORIX_OK);
  // similarity starts at -1 so the self-comparison proves it was written; a print compared with
  // itself must score 100.
  int32_t similarity = -1;
  // A null second print, a null similarity pointer and a null comparer are each refused before any
  // comparison.
  EXPECT_EQ(quorix_pair_compare(comparer, print, nullptr, &similarity), QUORIX_NULL_ARGUMENT);
  EXPECT_EQ(quorix_pair_compare(comparer, print, print, nullptr), QUORIX_NULL_ARGUMENT);
  EXPECT_EQ(quorix_pair_compare(nullptr, print, print, &similarity), QUORIX_NULL_ARGUMENT);
  EXPECT_EQ(quorix_pair_compare(comparer, print, print, &similarity), QUORIX_OK);
  EXPECT_EQ(similarity, 100);
  quorix_pair_print_destroy(print);
  quorix_pair_comparer_destroy(comparer);
}

TEST(PairMatchApi, FingerRecordSizeIsAskedFirstAndComparesAsItsBestCapture) {
  const std::vector<PointMinutia> own = SeededMinutiae(51, 40);
  const std::vector<uint8_t> codes[] = {FPCodeOf(SeededMinutiae(52, 35)), FPCodeOf(own)};
  const uint8_t* pointers[] = {codes[0].data(), codes[1].data()};
  const size_t sizes[] = {codes[0].size(), codes[1].size()};
  size_t length = 0;
  // The first call passes no buffer and zero room: it returns BUFFER_TOO_SMALL but still sets
  // length, which must be the two codes' sizes plus 11.
  ASSERT_EQ(quorix_finger_record(pointers, sizes, 2, nullptr, 0, &length), QUORIX_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 11 + sizes[0] + sizes[1]);
  std::vector<uint8_t> record(length);
  ASSERT_EQ(quorix_finger_record(pointers, sizes, 2, record.data(), record.size(), &length), QUORIX_OK);
  // The second code's size one short makes that code truncated, so the record is refused even
  // though the output buffer has room.
  const size_t shortSizes[] = {sizes[0], sizes[1] - 1};
  EXPECT_EQ(quorix_finger_record(pointers, shortSizes, 2, record.data(), record.size(), &length), QUORIX_TRUNCATED);
  EXPECT_EQ(quorix_finger_record(pointers, sizes, 2, record.data(), record.size(), nullptr), QUORIX_NULL_ARGUMENT);

  // The probe is the second capture's minutiae passed through Moved; it is scored against the
  // two-capture record and against that capture alone, and the scores must be equal and reach the
  // 1-in-10000 threshold.
  const std::vector<uint8_t> probeCode = FPCodeOf(Moved(own, 300, -12, 7));
  quorix_pair_print *finger = nullptr, *probe = nullptr, *alone = nullptr;
  ASSERT_EQ(quorix_pair_print_create(record.data(), record.size(), &finger), QUORIX_OK);
  ASSERT_EQ(quorix_pair_print_create(probeCode.data(), probeCode.size(), &probe), QUORIX_OK);
  ASSERT_EQ(quorix_pair_print_create(codes[1].data(), codes[1].size(), &alone), QUORIX_OK);
  // The record counts both captures, and its minutiae are their sum: 35 + 40 = 75.
  EXPECT_EQ(quorix_pair_print_captures(finger), 2);
  EXPECT_EQ(quorix_pair_print_minutiae(finger), 75);
  quorix_pair_comparer* comparer = nullptr;
  ASSERT_EQ(quorix_pair_comparer_create(&comparer), QUORIX_OK);
  // Different starting values, -1 and -2, keep the equality check from passing if neither
  // comparison writes its result.
  int32_t viaFinger = -1, direct = -2;
  EXPECT_EQ(quorix_pair_compare(comparer, probe, finger, &viaFinger), QUORIX_OK);
  EXPECT_EQ(quorix_pair_compare(comparer, probe, alone, &direct), QUORIX_OK);
  EXPECT_EQ(viaFinger, direct);
  EXPECT_GE(direct, QUORIX_PAIR_THRESHOLD_FMR10000);
  quorix_pair_comparer_destroy(comparer);
  quorix_pair_print_destroy(alone);
  quorix_pair_print_destroy(probe);
  quorix_pair_print_destroy(finger);
}

// A finger record gives back the FP codes it was made of, in order, checked whole first; too
// little room says how many there are.
TEST(PairMatchApi, FingerRecordGivesBackItsFPCodes) {
  // Three codes of 30, 18 and 41 minutiae have different sizes, so the returned sizes show that
  // each code comes back with its own length.
  const std::vector<uint8_t> codes[] = {FPCodeOf(SeededMinutiae(61, 30)), FPCodeOf(SeededMinutiae(62, 18)),
                                        FPCodeOf(SeededMinutiae(63, 41))};
  const uint8_t* pointers[] = {codes[0].data(), codes[1].data(), codes[2].data()};
  const size_t sizes[] = {codes[0].size(), codes[1].size(), codes[2].size()};
  std::vector<uint8_t> record(4096);
  size_t length = 0;
  ASSERT_EQ(quorix_finger_record(pointers, sizes, 3, record.data(), record.size(), &length), QUORIX_OK);
  // Trimming to the reported length makes record.size() the exact record size, so end() - 1 below
  // cuts its last byte and size() / 2 falls inside it.
  record.resize(length);

  // found and foundSizes are filled slot by slot, one code each; count reports how many codes the
  // record holds.
  const uint8_t* found[3] = {};
  size_t foundSizes[3] = {};
  size_t count = 0;
  ASSERT_EQ(quorix_finger_record_fp_codes(record.data(), record.size(), found, foundSizes, 3, &count), QUORIX_OK);
  ASSERT_EQ(count, 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(std::vector<uint8_t>(found[i], found[i] + foundSizes[i]), codes[i]) << i;
  }
  // With no room the call still reports all 3 codes, and with room for one it still fills that
  // slot with the first code before returning BUFFER_TOO_SMALL.
  EXPECT_EQ(quorix_finger_record_fp_codes(record.data(), record.size(), nullptr, nullptr, 0, &count),
            QUORIX_BUFFER_TOO_SMALL);
  EXPECT_EQ(count, 3u);
  const uint8_t* first = nullptr;
  size_t firstSize = 0;
  EXPECT_EQ(quorix_finger_record_fp_codes(record.data(), record.size(), &first, &firstSize, 1, &count),
            QUORIX_BUFFER_TOO_SMALL);
  EXPECT_EQ(std::vector<uint8_t>(first, first + firstSize), codes[0]);

  std::vector<uint8_t> damaged = record;
  // A bit flipped mid-record must fail the whole-record checksum rather than show up as a damaged
  // code.
  damaged[record.size() / 2] ^= 2;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    quorix_status expected;
  };
  const Case cases[] = {
      {"damaged", damaged, QUORIX_BAD_CRC},
      {"cut short", std::vector<uint8_t>(record.begin(), record.end() - 1), QUORIX_TRUNCATED},
      {"header only", std::vector<uint8_t>(record.begin(), record.begin() + 6), QUORIX_TRUNCATED},
      {"an FP code", codes[0], QUORIX_BAD_KIND},
  };
  for (const Case& c : cases) {
    // count is set to 9 before each case, so the expected 0 proves that a refusal resets it.
    count = 9;
    EXPECT_EQ(quorix_finger_record_fp_codes(c.bytes.data(), c.bytes.size(), found, foundSizes, 3, &count), c.expected)
        << c.name;
    EXPECT_EQ(count, 0u) << c.name;
  }
  // A null record, a null count pointer, or null code slots with nonzero room are each refused as
  // a null argument.
  EXPECT_EQ(quorix_finger_record_fp_codes(nullptr, 20, found, foundSizes, 3, &count), QUORIX_NULL_ARGUMENT);
  EXPECT_EQ(quorix_finger_record_fp_codes(record.data(), record.size(), found, foundSizes, 3, nullptr),
            QUORIX_NULL_ARGUMENT);
  EXPECT_EQ(quorix_finger_record_fp_codes(record.data(), record.size(), nullptr, foundSizes, 3, &count),
            QUORIX_NULL_ARGUMENT);
}

}  // namespace
}  // namespace quorix::test
