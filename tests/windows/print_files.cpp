// PGM and list reading for the host check.
#include "print_files.h"

#include <algorithm>
#include <cstdio>

namespace quorix::host {
namespace {

// Only these four bytes count as white space, independent of the C locale.
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Next header token, skipping white space and '#' comments; consumes the one white-space byte
// after the token, as the format requires before the pixels.
bool ReadToken(FILE* file, std::string& token) {
  token.clear();
  int c = std::fgetc(file);
  // A '#' drops the rest of its line, so comments may sit between header tokens.
  while (c == '#' || IsSpace(c)) {
    if (c == '#') {
      while (c != EOF && c != '\n') c = std::fgetc(file);
    }
    c = std::fgetc(file);
  }
  // The white-space byte that ends the token is read and dropped, so after maxval the file is left
  // at the first pixel byte.
  while (c != EOF && !IsSpace(c)) {
    token.push_back(static_cast<char>(c));
    c = std::fgetc(file);
  }
  return !token.empty();
}

bool ParseSide(const std::string& token, int32_t& value) {
  // Allowing at most five digits keeps stoi from overflowing. Leading zeros are accepted, so 00012
  // gives 12.
  if (token.empty() || token.size() > 5 ||
      !std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  value = std::stoi(token);
  return value >= 1 && value <= 32767;
}

// For example, a/b/101_3.pgm gives b/101_3 and a bare 101_3.pgm gives 101_3; a file name without
// '.' is kept whole.
std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string stem = file.substr(0, file.rfind('.'));
  if (slash == std::string::npos) return stem;
  const std::string parent = path.substr(0, slash);
  const size_t parentSlash = parent.find_last_of("/\\");
  const std::string folder = parentSlash == std::string::npos ? parent : parent.substr(parentSlash + 1);
  // A path like /101_3.pgm has an empty folder and keeps only the stem.
  return folder.empty() ? stem : folder + "/" + stem;
}

}  // namespace

bool ReadPgm(const std::string& path, Print& print) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::string magic, width, height, maxValue;
  // The checks short-circuit, so each side is parsed only after the tokens before it have passed.
  bool ok = ReadToken(file, magic) && magic == "P5" && ReadToken(file, width) && ParseSide(width, print.width) &&
            ReadToken(file, height) && ParseSide(height, print.height) && ReadToken(file, maxValue) &&
            maxValue == "255";
  if (ok) {
    // Width and height are multiplied as size_t.
    print.pixels.resize(static_cast<size_t>(print.width) * static_cast<size_t>(print.height));
    ok = std::fread(print.pixels.data(), 1, print.pixels.size(), file) == print.pixels.size();
  }
  std::fclose(file);
  // The name and finger are set even when reading failed.
  print.name = NameOf(path);
  // Without a '_' the finger is the whole name.
  print.finger = print.name.substr(0, print.name.rfind('_'));
  return ok;
}

bool ReadList(const std::string& listPath, std::vector<std::string>& paths) {
  FILE* file = std::fopen(listPath.c_str(), "rb");
  if (file == nullptr) return false;
  std::string line;
  for (int c = std::fgetc(file);; c = std::fgetc(file)) {
    // A last line with no newline is still taken at EOF. Trailing CR and spaces are trimmed, so
    // CRLF lists read the same, while leading spaces stay.
    if (c == EOF || c == '\n') {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      // Paths are appended; anything already in the vector is kept.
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

}  // namespace quorix::host
