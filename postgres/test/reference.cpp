// Writes what the extension's tests compare against, made with the library's ten C functions: the
// shared prints as SQL-loadable rows, each finger's Template (CreateTemplate over its impressions in
// order), each print's FP code, and every probe's IdentifyFind and VerifyFPCode scores against the
// Templates of its set.
//
// Usage: quorix_pg_reference SHARED_DIR OUT_DIR MODE...
// Files (tab-separated, bytea in hex): prints.tsv (set, finger, impression, width, height, pixels),
// templates.tsv (set, finger, mode, template), fp_codes.tsv (set, finger, impression, mode, fp code),
// scores.tsv (set, probe finger, probe impression, template finger, mode, IdentifyFind, VerifyFPCode).
#include <quorixc.h>

#include "image_io.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Print {
  std::string set;
  int finger = 0;
  int impression = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

std::string Hex(const uint8_t* bytes, std::size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text = "\\\\x";
  text.reserve(length * 2 + 3);
  for (std::size_t i = 0; i < length; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

std::vector<Print> ReadSet(const std::filesystem::path& dir, const std::string& set) {
  std::vector<Print> prints;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    Print print;
    print.set = set;
    if (entry.path().extension() != ".pgm" || std::sscanf(name.c_str(), "%d_%d", &print.finger, &print.impression) != 2)
      continue;
    quorix::tool::LoadedImage loaded;
    std::string error;
    if (!quorix::tool::LoadGreyImage(entry.path().string(), loaded, error)) continue;
    print.width = loaded.image.width;
    print.height = loaded.image.height;
    print.pixels = std::move(loaded.image.pixels);
    prints.push_back(std::move(print));
  }
  std::sort(prints.begin(), prints.end(), [](const Print& a, const Print& b) {
    return a.finger != b.finger ? a.finger < b.finger : a.impression < b.impression;
  });
  return prints;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: quorix_pg_reference SHARED_DIR OUT_DIR MODE...\n";
    return 2;
  }
  const std::filesystem::path shared = argv[1];
  const std::filesystem::path out = argv[2];
  std::filesystem::create_directories(out);
  std::ofstream prints_out(out / "prints.tsv"), templates_out(out / "templates.tsv"),
      fp_codes_out(out / "fp_codes.tsv"), scores_out(out / "scores.tsv");
  std::vector<uint8_t> fpCode(QUORIX_FPCODE_MAX_SIZE);
  for (const std::string set : {"fvc2002_db1_b", "fvc2002_db3_b"}) {
    const std::vector<Print> prints = ReadSet(shared / "data" / "fingerprints" / set, set);
    for (const Print& p : prints) {
      prints_out << set << '\t' << p.finger << '\t' << p.impression << '\t' << p.width << '\t' << p.height << '\t'
                 << Hex(p.pixels.data(), p.pixels.size()) << '\n';
    }
    for (int i = 3; i < argc; ++i) {
      const int16_t mode = static_cast<int16_t>(std::stoi(argv[i]));
      InitQuorix(mode);
      // Each finger's impressions in order, one counter, until the enrollment completes.
      std::map<int, std::vector<uint8_t>> templates;
      for (std::size_t first = 0; first < prints.size();) {
        std::size_t next = first;
        int16_t counter = 0;
        std::vector<uint8_t> templ(QUORIX_TEMPLATE_SIZE);
        bool complete = false;
        for (; next < prints.size() && prints[next].finger == prints[first].finger; ++next) {
          const Print& p = prints[next];
          if (!complete) complete = CreateTemplate(p.pixels.data(), p.width, p.height, templ.data(), &counter) == 1;
        }
        if (complete) {
          templates[prints[first].finger] = templ;
          templates_out << set << '\t' << prints[first].finger << '\t' << mode << '\t'
                        << Hex(templ.data(), templ.size()) << '\n';
        }
        first = next;
      }
      for (const Print& p : prints) {
        const int16_t length = CreateFPCode(p.pixels.data(), p.width, p.height, fpCode.data());
        if (length < 0) continue;
        fp_codes_out << set << '\t' << p.finger << '\t' << p.impression << '\t' << mode << '\t'
                     << Hex(fpCode.data(), static_cast<uint16_t>(length)) << '\n';
        std::vector<std::pair<int, int>> fpScores;
        for (const auto& [finger, templ] : templates) {
          fpScores.emplace_back(finger, VerifyFPCode(fpCode.data(), p.width, p.height, templ.data()));
        }
        if (IdentifyInit(p.pixels.data(), p.width, p.height) != 0) continue;
        std::size_t k = 0;
        for (const auto& [finger, templ] : templates) {
          scores_out << set << '\t' << p.finger << '\t' << p.impression << '\t' << finger << '\t' << mode << '\t'
                     << IdentifyFind(templ.data()) << '\t' << fpScores[k++].second << '\n';
        }
      }
    }
  }
  return 0;
}
