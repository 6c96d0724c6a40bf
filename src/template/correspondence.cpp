// The correspondence test: a node being placed belongs to the first row holding a node of the same
// type whose relations it reproduces (more than 3 of them, and more than half of the smaller list).
// FindMatchingRows answers for all nodes of a capture at once through its index (capture_index.cpp),
// for captures of any size.
#include "template/builder_internal.h"
#include "template/capture_index.h"

namespace quorix {
namespace {

Tolerances BuilderTolerances(const TemplateBuilder& builder) {
  return Tolerances{builder.distanceTolerance, builder.angleAtOwnerTolerance, builder.angleAtTargetTolerance};
}

}  // namespace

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
