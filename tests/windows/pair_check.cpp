// The pair matcher's similarities for a list of FP code files, every pair within each folder, one
// line each. Built for Windows (run under wine) and for Linux from the same static library code,
// so the two builds' similarities can be compared: the matcher works in integers only, so every
// line must agree.
//
// usage: quorix_pair_check OUTPUT.tsv @LIST   (LIST: one FP code path a line)
#include <cstdio>
#include <string>
#include <vector>

#include "match/record_set.h"
#include "print_files.h"

namespace {

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes.clear();
  uint8_t buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return true;
}

// "<folder>/<file name>", the same on every platform.
std::string ShortName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t folder =
      slash == std::string::npos || slash == 0 ? std::string::npos : path.find_last_of("/\\", slash - 1);
  return folder == std::string::npos ? path : path.substr(folder + 1);
}

std::string Folder(const std::string& name) { return name.substr(0, name.find('/')); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || argv[2][0] != '@') {
    std::fprintf(stderr, "usage: quorix_pair_check OUTPUT.tsv @LIST\n");
    return 2;
  }
  std::vector<std::string> paths;
  if (!quorix::host::ReadList(argv[2] + 1, paths)) {
    std::fprintf(stderr, "quorix_pair_check: cannot read %s\n", argv[2] + 1);
    return 1;
  }
  std::vector<quorix::match::RecordSet> sets(paths.size());
  std::vector<std::string> names;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(paths[i], bytes) || quorix::match::PrepareRecordSet(bytes.data(), static_cast<int64_t>(bytes.size()),
                                                                      sets[i]) != quorix::match::PrepareStatus::Ok) {
      std::fprintf(stderr, "quorix_pair_check: %s is not a usable FP code\n", paths[i].c_str());
      return 1;
    }
    names.push_back(ShortName(paths[i]));
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  quorix::match::MatchScratch scratch;
  int status = 0;
  for (std::size_t a = 0; a < sets.size(); ++a) {
    for (std::size_t b = a + 1; b < sets.size() && Folder(names[b]) == Folder(names[a]); ++b) {
      int32_t similarity = 0;
      if (!quorix::match::CompareRecordSets(sets[a], sets[b], scratch, similarity)) status = 1;
      std::fprintf(out, "%s\t%s\t%d\n", names[a].c_str(), names[b].c_str(), similarity);
    }
  }
  std::fclose(out);
  quorix::match::ReleaseMatchScratch(scratch);
  for (quorix::match::RecordSet& set : sets) quorix::match::ReleaseRecordSet(set);
  return status;
}
