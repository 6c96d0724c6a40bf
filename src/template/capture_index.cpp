// The capture index and the all-nodes-at-once correspondence test. One table relation R is looked
// up once for the whole capture: the cells around R's values hold every relation that could be
// within the tolerances, eight of them are compared per step, and each node that has a match is
// counted once for R. That is the count of q's relations that find a relation of s within the
// tolerances, for every s together, so the rows found are exactly those of testing node after node.
#include "template/capture_index.h"

#include <algorithm>
#include <cstring>

#include "base/allocation.h"
#include "base/sse2.h"
#include "template/builder_internal.h"

namespace quorix {
namespace {

constexpr int32_t kBlock = 8;  // relations compared per step

// Captures up to this many nodes are cut by distance alone: 256 cells of four distances, with one
// cell below 0 and one from 1016 on. Their lists are short, and one run of cells per question is the
// fastest there.
constexpr int32_t kDistanceOnlyNodes = 192;
constexpr IndexGeometry kDistanceOnly{{-4, 0, 0}, {2, 0, 0}, {256, 1, 1}};

// Larger captures: cells of 8 on every value to start with (a question of tolerance 9 spans three
// or four along each), widened along the value with the most cells while there are more cells than
// one per kEntriesPerCell relations.
constexpr int32_t kGridShift = 3;
constexpr int64_t kEntriesPerCell = 1;
constexpr int64_t kFewestCells = 64;

// The cell along value `dim`; monotonic in the value, so the entries within any range of the three
// values lie in a box of cells.
inline int32_t CellOf(const IndexGeometry& g, int32_t dim, int32_t value) {
  return std::clamp((value - g.origin[dim]) >> g.shift[dim], 0, g.cells[dim] - 1);
}

inline int32_t CellIndex(const IndexGeometry& g, const Relation& r) {
  const int32_t d = CellOf(g, 0, r.distance);
  const int32_t a = CellOf(g, 1, r.angleAtOwner);
  const int32_t b = CellOf(g, 2, r.angleAtTarget);
  return (d * g.cells[1] + a) * g.cells[2] + b;
}

IndexGeometry ChooseGeometry(const Capture& capture, int64_t entries, IndexCut cut) {
  if (cut == IndexCut::DistanceOnly || (cut == IndexCut::BySize && capture.nodeCount <= kDistanceOnlyNodes)) {
    return kDistanceOnly;
  }
  int32_t low[3] = {INT16_MAX, INT16_MAX, INT16_MAX};
  int32_t high[3] = {INT16_MIN, INT16_MIN, INT16_MIN};
  for (int32_t s = 0; s < capture.nodeCount; ++s) {
    const MinutiaNode& node = capture.nodes[s];
    for (int32_t k = 0; k < node.relationCount; ++k) {
      const int32_t values[3] = {node.relations[k].distance, node.relations[k].angleAtOwner,
                                 node.relations[k].angleAtTarget};
      for (int32_t dim = 0; dim < 3; ++dim) {
        low[dim] = std::min(low[dim], values[dim]);
        high[dim] = std::max(high[dim], values[dim]);
      }
    }
  }
  IndexGeometry g{};
  for (int32_t dim = 0; dim < 3; ++dim) {
    if (low[dim] > high[dim]) low[dim] = high[dim] = 0;  // no relation at all
    g.origin[dim] = low[dim];
    g.shift[dim] = kGridShift;
  }
  const int64_t limit = std::max(kFewestCells, entries / kEntriesPerCell);
  for (;;) {
    int64_t cellCount = 1;
    int32_t widest = 0;
    for (int32_t dim = 0; dim < 3; ++dim) {
      g.cells[dim] = ((high[dim] - low[dim]) >> g.shift[dim]) + 1;
      cellCount *= g.cells[dim];
      if (g.cells[dim] > g.cells[widest]) widest = dim;
    }
    if (cellCount <= limit) return g;
    ++g.shift[widest];
  }
}

int64_t CellCount(const IndexGeometry& g) { return int64_t{g.cells[0]} * g.cells[1] * g.cells[2]; }

// Bytes for `count` elements of T, rounded to a whole block so every array starts aligned.
template <class T>
size_t ArrayBytes(int64_t count) {
  const size_t bytes = static_cast<size_t>(count) * sizeof(T);
  return (bytes + 15) & ~size_t{15};
}

template <class T>
T* Carve(uint8_t*& cursor, int64_t count) {
  T* array = reinterpret_cast<T*>(cursor);
  cursor += ArrayBytes<T>(count);
  return array;
}

inline bool Within(int32_t difference, int32_t tolerance) {
  return static_cast<uint32_t>(difference + tolerance) <= static_cast<uint32_t>(2 * tolerance);
}

// Counts node `owner` for the current query, once however many of its relations match; the nodes
// counted for the offered cell are listed as they are first met.
inline void CountOwner(CaptureIndex& index, int32_t owner) {
  if (index.stamps[owner] == index.query) return;
  index.stamps[owner] = index.query;
  const uint16_t count = ++index.counts[owner];
  if (count == 1) index.touched[index.touchedCount++] = static_cast<int16_t>(owner);
  index.maxCount = std::max(index.maxCount, count);
}

void QueryScalar(CaptureIndex& index, const Relation& r, const Tolerances& t, int32_t begin, int32_t end) {
  for (int32_t k = begin; k < end; ++k) {
    if (Within(int32_t{index.distance[k]} - r.distance, t.distance) &&
        Within(int32_t{index.angleAtOwner[k]} - r.angleAtOwner, t.angleAtOwner) &&
        Within(int32_t{index.angleAtTarget[k]} - r.angleAtTarget, t.angleAtTarget)) {
      CountOwner(index, index.owner[k]);
    }
  }
}

// value - tolerance .. value + tolerance fits 16 bits, so 16-bit lanes compare it without wrapping.
inline bool FitsLanes(int32_t value, int32_t tolerance) {
  return value - tolerance >= INT16_MIN && value + tolerance <= INT16_MAX;
}

#if QUORIX_SSE2
// |x - value| <= tolerance per lane, as (x - (value - tolerance)) <= 2 x tolerance unsigned.
inline __m128i LanesWithin(const int16_t* values, int32_t k, __m128i low, __m128i width) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k));
  const __m128i offset = _mm_sub_epi16(x, low);
  return _mm_cmpeq_epi16(_mm_subs_epu16(offset, width), _mm_setzero_si128());
}

void QueryLanes(CaptureIndex& index, const Relation& r, const Tolerances& t, int32_t begin, int32_t end) {
  const __m128i lowD = _mm_set1_epi16(static_cast<int16_t>(r.distance - t.distance));
  const __m128i lowA = _mm_set1_epi16(static_cast<int16_t>(r.angleAtOwner - t.angleAtOwner));
  const __m128i lowB = _mm_set1_epi16(static_cast<int16_t>(r.angleAtTarget - t.angleAtTarget));
  const __m128i widthD = _mm_set1_epi16(static_cast<int16_t>(2 * t.distance));
  const __m128i widthA = _mm_set1_epi16(static_cast<int16_t>(2 * t.angleAtOwner));
  const __m128i widthB = _mm_set1_epi16(static_cast<int16_t>(2 * t.angleAtTarget));
  for (int32_t k = begin; k < end; k += kBlock) {
    const __m128i hit = _mm_and_si128(
        _mm_and_si128(LanesWithin(index.distance, k, lowD, widthD), LanesWithin(index.angleAtOwner, k, lowA, widthA)),
        LanesWithin(index.angleAtTarget, k, lowB, widthB));
    uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(hit)) & 0x5555u;
    // Lanes past the end read the padding; they are masked off here.
    if (end - k < kBlock) bits &= (1u << (2 * (end - k))) - 1u;
    while (bits != 0) {
      const int32_t lane = __builtin_ctz(bits) >> 1;
      bits &= bits - 1;
      CountOwner(index, index.owner[k + lane]);
    }
  }
}
#endif

void Scan(CaptureIndex& index, const Relation& r, const Tolerances& t, int32_t begin, int32_t end,
          [[maybe_unused]] bool lanes) {
  if (begin >= end) return;
#if QUORIX_SSE2
  if (lanes) {
    QueryLanes(index, r, t, begin, end);
    return;
  }
#endif
  QueryScalar(index, r, t, begin, end);
}

// Counts, for every node, whether one of its relations is within the tolerances of r.
void Query(CaptureIndex& index, const Relation& r, const Tolerances& t) {
  if (++index.query == 0) {  // the numbering wrapped: no stamp may claim the new number
    std::memset(index.stamps, 0, sizeof(uint32_t) * static_cast<size_t>(index.nodeCount));
    index.query = 1;
  }
  const bool lanes = FitsLanes(r.distance, t.distance) && FitsLanes(r.angleAtOwner, t.angleAtOwner) &&
                     FitsLanes(r.angleAtTarget, t.angleAtTarget);
  const IndexGeometry& g = index.geometry;
  const int32_t* start = index.bucketStart;
  const int32_t lowD = CellOf(g, 0, int32_t{r.distance} - t.distance);
  const int32_t highD = CellOf(g, 0, int32_t{r.distance} + t.distance);
  if (g.cells[1] == 1 && g.cells[2] == 1) {  // cut by distance alone: one run
    Scan(index, r, t, start[lowD], start[highD + 1], lanes);
    return;
  }
  const int32_t lowA = CellOf(g, 1, int32_t{r.angleAtOwner} - t.angleAtOwner);
  const int32_t highA = CellOf(g, 1, int32_t{r.angleAtOwner} + t.angleAtOwner);
  const int32_t lowB = CellOf(g, 2, int32_t{r.angleAtTarget} - t.angleAtTarget);
  const int32_t highB = CellOf(g, 2, int32_t{r.angleAtTarget} + t.angleAtTarget);
  // Cells along the angle at target are neighbours in memory, and so are whole rows of cells when
  // the box spans them: runs that meet are scanned as one.
  int32_t runBegin = 0;
  int32_t runEnd = 0;
  for (int32_t d = lowD; d <= highD; ++d) {
    for (int32_t a = lowA; a <= highA; ++a) {
      const int32_t row = (d * g.cells[1] + a) * g.cells[2];
      const int32_t begin = start[row + lowB];
      const int32_t end = start[row + highB + 1];
      if (begin != runEnd) {
        Scan(index, r, t, runBegin, runEnd, lanes);
        runBegin = begin;
      }
      runEnd = end;
    }
  }
  Scan(index, r, t, runBegin, runEnd, lanes);
}

}  // namespace

bool BuildCaptureIndex(CaptureIndex& index, const Capture& capture, IndexCut cut) {
  index = CaptureIndex{};
  const int32_t n = capture.nodeCount;
  int64_t entries = 0;
  int32_t fewest = INT16_MAX;
  for (int32_t s = 0; s < n; ++s) {
    entries += capture.nodes[s].relationCount;
    fewest = std::min<int32_t>(fewest, capture.nodes[s].relationCount);
  }
  const IndexGeometry geometry = ChooseGeometry(capture, entries, cut);
  const int64_t cells = CellCount(geometry);
  const int64_t padded = entries + kBlock;
  const size_t bytes = ArrayBytes<int32_t>(cells + 1) + 4 * ArrayBytes<int16_t>(padded) + ArrayBytes<uint16_t>(n) +
                       2 * ArrayBytes<int16_t>(n) + ArrayBytes<uint32_t>(n);
  index.block = static_cast<uint8_t*>(AllocateBytes(bytes));
  if (index.block == nullptr) return false;
  uint8_t* cursor = index.block;
  index.bucketStart = Carve<int32_t>(cursor, cells + 1);
  index.distance = Carve<int16_t>(cursor, padded);
  index.angleAtOwner = Carve<int16_t>(cursor, padded);
  index.angleAtTarget = Carve<int16_t>(cursor, padded);
  index.owner = Carve<int16_t>(cursor, padded);
  index.counts = Carve<uint16_t>(cursor, n);
  index.rows = Carve<int16_t>(cursor, n);
  index.touched = Carve<int16_t>(cursor, n);
  index.stamps = Carve<uint32_t>(cursor, n);
  index.nodeCount = n;
  index.entryCount = static_cast<int32_t>(entries);
  index.fewestRelations = std::max(fewest, 1);
  index.geometry = geometry;
  index.query = 0;
  std::memset(index.stamps, 0, sizeof(uint32_t) * static_cast<size_t>(n));
  std::memset(index.counts, 0, sizeof(uint16_t) * static_cast<size_t>(n));

  // A counting sort of the relations by cell; within a cell they stay in node order.
  int32_t* start = index.bucketStart;
  std::memset(start, 0, sizeof(int32_t) * static_cast<size_t>(cells + 1));
  for (int32_t s = 0; s < n; ++s) {
    const MinutiaNode& node = capture.nodes[s];
    for (int32_t k = 0; k < node.relationCount; ++k) ++start[CellIndex(geometry, node.relations[k]) + 1];
  }
  for (int64_t c = 1; c <= cells; ++c) start[c] += start[c - 1];
  for (int32_t s = 0; s < n; ++s) {
    const MinutiaNode& node = capture.nodes[s];
    for (int32_t k = 0; k < node.relationCount; ++k) {
      const Relation& r = node.relations[k];
      const int32_t at = start[CellIndex(geometry, r)]++;
      index.distance[at] = r.distance;
      index.angleAtOwner[at] = r.angleAtOwner;
      index.angleAtTarget[at] = r.angleAtTarget;
      index.owner[at] = static_cast<int16_t>(s);
    }
  }
  // The scatter moved every start to its cell's end: shift them back.
  for (int64_t c = cells; c > 0; --c) start[c] = start[c - 1];
  start[0] = 0;
  // The padding block is read (and masked off) by the last step of a query.
  for (int64_t k = entries; k < padded; ++k) {
    index.distance[k] = index.angleAtOwner[k] = index.angleAtTarget[k] = index.owner[k] = 0;
  }
  return true;
}

void ReleaseCaptureIndex(CaptureIndex& index) {
  ReleaseArray(index.block);
  index = CaptureIndex{};
}

RowSearch BeginRowSearch(CaptureIndex& index, const Capture& capture, const Tolerances& tolerances, int16_t* nodeRow) {
  for (int32_t s = 0; s < capture.nodeCount; ++s) nodeRow[s] = -1;
  // A negative tolerance accepts nothing: no node can get a row.
  const bool possible = tolerances.distance >= 0 && tolerances.angleAtOwner >= 0 && tolerances.angleAtTarget >= 0;
  return RowSearch{&index, &capture, tolerances, nodeRow, possible ? capture.nodeCount : 0};
}

bool OfferCell(RowSearch& search, const MinutiaNode& q, int16_t row) {
  if (search.unassigned == 0) return true;
  CaptureIndex& index = *search.index;
  const MinutiaNode* nodes = search.capture->nodes;
  const uint8_t qType = q.minutia->type;
  // Only nodes still without a row, of a type q can correspond to, are worth the lookups.
  bool wanted = false;
  for (int32_t s = 0; s < index.nodeCount && !wanted; ++s) {
    wanted = search.nodeRow[s] == -1 && TypesMayCorrespond(qType, nodes[s].minutia->type);
  }
  if (!wanted || q.relationCount <= kMinMatchedRelations) return false;

  index.touchedCount = 0;
  index.maxCount = 0;
  // Once even the best count so far could not reach the fewest matches any node needs with the
  // relations left, no node can correspond to q: the remaining relations need no lookup.
  const int32_t needed = FewestMatchesToCorrespond(std::min<int32_t>(q.relationCount, index.fewestRelations));
  for (int32_t i = 0; i < q.relationCount; ++i) {
    if (index.maxCount + (q.relationCount - i) < needed) break;
    Query(index, q.relations[i], search.tolerances);
  }
  // Only the nodes counted at all can correspond; their counts go back to 0 for the next cell.
  for (int32_t t = 0; t < index.touchedCount; ++t) {
    const int32_t s = index.touched[t];
    const int32_t matched = index.counts[s];
    index.counts[s] = 0;
    if (search.nodeRow[s] != -1 || !TypesMayCorrespond(qType, nodes[s].minutia->type)) continue;
    if (!Corresponds(matched, q.relationCount, nodes[s].relationCount)) continue;
    search.nodeRow[s] = row;
    --search.unassigned;
  }
  return search.unassigned == 0;
}

}  // namespace quorix
