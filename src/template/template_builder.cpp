// The TemplateBuilder's life and its stage entry point: each capture handed to it is searched row
// by row against the table, then placed as a new column; enrollment and matching act on the result.
#include "template/template_builder.h"

#include <cstring>

#include "base/allocation.h"
#include "template/builder_internal.h"

namespace quorix {
namespace {

constexpr int16_t kTolerance = 9;  // distance, angle at owner, angle at target

// The first capture since the builder was created or cleared becomes column 0, one row per node.
[[nodiscard]] bool StartTable(TemplateBuilder& builder, Capture& capture) {
  if (!SetRowCount(builder, capture.nodeCount) || !SetColumnCount(builder, 1)) return false;
  for (int32_t i = 0; i < capture.nodeCount; ++i) builder.table[i][0] = &capture.nodes[i];
  return true;
}

}  // namespace

void InitTemplateBuilder(TemplateBuilder& builder) {
  builder.distanceTolerance = kTolerance;
  builder.angleAtOwnerTolerance = kTolerance;
  builder.angleAtTargetTolerance = kTolerance;
  builder.rowWork = nullptr;
  builder.rowHits = nullptr;
  builder.workCapacity = 0;
  // Meaningful only after a Template is written; cleared so that nothing undefined is ever copied.
  std::memset(builder.outputBuffer, 0, sizeof(builder.outputBuffer));
  builder.outputLength = 0;
  builder.templateMinutiae = nullptr;
  builder.templateCapture = Capture{nullptr, 0};
  builder.table = nullptr;
  builder.tableExists = false;
  builder.rowCount = 0;
  builder.columnCount = 0;
}

void ClearTemplateBuilder(TemplateBuilder& builder) {
  if (builder.table != nullptr) {
    for (int32_t r = 0; r < builder.rowCount; ++r) ReleaseArray(builder.table[r]);
  }
  ReleaseArray(builder.table);
  builder.tableExists = false;
  builder.rowCount = 0;
  builder.columnCount = 0;
  ReleaseArray(builder.templateMinutiae);
  ReleaseCaptureNodes(builder.templateCapture);
  ReleaseArray(builder.rowWork);
  ReleaseArray(builder.rowHits);
  builder.workCapacity = 0;
}

int16_t RunBuilderStage(TemplateBuilder& builder, Capture& capture, Stage stage) {
  if (stage == StageNone) return 0;
  if (!GrowWorkArrays(builder, capture.nodeCount)) return kStageNoMemory;
  if (!builder.tableExists) return StartTable(builder, capture) ? int16_t{0} : kStageNoMemory;

  // Every search finishes before any placement: a capture's nodes meet only earlier rows.
  if (!FindMatchingRows(builder, capture, NodeRows(builder))) return kStageNoMemory;
  if (!PlaceCapture(builder, capture)) return kStageNoMemory;

  switch (stage) {
    case StageEnroll:
      if (!SelectStableRows(builder)) return 0;
      WriteTemplate(builder);
      return kStageTemplateWritten;
    case StageMatch: return MatchScore(builder);
    default: return 0;
  }
}

bool PlaceCapture(TemplateBuilder& builder, Capture& capture) {
  const int16_t* nodeRow = NodeRows(builder);
  int32_t unmatched = 0;
  for (int32_t i = 0; i < capture.nodeCount; ++i) unmatched += nodeRow[i] == -1 ? 1 : 0;
  const int32_t firstNewRow = builder.rowCount;
  if (!SetRowCount(builder, firstNewRow + unmatched)) return false;
  if (!SetColumnCount(builder, int32_t{builder.columnCount} + 1)) return false;

  const int32_t column = builder.columnCount - 1;
  int32_t next = firstNewRow;
  for (int32_t i = 0; i < capture.nodeCount; ++i) {
    // Several nodes may have found one row: the last of them in node order keeps the cell.
    const int32_t row = nodeRow[i] != -1 ? nodeRow[i] : next++;
    builder.table[row][column] = &capture.nodes[i];
  }
  return true;
}

}  // namespace quorix
