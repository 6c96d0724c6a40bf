// The pair matcher's own form of one capture: its minutiae with binary-angle directions, the edges
// from each minutia to its nearest neighbours (length and the two relative angles, which do not
// change when the print is moved or turned), and an index of those edges by their shape, so that a
// comparison finds the edges of another capture that look alike without scanning them all.
// A record is prepared once and compared any number of times; it owns its arrays (allocation layer).
#pragma once

#include <cstdint>

namespace quorix::match {

constexpr int32_t kNeighbourCount = 9;          // edges kept per minutia
constexpr int32_t kLargestMinutiaCount = 1024;  // a prepared record holds at most this many

struct PairMinutia {
  int32_t x;
  int32_t y;
  uint8_t direction;  // binary angle, see vector_angle.h
};

// The edge from `owner` to `target`. `atOwner` is the edge's direction seen from the owner's
// direction; `atTarget` is the target's direction seen from the edge's. Both are binary angles.
struct PairEdge {
  uint16_t owner;
  uint16_t target;
  uint16_t length;  // whole pixels
  uint8_t atOwner;
  uint8_t atTarget;
};

// The index: the edges sorted into cells of length and both angles. An edge is filed in every cell
// that a similar edge (within the comparison's tolerances) could fall into, so a lookup reads one cell.
constexpr int32_t kLengthCellWidth = 8;  // pixels
constexpr int32_t kLengthCells = 16;     // longer edges share the last cell
constexpr int32_t kAngleCellWidth = 16;  // binary-angle steps: 16 cells to the turn
constexpr int32_t kAngleCells = 256 / kAngleCellWidth;
constexpr int32_t kCellCount = kLengthCells * kAngleCells * kAngleCells;

struct PreparedRecord {
  PairMinutia* minutiae = nullptr;
  int32_t minutiaCount = 0;
  PairEdge* edges = nullptr;     // grouped by owner, owners in order
  int32_t* edgeStart = nullptr;  // minutiaCount + 1 entries: owner i's edges are [edgeStart[i], edgeStart[i + 1])
  int32_t edgeCount = 0;
  int32_t* cellStart = nullptr;   // kCellCount + 1 entries into cellEdges
  uint16_t* cellEdges = nullptr;  // edge numbers (owner's edges hold at most kNeighbourCount x 1024)
  int32_t cellEdgeCount = 0;
};

enum class PrepareStatus : int16_t {
  Ok = 0,
  NoMemory = -1,
  BadCrc = -3,
  BadCount = -4,  // the count does not fit the record's length, or is negative
  BadKind = -5,
  BadSize = -6,  // fewer bytes than the header or its length say
  TooManyMinutiae = -7,
};

// Minutiae as the FP code stores them: position and direction point.
struct PointMinutia {
  int32_t x;
  int32_t y;
  int32_t dirX;
  int32_t dirY;
};

// Prepares `count` minutiae. On failure `record` is left empty.
PrepareStatus PrepareMinutiae(const PointMinutia* minutiae, int32_t count, PreparedRecord& record);

// Checks an FP code of `size` bytes (kind, length, CRC, count, at most kLargestMinutiaCount
// minutiae) without preparing it: every status PrepareFPCode can give but NoMemory.
PrepareStatus CheckFPCode(const uint8_t* fpCode, int64_t size);

// Checks an FP code as CheckFPCode does and prepares its minutiae.
PrepareStatus PrepareFPCode(const uint8_t* fpCode, int64_t size, PreparedRecord& record);

void ReleasePreparedRecord(PreparedRecord& record);

// The tolerances two edges must meet to be alike: the length within a slack that grows with the
// length (the skin stretches more over a longer stretch), both angles within a fixed gap.
constexpr int32_t kLengthSlack = 4;          // pixels at any length
constexpr int32_t kLengthStretchShare = 10;  // plus one pixel per this many pixels of length
constexpr int32_t kAngleSlack = 9;           // binary-angle steps (about 13 degrees)

inline int32_t LengthTolerance(int32_t length) { return kLengthSlack + length / kLengthStretchShare; }

}  // namespace quorix::match
