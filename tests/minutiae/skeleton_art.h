// Hand-drawn skeleton fixtures: small working images written as ASCII art, one character a pixel,
// and back, so that a failing comparison shows the picture.
//   .  background     #  ridge          e  edge end       o  ending candidate
//   b  bifurcation candidate            c  claimed
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "minutiae/extraction.h"
#include "minutiae/minutia_table.h"

namespace quorix::test {

struct Skeleton {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;

  uint8_t& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline uint8_t LabelOf(char c) {
  switch (c) {
    case '#': return LabelRidge;
    case 'e': return LabelEdgeEnd;
    case 'o': return LabelEndingCandidate;
    case 'b': return LabelBifurcationCandidate;
    case 'c': return LabelClaimed;
    default: return LabelBackground;
  }
}

inline char CharOf(uint8_t label) {
  switch (label) {
    case LabelBackground: return '.';
    case LabelRidge: return '#';
    case LabelEdgeEnd: return 'e';
    case LabelEndingCandidate: return 'o';
    case LabelBifurcationCandidate: return 'b';
    case LabelClaimed: return 'c';
    default: return '?';
  }
}

inline Skeleton FromArt(const std::vector<std::string>& rows) {
  Skeleton image;
  image.height = static_cast<int32_t>(rows.size());
  image.width = static_cast<int32_t>(rows.front().size());
  for (const std::string& row : rows) {
    EXPECT_EQ(static_cast<int32_t>(row.size()), image.width) << "ragged art";
    for (char c : row) image.pixels.push_back(LabelOf(c));
  }
  return image;
}

inline Skeleton Blank(int32_t width, int32_t height) {
  return Skeleton{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, LabelBackground)};
}

// One line per row, joined with newlines, for readable comparisons.
inline std::string ToArt(const Skeleton& image) {
  std::string art;
  for (int32_t y = 0; y < image.height; ++y) {
    art += '\n';
    for (int32_t x = 0; x < image.width; ++x) art += CharOf(image.pixels[static_cast<size_t>(y) * image.width + x]);
  }
  return art;
}

inline std::string ToArt(const std::vector<std::string>& rows) {
  std::string art;
  for (const std::string& row : rows) art += '\n' + row;
  return art;
}

// A MinutiaTable over a fixture, released at the end of the test.
struct TableOver {
  MinutiaTable table{};
  explicit TableOver(Skeleton& image, int32_t traceLength = kTraceLength) {
    EXPECT_TRUE(InitMinutiaTable(table, image.pixels.data(), image.width, image.height, traceLength));
  }
  ~TableOver() { ReleaseMinutiaTable(table); }
  TableOver(const TableOver&) = delete;
  TableOver& operator=(const TableOver&) = delete;
};

// The minutiae as "x y type dirX dirY" lines, in append order.
inline std::vector<std::string> Listed(const MinutiaTable& table) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < table.count; ++i) {
    const Minutia& m = table.minutiae[i];
    lines.push_back(std::to_string(m.x) + " " + std::to_string(m.y) + " " + std::to_string(m.type) + " " +
                    std::to_string(m.dirX) + " " + std::to_string(m.dirY));
  }
  return lines;
}

}  // namespace quorix::test
