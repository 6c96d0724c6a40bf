/*
 * Finds correspondences between capture nodes and template table cells by brute force, comparing
 * each relation of a table node with every relation of the placed node and scanning the cells in
 * row-major order.
 */
#include "plain_correspondence.h"

#include <cstdlib>

namespace quorix::test {
namespace {

// The test is inclusive: Within(10, 13, 3) holds, but Within(10, 14, 3) does not.
bool Within(int32_t a, int32_t b, int32_t tolerance) { return std::abs(a - b) <= tolerance; }

}  // namespace

int32_t PlainCountMatches(const TemplateBuilder& builder, const MinutiaNode& q, const MinutiaNode& s) {
  if (!TypesMayCorrespond(q.minutia->type, s.minutia->type)) return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < q.relationCount; ++i) {
    const Relation& r = q.relations[i];
    for (int32_t j = 0; j < s.relationCount; ++j) {
      const Relation& t = s.relations[j];
      // Each relation of q counts at most once, at the first relation of s that falls within all
      // three tolerances, so the count never exceeds q.relationCount.
      if (Within(t.distance, r.distance, builder.distanceTolerance) &&
          Within(t.angleAtOwner, r.angleAtOwner, builder.angleAtOwnerTolerance) &&
          Within(t.angleAtTarget, r.angleAtTarget, builder.angleAtTargetTolerance)) {
        ++count;
        break;
      }
    }
  }
  return count;
}

int16_t PlainFindMatchingRow(const TemplateBuilder& builder, const MinutiaNode& s) {
  for (int32_t r = 0; r < builder.rowCount; ++r) {
    for (int32_t k = 0; k < builder.columnCount; ++k) {
      const MinutiaNode* q = CellNode(builder, r, k);
      // Empty cells are skipped, and the first cell that passes Corresponds decides the row, so
      // later rows are never tried.
      if (q != nullptr && Corresponds(PlainCountMatches(builder, *q, s), q->relationCount, s.relationCount)) {
        return static_cast<int16_t>(r);
      }
    }
  }
  return -1;
}

std::vector<int16_t> PlainFindMatchingRows(const TemplateBuilder& builder, const Capture& capture) {
  std::vector<int16_t> rows;
  for (int32_t s = 0; s < capture.nodeCount; ++s) rows.push_back(PlainFindMatchingRow(builder, capture.nodes[s]));
  return rows;
}

}  // namespace quorix::test
