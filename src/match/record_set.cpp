// Finger records are checked whole (kind, length, CRC) before any FP code inside is read, and each
// FP code inside must end within the record.
#include "match/record_set.h"

#include "base/allocation.h"
#include "base/byte_fields.h"
#include "base/crc32.h"
#include "base/record_layout.h"
#include "match/similarity.h"

namespace quorix::match {

namespace {

// These offsets are the length and count fields of the finger record header.
constexpr int32_t kFingerLengthOffset = 5;
constexpr int32_t kFingerCountOffset = 9;

// The CRC of a range that may exceed the 16 bits Crc32 takes at once.
uint32_t LongCrc(const uint8_t* bytes, int64_t length) {
  // Pieces are chained by passing the running CRC on. For example, 70000 bytes are taken as 32768,
  // 32768 and 4464.
  constexpr int64_t kPiece = 32768;
  uint32_t crc = kCrcStart;
  for (int64_t at = 0; at < length; at += kPiece) {
    const int64_t piece = length - at < kPiece ? length - at : kPiece;
    crc = Crc32(bytes + at, static_cast<int32_t>(piece), crc);
  }
  return crc;
}

// The arrays hold the most captures a finger record may list. The codes are located and checked in
// place first, and only then prepared.
PrepareStatus PrepareFingerRecord(const uint8_t* bytes, int64_t size, RecordSet& set) {
  const uint8_t* codes[kLargestFingerCaptures];
  int64_t sizes[kLargestFingerCaptures];
  int32_t count = 0;
  const PrepareStatus status = FingerRecordCodes(bytes, size, codes, sizes, count);
  if (status != PrepareStatus::Ok) return status;
  return PrepareCaptureSet(codes, sizes, count, set);
}

}  // namespace

PrepareStatus FingerRecordCodes(const uint8_t* bytes, int64_t size, const uint8_t** codes, int64_t* sizes,
                                int32_t& count) {
  count = 0;
  if (size < kFingerRecordHeaderSize) return PrepareStatus::BadSize;
  if (bytes[kRecordKindOffset] != kFingerRecordKind) return PrepareStatus::BadKind;
  const int64_t length = ReadU32(bytes + kFingerLengthOffset);
  if (length < kFingerRecordHeaderSize) return PrepareStatus::BadCount;
  if (length > size) return PrepareStatus::BadSize;
  // The stored CRC sits at the record's start and is checked before any count or FP code is read.
  if (LongCrc(bytes + kFPCodeCrcStartOffset, length - kFPCodeCrcStartOffset) != ReadU32(bytes)) {
    return PrepareStatus::BadCrc;
  }
  const int32_t stated = ReadU16(bytes + kFingerCountOffset);
  if (stated > kLargestFingerCaptures) return PrepareStatus::BadCount;
  int64_t at = kFingerRecordHeaderSize;
  for (int32_t i = 0; i < stated; ++i) {
    // There must be room for an FP code header before its length field is read.
    if (length - at < kRecordHeaderSize) return PrepareStatus::BadCount;
    const int64_t codeLength = ReadU16(bytes + at + kRecordLengthOffset);
    if (codeLength < kRecordHeaderSize || codeLength > length - at) return PrepareStatus::BadCount;
    codes[i] = bytes + at;
    sizes[i] = codeLength;
    at += codeLength;
  }
  // The FP codes must fill the record exactly. For example, a header of 11 bytes and codes of 100
  // and 120 bytes require a length of 231.
  if (at != length) return PrepareStatus::BadCount;
  // The count is set only on success, so failures report 0.
  count = stated;
  return PrepareStatus::Ok;
}

PrepareStatus FingerRecordLength(const uint8_t* const* codes, const int64_t* sizes, int32_t count, int64_t& length) {
  length = 0;
  if (count < 0 || count > kLargestFingerCaptures) return PrepareStatus::BadCount;
  int64_t total = kFingerRecordHeaderSize;
  for (int32_t i = 0; i < count; ++i) {
    const PrepareStatus status = CheckFPCode(codes[i], sizes[i]);
    if (status != PrepareStatus::Ok) return status;
    // The sum uses each code's own length field, not sizes[i], which may be larger than the code.
    total += ReadU16(codes[i] + kRecordLengthOffset);
  }
  length = total;
  return PrepareStatus::Ok;
}

// The FP codes are copied first and the header written after. The CRC comes last because it covers
// the header fields that follow it as well as the codes.
void WriteFingerRecord(const uint8_t* const* codes, int32_t count, int64_t length, uint8_t* destination) {
  int64_t at = kFingerRecordHeaderSize;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t codeLength = ReadU16(codes[i] + kRecordLengthOffset);
    for (int64_t b = 0; b < codeLength; ++b) destination[at + b] = codes[i][b];
    at += codeLength;
  }
  destination[kRecordKindOffset] = kFingerRecordKind;
  WriteU32(destination + kFingerLengthOffset, static_cast<uint32_t>(length));
  WriteU16(destination + kFingerCountOffset, static_cast<uint16_t>(count));
  WriteU32(destination, LongCrc(destination + kFPCodeCrcStartOffset, length - kFPCodeCrcStartOffset));
}

PrepareStatus PrepareRecordSet(const uint8_t* bytes, int64_t size, RecordSet& set) {
  set = RecordSet{};
  // At least the kind byte must be present before the record kind can be read.
  if (size <= kRecordKindOffset) return PrepareStatus::BadSize;
  PrepareStatus status = PrepareStatus::BadKind;
  if (bytes[kRecordKindOffset] == kFingerRecordKind) {
    status = PrepareFingerRecord(bytes, size, set);
  } else if (bytes[kRecordKindOffset] == kRecordKind) {
    set.records = AllocateArray<PreparedRecord>(1);
    if (set.records == nullptr) return PrepareStatus::NoMemory;
    status = PrepareFPCode(bytes, size, set.records[0]);
    // The count stays 0 until preparation succeeds, so a release afterwards touches only prepared
    // records.
    if (status == PrepareStatus::Ok) set.count = 1;
  }
  if (status != PrepareStatus::Ok) ReleaseRecordSet(set);
  return status;
}

PrepareStatus PrepareCaptureSet(const uint8_t* const* codes, const int64_t* sizes, int32_t count, RecordSet& set) {
  set = RecordSet{};
  if (count < 0 || count > kLargestFingerCaptures) return PrepareStatus::BadCount;
  set.records = AllocateArray<PreparedRecord>(count);
  if (set.records == nullptr) return PrepareStatus::NoMemory;
  for (int32_t i = 0; i < count; ++i) {
    const PrepareStatus status = PrepareFPCode(codes[i], sizes[i], set.records[i]);
    if (status != PrepareStatus::Ok) {
      ReleaseRecordSet(set);
      return status;
    }
    // The count grows only after each success, so ReleaseRecordSet releases exactly the records
    // prepared so far.
    set.count = i + 1;
  }
  return PrepareStatus::Ok;
}

void ReleaseRecordSet(RecordSet& set) {
  for (int32_t i = 0; i < set.count; ++i) ReleasePreparedRecord(set.records[i]);
  ReleaseArray(set.records);
  set = RecordSet{};
}

// Every probe record is paired with every gallery record: 3 probe and 5 gallery records give 15
// pairings, sharing one scratch. Empty sets give similarity 0 and true.
bool CompareRecordSets(const RecordSet& probe, const RecordSet& gallery, MatchScratch& scratch, int32_t& similarity) {
  similarity = 0;
  for (int32_t p = 0; p < probe.count; ++p) {
    for (int32_t g = 0; g < gallery.count; ++g) {
      Pairing pairing;
      if (!PairRecords(probe.records[p], gallery.records[g], scratch, pairing)) return false;
      const int32_t score = Similarity(pairing);
      if (score > similarity) similarity = score;
    }
  }
  return true;
}

}  // namespace quorix::match
