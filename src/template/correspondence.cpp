// The correspondence test: a node being placed belongs to the first row holding a node of the same
// type whose relations it reproduces (more than 3 of them, and more than half of the smaller list).
// FindMatchingRow tests one node, cell after cell (the tests hold the builder's search to it); the
// builder stage asks FindMatchingRows, which answers for all nodes of a capture at once through its
// index (capture_index.cpp), for captures of any size.
#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "template/builder_internal.h"
#include "template/capture_index.h"

namespace quorix {
namespace {

// The first relation whose distance is at least `value`.
inline int32_t Lookup(const DistanceIndex& index, int32_t value, int32_t count) {
  const int32_t offset = value - index.origin;
  if (offset <= 0) return 0;
  return offset < index.span ? index.first[offset] : count;
}

// |difference| <= tolerance in one unsigned comparison (tolerance >= 0).
inline bool Within(int32_t difference, int32_t tolerance) {
  return static_cast<uint32_t>(difference + tolerance) <= static_cast<uint32_t>(2 * tolerance);
}

inline bool AnglesMatch(const Relation& r, const Relation& s, const Tolerances& tolerance) {
  // Both tests always run (no branch); as ints, so that clang does not take '&' for a typo of '&&'.
  return (static_cast<int>(Within(int32_t{s.angleAtOwner} - r.angleAtOwner, tolerance.angleAtOwner)) &
          static_cast<int>(Within(int32_t{s.angleAtTarget} - r.angleAtTarget, tolerance.angleAtTarget))) != 0;
}

// The first relation of a sorted list whose distance is at least `value` (a binary search: lists
// spanning too many distances for an index may hold thousands of relations).
int32_t FirstAtLeast(const Relation* relations, int32_t count, int32_t value) {
  int32_t low = 0;
  int32_t high = count;
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (relations[middle].distance < value) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

int16_t CountMatches(const MinutiaNode& q, const MinutiaNode& s, const Tolerances& tolerance,
                     const DistanceIndex& index) {
  const Relation* relations = s.relations;
  const int32_t sCount = s.relationCount;
  int16_t count = 0;
  for (int32_t i = 0; i < q.relationCount; ++i) {
    const Relation& r = q.relations[i];
    if (index.span != 0) {
      // The window holds a few relations, all within the distance tolerance; testing every one
      // without an early exit avoids unpredictable branches.
      const int32_t begin = Lookup(index, int32_t{r.distance} - tolerance.distance, sCount);
      const int32_t end = Lookup(index, int32_t{r.distance} + tolerance.distance + 1, sCount);
      bool found = false;
      for (int32_t j = begin; j < end; ++j) found |= AnglesMatch(r, relations[j], tolerance);
      count += found ? 1 : 0;
      continue;
    }
    const int32_t stop = index.sorted ? int32_t{r.distance} + tolerance.distance : INT32_MAX;
    const int32_t begin = index.sorted ? FirstAtLeast(relations, sCount, int32_t{r.distance} - tolerance.distance) : 0;
    for (int32_t j = begin; j < sCount && relations[j].distance <= stop; ++j) {
      if (Within(int32_t{relations[j].distance} - r.distance, tolerance.distance) &&
          AnglesMatch(r, relations[j], tolerance)) {
        ++count;
        break;
      }
    }
  }
  return count;
}

Tolerances BuilderTolerances(const TemplateBuilder& builder) {
  return Tolerances{builder.distanceTolerance, builder.angleAtOwnerTolerance, builder.angleAtTargetTolerance};
}

}  // namespace

void BuildDistanceIndex(const MinutiaNode& s, DistanceIndex& index) {
  const Relation* relations = s.relations;
  const int32_t count = s.relationCount;
  index.sorted = true;
  for (int32_t j = 1; j < count && index.sorted; ++j) index.sorted = relations[j - 1].distance <= relations[j].distance;
  index.span = 0;
  if (!index.sorted || count == 0) return;
  index.origin = relations[0].distance;
  const int32_t span = int32_t{relations[count - 1].distance} - index.origin + 1;
  if (span > kDistanceIndexSpan) return;  // still sorted: scanned from the start, stopped by distance
  int32_t filled = 0;
  for (int32_t j = 0; j < count; ++j) {
    const int32_t through = int32_t{relations[j].distance} - index.origin;
    for (; filled <= through; ++filled) index.first[filled] = static_cast<int16_t>(j);
  }
  index.span = span;
}

int16_t CountMatchingRelations(const TemplateBuilder& builder, const MinutiaNode& q, const MinutiaNode& s,
                               const DistanceIndex& sIndex) {
  if (!TypesMayCorrespond(q.minutia->type, s.minutia->type)) return 0;
  const Tolerances tolerance = BuilderTolerances(builder);
  if (tolerance.distance < 0 || tolerance.angleAtOwner < 0 || tolerance.angleAtTarget < 0) return 0;
  return CountMatches(q, s, tolerance, sIndex);
}

int16_t FindMatchingRow(const TemplateBuilder& builder, const MinutiaNode& s) {
  DistanceIndex index;  // built once per placed node, used against every table node
  BuildDistanceIndex(s, index);
  for (int32_t r = 0; r < builder.rowCount; ++r) {
    MinutiaNode** cells = builder.table[r];
    if (cells == nullptr) continue;
    for (int32_t k = 0; k < builder.columnCount; ++k) {
      const MinutiaNode* q = cells[k];
      if (q == nullptr) continue;
      if (Corresponds(CountMatchingRelations(builder, *q, s, index), q->relationCount, s.relationCount)) {
        return static_cast<int16_t>(r);
      }
    }
  }
  return -1;
}

bool FindMatchingRows(const TemplateBuilder& builder, const Capture& capture, int16_t* nodeRow) {
  return FindMatchingRows(builder, capture, nodeRow, IndexCut::BySize);
}

bool FindMatchingRows(const TemplateBuilder& builder, const Capture& capture, int16_t* nodeRow, IndexCut cut) {
  CaptureIndex index;
  if (!BuildCaptureIndex(index, capture, cut)) return false;
  RowSearch search = BeginRowSearch(index, capture, BuilderTolerances(builder), nodeRow);
  bool settled = search.unassigned == 0;
  for (int32_t r = 0; r < builder.rowCount && !settled; ++r) {
    MinutiaNode** cells = builder.table[r];
    if (cells == nullptr) continue;
    for (int32_t k = 0; k < builder.columnCount && !settled; ++k) {
      if (cells[k] != nullptr) settled = OfferCell(search, *cells[k], static_cast<int16_t>(r));
    }
  }
  ReleaseCaptureIndex(index);
  return true;
}

}  // namespace quorix
