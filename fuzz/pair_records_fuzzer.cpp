// Arbitrary bytes as the pair matcher's records, through its C API: two records cut from the input
// (as given, then sealed as FP codes so that their minutiae are read, then joined into a finger
// record, whole and damaged). Promises: a record is prepared or refused with one of the statuses
// the header names, never read beyond its size (buffers are exactly as long as stated, under
// AddressSanitizer); a similarity lies in 0..100 and is the same from a fresh comparer (the
// scratch of earlier comparisons changes nothing); a finger record holds its FP
// codes' minutiae and compares as its best FP code; its size is asked first and a short buffer is
// left alone; split into its FP codes it gives back places inside itself only (the very codes it
// was made of, when sound), and any finger record the matcher prepares splits.
//
// Input: a split byte pair (where the second record starts), a byte placing a damaged byte in the
// finger record, then the bytes of the two records.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/byte_fields.h"
#include "base/crc32.h"
#include "base/record_layout.h"
#include "fuzz_support.h"
#include "quorix/match.h"

namespace {

constexpr size_t kSettingsBytes = 3;
// Sealed FP codes stay where a comparison runs in moments; the refusal past the matcher's largest
// record is reached by repeating the input's records.
constexpr size_t kMaxSealedCount = 120;
constexpr uint8_t kCanary = 0x5A;

quorix_pair_comparer* comparer = nullptr;

struct Print {
  quorix_pair_print* print = nullptr;
  quorix_status status = QUORIX_OK;
  explicit Print(const std::vector<uint8_t>& record) {
    status = quorix_pair_print_create(record.data(), record.size(), &print);
    quorix::fuzz::Require(status == QUORIX_OK || status == QUORIX_BAD_KIND || status == QUORIX_BAD_CRC ||
                              status == QUORIX_BAD_COUNT || status == QUORIX_TRUNCATED ||
                              (status == QUORIX_NULL_ARGUMENT && record.empty()),
                          "a record is prepared or refused with a status of its own");
    quorix::fuzz::Require((status == QUORIX_OK) == (print != nullptr), "a refused record leaves no print");
  }
  ~Print() { quorix_pair_print_destroy(print); }
  Print(const Print&) = delete;
  Print& operator=(const Print&) = delete;
};

// The similarity of two prints from the shared comparer, whose scratch earlier comparisons left in
// any state; `fresh` asks a new comparer too.
int32_t Compare(const Print& probe, const Print& gallery, bool fresh = false) {
  int32_t first = -1;
  quorix::fuzz::Require(quorix_pair_compare(comparer, probe.print, gallery.print, &first) == QUORIX_OK,
                        "prepared prints compare");
  quorix::fuzz::Require(first >= 0 && first <= 100, "a similarity lies in 0..100");
  if (!fresh) return first;
  int32_t again = -1;
  quorix_pair_comparer* other = nullptr;
  quorix::fuzz::Require(quorix_pair_comparer_create(&other) == QUORIX_OK &&
                            quorix_pair_compare(other, probe.print, gallery.print, &again) == QUORIX_OK &&
                            again == first,
                        "a fresh comparer gives the same similarity");
  quorix_pair_comparer_destroy(other);
  return first;
}

// The first records of the bytes as a sound FP code; `crowded` repeats them (moved a little each
// round) to one minutia more than the matcher takes.
std::vector<uint8_t> SealedFPCode(const uint8_t* bytes, size_t size, bool crowded) {
  const size_t available = size > 9 ? (size - 9) / 8 : 0;
  const size_t count = crowded ? QUORIX_PAIR_MAX_MINUTIAE + 1 : std::min(available, kMaxSealedCount);
  std::vector<uint8_t> code(9 + 8 * count, 0);
  std::copy_n(bytes, std::min<size_t>(size, 9), code.begin());  // the input may be empty: no memcpy of null
  for (size_t i = 0; i < count; ++i) {
    const size_t from = 9 + 8 * (i % std::max<size_t>(available, 1));
    if (from + 8 <= size) std::memcpy(code.data() + 9 + 8 * i, bytes + from, 8);
    code[9 + 8 * i] = static_cast<uint8_t>(code[9 + 8 * i] + i / std::max<size_t>(available, 1));
  }
  quorix::fuzz::SealWholeFPCode(code, count);
  return code;
}

// The finger record of the codes; its size is asked first, and a buffer one byte short is refused
// untouched.
std::vector<uint8_t> FingerRecord(const std::vector<std::vector<uint8_t>>& codes, quorix_status& status) {
  std::vector<const uint8_t*> pointers;
  std::vector<size_t> sizes;
  for (const auto& code : codes) {
    pointers.push_back(code.data());
    sizes.push_back(code.size());
  }
  size_t length = 0;
  status = quorix_finger_record(pointers.data(), sizes.data(), codes.size(), nullptr, 0, &length);
  if (status != QUORIX_BUFFER_TOO_SMALL) {
    quorix::fuzz::Require(status == QUORIX_BAD_KIND || status == QUORIX_BAD_CRC || status == QUORIX_BAD_COUNT ||
                              status == QUORIX_TRUNCATED,
                          "a finger record of damaged codes is refused with a status");
    return {};
  }
  std::vector<uint8_t> shortBuffer(length - 1, kCanary);
  size_t again = 0;
  quorix::fuzz::Require(quorix_finger_record(pointers.data(), sizes.data(), codes.size(), shortBuffer.data(),
                                             shortBuffer.size(), &again) == QUORIX_BUFFER_TOO_SMALL &&
                            again == length &&
                            std::all_of(shortBuffer.begin(), shortBuffer.end(), [](uint8_t b) { return b == kCanary; }),
                        "a short buffer is left alone");
  std::vector<uint8_t> record(length);
  status = quorix_finger_record(pointers.data(), sizes.data(), codes.size(), record.data(), record.size(), &again);
  quorix::fuzz::Require(status == QUORIX_OK && again == length, "the finger record is written");
  return record;
}

// The FP codes of a record said to be a finger record: each lies inside it, and a record the
// matcher prepared as a finger record splits.
std::vector<std::vector<uint8_t>> Split(const std::vector<uint8_t>& record, const Print& prepared) {
  const uint8_t* codes[QUORIX_FINGER_RECORD_MAX_CAPTURES];
  size_t sizes[QUORIX_FINGER_RECORD_MAX_CAPTURES];
  size_t count = 0;
  if (record.empty()) return {};
  const quorix_status status = quorix_finger_record_fp_codes(record.data(), record.size(), codes, sizes,
                                                             QUORIX_FINGER_RECORD_MAX_CAPTURES, &count);
  quorix::fuzz::Require(status == QUORIX_OK || status == QUORIX_BAD_KIND || status == QUORIX_BAD_CRC ||
                            status == QUORIX_BAD_COUNT || status == QUORIX_TRUNCATED,
                        "a finger record splits or is refused with a status of its own");
  quorix::fuzz::Require(status == QUORIX_OK || count == 0, "a refused record gives no FP codes");
  if (prepared.status == QUORIX_OK && record.size() > 4 && record[4] == 2) {
    quorix::fuzz::Require(status == QUORIX_OK, "a finger record the matcher prepares splits");
  }
  std::vector<std::vector<uint8_t>> split;
  for (size_t i = 0; i < count; ++i) {
    quorix::fuzz::Require(codes[i] >= record.data() && sizes[i] <= record.size() &&
                              static_cast<size_t>(codes[i] - record.data()) <= record.size() - sizes[i],
                          "an FP code lies inside its finger record");
    split.emplace_back(codes[i], codes[i] + sizes[i]);
  }
  return split;
}

void TryAsGiven(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const Print first(a);
  const Print second(b);
  Split(a, first);
  if (first.print != nullptr && second.print != nullptr) Compare(first, second);
}

void TrySealed(const std::vector<uint8_t>& input, size_t split, uint8_t damage) {
  const bool crowded = (damage & 0xC0) == 0xC0;  // now and then past the largest record
  const std::vector<uint8_t> a = SealedFPCode(input.data(), split, crowded);
  const std::vector<uint8_t> b = SealedFPCode(input.data() + split, input.size() - split, false);
  const Print first(a);
  const Print second(b);
  const size_t countA = (a.size() - 9) / 8;
  if (countA > QUORIX_PAIR_MAX_MINUTIAE) {
    quorix::fuzz::Require(first.status == QUORIX_BAD_COUNT, "more minutiae than the matcher takes is a bad count");
  } else {
    quorix::fuzz::Require(first.status == QUORIX_OK && quorix_pair_print_captures(first.print) == 1 &&
                              quorix_pair_print_minutiae(first.print) == static_cast<int32_t>(countA),
                          "a sealed FP code is prepared with all its minutiae");
  }
  quorix::fuzz::Require(second.status == QUORIX_OK, "a sealed FP code is prepared");

  quorix_status status = QUORIX_OK;
  std::vector<uint8_t> record = FingerRecord({a, b}, status);
  if (first.status != QUORIX_OK) {
    quorix::fuzz::Require(record.empty() && status == first.status, "a finger record checks its codes");
    return;
  }
  const int32_t toA = Compare(second, first, true);
  const int32_t toB = Compare(second, second);
  {
    const Print finger(record);
    quorix::fuzz::Require(finger.status == QUORIX_OK && quorix_pair_print_captures(finger.print) == 2 &&
                              quorix_pair_print_minutiae(finger.print) ==
                                  quorix_pair_print_minutiae(first.print) + quorix_pair_print_minutiae(second.print),
                          "a finger record holds its codes");
    quorix::fuzz::Require(Compare(second, finger) == std::max(toA, toB),
                          "a finger record compares as its best FP code");
    quorix::fuzz::Require(Split(record, finger) == std::vector<std::vector<uint8_t>>{a, b},
                          "a finger record splits into the FP codes it was made of");
  }
  // One byte changed: refused with a status unless the change leaves a sound record (the CRC is
  // made to match half of the time, so that the structure behind it is read).
  const size_t at = damage % record.size();
  record[at] = static_cast<uint8_t>(record[at] ^ (1u + (damage >> 1)));
  if ((damage & 1) != 0) {
    quorix::WriteU32(record.data(),
                     quorix::Crc32(record.data() + 4, static_cast<int32_t>(record.size() - 4), quorix::kCrcStart));
  }
  const Print damaged(record);
  Split(record, damaged);
  if (damaged.print != nullptr) Compare(damaged, second);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorix::fuzz::Require(quorix_pair_comparer_create(&comparer) == QUORIX_OK, "a comparer");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSettingsBytes) return 0;
  const std::vector<uint8_t> input(data + kSettingsBytes, data + size);
  const size_t split = std::min<size_t>(input.size(), static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8);
  TryAsGiven(std::vector<uint8_t>(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(split)),
             std::vector<uint8_t>(input.begin() + static_cast<std::ptrdiff_t>(split), input.end()));
  TrySealed(input, split, data[2]);
  return 0;
}
