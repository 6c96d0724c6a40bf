// An accuracy evaluation on a FINGER_IMPRESSION set: each finger enrolled from its first
// impressions, then every impression that enrollment did not use scored against every Template.
// The threads only share out the work: every score is the same for any number of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "evaluation_set.h"
#include "quorix.hpp"

namespace quorix::tool {

struct EvaluationOptions {
  int16_t mode = kDefaultMode;
  int enrollLimit = 8;  // impressions offered to enrollment at most
  int threads = 1;
};

struct FingerEnrollment {
  bool enrolled = false;
  int capturesUsed = 0;       // impressions fed to enrollment: the rest are probes
  TemplateRecord templ{};     // when enrolled
  double milliseconds = 0.0;  // all of its captures
};

// One impression that enrollment did not use, scored against every Template.
struct ProbeScores {
  std::size_t finger = 0;               // in the set
  std::size_t impression = 0;           // in its finger
  std::vector<int> scores;              // one per entry of Evaluation::enrolled
  double extractionMilliseconds = 0.0;  // IdentifyInit
  double comparisonMilliseconds = 0.0;  // all of its IdentifyFind calls
};

struct Evaluation {
  std::vector<FingerEnrollment> enrollments;  // one per finger of the set
  std::vector<std::size_t> enrolled;          // the fingers with a Template, in set order
  std::vector<ProbeScores> probes;            // finger by finger, in impression order
  int threads = 1;
  double enrollmentSeconds = 0.0;  // wall-clock time of each phase
  double scoringSeconds = 0.0;
};

// Runs both phases. False after `subject` (a file) and `error` say what stopped it: an image that
// cannot be read, or a library failure; the first such problem in the set's order is reported.
bool RunEvaluation(const EvaluationSet& set, const EvaluationOptions& options, Evaluation& evaluation,
                   std::string& subject, std::string& error);

// Genuine comparison: the probe's own finger's Template.
inline bool IsGenuine(const Evaluation& evaluation, const ProbeScores& probe, std::size_t templateIndex) {
  return evaluation.enrolled[templateIndex] == probe.finger;
}

}  // namespace quorix::tool
