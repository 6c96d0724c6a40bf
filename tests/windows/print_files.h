// Prints for the host check: binary PGM files and lists of their paths, read with the C library
// alone so that the Windows and Linux builds read them the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorix::host {

struct Print {
  std::string name;    // <folder>/<file stem>: the same on every platform
  std::string finger;  // the name up to its last '_' (e.g. fvc2002_db1_b/101 for .../101_3.pgm)
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// A binary PGM (P5, maxval 255, sides 1..32767; '#' comments allowed in the header).
bool ReadPgm(const std::string& path, Print& print);

// Appends the non-empty lines of a text file (one path a line) to `paths`.
bool ReadList(const std::string& listPath, std::vector<std::string>& paths);

}  // namespace quorix::host
