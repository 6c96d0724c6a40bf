// Integer arithmetic only: the same pairing gives the same similarity everywhere.
#include "match/similarity.h"

#include "match/vector_angle.h"

namespace quorix::match {

int32_t Similarity(const Pairing& pairing) {
  if (pairing.support <= 0) return 0;
  const int64_t probe = pairing.probeShared > kSmallestSharedCount ? pairing.probeShared : kSmallestSharedCount;
  const int64_t candidate =
      pairing.candidateShared > kSmallestSharedCount ? pairing.candidateShared : kSmallestSharedCount;
  // support x 25 / sqrt(probe x candidate), rounded; the root is taken of 256 x the product, so it
  // carries four more bits.
  constexpr int64_t kRootScale = 16;
  const int64_t root = RoundedSquareRoot(probe * candidate * kRootScale * kRootScale);
  const int64_t similarity = (int64_t{pairing.support} * kSimilarityPerEdge * kRootScale * 2 + root) / (2 * root);
  return similarity > kHighestSimilarity ? kHighestSimilarity : static_cast<int32_t>(similarity);
}

}  // namespace quorix::match
