// The pair matcher's comparison in its first, plain form: the product's faster comparison must give
// the same pairing, to the last count, for every pair of records. Kept here, not in the library, as
// the yardstick its tests hold it to.
#pragma once

#include "match/pair_matcher.h"
#include "match/prepared_record.h"

namespace quorix::test {

match::Pairing ReferencePairing(const match::PreparedRecord& probe, const match::PreparedRecord& candidate);

}  // namespace quorix::test
