// Record lines for the comparison of two builds.
#include "host_records.h"

#include <algorithm>
#include <string>

#include "quorixc.h"

namespace quorix::host {
namespace {

// Each byte becomes two lowercase digits, high nibble first: 60 gives 3c.
std::string Hex(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * bytes.size());
  for (uint8_t byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

// Fields are joined by tabs, given one trailing newline and written with a single fwrite.
void WriteLine(FILE* out, const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line.push_back('\t');
    line += fields[i];
  }
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), out);
}

// The FP code's length from CreateFPCode's result: a status, or the low 16 bits read unsigned
// (codes of more than 4094 minutiae are longer than 32767 bytes).
size_t FPCodeLength(int16_t result) {
  // Results from QUORIX_STATUS_BAD_KIND up to -1 are statuses and give an empty code. Any other
  // value is a length, so a 40000-byte code returned as -25536 casts back to 40000, provided it
  // lies below that status range.
  if (result < 0 && result >= QUORIX_STATUS_BAD_KIND) return 0;
  return static_cast<uint16_t>(result);
}

struct Enrollment {
  std::string answers;         // the CreateTemplate results, comma-separated
  std::vector<uint8_t> templ;  // the Template buffer after the last call
  bool complete = false;
  size_t firstUnused;  // the finger's first print after the enrollment, or prints.size()
};

Enrollment Enroll(const Library& library, const std::string& finger, const std::vector<Print>& prints) {
  Enrollment enrollment;
  // The buffer starts zeroed, which WriteRecords relies on to tell whether any call wrote to it.
  enrollment.templ.assign(QUORIX_TEMPLATE_SIZE, 0);
  enrollment.firstUnused = prints.size();
  // One counter, starting at 0, is passed to every CreateTemplate call for this finger.
  int16_t counter = 0;
  for (size_t i = 0; i < prints.size(); ++i) {
    if (prints[i].finger != finger) continue;
    // Once an answer of 1 has been seen, the finger's next impression is recorded as the first
    // unused one and no further call is made. If the 1 comes on the finger's last impression,
    // firstUnused stays prints.size().
    if (enrollment.complete) {
      enrollment.firstUnused = i;
      break;
    }
    const Print& print = prints[i];
    const int16_t answer =
        library.createTemplate(print.pixels.data(), print.width, print.height, enrollment.templ.data(), &counter);
    if (!enrollment.answers.empty()) enrollment.answers.push_back(',');
    enrollment.answers += std::to_string(answer);
    enrollment.complete = answer == 1;
  }
  return enrollment;
}

}  // namespace

std::vector<uint8_t> MakeFPCode(const Library& library, const Print& print, int16_t& result) {
  // The buffer is sized to the largest possible code and then trimmed to the reported length, so a
  // failure leaves an empty vector.
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE, 0);
  result = library.createFPCode(print.pixels.data(), print.width, print.height, code.data());
  code.resize(FPCodeLength(result));
  return code;
}

void WriteRecords(const Library& library, int16_t mode, const std::vector<Print>& prints, FpuPlan& fpu, FILE* out) {
  const std::string modeText = std::to_string(mode);
  // The mode is set once, before any record of this mode is made.
  library.initQuorix(mode);

  std::vector<std::vector<uint8_t>> codes(prints.size());
  for (size_t i = 0; i < prints.size(); ++i) {
    int16_t result = 0;
    // Each print's FP code is its own group, at step i.
    fpu.Enter(i);
    codes[i] = MakeFPCode(library, prints[i], result);
    fpu.Leave();
    WriteLine(out, {"fpcode", modeText, prints[i].name, std::to_string(result), Hex(codes[i])});
  }

  std::vector<std::string> fingers;
  for (const Print& print : prints) {
    // Fingers keep the order in which they first appear, so their records follow the list order.
    if (std::find(fingers.begin(), fingers.end(), print.finger) == fingers.end()) fingers.push_back(print.finger);
  }
  std::vector<Enrollment> enrollments;
  for (const std::string& finger : fingers) {
    // The enrollment's index is its step, and the length and quality reads fall inside the same
    // group.
    fpu.Enter(enrollments.size());
    Enrollment enrollment = Enroll(library, finger, prints);
    // An all-zero buffer means no call wrote to it, and it is written as -.
    const bool written = std::any_of(enrollment.templ.begin(), enrollment.templ.end(), [](uint8_t b) { return b; });
    const int16_t length = library.getLengthTemplate(enrollment.templ.data());
    const int16_t quality = library.getQualityTemplate(enrollment.templ.data());
    fpu.Leave();
    WriteLine(out, {"template", modeText, finger, enrollment.answers, written ? Hex(enrollment.templ) : "-",
                    std::to_string(length), std::to_string(quality)});
    enrollments.push_back(std::move(enrollment));
  }

  for (size_t f = 0; f < fingers.size(); ++f) {
    // Only completed enrollments are verified.
    if (!enrollments[f].complete) continue;
    std::vector<size_t> probes;
    if (enrollments[f].firstUnused < prints.size()) probes.push_back(enrollments[f].firstUnused);
    // The impostor is the next finger's first print, wrapping from the last finger to the first.
    // With a single finger, next is that same finger and no impostor is probed.
    const std::string& next = fingers[(f + 1) % fingers.size()];
    const auto impostor = std::find_if(prints.begin(), prints.end(), [&](const Print& p) { return p.finger == next; });
    if (next != fingers[f] && impostor != prints.end())
      probes.push_back(static_cast<size_t>(impostor - prints.begin()));
    for (size_t i : probes) {
      const Print& probe = prints[i];
      const uint8_t* templ = enrollments[f].templ.data();
      // The step combines the finger index and the probe's print index.
      fpu.Enter(f + i);
      const int16_t live = library.verify(probe.pixels.data(), probe.width, probe.height, templ);
      const std::string stored =
          codes[i].empty() ? "-"
                           : std::to_string(library.verifyFPCode(codes[i].data(), probe.width, probe.height, templ));
      fpu.Leave();
      WriteLine(out, {"verify", modeText, fingers[f], probe.name, std::to_string(live), stored});
    }
  }
}

}  // namespace quorix::host
