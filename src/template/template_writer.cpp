// Writing the Template of the twelve selected rows into the builder's output buffer, and handing
// it to the caller. Each triple averages the geometry of the two minutiae over every capture that
// holds both, taken from the minutiae themselves rather than from the relation lists.
#include <cstring>

#include "geometry/integer_geometry.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "template/builder_internal.h"

namespace quorix {
namespace {

// The minutia of the row's first non-empty cell: all nodes of a row share its type.
const Minutia* FirstMinutia(const TemplateBuilder& builder, int32_t row) {
  for (int32_t k = 0; k < builder.columnCount; ++k) {
    if (const MinutiaNode* node = CellNode(builder, row, k); node != nullptr) return node->minutia;
  }
  return nullptr;
}

// Writes the averaged (distance, angle at e, angle at t) of rows e and t; returns the bytes used.
int32_t WriteTriple(const TemplateBuilder& builder, int32_t e, int32_t t, uint8_t* out) {
  // Sums in 32 bits; identical to 16-bit sums for up to 46 shared captures.
  int32_t sumDistance = 0;
  int32_t sumAtOwner = 0;
  int32_t sumAtTarget = 0;
  int32_t count = 0;
  for (int32_t k = 0; k < builder.columnCount; ++k) {
    const MinutiaNode* ne = CellNode(builder, e, k);
    const MinutiaNode* nt = CellNode(builder, t, k);
    if (ne == nullptr || nt == nullptr) continue;
    sumDistance += Low16(MinutiaDistance(*ne->minutia, *nt->minutia));
    sumAtOwner += RelativeAngle(*ne->minutia, *nt->minutia);
    sumAtTarget += RelativeAngle(*nt->minutia, *ne->minutia);
    ++count;
  }
  // Selection guarantees a shared capture for every pair; an empty count writes zeros.
  const int32_t divisor = count != 0 ? count : 1;
  WriteI16(out, Low16(sumDistance / divisor));
  WriteI16(out + 2, Low16(sumAtOwner / divisor));
  WriteI16(out + 4, Low16(sumAtTarget / divisor));
  return 6;
}

}  // namespace

void WriteTemplate(TemplateBuilder& builder) {
  const int16_t* rowScore = RowScores(builder);
  uint8_t* body = builder.outputBuffer + kRecordHeaderSize;
  int32_t length = 0;
  // Entries in row order, not in the order selection chose them; triples likewise skip e itself.
  for (int32_t e = 0; e < builder.rowCount; ++e) {
    if (rowScore[e] == 0) continue;
    const Minutia* minutia = FirstMinutia(builder, e);
    body[length] = static_cast<uint8_t>(rowScore[e]);
    body[length + 1] = minutia != nullptr ? minutia->type : uint8_t{0};
    length += 2;
    for (int32_t t = 0; t < builder.rowCount; ++t) {
      if (t == e || rowScore[t] == 0) continue;
      length += WriteTriple(builder, e, t, body + length);
    }
  }

  uint8_t* header = builder.outputBuffer;
  WriteU32(header + kRecordCrcOffset, Crc32(body, length, kCrcStart));
  header[kRecordKindOffset] = kRecordKind;
  WriteU16(header + kRecordLengthOffset, static_cast<uint16_t>(length));
  header[kTemplateReservedOffset] = 0;
  header[kTemplateEntryCountOffset] = kTemplateEntryCount;
  builder.outputLength = static_cast<int16_t>(length);
}

void CopyTemplate(const TemplateBuilder& builder, uint8_t* destination) {
  int32_t length = int32_t{builder.outputLength} + kRecordHeaderSize;
  if (length > kTemplateOutputCapacity) length = kTemplateOutputCapacity;
  std::memcpy(destination, builder.outputBuffer, static_cast<size_t>(length));
}

}  // namespace quorix
