// Preparation: directions, then each minutia's nearest neighbours as edges, then the edge index.
// Every step is integer arithmetic in a fixed order, so a record prepares the same everywhere.
#include "match/prepared_record.h"

#include "base/allocation.h"
#include "base/byte_fields.h"
#include "base/crc32.h"
#include "base/record_layout.h"
#include "match/vector_angle.h"

namespace quorix::match {

namespace {

int64_t SquaredDistance(const PairMinutia& a, const PairMinutia& b) {
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  return dx * dx + dy * dy;
}

// Each angle is a wrapping 8-bit difference, so the edge is unchanged if the print is moved or
// turned. For example, owner direction 250 and edge direction 10 give atOwner (10 - 250) mod 256 =
// 16. Lengths above 65535 are clamped to fit the 16-bit field.
PairEdge MakeEdge(const PairMinutia* minutiae, int32_t owner, int32_t target) {
  const PairMinutia& a = minutiae[owner];
  const PairMinutia& b = minutiae[target];
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  const uint8_t along = VectorAngle(dx, dy);
  const int32_t length = VectorLength(dx, dy);
  return PairEdge{static_cast<uint16_t>(owner), static_cast<uint16_t>(target),
                  static_cast<uint16_t>(length > 65535 ? 65535 : length), static_cast<uint8_t>(along - a.direction),
                  static_cast<uint8_t>(b.direction - along)};
}

// Owner i's nearest neighbours, nearest first (ties by minutia number), into `edges`; returns how
// many. A selection by insertion: the list is short.
int32_t NearestEdges(const PairMinutia* minutiae, int32_t count, int32_t owner, PairEdge* edges) {
  int32_t chosen[kNeighbourCount];
  int64_t chosenDistance[kNeighbourCount];
  int32_t found = 0;
  for (int32_t j = 0; j < count; ++j) {
    if (j == owner) continue;
    const int64_t d = SquaredDistance(minutiae[owner], minutiae[j]);
    // A full list skips any candidate no nearer than the farthest kept. Equal distances are
    // skipped too, so among ties the lower minutia number stays.
    if (found == kNeighbourCount && d >= chosenDistance[found - 1]) continue;
    // The list grows while it has room; once full, the candidate takes the last slot and drops the
    // farthest.
    int32_t at = found < kNeighbourCount ? found++ : found - 1;
    // The strict comparison stops behind entries of equal distance, which keeps the earlier
    // minutia first among ties.
    while (at > 0 && chosenDistance[at - 1] > d) {
      chosen[at] = chosen[at - 1];
      chosenDistance[at] = chosenDistance[at - 1];
      --at;
    }
    chosen[at] = j;
    chosenDistance[at] = d;
  }
  for (int32_t k = 0; k < found; ++k) edges[k] = MakeEdge(minutiae, owner, chosen[k]);
  return found;
}

// The length divided by the cell width, with overlong edges clamped into the last cell: 37 gives
// cell 4, and 200 gives 25, clamped to 15.
int32_t LengthCell(int32_t length) {
  const int32_t cell = length / kLengthCellWidth;
  return cell < kLengthCells ? cell : kLengthCells - 1;
}

// Cells are numbered with length outermost, then the owner angle, then the target angle.
int32_t CellOf(int32_t lengthCell, int32_t atOwnerCell, int32_t atTargetCell) {
  return (lengthCell * kAngleCells + atOwnerCell) * kAngleCells + atTargetCell;
}

// Calls file(cell) for every cell a probe edge alike to `edge` may fall into.
template <class File>
void ForEachReachableCell(const PairEdge& edge, File file) {
  const int32_t length = edge.length;
  // Worked through for length 50: the tolerance is 4 + 5 = 9, so shortest is 41 (cell 5). Longest
  // is 54 x 10 / 9 + 1 = 61 (cell 7), so cells 5 to 7 are visited.
  const int32_t shortest = length - LengthTolerance(length);
  const int32_t longest = (length + kLengthSlack) * kLengthStretchShare / (kLengthStretchShare - 1) + 1;
  const int32_t firstLength = LengthCell(shortest < 0 ? 0 : shortest), lastLength = LengthCell(longest);
  // The bounds wrap in 8 bits before dividing. For atOwner 4, 4 - 9 wraps to 251 (cell 15) and 4 +
  // 9 = 13 (cell 0). ownerCells is then (0 - 15 + 16) % 16 + 1 = 2, so the cells visited are 15
  // and 0.
  const int32_t ownerLow = static_cast<uint8_t>(edge.atOwner - kAngleSlack) / kAngleCellWidth;
  const int32_t ownerHigh = static_cast<uint8_t>(edge.atOwner + kAngleSlack) / kAngleCellWidth;
  const int32_t targetLow = static_cast<uint8_t>(edge.atTarget - kAngleSlack) / kAngleCellWidth;
  const int32_t targetHigh = static_cast<uint8_t>(edge.atTarget + kAngleSlack) / kAngleCellWidth;
  // The cells from low to high, going round: the slack reaches less than half a turn.
  const int32_t ownerCells = (ownerHigh - ownerLow + kAngleCells) % kAngleCells + 1;
  const int32_t targetCells = (targetHigh - targetLow + kAngleCells) % kAngleCells + 1;
  for (int32_t l = firstLength; l <= lastLength; ++l) {
    for (int32_t a = 0; a < ownerCells; ++a) {
      for (int32_t b = 0; b < targetCells; ++b) {
        // Adding to the low cell and taking it modulo kAngleCells walks past cell 15 into cell 0.
        file(CellOf(l, (ownerLow + a) % kAngleCells, (targetLow + b) % kAngleCells));
      }
    }
  }
}

bool BuildIndex(PreparedRecord& record) {
  record.cellStart = AllocateArray<int32_t>(kCellCount + 1);
  if (record.cellStart == nullptr) return false;
  for (int32_t c = 0; c <= kCellCount; ++c) record.cellStart[c] = 0;
  // Counting pass, prefix sums, then the filing pass (a counting sort keeps edge order per cell).
  int32_t total = 0;
  for (int32_t e = 0; e < record.edgeCount; ++e) {
    ForEachReachableCell(record.edges[e], [&](int32_t cell) {
      // Each count goes into the slot after its cell. After the prefix sums, cellStart[c] is where
      // cell c begins and cellStart[c + 1] is where it ends.
      ++record.cellStart[cell + 1];
      ++total;
    });
  }
  for (int32_t c = 0; c < kCellCount; ++c) record.cellStart[c + 1] += record.cellStart[c];
  record.cellEdges = AllocateArray<uint16_t>(total);
  if (record.cellEdges == nullptr) return false;
  record.cellEdgeCount = total;
  // Each cell has a write cursor, starting at that cell's first slot.
  int32_t* next = AllocateArray<int32_t>(kCellCount);
  // On a false return, cellStart and cellEdges stay set on the record, so the caller's Fail
  // releases them.
  if (next == nullptr) return false;
  for (int32_t c = 0; c < kCellCount; ++c) next[c] = record.cellStart[c];
  for (int32_t e = 0; e < record.edgeCount; ++e) {
    // The filing pass visits the same cells in the same order as the counting pass. Each cell
    // therefore fills exactly to its end, with its edge numbers in rising order.
    ForEachReachableCell(record.edges[e],
                         [&](int32_t cell) { record.cellEdges[next[cell]++] = static_cast<uint16_t>(e); });
  }
  ReleaseArray(next);
  return true;
}

// Releases whatever arrays are set and empties the record, so every failing path leaves the record
// empty.
PrepareStatus Fail(PreparedRecord& record, PrepareStatus status) {
  ReleasePreparedRecord(record);
  return status;
}

}  // namespace

PrepareStatus PrepareMinutiae(const PointMinutia* minutiae, int32_t count, PreparedRecord& record) {
  // The record starts empty, so a return before any allocation leaves nothing set.
  record = PreparedRecord{};
  if (count < 0) return PrepareStatus::BadCount;
  if (count > kLargestMinutiaCount) return PrepareStatus::TooManyMinutiae;
  record.minutiae = AllocateArray<PairMinutia>(count);
  record.edgeStart = AllocateArray<int32_t>(int64_t{count} + 1);
  // A minutia has at most count - 1 others. With 5 minutiae each owner gets 4 edges and 20 are
  // allocated; with 0 minutiae, none are.
  const int32_t neighbours = count > kNeighbourCount ? kNeighbourCount : (count > 0 ? count - 1 : 0);
  record.edges = AllocateArray<PairEdge>(int64_t{count} * neighbours);
  // If any allocation fails, Fail releases those that succeeded.
  if (record.minutiae == nullptr || record.edgeStart == nullptr || record.edges == nullptr)
    return Fail(record, PrepareStatus::NoMemory);
  record.minutiaCount = count;
  for (int32_t i = 0; i < count; ++i) {
    const PointMinutia& m = minutiae[i];
    // The direction is the angle of the vector from the minutia to its direction point.
    record.minutiae[i] = PairMinutia{m.x, m.y, VectorAngle(int64_t{m.dirX} - m.x, int64_t{m.dirY} - m.y)};
  }
  int32_t edgeCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    record.edgeStart[i] = edgeCount;
    // Each owner's edges are written straight after the previous owner's, and edgeStart records
    // where they begin.
    edgeCount += NearestEdges(record.minutiae, count, i, record.edges + edgeCount);
  }
  // The closing entry lets owner i's range be read as edgeStart[i] to edgeStart[i + 1] for the
  // last owner too.
  record.edgeStart[count] = edgeCount;
  record.edgeCount = edgeCount;
  if (!BuildIndex(record)) return Fail(record, PrepareStatus::NoMemory);
  return PrepareStatus::Ok;
}

PrepareStatus CheckFPCode(const uint8_t* fpCode, int64_t size) {
  if (size < kRecordHeaderSize) return PrepareStatus::BadSize;
  // Kind and length are read only after the size check has shown the header lies within the
  // buffer.
  if (fpCode[kRecordKindOffset] != kRecordKind) return PrepareStatus::BadKind;
  const uint16_t totalLength = ReadU16(fpCode + kRecordLengthOffset);
  if (totalLength < kRecordHeaderSize) return PrepareStatus::BadCount;
  if (totalLength > size) return PrepareStatus::BadSize;
  if (Crc32(fpCode + kFPCodeCrcStartOffset, totalLength - kFPCodeCrcStartOffset, kCrcStart) !=
      ReadU32(fpCode + kRecordCrcOffset))
    return PrepareStatus::BadCrc;
  const int16_t count = ReadI16(fpCode + kFPCodeCountOffset);
  // The stated minutiae must fit inside the record's own length, not just inside the buffer.
  if (count < 0 || kRecordHeaderSize + kFPCodeMinutiaSize * int32_t{count} > totalLength)
    return PrepareStatus::BadCount;
  if (count > kLargestMinutiaCount) return PrepareStatus::TooManyMinutiae;
  return PrepareStatus::Ok;
}

PrepareStatus PrepareFPCode(const uint8_t* fpCode, int64_t size, PreparedRecord& record) {
  record = PreparedRecord{};
  const PrepareStatus checked = CheckFPCode(fpCode, size);
  if (checked != PrepareStatus::Ok) return checked;
  const int16_t count = ReadI16(fpCode + kFPCodeCountOffset);
  // The code's minutiae are read into a temporary array, which is released whatever
  // PrepareMinutiae returns.
  PointMinutia* points = AllocateArray<PointMinutia>(count);
  if (points == nullptr) return PrepareStatus::NoMemory;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* r = fpCode + kRecordHeaderSize + kFPCodeMinutiaSize * i;
    // Each minutia is four signed 16-bit fields, widened to 32 bits.
    points[i] = PointMinutia{ReadI16(r), ReadI16(r + 2), ReadI16(r + 4), ReadI16(r + 6)};
  }
  const PrepareStatus status = PrepareMinutiae(points, count, record);
  ReleaseArray(points);
  return status;
}

void ReleasePreparedRecord(PreparedRecord& record) {
  ReleaseArray(record.minutiae);
  ReleaseArray(record.edges);
  ReleaseArray(record.edgeStart);
  ReleaseArray(record.cellStart);
  ReleaseArray(record.cellEdges);
  // Resetting sets every count back to 0 along with the pointers.
  record = PreparedRecord{};
}

}  // namespace quorix::match
