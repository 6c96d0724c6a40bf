// quorix pair matcher, C++: header-only over quorix/match.h (see there for what it is for, the
// similarity scale and the finger record). C++17 or later; link with libquorix.

// Before the guard: quorix.hpp ends by including gallery.hpp, which needs this header's classes.
// Included from here first, quorix.hpp's own path through gallery.hpp then defines them (and the
// guard below skips them on the way back), whichever of the headers a program includes first.
#include "quorix/quorix.hpp"

#ifndef QUORIX_MATCH_HPP
#define QUORIX_MATCH_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quorix/match.h"

namespace quorix {

inline constexpr int kPairThresholdFmr100 = QUORIX_PAIR_THRESHOLD_FMR100;
inline constexpr int kPairThresholdFmr1000 = QUORIX_PAIR_THRESHOLD_FMR1000;
inline constexpr int kPairThresholdFmr10000 = QUORIX_PAIR_THRESHOLD_FMR10000;

// A prepared FP code or finger record (move-only); empty() when default-made or moved from.
class PreparedPrint {
 public:
  PreparedPrint() = default;
  explicit PreparedPrint(quorix_pair_print* print) noexcept : print_(print) {}
  ~PreparedPrint() { quorix_pair_print_destroy(print_); }
  PreparedPrint(PreparedPrint&& other) noexcept : print_(other.print_) { other.print_ = nullptr; }
  PreparedPrint& operator=(PreparedPrint&& other) noexcept {
    if (this != &other) {
      quorix_pair_print_destroy(print_);
      print_ = other.print_;
      other.print_ = nullptr;
    }
    return *this;
  }
  PreparedPrint(const PreparedPrint&) = delete;
  PreparedPrint& operator=(const PreparedPrint&) = delete;

  bool empty() const noexcept { return print_ == nullptr; }
  int captures() const noexcept { return quorix_pair_print_captures(print_); }  // 1 for an FP code
  int minutiae() const noexcept { return quorix_pair_print_minutiae(print_); }
  const quorix_pair_print* get() const noexcept { return print_; }

 private:
  quorix_pair_print* print_ = nullptr;
};

// Prepares an FP code or a finger record.
inline Result<PreparedPrint> PreparePrint(ByteView record) {
  Result<PreparedPrint> result;
  quorix_pair_print* print = nullptr;
  // An empty view still gets a valid pointer, so that it reads as truncated, not as missing.
  static const uint8_t kNothing = 0;
  result.status = detail::AsStatus(
      quorix_pair_print_create(record.data() != nullptr ? record.data() : &kNothing, record.size(), &print));
  result.value = PreparedPrint(print);
  return result;
}

// The finger record of a finger's enrollment captures (their FP codes).
inline Result<std::vector<uint8_t>> MakeFingerRecord(const std::vector<std::vector<uint8_t>>& fpCodes) {
  Result<std::vector<uint8_t>> result;
  std::vector<const uint8_t*> codes;
  std::vector<std::size_t> sizes;
  for (const std::vector<uint8_t>& code : fpCodes) {
    codes.push_back(code.data());
    sizes.push_back(code.size());
  }
  std::size_t length = 0;
  quorix_status status = quorix_finger_record(codes.data(), sizes.data(), codes.size(), nullptr, 0, &length);
  if (status == QUORIX_BUFFER_TOO_SMALL) {
    result.value.resize(length);
    status = quorix_finger_record(codes.data(), sizes.data(), codes.size(), result.value.data(), length, &length);
  }
  result.status = detail::AsStatus(status);
  if (!result.ok()) result.value.clear();
  return result;
}

// The FP codes a finger record holds, in capture order (the record checked whole).
inline Result<std::vector<std::vector<uint8_t>>> FingerRecordFPCodes(const std::vector<uint8_t>& record) {
  Result<std::vector<std::vector<uint8_t>>> result;
  static const uint8_t kNothing = 0;  // an empty record reads as truncated, not as missing
  const uint8_t* codes[QUORIX_FINGER_RECORD_MAX_CAPTURES];
  std::size_t sizes[QUORIX_FINGER_RECORD_MAX_CAPTURES];
  std::size_t count = 0;
  result.status =
      detail::AsStatus(quorix_finger_record_fp_codes(record.empty() ? &kNothing : record.data(), record.size(), codes,
                                                     sizes, QUORIX_FINGER_RECORD_MAX_CAPTURES, &count));
  for (std::size_t i = 0; result.ok() && i < count; ++i) result.value.emplace_back(codes[i], codes[i] + sizes[i]);
  return result;
}

// Comparisons, with their working memory kept between calls: one per thread.
class PairComparer {
 public:
  PairComparer() = default;
  ~PairComparer() { quorix_pair_comparer_destroy(comparer_); }
  PairComparer(PairComparer&& other) noexcept : comparer_(other.comparer_) { other.comparer_ = nullptr; }
  PairComparer(const PairComparer&) = delete;
  PairComparer& operator=(const PairComparer&) = delete;

  // Similarity 0..100. Empty prints score 0.
  Result<int> Compare(const PreparedPrint& probe, const PreparedPrint& gallery) {
    Result<int> result;
    if (probe.empty() || gallery.empty()) return result;
    if (comparer_ == nullptr) {
      result.status = detail::AsStatus(quorix_pair_comparer_create(&comparer_));
      if (!result.ok()) return result;
    }
    int32_t similarity = 0;
    result.status = detail::AsStatus(quorix_pair_compare(comparer_, probe.get(), gallery.get(), &similarity));
    result.value = similarity;
    return result;
  }

 private:
  quorix_pair_comparer* comparer_ = nullptr;
};

// Capture feedback on the engine's newest capture from an image (see quorix_capture_report_of).
enum class CaptureVerdict : int32_t {
  Good = QUORIX_CAPTURE_GOOD,
  NoFingerprint = QUORIX_CAPTURE_NO_FINGERPRINT,
  TooLittleForeground = QUORIX_CAPTURE_TOO_LITTLE_FOREGROUND,
  TooFewMinutiae = QUORIX_CAPTURE_TOO_FEW_MINUTIAE,
};

struct CaptureReport {
  CaptureVerdict verdict = CaptureVerdict::Good;
  int blocks = 0;
  int foregroundBlocks = 0;
  int ridgeBlocks = 0;
  int minutiae = 0;
};

inline const char* CaptureVerdictMessage(CaptureVerdict verdict) {
  return quorix_capture_verdict_message(static_cast<int32_t>(verdict));
}

inline Result<CaptureReport> ReportCapture(const FingerprintEngine& engine) {
  Result<CaptureReport> result;
  quorix_capture_report report{};
  result.status = detail::AsStatus(quorix_capture_report_of(engine.handle(), &report));
  if (result.ok()) {
    result.value = CaptureReport{static_cast<CaptureVerdict>(report.verdict), report.blocks, report.foreground_blocks,
                                 report.ridge_blocks, report.minutiae};
  }
  return result;
}

}  // namespace quorix

#endif  // QUORIX_MATCH_HPP
