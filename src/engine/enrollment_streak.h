// CreateTemplate's answer: enrollment is complete on the third capture in a row whose stage wrote
// a Template. The streak is kept across enrollments; a capture that does not complete ends it.
#pragma once

#include <cstdint>

namespace quorix {

constexpr int32_t kStreakForCompletion = 2;

// Returns CreateTemplate's answer (0 or 1) for a capture with this stage result and updates the
// streak: a result of 1 extends it (up to 2), anything else (0 or a failure) clears it.
inline int16_t AnswerEnrollmentCapture(int32_t& streak, int16_t stageResult) {
  if (stageResult != 1) {
    streak = 0;
    return 0;
  }
  if (streak == kStreakForCompletion) return 1;
  ++streak;
  return 0;
}

}  // namespace quorix
