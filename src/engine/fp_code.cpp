// FP code writer and reader. The reader never reads past the record's own totalLength, whatever
// its header claims: a count whose records would not fit is refused before any record is read.
#include "engine/fp_code.h"

#include "base/allocation.h"
#include "engine/capture_pipeline.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "template/template_format.h"

namespace quorix {

int16_t WriteFPCode(Engine& engine, uint8_t* destination) {
  const Capture& capture = engine.captures[engine.currentCapture];
  const int16_t n = capture.nodeCount;
  // Beyond 8190 minutiae the 16-bit length and the CRC would wrap and the record would read back as
  // another capture: refuse instead of writing a damaged record.
  if (n > kFPCodeMaxMinutiae) {
    engine.status = StatusNoMemory;
    return engine.status;
  }
  for (int16_t i = 0; i < n; ++i) {
    const Minutia& m = *capture.nodes[i].minutia;
    uint8_t* record = destination + kRecordHeaderSize + kFPCodeMinutiaSize * i;
    WriteI16(record + 0, Low16(m.x));
    WriteI16(record + 2, Low16(m.y));
    WriteI16(record + 4, Low16(m.dirX));
    WriteI16(record + 6, Low16(m.dirY));
  }
  const int16_t totalLength = Low16(kRecordHeaderSize + kFPCodeMinutiaSize * int32_t{n});
  destination[4] = kRecordKind;
  WriteI16(destination + 5, totalLength);
  WriteI16(destination + 7, n);
  WriteU32(destination,
           Crc32(destination + kFPCodeCrcStartOffset, Low16(totalLength - kFPCodeCrcStartOffset), kCrcStart));
  return totalLength;
}

bool LoadMinutiae(MinutiaTable& table, const uint8_t* records, int16_t count) {
  ReleaseArray(table.minutiae);
  table.count = 0;
  table.capacity = 0;
  table.minutiae = AllocateArray<Minutia>(count);
  if (table.minutiae == nullptr) return false;
  table.count = count;
  table.capacity = count;
  for (int16_t i = 0; i < count; ++i) {
    const uint8_t* record = records + kFPCodeMinutiaSize * i;
    // An FP code stores no type; the correspondence test treats MinutiaUnknown as a wildcard.
    table.minutiae[i] =
        Minutia{ReadI16(record + 0), ReadI16(record + 2), MinutiaUnknown, ReadI16(record + 4), ReadI16(record + 6)};
  }
  return true;
}

int16_t ReadFPCode(Engine& engine, const uint8_t* fpCode, Stage stage) {
  if (fpCode[4] != kRecordKind) return StatusBadKind;
  const uint16_t totalLength = ReadU16(fpCode + 5);
  if (totalLength < kRecordHeaderSize) return StatusBadCount;
  if (Crc32(fpCode + kFPCodeCrcStartOffset, totalLength - kFPCodeCrcStartOffset, kCrcStart) != ReadU32(fpCode))
    return StatusBadCrc;
  const int16_t count = ReadI16(fpCode + 7);
  if (count >= 0 && kRecordHeaderSize + kFPCodeMinutiaSize * int32_t{count} > totalLength) return StatusBadCount;
  // More minutiae than a finger gives: such a code would match by number, not by likeness.
  if (count > kFPCodeProbeMaxMinutiae) return StatusBadCount;

  if (!GrowCaptureArrays(engine)) return engine.status;
  MinutiaTable*& table = engine.tables[engine.captureCount];
  table = AllocateArray<MinutiaTable>(1);
  if (table == nullptr) {
    engine.status = StatusNoMemory;
    return engine.status;
  }
  *table = MinutiaTable{};
  if (!LoadMinutiae(*table, fpCode + kRecordHeaderSize, count)) {
    DiscardUncountedCapture(engine);
    engine.status = StatusNoMemory;
    return engine.status;
  }
  return FinishCapture(engine, stage);
}

}  // namespace quorix
