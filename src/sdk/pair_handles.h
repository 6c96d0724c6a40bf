// The pair matcher's objects of the C API (quorix/match.h), shared with the gallery's pair search,
// and how a preparation's result reads as a status.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/record_set.h"
#include "quorix/match.h"

struct quorix_pair_print {
  quorix::match::RecordSet records;
};

struct quorix_pair_comparer {
  quorix::match::MatchScratch scratch;
};

namespace quorix::sdk {

// A caller's record size as the preparation takes it: sizes past what a record can describe are cut
// to it, so that such a record then reads as truncated.
int64_t PairRecordSize(size_t size);

quorix_status PairPrepareStatus(match::PrepareStatus status);

}  // namespace quorix::sdk
