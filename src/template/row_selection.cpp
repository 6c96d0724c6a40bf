// Enrollment's choice of twelve rows: those found in the most captures first (lower rows first among
// equals), each sharing at least one capture with every row chosen before it.
#include "template/builder_internal.h"

namespace quorix {
namespace {

constexpr int32_t kSelectedRows = kTemplateEntryCount;
constexpr int32_t kMinCaptures = 2;  // a row seen in one capture only is never chosen

}  // namespace

bool SelectStableRows(TemplateBuilder& builder) {
  int16_t* rowScore = RowScores(builder);
  for (int32_t r = 0; r < builder.rowCount; ++r) {
    int16_t hits = 0;
    for (int32_t k = 0; k < builder.columnCount; ++k) hits += CellNode(builder, r, k) != nullptr ? 1 : 0;
    builder.rowHits[r] = hits;
    rowScore[r] = 0;
  }

  int32_t selected = 0;
  for (int32_t j = builder.columnCount; j >= kMinCaptures; --j) {
    const int32_t score = j * kPercent / builder.columnCount;
    // Beyond 200 captures a score could truncate to 0, which would read as "not selected".
    if (score == 0) break;
    for (int32_t r = 0; r < builder.rowCount; ++r) {
      if (builder.rowHits[r] != j || !SharesCaptureWithSelected(builder, r)) continue;
      rowScore[r] = static_cast<int16_t>(score);
      if (++selected == kSelectedRows) return true;
    }
  }
  return false;
}

bool SharesCaptureWithSelected(const TemplateBuilder& builder, int32_t r) {
  const int16_t* rowScore = RowScores(builder);
  for (int32_t i = 0; i < builder.rowCount; ++i) {
    if (i == r || rowScore[i] == 0) continue;
    bool shared = false;
    for (int32_t k = 0; k < builder.columnCount && !shared; ++k) {
      shared = CellNode(builder, i, k) != nullptr && CellNode(builder, r, k) != nullptr;
    }
    if (!shared) return false;
  }
  return true;
}

}  // namespace quorix
