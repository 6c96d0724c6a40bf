// FP code writer and reader. The reader never reads past the record's own totalLength, whatever
// its header claims: a count whose records would not fit is refused before any record is read.
#include "interface/fp_code.h"

#include "interface/allocation.h"
#include "interface/capture_pipeline.h"
#include "interface/truncation.h"
#include "template/template_format.h"

namespace quorix {

namespace {

constexpr uint8_t kFPCodeKind = 1;
constexpr uint32_t kCrcStart = 0xFFFFFFFFu;
constexpr int32_t kCrcOffset = 4;

}  // namespace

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
    uint8_t* record = destination + kFPCodeHeaderSize + kFPCodeRecordSize * i;
    WriteI16(record + 0, Low16(m.x));
    WriteI16(record + 2, Low16(m.y));
    WriteI16(record + 4, Low16(m.dirX));
    WriteI16(record + 6, Low16(m.dirY));
  }
  const int16_t totalLength = Low16(kFPCodeHeaderSize + kFPCodeRecordSize * int32_t{n});
  destination[4] = kFPCodeKind;
  WriteI16(destination + 5, totalLength);
  WriteI16(destination + 7, n);
  WriteU32(destination, Crc32(destination + kCrcOffset, Low16(totalLength - kCrcOffset), kCrcStart));
  return totalLength;
}

int16_t LoadMinutiae(MinutiaTable& table, const uint8_t* records, int16_t count) {
  ReleaseArray(table.minutiae);
  table.count = 0;
  table.capacity = 0;
  table.minutiae = AllocateArray<Minutia>(count);
  if (table.minutiae == nullptr) return StatusNoMemory;
  table.count = count;
  table.capacity = count;
  for (int16_t i = 0; i < count; ++i) {
    const uint8_t* record = records + kFPCodeRecordSize * i;
    // An FP code stores no type; the correspondence test treats MinutiaUnknown as a wildcard.
    table.minutiae[i] = Minutia{ReadI16(record + 0), ReadI16(record + 2), MinutiaUnknown, ReadI16(record + 4),
                                ReadI16(record + 6)};
  }
  return StatusOk;
}

int16_t ReadFPCode(Engine& engine, const uint8_t* fpCode) {
  if (fpCode[4] != kFPCodeKind) return StatusBadKind;
  const uint16_t totalLength = ReadU16(fpCode + 5);
  if (totalLength < kFPCodeHeaderSize) return StatusBadCount;
  if (Crc32(fpCode + kCrcOffset, totalLength - kCrcOffset, kCrcStart) != ReadU32(fpCode)) return StatusBadCrc;
  const int16_t count = ReadI16(fpCode + 7);
  if (count >= 0 && kFPCodeHeaderSize + kFPCodeRecordSize * int32_t{count} > totalLength) return StatusBadCount;

  if (GrowCaptureArrays(engine) != 0) return engine.status;
  MinutiaTable*& table = engine.tables[engine.captureCount];
  table = AllocateArray<MinutiaTable>(1);
  if (table == nullptr) {
    engine.status = StatusNoMemory;
    return engine.status;
  }
  *table = MinutiaTable{};
  engine.status = LoadMinutiae(*table, fpCode + kFPCodeHeaderSize, count);
  if (engine.status != StatusOk) {
    DiscardUncountedCapture(engine);
    return engine.status;
  }
  return FinishCapture(engine, StageMatch);
}

}  // namespace quorix
