// The pair matcher's similarity scale, 0..100: the edges that agree between the paired minutiae
// (each direction counted) per minutia of the area both prints share, times 25, capped at 100.
// Unrelated prints stay low because only a chance pairing agrees, and then along few edges; a
// small shared area is not punished for the minutiae it could never have paired.
//
#pragma once

#include <cstdint>

#include "match/pair_matcher.h"

namespace quorix::match {

constexpr int32_t kHighestSimilarity = 100;
constexpr int32_t kSimilarityPerEdge = 25;   // per agreeing edge per shared minutia
constexpr int32_t kSmallestSharedCount = 8;  // a shared area counts as at least this many minutiae

// From 23 040 impostor comparisons (both sets, FP codes of modes 1 to 4): the lowest threshold whose
// measured false match rate is at most 1 %, 0.1 % and 0.01 %.
constexpr int32_t kThresholdFmr100 = 23;    // 0.80 % measured
constexpr int32_t kThresholdFmr1000 = 31;   // 0.087 %
constexpr int32_t kThresholdFmr10000 = 39;  // 0.0087 %

int32_t Similarity(const Pairing& pairing);

}  // namespace quorix::match
