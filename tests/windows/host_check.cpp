// Loads quorixc the way a host application does, checks what a host sees of it (the exports by
// name and, on Windows, by ordinal; the load hook; the version text; the Template inspectors), and
// writes the records the library makes for a list of prints to a file. The same program is built
// for Windows and Linux, so that the two builds' records can be compared byte for byte.
//
// usage: quorix_host_check LIBRARY OUTPUT [modes=2,1] [variants[=KIND,...]] [fpu=STATE] [PRINT.pgm | @LIST]...
//   modes=    the processing modes of the records (default 2,1)
//   variants  the records of the prints' variants too, of every kind or of the kinds named
//             (print_variants.h); emulated builds take a few kinds
//   fpu=      the host's floating-point state while the records are made (host_fpu.h); the
//             library must give it back unchanged after every call
//   @LIST     a text file with one print path a line
// Exit status: 0 when every check passed, 1 when one failed, 2 when an argument or a print could
// not be read. The records are data: nothing in them fails the run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host_fpu.h"
#include "host_library.h"
#include "host_records.h"
#include "print_files.h"
#include "print_variants.h"
#include "quorixc.h"

namespace quorix::host {
namespace {

constexpr const char* kVersionText = "Version 1.01.02 quorixc.dll";

struct Tally {
  int passed = 0;
  int failed = 0;
};

void Check(Tally& tally, bool ok, const std::string& what) {
  if (ok) {
    ++tally.passed;
  } else {
    ++tally.failed;
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
  }
}

void CheckExports(Tally& tally, const Library& library) {
  for (size_t i = 0; i < kExportNames.size(); ++i) {
    const std::string name = kExportNames[i];
    Check(tally, library.byName[i] != nullptr, name + " is exported by name");
    if (kHaveOrdinals) {
      Check(tally, library.byOrdinal[i] != nullptr && library.byOrdinal[i] == library.byName[i],
            name + " is ordinal " + std::to_string(i + 1));
    }
  }
  if (kHaveOrdinals) Check(tally, FindByOrdinal(library, 11) == nullptr, "nothing is exported beyond ordinal 10");
}

// Must run first after load: the hook has set the engine up in mode 2 (one enhancement pass),
// which a real print tells apart from the two-pass mode that an engine left zeroed would run.
void CheckLoadMode(Tally& tally, const Library& library, const Print& print) {
  int16_t result = 0;
  const std::vector<uint8_t> afterLoad = MakeFPCode(library, print, result);
  library.initQuorix(0);
  const std::vector<uint8_t> twoPasses = MakeFPCode(library, print, result);
  library.initQuorix(2);
  const std::vector<uint8_t> modeTwo = MakeFPCode(library, print, result);
  if (modeTwo == twoPasses) {
    std::printf("host check: %s has the same FP code in modes 0 and 2; the load mode is not checked\n",
                print.name.c_str());
    return;
  }
  Check(tally, afterLoad == modeTwo, "the engine works in mode 2 right after load");
}

void CheckVersion(Tally& tally, const Library& library) {
  const char* first = library.versionQuorix();
  Check(tally, first != nullptr && std::strcmp(first, kVersionText) == 0, "VersionQuorix text");
  Check(tally, library.versionQuorix() == first, "VersionQuorix returns the same pointer every time");
}

void CheckBlankCapture(Tally& tally, const Library& library) {
  std::vector<uint8_t> image(64 * 64, 200);
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE, 0);
  const int16_t length = library.createFPCode(image.data(), 64, 64, code.data());
  Check(tally, length == QUORIX_FPCODE_HEADER_SIZE, "a blank image has an FP code of 9 bytes");
  std::vector<uint8_t> templ(QUORIX_TEMPLATE_SIZE, 0);
  Check(tally, library.identifyFind(templ.data()) == QUORIX_STATUS_BAD_KIND, "IdentifyFind checks the Template kind");
  Check(tally, library.initQuorix(2) == 0, "InitQuorix returns 0");
}

// The reflected CRC-32 of the records: polynomial 0xEDB88320, started at 0xFFFFFFFF, not inverted.
uint32_t Crc32(const uint8_t* bytes, size_t count) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
  }
  return crc;
}

void SealTemplate(std::vector<uint8_t>& templ) {
  const uint32_t crc = Crc32(templ.data() + 9, templ.size() - 9);
  for (size_t i = 0; i < 4; ++i) templ[i] = static_cast<uint8_t>(crc >> (8 * i));
}

// A well-formed Template: eleven entries of score 100 and one of 50, so its quality is 1150 / 12.
std::vector<uint8_t> HandMadeTemplate() {
  std::vector<uint8_t> templ(QUORIX_TEMPLATE_SIZE, 0);
  templ[4] = 1;     // kind
  templ[5] = 0x30;  // body length 816, little-endian
  templ[6] = 0x03;
  templ[8] = 12;  // entry count
  for (size_t entry = 0; entry < 12; ++entry) {
    uint8_t* record = templ.data() + 9 + 68 * entry;
    record[0] = entry == 5 ? 50 : 100;   // score
    record[1] = entry % 2 == 0 ? 1 : 3;  // type
    for (size_t k = 2; k < 68; ++k) record[k] = static_cast<uint8_t>(entry * 7 + k);
  }
  SealTemplate(templ);
  return templ;
}

void CheckTemplateInspectors(Tally& tally, const Library& library) {
  struct Change {
    size_t offset;
    uint8_t flip;  // XOR mask; 0 changes nothing
  };
  struct Case {
    const char* what;
    Change changes[2];
    bool reseal;  // the CRC is made to match again after the changes
    int16_t length;
    int16_t quality;
  };
  const Case cases[] = {
      {"well-formed", {}, false, 825, 95},
      {"reserved byte 7 changed", {{7, 0x5A}}, false, 825, 95},
      {"kind 2", {{4, 0x03}}, true, QUORIX_STATUS_BAD_COUNT, QUORIX_STATUS_BAD_KIND},
      {"entry count 11", {{8, 0x07}}, true, QUORIX_STATUS_BAD_KIND, QUORIX_STATUS_BAD_COUNT},
      {"kind 2 and entry count 11", {{4, 0x03}, {8, 0x07}}, true, QUORIX_STATUS_BAD_COUNT, QUORIX_STATUS_BAD_KIND},
      {"body byte changed", {{400, 0xEE}}, false, QUORIX_STATUS_BAD_CRC, QUORIX_STATUS_BAD_CRC},
      {"crc changed", {{0, 0xFF}}, false, QUORIX_STATUS_BAD_CRC, QUORIX_STATUS_BAD_CRC},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> templ = HandMadeTemplate();
    for (const Change& change : c.changes) templ[change.offset] ^= change.flip;
    if (c.reseal) SealTemplate(templ);
    const int16_t length = library.getLengthTemplate(templ.data());
    const int16_t quality = library.getQualityTemplate(templ.data());
    Check(tally, length == c.length,
          std::string("GetLengthTemplate, ") + c.what + ": " + std::to_string(length) + ", expected " +
              std::to_string(c.length));
    Check(tally, quality == c.quality,
          std::string("GetQualityTemplate, ") + c.what + ": " + std::to_string(quality) + ", expected " +
              std::to_string(c.quality));
  }
}

bool ParseModes(const std::string& text, std::vector<int16_t>& modes) {
  modes.clear();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    if (item.empty() || item.size() > 3 ||
        !std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    modes.push_back(static_cast<int16_t>(std::stoi(item)));
    start = comma + 1;
  }
  return true;
}

// Loads, checks and unloads the library twice: the second load shows that unloading released the
// engine and that loading set it up again. The records are written during the second load.
int Run(const char* libraryPath, const char* outputPath, const std::vector<int16_t>& modes,
        const std::vector<Print>& prints, FpuPlan& fpu) {
  Tally tally;
  for (int round = 0; round < 2; ++round) {
    Library library;
    if (!LoadLibraryAt(libraryPath, library)) {
      std::fprintf(stderr, "cannot load %s\n", libraryPath);
      return 1;
    }
    CheckExports(tally, library);
    if (std::find(library.byName.begin(), library.byName.end(), nullptr) != library.byName.end()) break;
    if (!prints.empty()) CheckLoadMode(tally, library, prints.front());
    CheckVersion(tally, library);
    CheckBlankCapture(tally, library);
    CheckTemplateInspectors(tally, library);
    if (round == 1 && !prints.empty()) {
      FILE* out = std::fopen(outputPath, "wb");
      if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", outputPath);
        return 2;
      }
      for (int16_t mode : modes) WriteRecords(library, mode, prints, fpu, out);
      fpu.Restore();
      std::fclose(out);
      Check(tally, fpu.changed() == 0, "the host's floating-point state (fpu=" + fpu.text() + ") is unchanged");
    }
    Check(tally, Unload(library), "the library unloads");
  }
  std::printf("host check: %d of %d checks passed", tally.passed, tally.passed + tally.failed);
  if (!prints.empty()) std::printf("; records of %d prints written to %s", static_cast<int>(prints.size()), outputPath);
  std::printf("\n");
  return tally.failed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace quorix::host

int main(int argc, char** argv) {
  using namespace quorix::host;
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s LIBRARY OUTPUT [modes=2,1] [variants[=KIND,...]] [fpu=STATE] [PRINT.pgm | @LIST]...\n",
                 argv[0]);
    return 2;
  }
  std::vector<int16_t> modes = {2, 1};
  std::vector<std::string> variantKinds;
  FpuPlan fpu;
  std::vector<std::string> paths;
  for (int i = 3; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("modes=", 0) == 0) {
      if (!ParseModes(argument.substr(6), modes)) {
        std::fprintf(stderr, "bad mode list: %s\n", argument.c_str());
        return 2;
      }
    } else if (argument == "variants") {
      variantKinds = AllVariantKinds();
    } else if (argument.rfind("variants=", 0) == 0) {
      if (!ParseVariantKinds(argument.substr(9), variantKinds)) {
        std::fprintf(stderr, "bad variant kinds: %s\n", argument.c_str());
        return 2;
      }
    } else if (argument.rfind("fpu=", 0) == 0) {
      if (!fpu.Parse(argument.substr(4))) {
        std::fprintf(stderr, "unknown floating-point state: %s\n", argument.c_str());
        return 2;
      }
    } else if (argument.rfind('@', 0) == 0) {
      if (!ReadList(argument.substr(1), paths)) {
        std::fprintf(stderr, "cannot read list %s\n", argument.c_str() + 1);
        return 2;
      }
    } else {
      paths.push_back(argument);
    }
  }
  std::vector<Print> prints(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!ReadPgm(paths[i], prints[i])) {
      std::fprintf(stderr, "cannot read print %s\n", paths[i].c_str());
      return 2;
    }
  }
  if (!variantKinds.empty()) prints = WithVariants(prints, variantKinds);
  return Run(argv[1], argv[2], modes, prints, fpu);
}
