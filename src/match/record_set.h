// A set of prepared records compared as one: a single FP code, or a finger record, the FP codes of
// one finger's enrollment captures. Two sets compare as the best of their record pairs, so a probe
// meets whichever enrollment capture shares most of its area.
//
// Finger record bytes, little-endian like the library's other records:
//   0  4  CRC-32 (start 0xFFFFFFFF) of every byte from offset 4 to the end
//   4  1  kind: 2 (an FP code has 1)
//   5  4  total length of the record
//   9  2  number of FP codes
//  11     the FP codes, back to back, each as long as its own length field says
#pragma once

#include <cstdint>

#include "match/pair_matcher.h"
#include "match/prepared_record.h"

namespace quorix::match {

constexpr uint8_t kFingerRecordKind = 2;
constexpr int32_t kFingerRecordHeaderSize = 11;
constexpr int32_t kLargestFingerCaptures = 64;

struct RecordSet {
  PreparedRecord* records = nullptr;
  int32_t count = 0;
};

// The length of the finger record of `count` FP codes; `sizes[i]` is the length of codes[i]. Codes
// are checked as PrepareFPCode does; on failure `length` is 0.
PrepareStatus FingerRecordLength(const uint8_t* const* codes, const int64_t* sizes, int32_t count, int64_t& length);

// Writes the finger record of `count` FP codes that FingerRecordLength accepted, into `length`
// bytes at `destination`, the length it gave.
void WriteFingerRecord(const uint8_t* const* codes, int32_t count, int64_t length, uint8_t* destination);

// The FP codes of a finger record of `size` bytes, the record checked whole (kind, length, CRC,
// each FP code's place inside it, at most kLargestFingerCaptures of them) but the FP codes not yet:
// their number into `count` and where each lies in `bytes` and how long it is, into arrays of
// kLargestFingerCaptures entries. On failure `count` is 0.
PrepareStatus FingerRecordCodes(const uint8_t* bytes, int64_t size, const uint8_t** codes, int64_t* sizes,
                                int32_t& count);

// Prepares an FP code (kind 1) or a finger record (kind 2) of `size` bytes.
PrepareStatus PrepareRecordSet(const uint8_t* bytes, int64_t size, RecordSet& set);

// Prepares the FP codes of one finger's captures held apart (codes[i] of sizes[i] bytes, as a
// store keeps them) into one set, as their finger record would be: at most kLargestFingerCaptures,
// each checked as PrepareFPCode checks it. On failure `set` is left empty.
PrepareStatus PrepareCaptureSet(const uint8_t* const* codes, const int64_t* sizes, int32_t count, RecordSet& set);
void ReleaseRecordSet(RecordSet& set);

// The best similarity over every pair of records; false only when memory runs out.
bool CompareRecordSets(const RecordSet& probe, const RecordSet& gallery, MatchScratch& scratch, int32_t& similarity);

}  // namespace quorix::match
