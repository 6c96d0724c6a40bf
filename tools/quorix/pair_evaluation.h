// An accuracy evaluation of the pair matcher on a FINGER_IMPRESSION set. Every impression is
// processed once into an FP code and prepared; then either
//  - the enrollment protocol: each finger's first captures (the usable ones among them) make its
//    finger record, and every later impression is compared with every finger record, or
//  - the FVC protocol: every pair of a finger's impressions is a genuine comparison, the first
//    impressions of every two fingers an impostor comparison; every pair of impressions of two
//    different fingers is scored as well, for the error rates against all of them.
// The threads only share out the work: every score is the same for any number of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "evaluation_set.h"
#include "quorix.hpp"

namespace quorix::tool {

enum class Protocol { Enrollment, Fvc };

constexpr int kPairEnrollCaptures = 4;  // the enrollment protocol's captures per finger

struct PairEvaluationOptions {
  int16_t mode = kDefaultMode;
  Protocol protocol = Protocol::Enrollment;
  int enrollCaptures = kPairEnrollCaptures;
  int threads = 1;
};

// What a comparison counts as: the FVC protocol's impostors are the first impressions of two
// fingers; its other cross-finger pairs count only in the error rates against all pairs.
enum class PairComparisonKind { Genuine, Impostor, OtherImpostor };

// One comparison, for the score table: a probe impression against a finger's record (enrollment
// protocol) or against a later impression (FVC protocol, `galleryFinger` that impression's finger).
struct PairComparison {
  std::size_t probeFinger = 0;  // in the set
  std::size_t probeImpression = 0;
  std::size_t galleryFinger = 0;
  PairComparisonKind kind = PairComparisonKind::Genuine;
  int score = 0;
};

struct PairEvaluation {
  std::vector<PairComparison> table;  // every comparison, probe by probe in the set's order
  std::vector<int> genuine;
  std::vector<int> impostor;
  std::vector<int> impostorAll;  // FVC protocol: every cross-finger pair
  std::size_t fingers = 0;
  std::size_t failedToEnroll = 0;     // fingers without a usable capture to enroll
  std::vector<std::string> unusable;  // captures left out of enrollment (too few minutiae)
  int threads = 1;
  double extractionMilliseconds = 0.0;   // all FP codes, summed over threads
  double preparationMilliseconds = 0.0;  // all prepared records
  double comparisonMilliseconds = 0.0;   // all comparisons
};

// False after `subject` and `error` say what stopped it (an image that cannot be read, a library
// failure), the first problem in the set's order.
bool RunPairEvaluation(const EvaluationSet& set, const PairEvaluationOptions& options, PairEvaluation& evaluation,
                       std::string& subject, std::string& error);

}  // namespace quorix::tool
