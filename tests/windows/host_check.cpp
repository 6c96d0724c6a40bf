// Loads quorixc the way a host application does (LoadLibrary and GetProcAddress on Windows, dlopen
// elsewhere), checks what the host sees of it, and writes the records the library makes for a list
// of prints to a file. The same source is built for Windows and Linux, so the two files can be
// compared byte for byte.
//
// usage: quorix_host_check LIBRARY OUTPUT [MODES] [IMAGE.pgm | @LIST]...
//   MODES  processing modes for the records, e.g. "modes=2,1" (the default)
//   @LIST  a text file with one image path a line
// Exit status: 0 when every check passed, 1 when a check failed, 2 when the arguments or an image
// could not be read. The records themselves are data: nothing about them fails the run.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "quorixc.h"

namespace {

// ---- The library as a host loads it -------------------------------------------------------------

// The exports in ordinal order: 1 to 10, alphabetical.
constexpr std::array<const char*, 10> kExportNames = {
    "CreateFPCode", "CreateTemplate", "GetLengthTemplate", "GetQualityTemplate", "IdentifyFind",
    "IdentifyInit", "InitQuorix",     "Verify",            "VerifyFPCode",       "VersionQuorix"};
constexpr const char* kVersionText = "Version 1.01.02 quorixc.dll";

using CreateFPCodeFn = int16_t (*)(const uint8_t*, int32_t, int32_t, uint8_t*);
using CreateTemplateFn = int16_t (*)(const uint8_t*, int32_t, int32_t, uint8_t*, int16_t*);
using InspectTemplateFn = int16_t (*)(const uint8_t*);
using IdentifyInitFn = int16_t (*)(const uint8_t*, int32_t, int32_t);
using InitQuorixFn = int16_t (*)(int16_t);
using VerifyFn = int16_t (*)(const uint8_t*, int32_t, int32_t, const uint8_t*);
using VersionQuorixFn = const char* (*)();

struct Library {
  void* handle = nullptr;
  std::array<void*, 10> byName{};
  std::array<void*, 10> byOrdinal{};  // stays empty where the platform has no ordinals

  CreateFPCodeFn createFPCode = nullptr;
  CreateTemplateFn createTemplate = nullptr;
  InspectTemplateFn getLengthTemplate = nullptr;
  InspectTemplateFn getQualityTemplate = nullptr;
  InspectTemplateFn identifyFind = nullptr;
  IdentifyInitFn identifyInit = nullptr;
  InitQuorixFn initQuorix = nullptr;
  VerifyFn verify = nullptr;
  VerifyFn verifyFPCode = nullptr;
  VersionQuorixFn versionQuorix = nullptr;
};

#if defined(_WIN32)
constexpr bool kHaveOrdinals = true;
void* OpenLibrary(const char* path) { return reinterpret_cast<void*>(LoadLibraryA(path)); }
// FARPROC goes through void* so that no function pointer is cast to an unrelated function type.
void* FindByName(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void* FindByOrdinal(void* handle, int ordinal) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), MAKEINTRESOURCEA(ordinal)));
}
bool CloseLibrary(void* handle) { return FreeLibrary(static_cast<HMODULE>(handle)) != 0; }
#else
constexpr bool kHaveOrdinals = false;
void* OpenLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
void* FindByName(void* handle, const char* name) { return dlsym(handle, name); }
void* FindByOrdinal(void*, int) { return nullptr; }
bool CloseLibrary(void* handle) { return dlclose(handle) == 0; }
#endif

template <class Fn>
Fn As(void* address) {
  return reinterpret_cast<Fn>(address);
}

bool Load(const char* path, Library& library) {
  library = Library{};
  library.handle = OpenLibrary(path);
  if (library.handle == nullptr) return false;
  for (size_t i = 0; i < kExportNames.size(); ++i) {
    library.byName[i] = FindByName(library.handle, kExportNames[i]);
    if (kHaveOrdinals) library.byOrdinal[i] = FindByOrdinal(library.handle, static_cast<int>(i) + 1);
  }
  library.createFPCode = As<CreateFPCodeFn>(library.byName[0]);
  library.createTemplate = As<CreateTemplateFn>(library.byName[1]);
  library.getLengthTemplate = As<InspectTemplateFn>(library.byName[2]);
  library.getQualityTemplate = As<InspectTemplateFn>(library.byName[3]);
  library.identifyFind = As<InspectTemplateFn>(library.byName[4]);
  library.identifyInit = As<IdentifyInitFn>(library.byName[5]);
  library.initQuorix = As<InitQuorixFn>(library.byName[6]);
  library.verify = As<VerifyFn>(library.byName[7]);
  library.verifyFPCode = As<VerifyFn>(library.byName[8]);
  library.versionQuorix = As<VersionQuorixFn>(library.byName[9]);
  return true;
}

// ---- Checks -------------------------------------------------------------------------------------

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

std::string Describe(const char* what, long actual, long expected) {
  return std::string(what) + ": got " + std::to_string(actual) + ", expected " + std::to_string(expected);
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
  if (kHaveOrdinals) Check(tally, FindByOrdinal(library.handle, 11) == nullptr, "no ordinal beyond 10");
}

void CheckVersion(Tally& tally, const Library& library) {
  const char* first = library.versionQuorix();
  Check(tally, first != nullptr && std::strcmp(first, kVersionText) == 0, "VersionQuorix text");
  Check(tally, library.versionQuorix() == first, "VersionQuorix returns the same pointer every time");
}

// Crc32 as the records use it: reflected, polynomial 0xEDB88320, started at 0xFFFFFFFF, not inverted.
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
  for (int i = 0; i < 4; ++i) templ[static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
}

// A well-formed Template written here: eleven entries of score 100 and one of 50.
std::vector<uint8_t> HandMadeTemplate() {
  std::vector<uint8_t> templ(QUORIX_TEMPLATE_SIZE, 0);
  templ[4] = 1;     // kind
  templ[5] = 0x30;  // body length 816, little-endian
  templ[6] = 0x03;
  templ[8] = 12;  // entry count
  for (size_t entry = 0; entry < 12; ++entry) {
    uint8_t* record = templ.data() + 9 + 68 * entry;
    record[0] = entry == 5 ? 50 : 100;  // score
    record[1] = entry % 2 == 0 ? 1 : 3;  // type
    for (size_t k = 2; k < 68; ++k) record[k] = static_cast<uint8_t>(entry * 7 + k);
  }
  SealTemplate(templ);
  return templ;
}

void CheckTemplateInspectors(Tally& tally, const Library& library) {
  struct Case {
    const char* what;
    size_t offset;  // byte changed (after sealing unless `reseal`)
    uint8_t value;
    bool reseal;
    int16_t length;
    int16_t quality;
  };
  const Case cases[] = {
      {"well-formed", 7, 0, true, 825, 95},
      {"reserved byte 7 changed", 7, 0x5A, false, 825, 95},
      {"kind 2", 4, 2, true, QUORIX_STATUS_BAD_COUNT, QUORIX_STATUS_BAD_KIND},
      {"entry count 11", 8, 11, true, QUORIX_STATUS_BAD_KIND, QUORIX_STATUS_BAD_COUNT},
      {"body byte changed", 400, 0xEE, false, QUORIX_STATUS_BAD_CRC, QUORIX_STATUS_BAD_CRC},
      {"crc changed", 0, 0x00, false, QUORIX_STATUS_BAD_CRC, QUORIX_STATUS_BAD_CRC},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> templ = HandMadeTemplate();
    if (c.offset == 0) templ[0] ^= 0xFF;
    else templ[c.offset] = c.value;
    if (c.reseal) SealTemplate(templ);
    Check(tally, library.getLengthTemplate(templ.data()) == c.length,
          Describe((std::string("GetLengthTemplate, ") + c.what).c_str(), library.getLengthTemplate(templ.data()),
                   c.length));
    Check(tally, library.getQualityTemplate(templ.data()) == c.quality,
          Describe((std::string("GetQualityTemplate, ") + c.what).c_str(), library.getQualityTemplate(templ.data()),
                   c.quality));
  }
}

// Right after load the engine works in mode 2; a blank image has no minutiae, and IdentifyFind then
// scores that capture.
void CheckFreshEngine(Tally& tally, const Library& library) {
  std::vector<uint8_t> image(64 * 64, 200);
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE, 0);
  const int16_t length = library.createFPCode(image.data(), 64, 64, code.data());
  Check(tally, length == QUORIX_FPCODE_HEADER_SIZE, Describe("CreateFPCode of a blank image", length, 9));
  std::vector<uint8_t> templ(QUORIX_TEMPLATE_SIZE, 0);
  Check(tally, library.identifyFind(templ.data()) == QUORIX_STATUS_BAD_KIND, "IdentifyFind checks the Template kind");
  Check(tally, library.initQuorix(2) == 0, "InitQuorix returns 0");
}

// ---- Images -------------------------------------------------------------------------------------

struct Image {
  std::string name;    // <folder>/<file stem>, the same on every platform
  std::string finger;  // name up to the last '_'
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// The FP code's length from CreateFPCode's result: the low 16 bits, unsigned, unless a status.
size_t FPCodeLength(int16_t result) {
  if (result < 0 && result >= QUORIX_STATUS_BAD_KIND) return 0;
  return static_cast<uint16_t>(result);
}

// The FP code of one image and CreateFPCode's result.
std::vector<uint8_t> MakeFPCode(const Library& library, const Image& image, int16_t& result) {
  std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE, 0);
  result = library.createFPCode(image.pixels.data(), image.width, image.height, code.data());
  code.resize(FPCodeLength(result));
  return code;
}

// Must run first after load: the load hook has set the engine up in mode 2 (one enhancement pass),
// which a real print tells apart from the two-pass mode a zeroed engine would run.
void CheckLoadMode(Tally& tally, const Library& library, const Image& print) {
  int16_t result = 0;
  const std::vector<uint8_t> afterLoad = MakeFPCode(library, print, result);
  library.initQuorix(0);
  const std::vector<uint8_t> twoPass = MakeFPCode(library, print, result);
  library.initQuorix(2);
  const std::vector<uint8_t> modeTwo = MakeFPCode(library, print, result);
  if (modeTwo == twoPass) {
    std::printf("host check: %s has the same FP code in modes 0 and 2; the load mode is not checked\n",
                print.name.c_str());
    return;
  }
  Check(tally, afterLoad == modeTwo, "the engine works in mode 2 right after load");
}

// Next header token of a binary PGM, skipping white space and '#' comments.
bool ReadToken(FILE* file, std::string& token) {
  token.clear();
  int c = std::fgetc(file);
  while (c != EOF && (c == '#' || c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
    if (c == '#') {
      while (c != EOF && c != '\n') c = std::fgetc(file);
    }
    c = std::fgetc(file);
  }
  while (c != EOF && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
    token.push_back(static_cast<char>(c));
    c = std::fgetc(file);
  }
  return !token.empty();  // the single white-space byte after the token is consumed
}

bool ParseSide(const std::string& token, int32_t& value) {
  if (token.empty() || token.size() > 5 ||
      !std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  value = std::stoi(token);
  return value >= 1 && value <= 32767;
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string stem = file.substr(0, file.rfind('.'));
  std::string folder;
  if (slash != std::string::npos) {
    const std::string parent = path.substr(0, slash);
    const size_t parentSlash = parent.find_last_of("/\\");
    folder = parentSlash == std::string::npos ? parent : parent.substr(parentSlash + 1);
  }
  return folder.empty() ? stem : folder + "/" + stem;
}

bool ReadPgm(const std::string& path, Image& image) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::string magic, width, height, maxValue;
  bool ok = ReadToken(file, magic) && magic == "P5" && ReadToken(file, width) && ParseSide(width, image.width) &&
            ReadToken(file, height) && ParseSide(height, image.height) && ReadToken(file, maxValue) &&
            maxValue == "255";
  if (ok) {
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    ok = std::fread(image.pixels.data(), 1, image.pixels.size(), file) == image.pixels.size();
  }
  std::fclose(file);
  image.name = NameOf(path);
  image.finger = image.name.substr(0, image.name.rfind('_'));
  return ok;
}

bool ReadList(const std::string& listPath, std::vector<std::string>& paths) {
  FILE* file = std::fopen(listPath.c_str(), "rb");
  if (file == nullptr) return false;
  std::string line;
  for (int c = std::fgetc(file);; c = std::fgetc(file)) {
    if (c == EOF || c == '\n') {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (!line.empty()) paths.push_back(line);
      line.clear();
      if (c == EOF) break;
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  std::fclose(file);
  return true;
}

// ---- Records ------------------------------------------------------------------------------------

std::string Hex(const uint8_t* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * count);
  for (size_t i = 0; i < count; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 15]);
  }
  return text;
}

void WriteLine(FILE* out, const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line.push_back('\t');
    line += fields[i];
  }
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), out);
}

// One processing mode: the FP code of every image; one enrollment per finger, its impressions fed
// in list order until the result is 1; then Verify and VerifyFPCode of the finger's first
// impression not used for enrollment and of the next finger's first impression.
void WriteRecords(const Library& library, int16_t mode, const std::vector<Image>& images, FILE* out) {
  const std::string modeText = std::to_string(mode);
  library.initQuorix(mode);

  std::vector<std::vector<uint8_t>> codes(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    int16_t result = 0;
    codes[i] = MakeFPCode(library, images[i], result);
    WriteLine(out, {"fpcode", modeText, images[i].name, std::to_string(result), Hex(codes[i].data(), codes[i].size())});
  }

  std::vector<std::string> fingers;
  for (const Image& image : images) {
    if (std::find(fingers.begin(), fingers.end(), image.finger) == fingers.end()) fingers.push_back(image.finger);
  }
  std::vector<std::vector<uint8_t>> templates(fingers.size());
  std::vector<size_t> firstUnused(fingers.size(), images.size());
  for (size_t f = 0; f < fingers.size(); ++f) {
    std::vector<uint8_t> templ(QUORIX_TEMPLATE_SIZE, 0);
    int16_t counter = 0;
    int16_t result = 0;
    std::string results;
    size_t i = 0;
    for (; i < images.size() && result != 1; ++i) {
      if (images[i].finger != fingers[f]) continue;
      result = library.createTemplate(images[i].pixels.data(), images[i].width, images[i].height, templ.data(),
                                      &counter);
      if (!results.empty()) results.push_back(',');
      results += std::to_string(result);
    }
    for (; i < images.size() && firstUnused[f] == images.size(); ++i) {
      if (images[i].finger == fingers[f]) firstUnused[f] = i;
    }
    const bool written = std::any_of(templ.begin(), templ.end(), [](uint8_t b) { return b != 0; });
    WriteLine(out, {"template", modeText, fingers[f], results, written ? Hex(templ.data(), templ.size()) : "-",
                    std::to_string(library.getLengthTemplate(templ.data())),
                    std::to_string(library.getQualityTemplate(templ.data()))});
    if (result == 1) templates[f] = std::move(templ);
  }

  for (size_t f = 0; f < fingers.size(); ++f) {
    if (templates[f].empty()) continue;
    std::vector<size_t> probes;
    if (firstUnused[f] < images.size()) probes.push_back(firstUnused[f]);
    const std::string& next = fingers[(f + 1) % fingers.size()];
    for (size_t i = 0; i < images.size() && next != fingers[f]; ++i) {
      if (images[i].finger == next) {
        probes.push_back(i);
        break;
      }
    }
    for (size_t i : probes) {
      const Image& probe = images[i];
      const int16_t live = library.verify(probe.pixels.data(), probe.width, probe.height, templates[f].data());
      const int16_t stored = library.verifyFPCode(codes[i].data(), probe.width, probe.height, templates[f].data());
      WriteLine(out, {"verify", modeText, fingers[f], probe.name, std::to_string(live), std::to_string(stored)});
    }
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
  return !modes.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LIBRARY OUTPUT [modes=2,1] [IMAGE.pgm | @LIST]...\n", argv[0]);
    return 2;
  }
  std::vector<int16_t> modes = {2, 1};
  std::vector<std::string> paths;
  for (int i = 3; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("modes=", 0) == 0) {
      if (!ParseModes(argument.substr(6), modes)) {
        std::fprintf(stderr, "bad mode list: %s\n", argument.c_str());
        return 2;
      }
    } else if (argument[0] == '@') {
      if (!ReadList(argument.substr(1), paths)) {
        std::fprintf(stderr, "cannot read list %s\n", argument.c_str() + 1);
        return 2;
      }
    } else {
      paths.push_back(argument);
    }
  }
  std::vector<Image> images(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!ReadPgm(paths[i], images[i])) {
      std::fprintf(stderr, "cannot read image %s\n", paths[i].c_str());
      return 2;
    }
  }

  Tally tally;
  // Twice: the second load shows that unloading released the engine and loading set it up again.
  for (int round = 0; round < 2; ++round) {
    Library library;
    if (!Load(argv[1], library)) {
      std::fprintf(stderr, "cannot load %s\n", argv[1]);
      return 1;
    }
    CheckExports(tally, library);
    if (std::any_of(library.byName.begin(), library.byName.end(), [](void* p) { return p == nullptr; })) break;
    if (!images.empty()) CheckLoadMode(tally, library, images.front());
    CheckVersion(tally, library);
    CheckFreshEngine(tally, library);
    CheckTemplateInspectors(tally, library);
    if (round == 1 && !images.empty()) {
      FILE* out = std::fopen(argv[2], "wb");
      if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 2;
      }
      for (int16_t mode : modes) WriteRecords(library, mode, images, out);
      std::fclose(out);
    }
    Check(tally, CloseLibrary(library.handle), "the library unloads");
  }
  std::printf("host check: %d of %d checks passed", tally.passed, tally.passed + tally.failed);
  if (!images.empty()) std::printf("; records of %d images written to %s", static_cast<int>(images.size()), argv[2]);
  std::printf("\n");
  return tally.failed == 0 ? 0 : 1;
}
