// The capture index and the all-nodes-at-once correspondence test. One table relation R is looked
// up once for the whole capture: the buckets around R's distance hold every relation that could be
// within the distance tolerance, eight of them are compared per step, and each node that has a
// match is counted once for R. That is CountMatchingRelations(q, s) for every s together, so the
// rows found are exactly FindMatchingRow's.
#include "template/capture_index.h"

#include <algorithm>
#include <cstring>

#include "base/allocation.h"
#include "base/sse2.h"
#include "template/builder_internal.h"

namespace quorix {
namespace {

constexpr int32_t kBlock = 8;      // relations compared per step
constexpr int32_t kBuckets = 256;  // of four distances each, with one bucket below 0 and one above
constexpr int32_t kBucketShift = 2;

// Negative distances share bucket 0 and those from 1016 on the last one. Monotonic in the distance,
// so the entries within any distance range lie in a run of buckets.
inline int32_t BucketOf(int32_t distance) { return std::clamp((distance >> kBucketShift) + 1, 0, kBuckets - 1); }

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
  if (index.counts[owner]++ == 0) index.touched[index.touchedCount++] = static_cast<int16_t>(owner);
}

// The entries whose bucket may hold distances within `tolerance` of `value`.
inline void BucketRange(const CaptureIndex& index, int32_t value, int32_t tolerance, int32_t& begin, int32_t& end) {
  begin = index.bucketStart[BucketOf(value - tolerance)];
  end = index.bucketStart[BucketOf(value + tolerance) + 1];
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

#if QUORIX_SSE2
// value - tolerance .. value + tolerance fits 16 bits, so 16-bit lanes compare it without wrapping.
inline bool FitsLanes(int32_t value, int32_t tolerance) {
  return value - tolerance >= INT16_MIN && value + tolerance <= INT16_MAX;
}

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

// Counts, for every node, whether one of its relations is within the tolerances of r.
void Query(CaptureIndex& index, const Relation& r, const Tolerances& t) {
  int32_t begin = 0;
  int32_t end = 0;
  BucketRange(index, r.distance, t.distance, begin, end);
  if (begin >= end) return;
  if (++index.query == 0) {  // the numbering wrapped: no stamp may claim the new number
    std::memset(index.stamps, 0, sizeof(uint32_t) * static_cast<size_t>(index.nodeCount));
    index.query = 1;
  }
#if QUORIX_SSE2
  if (FitsLanes(r.distance, t.distance) && FitsLanes(r.angleAtOwner, t.angleAtOwner) &&
      FitsLanes(r.angleAtTarget, t.angleAtTarget)) {
    QueryLanes(index, r, t, begin, end);
    return;
  }
#endif
  QueryScalar(index, r, t, begin, end);
}

}  // namespace

bool BuildCaptureIndex(CaptureIndex& index, const Capture& capture) {
  index = CaptureIndex{};
  const int32_t n = capture.nodeCount;
  int64_t entries = 0;
  for (int32_t s = 0; s < n; ++s) entries += capture.nodes[s].relationCount;
  const int64_t padded = entries + kBlock;
  const size_t bytes = ArrayBytes<int32_t>(kBuckets + 1) + 4 * ArrayBytes<int16_t>(padded) + ArrayBytes<uint16_t>(n) +
                       2 * ArrayBytes<int16_t>(n) + ArrayBytes<uint32_t>(n);
  index.block = static_cast<uint8_t*>(AllocateBytes(bytes));
  if (index.block == nullptr) return false;
  uint8_t* cursor = index.block;
  index.bucketStart = Carve<int32_t>(cursor, kBuckets + 1);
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
  index.query = 0;
  std::memset(index.stamps, 0, sizeof(uint32_t) * static_cast<size_t>(n));
  std::memset(index.counts, 0, sizeof(uint16_t) * static_cast<size_t>(n));

  // A counting sort of the relations by bucket; within a bucket they stay in node order.
  int32_t* start = index.bucketStart;
  std::memset(start, 0, sizeof(int32_t) * (kBuckets + 1));
  for (int32_t s = 0; s < n; ++s) {
    const MinutiaNode& node = capture.nodes[s];
    for (int32_t k = 0; k < node.relationCount; ++k) ++start[BucketOf(node.relations[k].distance) + 1];
  }
  for (int32_t b = 1; b <= kBuckets; ++b) start[b] += start[b - 1];
  for (int32_t s = 0; s < n; ++s) {
    const MinutiaNode& node = capture.nodes[s];
    for (int32_t k = 0; k < node.relationCount; ++k) {
      const Relation& r = node.relations[k];
      const int32_t at = start[BucketOf(r.distance)]++;
      index.distance[at] = r.distance;
      index.angleAtOwner[at] = r.angleAtOwner;
      index.angleAtTarget[at] = r.angleAtTarget;
      index.owner[at] = static_cast<int16_t>(s);
    }
  }
  // The scatter moved every start to its bucket's end: shift them back.
  for (int32_t b = kBuckets; b > 0; --b) start[b] = start[b - 1];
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
  for (int32_t i = 0; i < q.relationCount; ++i) Query(index, q.relations[i], search.tolerances);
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
