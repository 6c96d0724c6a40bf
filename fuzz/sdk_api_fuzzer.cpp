// Arbitrary bytes through the handle-based C API, as a host program would pass them: as a Template,
// as an FP code (given as it is, cut short, and sealed so that its records are read) and as a small
// image, to the checks, verification, the probe, enrollment and the in-memory gallery, with output
// capacities taken from the input. Only the public headers are used. Promises: every call answers
// with a status of the enum and never reads or writes beyond what it was given (every buffer is
// exactly as long as stated, under AddressSanitizer); a refused call writes nothing; the checks and
// the calls that use a record agree on its status; what a call accepts reads back as it was given
// (minutiae of an FP code, a gallery's Template) and scores alike by every path.
//
// Input: a flags byte, an output-capacity byte, an image width and height byte, a byte saying how
// much shorter than the payload the stated size is, then the payload.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "quorix/gallery.h"
#include "quorix/quorix.h"

namespace {

constexpr size_t kSettingsBytes = 5;
constexpr int32_t kMaxImageSide = 40;
constexpr int kEnrollmentCaptures = 4;
// Sealed FP codes are kept to what a probe may hold and a little beyond, so that each input runs
// in moments; the refusal above the probe limit is reached all the same.
constexpr int32_t kMaxSealedCount = QUORIX_FP_CODE_PROBE_MAX_MINUTIAE + 8;
constexpr uint8_t kCanary = 0xA5;
// "Plenty" of room for minutiae: more than any input here gives without the buffer-too-small path,
// small enough not to cost every run a large clear.
constexpr size_t kPlentyMinutiae = 256;

quorix_engine* engine = nullptr;
quorix_gallery* gallery = nullptr;  // a few sound Templates
std::vector<uint8_t> soundTemplate;
std::vector<uint8_t> soundFPCode;

bool Untouched(const std::vector<uint8_t>& buffer) {
  return std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == kCanary; });
}

bool SameMinutiae(const std::vector<quorix_minutia>& a, const std::vector<quorix_minutia>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const quorix_minutia& x, const quorix_minutia& y) {
           return x.x == y.x && x.y == y.y && x.dir_x == y.dir_x && x.dir_y == y.dir_y;
         });
}

// An output capacity from the input: none, a few bytes, or plenty.
size_t CapacityFrom(uint8_t selector, size_t plenty) {
  switch (selector % 4) {
    case 0: return 0;
    case 1: return selector / 4u;
    default: return plenty;
  }
}

// The minutiae of an FP code's records, with the capacity given; a refusal writes nothing.
std::vector<quorix_minutia> RecordMinutiae(const std::vector<uint8_t>& code, uint8_t selector) {
  const size_t capacity = CapacityFrom(selector, kPlentyMinutiae);
  std::vector<uint8_t> raw(capacity * sizeof(quorix_minutia), kCanary);
  size_t count = 0;
  const quorix_status status = quorix_fp_code_minutiae(code.data(), code.size(),
                                                       reinterpret_cast<quorix_minutia*>(raw.data()), capacity, &count);
  quorix::fuzz::RequireStatus(status, "quorix_fp_code_minutiae gives a status");
  if (code.data() == nullptr) {
    quorix::fuzz::Require(status == QUORIX_NULL_ARGUMENT, "no record is a null argument");
    return {};
  }
  if (code.size() < QUORIX_FP_CODE_HEADER_SIZE) {
    quorix::fuzz::Require(status == QUORIX_TRUNCATED, "a header cut short is truncated");
    return {};
  }
  if (status == QUORIX_BUFFER_TOO_SMALL) {
    quorix::fuzz::Require(count > capacity && Untouched(raw), "a short buffer is left alone and the need reported");
    std::vector<quorix_minutia> all(count);
    quorix::fuzz::Require(
        quorix_fp_code_minutiae(code.data(), code.size(), all.data(), all.size(), &count) == QUORIX_OK,
        "the reported need suffices");
    return all;
  }
  quorix::fuzz::Require(status == QUORIX_OK && count <= capacity, "the records are copied");
  std::vector<quorix_minutia> minutiae(count);
  if (count > 0) std::memcpy(minutiae.data(), raw.data(), count * sizeof(quorix_minutia));
  return minutiae;
}

std::vector<quorix_minutia> EngineMinutiae() {
  size_t count = 0;
  quorix::fuzz::Require(quorix_minutiae(engine, nullptr, 0, &count) != QUORIX_NO_CAPTURE, "a capture to show");
  std::vector<quorix_minutia> minutiae(count);
  quorix::fuzz::Require(quorix_minutiae(engine, minutiae.data(), minutiae.size(), &count) == QUORIX_OK,
                        "the newest capture's minutiae");
  return minutiae;
}

// The scores a gallery search gives an FP code equal what quorix_verify_fp_code gives it against
// each Template.
void RequireGallerySearchAgrees(const std::vector<uint8_t>& code, quorix_status checked) {
  quorix_gallery_probe* probe = nullptr;
  quorix::fuzz::Require(quorix_gallery_probe_create(engine, &probe) == QUORIX_OK, "a gallery probe");
  const quorix_status prepared = quorix_gallery_probe_prepare_fp_code(probe, code.data(), code.size());
  quorix::fuzz::Require(prepared == checked, "a gallery probe checks an FP code as quorix_fp_code_check");
  quorix_gallery_results* results = nullptr;
  const quorix_status searched = quorix_gallery_identify(gallery, probe, 8, 1, &results);
  if (prepared != QUORIX_OK) {
    quorix::fuzz::Require(searched == QUORIX_NO_PROBE && results == nullptr, "a refused probe is no probe");
  } else {
    quorix::fuzz::Require(searched == QUORIX_OK, "a prepared probe is searched");
    for (size_t rank = 0; rank < quorix_gallery_results_count(results); ++rank) {
      std::vector<uint8_t> stored(QUORIX_TEMPLATE_SIZE);
      quorix::fuzz::Require(quorix_gallery_template(gallery, quorix_gallery_results_id(results, rank), stored.data(),
                                                    stored.size()) == QUORIX_OK,
                            "a result's Template");
      int32_t score = -1;
      quorix::fuzz::Require(
          quorix_verify_fp_code(engine, code.data(), code.size(), stored.data(), stored.size(), &score) == QUORIX_OK &&
              score == quorix_gallery_results_score(results, rank),
          "the search scores as quorix_verify_fp_code");
    }
  }
  quorix_gallery_results_destroy(results);
  quorix_gallery_probe_destroy(probe);
}

// The bytes as an FP code: the check, the records, verification and the gallery probe agree.
void TryFPCode(const std::vector<uint8_t>& code, uint8_t selector) {
  quorix_fp_code_info info{};
  const quorix_status checked = quorix_fp_code_check(code.data(), code.size(), &info);
  quorix::fuzz::RequireStatus(checked, "quorix_fp_code_check gives a status");
  const std::vector<quorix_minutia> records = RecordMinutiae(code, selector);
  int32_t score = -1;
  const quorix_status verified =
      quorix_verify_fp_code(engine, code.data(), code.size(), soundTemplate.data(), soundTemplate.size(), &score);
  quorix::fuzz::Require(verified == checked, "verification refuses an FP code as the check does");
  if (verified != QUORIX_OK) {
    quorix::fuzz::Require(score == -1, "a refusal leaves the score alone");
  } else {
    quorix::fuzz::Require(quorix::fuzz::IsScore(score), "a sound FP code gets a score");
    quorix::fuzz::Require(info.minutia_count >= 0 && records.size() == static_cast<size_t>(info.minutia_count),
                          "every record of a sound FP code is read");
    quorix::fuzz::Require(SameMinutiae(EngineMinutiae(), records), "the capture holds the code's records");
  }
  RequireGallerySearchAgrees(code, checked);
}

// The bytes as a Template: the check, verification and the gallery agree, and a Template the
// gallery takes reads back unchanged.
void TryTemplate(const std::vector<uint8_t>& record) {
  quorix_template_info info{};
  const quorix_status checked = quorix_template_check(record.data(), record.size(), &info);
  quorix::fuzz::RequireStatus(checked, "quorix_template_check gives a status");
  quorix::fuzz::Require(info.entries_read >= 0 && info.entries_read <= QUORIX_TEMPLATE_ENTRIES,
                        "entries read within the Template");
  int32_t score = -1;
  const quorix_status verified =
      quorix_verify_fp_code(engine, soundFPCode.data(), soundFPCode.size(), record.data(), record.size(), &score);
  quorix::fuzz::Require(verified == checked, "verification refuses a Template as the check does");
  if (verified == QUORIX_OK) quorix::fuzz::Require(quorix::fuzz::IsScore(score), "a sound Template gives a score");

  const size_t before = quorix_gallery_count(gallery);
  const quorix_status added = quorix_gallery_add(gallery, "fuzzed", record.data(), record.size());
  quorix::fuzz::Require(added == checked, "the gallery refuses a Template as the check does");
  if (added != QUORIX_OK) {
    quorix::fuzz::Require(quorix_gallery_count(gallery) == before, "a refused Template is not kept");
    return;
  }
  std::vector<uint8_t> back(QUORIX_TEMPLATE_SIZE);
  quorix::fuzz::Require(quorix_gallery_template(gallery, "fuzzed", back.data(), back.size()) == QUORIX_OK &&
                            std::equal(back.begin(), back.end(), record.begin()),
                        "the gallery gives the Template back unchanged");
  quorix::fuzz::Require(quorix_gallery_remove(gallery, "fuzzed") == QUORIX_OK, "removed again");
}

// Kind, length, count and CRC made valid, so that the records themselves are read.
std::vector<uint8_t> SealedFPCode(const std::vector<uint8_t>& payload) {
  const size_t available = payload.size() > QUORIX_FP_CODE_HEADER_SIZE
                               ? (payload.size() - QUORIX_FP_CODE_HEADER_SIZE) / QUORIX_FP_CODE_MINUTIA_SIZE
                               : 0;
  const size_t count = std::min<size_t>(available, kMaxSealedCount);
  std::vector<uint8_t> code(QUORIX_FP_CODE_HEADER_SIZE + QUORIX_FP_CODE_MINUTIA_SIZE * count, 0);
  std::copy_n(payload.begin(), std::min(payload.size(), code.size()), code.begin());
  quorix::fuzz::SealWholeFPCode(code, count);
  return code;
}

std::vector<uint8_t> SealedTemplate(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> record(QUORIX_TEMPLATE_SIZE, 0);
  std::copy_n(payload.begin(), std::min(payload.size(), record.size()), record.begin());
  record[4] = 1;
  record[5] = static_cast<uint8_t>(816 & 0xFF);
  record[6] = static_cast<uint8_t>(816 >> 8);
  record[8] = QUORIX_TEMPLATE_ENTRIES;
  quorix::fuzz::SealTemplate(record.data());
  return record;
}

// The FP code of an image into a buffer of the capacity given: a short buffer is left alone and
// the need reported; a code written reads back as the capture and scores as the image does.
void TryImage(const std::vector<uint8_t>& pixels, int32_t width, int32_t height, uint8_t selector) {
  std::vector<uint8_t> code(
      CapacityFrom(selector, QUORIX_FP_CODE_HEADER_SIZE + QUORIX_FP_CODE_MINUTIA_SIZE * kPlentyMinutiae), kCanary);
  size_t length = 0;
  const quorix_status made = quorix_fp_code(engine, pixels.data(), width, height, code.data(), code.size(), &length);
  quorix::fuzz::RequireStatus(made, "quorix_fp_code gives a status");
  if (made == QUORIX_BUFFER_TOO_SMALL) {
    quorix::fuzz::Require(length > code.size() && Untouched(code), "a short FP code buffer is left alone");
    code.assign(length, 0);
    quorix::fuzz::Require(
        quorix_fp_code(engine, pixels.data(), width, height, code.data(), code.size(), &length) == QUORIX_OK,
        "the reported need suffices");
  } else {
    quorix::fuzz::Require(made == QUORIX_OK || made == QUORIX_CAPTURE_TOO_LARGE, "an image gives its FP code");
    if (made != QUORIX_OK) return;
  }
  code.resize(length);
  const std::vector<quorix_minutia> captured = EngineMinutiae();
  quorix::fuzz::Require(SameMinutiae(RecordMinutiae(code, 0xFF), captured), "the FP code holds the capture");

  int32_t imageScore = -1;
  quorix::fuzz::Require(quorix_verify(engine, pixels.data(), width, height, soundTemplate.data(), soundTemplate.size(),
                                      &imageScore) == QUORIX_OK &&
                            quorix::fuzz::IsScore(imageScore),
                        "an image gets a score");
  quorix_probe* probe = nullptr;
  int32_t probeScore = -1;
  quorix::fuzz::Require(
      quorix_probe_create(engine, &probe) == QUORIX_OK &&
          quorix_probe_prepare(probe, pixels.data(), width, height) == QUORIX_OK &&
          quorix_probe_score(probe, soundTemplate.data(), soundTemplate.size(), &probeScore) == QUORIX_OK,
      "the probe takes the image");
  quorix::fuzz::Require(probeScore == imageScore, "the probe scores as verification");
  quorix_probe_destroy(probe);
  int32_t codeScore = -1;
  const quorix_status codeVerified =
      quorix_verify_fp_code(engine, code.data(), code.size(), soundTemplate.data(), soundTemplate.size(), &codeScore);
  if (captured.size() > QUORIX_FP_CODE_PROBE_MAX_MINUTIAE) {
    quorix::fuzz::Require(codeVerified == QUORIX_NOT_A_FINGER, "a crowded capture's code is no probe");
  } else {
    quorix::fuzz::Require(codeVerified == QUORIX_OK && codeScore == imageScore,
                          "an FP code scores as the image it was made from");
  }
}

// Captures of the image (shifted a little) until the enrollment completes: its Template passes the
// check and scores the image.
void TryEnrollment(const std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
  quorix_enrollment* enrollment = nullptr;
  quorix::fuzz::Require(quorix_enrollment_create(engine, &enrollment) == QUORIX_OK, "an enrollment");
  std::vector<uint8_t> early(QUORIX_TEMPLATE_SIZE, kCanary);
  quorix::fuzz::Require(
      quorix_enrollment_template(enrollment, early.data(), early.size()) == QUORIX_INCOMPLETE && Untouched(early),
      "no Template before completion");
  quorix_enrollment_step step{};
  for (int i = 0; i < kEnrollmentCaptures; ++i) {
    std::vector<uint8_t> capture(pixels.size());
    for (size_t p = 0; p < pixels.size(); ++p) capture[p] = pixels[(p + static_cast<size_t>(i)) % pixels.size()];
    const quorix_status added = quorix_enrollment_add(enrollment, capture.data(), width, height, &step);
    quorix::fuzz::RequireStatus(added, "quorix_enrollment_add gives a status");
    quorix::fuzz::Require(step.capture == i + 1 && step.run >= 0 && step.run <= step.capture,
                          "the step counts the captures");
  }
  const quorix_status mismatched =
      quorix_enrollment_add(enrollment, pixels.data(), width, height == 1 ? 1 : height - 1, &step);
  if (height > 1) quorix::fuzz::Require(mismatched == QUORIX_SIZE_MISMATCH, "a capture of another size is refused");
  std::vector<uint8_t> record(QUORIX_TEMPLATE_SIZE);
  const quorix_status written = quorix_enrollment_template(enrollment, record.data(), record.size());
  quorix::fuzz::Require(written == (step.complete != 0 ? QUORIX_OK : QUORIX_INCOMPLETE), "a Template when complete");
  if (written == QUORIX_OK) {
    quorix::fuzz::Require(quorix_template_check(record.data(), record.size(), nullptr) == QUORIX_OK,
                          "an enrolled Template passes the check");
    int32_t score = -1;
    quorix::fuzz::Require(
        quorix_verify(engine, pixels.data(), width, height, record.data(), record.size(), &score) == QUORIX_OK &&
            quorix::fuzz::IsScore(score),
        "an enrolled Template scores its image");
  }
  quorix_enrollment_destroy(enrollment);
}

// Arguments no call may take: each names its fault and writes nothing.
void TryBadArguments(const std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
  int32_t score = -1;
  size_t length = 0;
  const int32_t badSides[] = {0, -1, QUORIX_MAX_IMAGE_SIDE + 1, INT32_MIN};
  for (const int32_t side : badSides) {
    quorix::fuzz::Require(
        quorix_verify(engine, pixels.data(), side, height, soundTemplate.data(), soundTemplate.size(), &score) ==
                QUORIX_BAD_SIZE &&
            quorix_fp_code(engine, pixels.data(), width, side, nullptr, 0, &length) == QUORIX_BAD_SIZE,
        "an impossible side is refused");
  }
  quorix::fuzz::Require(quorix_verify(engine, nullptr, width, height, soundTemplate.data(), soundTemplate.size(),
                                      &score) == QUORIX_NULL_ARGUMENT &&
                            quorix_verify_fp_code(engine, soundFPCode.data(), soundFPCode.size(), nullptr, 825,
                                                  &score) == QUORIX_NULL_ARGUMENT &&
                            quorix_verify_fp_code(nullptr, soundFPCode.data(), soundFPCode.size(), soundTemplate.data(),
                                                  soundTemplate.size(), &score) == QUORIX_NULL_ARGUMENT &&
                            score == -1,
                        "a missing pointer is refused");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  soundTemplate = quorix::fuzz::SoundTemplate("fvc2002_db1_b");
  quorix::fuzz::Require(quorix_engine_create(QUORIX_DEFAULT_MODE, &engine) == QUORIX_OK, "an engine");
  quorix::fuzz::Require(quorix_gallery_create(&gallery) == QUORIX_OK, "a gallery");
  const quorix::fuzz::Image print = quorix::fuzz::PrintOrRidges("fvc2002_db1_b", "101_1.pgm");
  soundFPCode.resize(QUORIX_FP_CODE_MAX_SIZE);
  size_t length = 0;
  quorix::fuzz::Require(quorix_fp_code(engine, print.pixels.data(), print.width, print.height, soundFPCode.data(),
                                       soundFPCode.size(), &length) == QUORIX_OK,
                        "the FP code of a print");
  soundFPCode.resize(length);
  const char* const ids[] = {"a", "b", "c"};
  for (const char* id : ids) {
    std::vector<uint8_t> record = quorix::fuzz::SoundTemplate(id[0] == 'a' ? "fvc2002_db1_b" : "fvc2002_db3_b");
    if (id[0] == 'c') record = quorix::fuzz::SoundTemplate("none");
    quorix::fuzz::Require(quorix_gallery_add(gallery, id, record.data(), record.size()) == QUORIX_OK,
                          "a sound Template in the gallery");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSettingsBytes) return 0;
  const uint8_t flags = data[0];
  const uint8_t capacity = data[1];
  const std::vector<uint8_t> payload(data + kSettingsBytes, data + size);
  // The size stated is the payload's or shorter, and the buffer ends there: a lying header is then
  // read against the size given.
  const size_t stated = payload.size() - std::min<size_t>(payload.size(), data[4]);
  const std::vector<uint8_t> given(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(stated));

  TryFPCode(given, capacity);
  TryTemplate(given);
  TryFPCode(SealedFPCode(payload), capacity);
  TryTemplate(SealedTemplate(payload));

  if ((flags & 1) != 0 && !payload.empty()) {
    const int32_t width = 1 + data[2] % kMaxImageSide;
    const int32_t height = 1 + data[3] % kMaxImageSide;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = payload[i % payload.size()];
    TryImage(pixels, width, height, capacity);
    if ((flags & 2) != 0) TryEnrollment(pixels, width, height);
    if ((flags & 4) != 0) TryBadArguments(pixels, width, height);
  }
  return 0;
}
