// The pair matcher behind the C API: prepared prints and comparison scratch live in library
// memory (allocation layer); this file adds the handles, argument checks and statuses.
#include "base/allocation.h"
#include "base/float_environment_guard.h"
#include "match/similarity.h"
#include "quorix/match.h"
#include "sdk/pair_handles.h"

// These compile-time checks tie the public header's thresholds and limits to the matcher's own
// constants, so a change on one side breaks the build instead of quietly diverging.
static_assert(QUORIX_PAIR_THRESHOLD_FMR100 == quorix::match::kThresholdFmr100 &&
              QUORIX_PAIR_THRESHOLD_FMR1000 == quorix::match::kThresholdFmr1000 &&
              QUORIX_PAIR_THRESHOLD_FMR10000 == quorix::match::kThresholdFmr10000);
static_assert(QUORIX_PAIR_MAX_MINUTIAE == quorix::match::kLargestMinutiaCount &&
              QUORIX_FINGER_RECORD_MAX_CAPTURES == quorix::match::kLargestFingerCaptures);

namespace quorix::sdk {

// The size is capped at 2^40 bytes before conversion, so a size_t above INT64_MAX cannot wrap to a
// negative int64; SIZE_MAX becomes 1,099,511,627,776.
int64_t PairRecordSize(size_t size) {
  constexpr size_t kLargestRecord = size_t{1} << 40;
  return static_cast<int64_t>(size < kLargestRecord ? size : kLargestRecord);
}

// BadCount and TooManyMinutiae both fall through to QUORIX_BAD_COUNT, as does any value outside
// the listed enumerators, because the switch has no default.
quorix_status PairPrepareStatus(match::PrepareStatus status) {
  using match::PrepareStatus;
  switch (status) {
    case PrepareStatus::Ok: return QUORIX_OK;
    case PrepareStatus::NoMemory: return QUORIX_NO_MEMORY;
    case PrepareStatus::BadCrc: return QUORIX_BAD_CRC;
    case PrepareStatus::BadKind: return QUORIX_BAD_KIND;
    case PrepareStatus::BadSize: return QUORIX_TRUNCATED;
    case PrepareStatus::BadCount:
    case PrepareStatus::TooManyMinutiae: break;
  }
  return QUORIX_BAD_COUNT;
}

}  // namespace quorix::sdk

using quorix::match::PrepareStatus;
using quorix::sdk::PairPrepareStatus;
using quorix::sdk::PairRecordSize;

extern "C" {

// The handle is allocated first so PrepareRecordSet can fill its record set in place. On failure
// the handle is released and `*print` stays null; it is set only on success.
QUORIX_API quorix_status quorix_pair_print_create(const uint8_t* record, size_t size, quorix_pair_print** print) {
  const quorix::FloatEnvironmentGuard guard;
  if (print == nullptr) return QUORIX_NULL_ARGUMENT;
  *print = nullptr;
  if (record == nullptr) return QUORIX_NULL_ARGUMENT;
  quorix_pair_print* made = quorix::AllocateArray<quorix_pair_print>(1);
  if (made == nullptr) return QUORIX_NO_MEMORY;
  const PrepareStatus status = quorix::match::PrepareRecordSet(record, PairRecordSize(size), made->records);
  if (status != PrepareStatus::Ok) {
    quorix::ReleaseArray(made);
    return PairPrepareStatus(status);
  }
  *print = made;
  return QUORIX_OK;
}

QUORIX_API void quorix_pair_print_destroy(quorix_pair_print* print) {
  if (print == nullptr) return;
  quorix::match::ReleaseRecordSet(print->records);
  quorix::ReleaseArray(print);
}

// A null print reads as zero captures.
QUORIX_API int32_t quorix_pair_print_captures(const quorix_pair_print* print) {
  return print == nullptr ? 0 : print->records.count;
}

// Sums minutiae over every capture in the set, so three captures with 30, 25 and 40 minutiae give
// 95; a null print gives 0.
QUORIX_API int32_t quorix_pair_print_minutiae(const quorix_pair_print* print) {
  int32_t total = 0;
  for (int32_t i = 0; print != nullptr && i < print->records.count; ++i)
    total += print->records.records[i].minutiaCount;
  return total;
}

// The comparer starts with value-initialized scratch. The same scratch is passed to every
// CompareRecordSets call made through this comparer, and ReleaseMatchScratch frees it on destroy.
QUORIX_API quorix_status quorix_pair_comparer_create(quorix_pair_comparer** comparer) {
  const quorix::FloatEnvironmentGuard guard;
  if (comparer == nullptr) return QUORIX_NULL_ARGUMENT;
  *comparer = quorix::AllocateArray<quorix_pair_comparer>(1);
  if (*comparer == nullptr) return QUORIX_NO_MEMORY;
  **comparer = quorix_pair_comparer{};
  return QUORIX_OK;
}

QUORIX_API void quorix_pair_comparer_destroy(quorix_pair_comparer* comparer) {
  if (comparer == nullptr) return;
  quorix::match::ReleaseMatchScratch(comparer->scratch);
  quorix::ReleaseArray(comparer);
}

QUORIX_API quorix_status quorix_pair_compare(quorix_pair_comparer* comparer, const quorix_pair_print* probe,
                                             const quorix_pair_print* gallery, int32_t* similarity) {
  const quorix::FloatEnvironmentGuard guard;
  if (comparer == nullptr || probe == nullptr || gallery == nullptr || similarity == nullptr) {
    return QUORIX_NULL_ARGUMENT;
  }
  int32_t found = 0;
  // A false return from the comparison is reported as QUORIX_NO_MEMORY, and `*similarity` is left
  // untouched on that path.
  if (!quorix::match::CompareRecordSets(probe->records, gallery->records, comparer->scratch, found)) {
    return QUORIX_NO_MEMORY;
  }
  *similarity = found;
  return QUORIX_OK;
}

// Two-call size protocol. `*length` is written before the capacity check, so capacity 0 with a
// null record returns QUORIX_BUFFER_TOO_SMALL with the needed length set. If the needed length is
// 0, a null record instead returns QUORIX_NULL_ARGUMENT.
QUORIX_API quorix_status quorix_finger_record(const uint8_t* const* fp_codes, const size_t* sizes, size_t count,
                                              uint8_t* record, size_t capacity, size_t* length) {
  const quorix::FloatEnvironmentGuard guard;
  if (length == nullptr || (count > 0 && (fp_codes == nullptr || sizes == nullptr))) return QUORIX_NULL_ARGUMENT;
  // The count is checked before codeSizes, a fixed array of the maximum capture count, is filled.
  if (count > QUORIX_FINGER_RECORD_MAX_CAPTURES) return QUORIX_BAD_COUNT;
  int64_t codeSizes[QUORIX_FINGER_RECORD_MAX_CAPTURES];
  for (size_t i = 0; i < count; ++i) {
    if (fp_codes[i] == nullptr) return QUORIX_NULL_ARGUMENT;
    codeSizes[i] = PairRecordSize(sizes[i]);
  }
  const int32_t codes = static_cast<int32_t>(count);
  int64_t needed = 0;
  const PrepareStatus status = quorix::match::FingerRecordLength(fp_codes, codeSizes, codes, needed);
  if (status != PrepareStatus::Ok) return PairPrepareStatus(status);
  *length = static_cast<size_t>(needed);
  if (capacity < static_cast<size_t>(needed)) return QUORIX_BUFFER_TOO_SMALL;
  // A null record is checked only after capacity, so a size query without a buffer still learns
  // the length.
  if (record == nullptr) return QUORIX_NULL_ARGUMENT;
  quorix::match::WriteFingerRecord(fp_codes, codes, needed, record);
  return QUORIX_OK;
}

// `*count` gets the total number of codes found, but only the first `capacity` pointers and sizes
// are copied out. For 5 codes and capacity 3, three are copied, count is 5, and the result is
// QUORIX_BUFFER_TOO_SMALL.
QUORIX_API quorix_status quorix_finger_record_fp_codes(const uint8_t* record, size_t size, const uint8_t** fp_codes,
                                                       size_t* sizes, size_t capacity, size_t* count) {
  const quorix::FloatEnvironmentGuard guard;
  if (record == nullptr || count == nullptr || (capacity > 0 && (fp_codes == nullptr || sizes == nullptr))) {
    return QUORIX_NULL_ARGUMENT;
  }
  *count = 0;
  const uint8_t* codes[QUORIX_FINGER_RECORD_MAX_CAPTURES];
  int64_t codeSizes[QUORIX_FINGER_RECORD_MAX_CAPTURES];
  int32_t found = 0;
  const PrepareStatus status = quorix::match::FingerRecordCodes(record, PairRecordSize(size), codes, codeSizes, found);
  if (status != PrepareStatus::Ok) return PairPrepareStatus(status);
  *count = static_cast<size_t>(found);
  for (int32_t i = 0; i < found && static_cast<size_t>(i) < capacity; ++i) {
    fp_codes[i] = codes[i];
    sizes[i] = static_cast<size_t>(codeSizes[i]);
  }
  return capacity < *count ? QUORIX_BUFFER_TOO_SMALL : QUORIX_OK;
}

}  // extern "C"
