// Matching against a loaded Template: its twelve entries become twelve nodes in column 0, a live
// capture is placed as column 1, and the score is the share of template rows it reached.
#include "base/allocation.h"
#include "template/builder_internal.h"
#include "template/capture_index.h"

namespace quorix {
namespace {

// Entry e of a Template as a minutia: its type alone, since a Template stores no positions and
// nothing reads them for template minutiae.
Minutia TemplateMinutia(const DecodedTemplate& decoded, int32_t e) { return Minutia{0, 0, decoded.type[e], 0, 0}; }

// Entry e's triples as relations: in Template order, unsorted, without targets.
void FillTemplateRelations(const DecodedTemplate& decoded, int32_t e, Relation* relations) {
  for (int32_t r = 0; r < kTripleCount; ++r) {
    const TemplateTriple& triple = decoded.triples[e][r];
    relations[r] = Relation{triple.distance, triple.angleAtOwner, triple.angleAtTarget, nullptr};
  }
}

}  // namespace

bool LoadTemplate(TemplateBuilder& builder, const DecodedTemplate& decoded) {
  // A template's nodes are only ever column 0 of a fresh table; whatever the builder held refers
  // to nodes that are about to be replaced, so it goes first.
  ClearTemplateBuilder(builder);

  Capture& capture = builder.templateCapture;
  capture.nodes = AllocateArray<MinutiaNode>(kTemplateEntryCount);
  if (capture.nodes == nullptr) return false;
  builder.templateMinutiae = AllocateArray<Minutia>(kTemplateEntryCount);
  if (builder.templateMinutiae == nullptr) return false;
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    builder.templateMinutiae[e] = TemplateMinutia(decoded, e);
    capture.nodes[e] = MinutiaNode{&builder.templateMinutiae[e], nullptr, 0};
  }
  // Every node exists from here on, so the count names exactly what a clear must release.
  capture.nodeCount = kTemplateEntryCount;

  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    MinutiaNode& node = capture.nodes[e];
    node.relations = AllocateArray<Relation>(kTripleCount);
    if (node.relations == nullptr) return false;
    FillTemplateRelations(decoded, e, node.relations);
    node.relationCount = kTripleCount;
  }
  return RunBuilderStage(builder, capture, StageLoad) == 0;
}

int16_t ScoreTemplateOnIndex(const TemplateBuilder& builder, CaptureIndex& index, const Capture& capture,
                             const uint8_t* templateBytes) {
  const int16_t status = CheckTemplate(templateBytes, kReaderCodes);
  if (status != StatusOk) return status;
  DecodedTemplate decoded;
  DecodeTemplate(templateBytes, decoded);
  const Tolerances tolerances{builder.distanceTolerance, builder.angleAtOwnerTolerance, builder.angleAtTargetTolerance};
  return ScoreDecodedOnIndex(tolerances, index, capture, decoded);
}

int16_t ScoreDecodedOnIndex(const Tolerances& tolerances, CaptureIndex& index, const Capture& capture,
                            const DecodedTemplate& decoded) {
  // The template capture LoadTemplate would build, on the stack.
  Minutia minutiae[kTemplateEntryCount];
  Relation relations[kTemplateEntryCount][kTripleCount];
  MinutiaNode nodes[kTemplateEntryCount];
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    minutiae[e] = TemplateMinutia(decoded, e);
    FillTemplateRelations(decoded, e, relations[e]);
    nodes[e] = MinutiaNode{&minutiae[e], relations[e], kTripleCount};
  }
  // Rows 0..11 in column 0 are the whole table: one cell per row.
  RowSearch search = BeginRowSearch(index, capture, tolerances, index.rows);
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    if (OfferCell(search, nodes[e], static_cast<int16_t>(e))) break;
  }
  bool reached[kTemplateEntryCount] = {};
  for (int32_t s = 0; s < capture.nodeCount; ++s) {
    if (index.rows[s] >= 0) reached[index.rows[s]] = true;
  }
  int32_t count = 0;
  for (bool row : reached) count += row ? 1 : 0;
  return static_cast<int16_t>(count * kPercent / kTemplateEntryCount);
}

int16_t MatchScore(const TemplateBuilder& builder) {
  const int32_t n = builder.templateCapture.nodeCount;
  if (n == 0) return 0;
  int32_t reached = 0;
  for (int32_t r = 0; r < n && r < builder.rowCount; ++r) {
    for (int32_t k = 1; k < builder.columnCount; ++k) {
      if (CellNode(builder, r, k) != nullptr) {
        ++reached;
        break;
      }
    }
  }
  return static_cast<int16_t>(reached * kPercent / n);
}

}  // namespace quorix
