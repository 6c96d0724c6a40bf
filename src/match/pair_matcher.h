// Comparison of two prepared records: edges alike in both vote for the minutia pairs at their ends,
// the best-voted pairs become roots, and from each root a pairing grows along alike edges, best edge
// first. The largest pairing, with the edges among its pairs that agree, decides the similarity.
#pragma once

#include <cstdint>

#include "match/prepared_record.h"

namespace quorix::match {

constexpr int32_t kRootCount = 8;  // roots a comparison grows pairings from, at most

// Working memory of comparisons, grown as needed and reused: one per thread.
struct MatchScratch {
  uint16_t* votes = nullptr;  // probe minutia x candidate minutia
  int64_t voteCapacity = 0;
  int16_t* probePartner = nullptr;  // -1: not paired
  int16_t* candidatePartner = nullptr;
  int32_t partnerCapacity = 0;
  struct Step* heap = nullptr;
  int64_t heapCapacity = 0;
};

void ReleaseMatchScratch(MatchScratch& scratch);

// What the best pairing of a comparison found.
struct Pairing {
  int32_t pairs = 0;    // minutiae paired
  int32_t support = 0;  // edges between paired minutiae that agree in both records (each direction counted)
  int32_t probeCount = 0;
  int32_t candidateCount = 0;
  // Minutiae of each record inside the area both prints cover, as the best pairing lays one over
  // the other: the pairs that could have been found.
  int32_t probeShared = 0;
  int32_t candidateShared = 0;
};

// False only when the scratch cannot grow (no memory).
bool PairRecords(const PreparedRecord& probe, const PreparedRecord& candidate, MatchScratch& scratch, Pairing& pairing);

}  // namespace quorix::match
