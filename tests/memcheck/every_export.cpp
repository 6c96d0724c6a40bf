// One shared set of prints through every export of the shared library, for a memory checker
// (`make memcheck` runs it under valgrind): FP codes of every print in four modes' worth of calls,
// an enrollment per finger, verification of every other impression from its image and from its
// FP code, identification of one impression per finger against every Template, the inspectors,
// and damaged records. Every result must be one the export documents; the program says how many
// calls it made and fails on any result out of place.
// Usage: memcheck_every_export [set]   (default fvc2002_db3_b)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "quorixc.h"
#include "support/shared_data.h"

namespace {

constexpr int kMaxEnrollmentCaptures = 8;
const int16_t kExtraModes[] = {1, 3, 4, 0};

struct Print {
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> fpCode;
};

struct Finger {
  std::vector<size_t> impressions;  // indices into the prints, in name order
  std::vector<uint8_t> templ;       // empty when enrollment did not complete
  size_t used = 0;                  // impressions the enrollment took
};

int calls = 0;
int misplaced = 0;

void Expect(bool condition, const std::string& what) {
  ++calls;
  if (condition) return;
  ++misplaced;
  std::fprintf(stderr, "memcheck: unexpected result: %s\n", what.c_str());
}

bool IsScore(int16_t value) {
  for (int reached = 0; reached <= 12; ++reached) {
    if (value == reached * 100 / 12) return true;
  }
  return false;
}

int16_t MakeFPCode(const Print& print, std::vector<uint8_t>& code) {
  code.assign(QUORIX_FPCODE_MAX_SIZE, 0);
  const int16_t length = CreateFPCode(print.pixels.data(), print.width, print.height, code.data());
  const unsigned count = code[7] | (code[8] << 8);
  Expect(static_cast<uint16_t>(length) == QUORIX_FPCODE_SIZE(count), print.name + " FP code length");
  code.resize(static_cast<uint16_t>(length));
  return length;
}

void Enroll(const std::vector<Print>& prints, Finger& finger) {
  std::vector<uint8_t> out(QUORIX_TEMPLATE_SIZE, 0);
  int16_t counter = 0;
  for (size_t i : finger.impressions) {
    if (finger.used == kMaxEnrollmentCaptures) break;
    const Print& print = prints[i];
    const int16_t answer = CreateTemplate(print.pixels.data(), print.width, print.height, out.data(), &counter);
    Expect(answer == 0 || answer == 1, print.name + " enrollment answer");
    ++finger.used;
    if (answer == 1) {
      finger.templ = out;
      break;
    }
  }
  if (finger.templ.empty()) return;
  Expect(GetLengthTemplate(finger.templ.data()) == QUORIX_TEMPLATE_SIZE, "Template length");
  const int16_t quality = GetQualityTemplate(finger.templ.data());
  Expect(quality >= 1 && quality <= 100, "Template quality");
}

void VerifyOthers(const std::vector<Print>& prints, const Finger& finger,
                  const std::map<std::string, Finger>& fingers) {
  if (finger.templ.empty()) return;
  for (const auto& [id, other] : fingers) {
    // The finger's own impressions that its enrollment did not take, and the first of each other.
    const size_t from = &other == &finger ? finger.used : 0;
    const size_t to = &other == &finger ? other.impressions.size() : std::min<size_t>(1, other.impressions.size());
    for (size_t k = from; k < to; ++k) {
      const Print& probe = prints[other.impressions[k]];
      Expect(IsScore(Verify(probe.pixels.data(), probe.width, probe.height, finger.templ.data())),
             probe.name + " Verify");
      Expect(IsScore(VerifyFPCode(probe.fpCode.data(), probe.width, probe.height, finger.templ.data())),
             probe.name + " VerifyFPCode");
    }
  }
}

void Identify(const std::vector<Print>& prints, const std::map<std::string, Finger>& fingers) {
  for (const auto& [id, finger] : fingers) {
    const Print& probe = prints[finger.impressions.back()];
    Expect(IdentifyInit(probe.pixels.data(), probe.width, probe.height) == 0, probe.name + " IdentifyInit");
    for (const auto& [otherId, other] : fingers) {
      if (!other.templ.empty()) Expect(IsScore(IdentifyFind(other.templ.data())), probe.name + " IdentifyFind");
    }
  }
}

// Each check of the readers once: kind, count and CRC of a Template, kind and CRC of an FP code.
void Damaged(const Print& print, const std::vector<uint8_t>& templ) {
  std::vector<uint8_t> broken = templ;
  broken[4] = 2;
  Expect(GetLengthTemplate(broken.data()) == QUORIX_STATUS_BAD_COUNT, "Template kind, length");
  Expect(Verify(print.pixels.data(), print.width, print.height, broken.data()) == QUORIX_STATUS_BAD_KIND,
         "Template kind, Verify");
  broken = templ;
  broken[8] = 11;
  Expect(GetQualityTemplate(broken.data()) == QUORIX_STATUS_BAD_COUNT, "Template count, quality");
  broken = templ;
  broken[100] ^= 1;
  Expect(IdentifyInit(print.pixels.data(), print.width, print.height) == 0, "IdentifyInit");
  Expect(IdentifyFind(broken.data()) == QUORIX_STATUS_BAD_CRC, "Template CRC, IdentifyFind");
  std::vector<uint8_t> code = print.fpCode;
  code[code.size() - 1] ^= 1;
  Expect(VerifyFPCode(code.data(), print.width, print.height, templ.data()) == QUORIX_STATUS_BAD_CRC, "FP code CRC");
  code[4] = 7;
  Expect(VerifyFPCode(code.data(), print.width, print.height, templ.data()) == QUORIX_STATUS_BAD_KIND, "FP code kind");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string set = argc > 1 ? argv[1] : "fvc2002_db3_b";
  const std::filesystem::path folder = quorix::test::FingerprintSetDir(set);
  if (!std::filesystem::is_directory(folder)) {
    std::fprintf(stderr, "memcheck: %s is absent\n", folder.c_str());
    return 1;
  }
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".pgm") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());

  std::vector<Print> prints;
  std::map<std::string, Finger> fingers;
  for (const auto& path : paths) {
    quorix::test::GreyImage image;
    if (!quorix::test::LoadPgm(path, image)) {
      std::fprintf(stderr, "memcheck: cannot read %s\n", path.c_str());
      return 1;
    }
    Print print;
    print.name = path.filename().string();
    print.width = image.width;
    print.height = image.height;
    print.pixels = std::move(image.pixels);
    fingers[print.name.substr(0, print.name.find('_'))].impressions.push_back(prints.size());
    prints.push_back(std::move(print));
  }

  InitQuorix(2);
  for (Print& print : prints) MakeFPCode(print, print.fpCode);
  // The two-pass modes and the inverted one on the first finger.
  for (int16_t mode : kExtraModes) {
    InitQuorix(mode);
    std::vector<uint8_t> code;
    for (size_t i : fingers.begin()->second.impressions) MakeFPCode(prints[i], code);
  }
  InitQuorix(2);
  for (auto& [id, finger] : fingers) Enroll(prints, finger);
  for (const auto& [id, finger] : fingers) VerifyOthers(prints, finger, fingers);
  Identify(prints, fingers);
  for (const auto& [id, finger] : fingers) {
    if (!finger.templ.empty()) {
      Damaged(prints[finger.impressions.front()], finger.templ);
      break;
    }
  }

  int templates = 0;
  for (const auto& [id, finger] : fingers) templates += finger.templ.empty() ? 0 : 1;
  std::printf("memcheck: %s: %zu prints, %d Templates, %d results checked, %d out of place\n", set.c_str(),
              prints.size(), templates, calls, misplaced);
  return misplaced == 0 ? 0 : 1;
}
