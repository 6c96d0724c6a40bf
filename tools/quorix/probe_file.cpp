// Reading an identification probe: a Template is refused, a standard minutiae record becomes an FP
// code, an FP code is checked, anything else must decode as an image.
#include "probe_file.h"

#include "capture_resolution.h"
#include "cli.h"
#include "file_io.h"
#include "record_formats.h"
#include "records.h"

namespace quorix::tool {

bool LoadProbe(const std::string& path, int ppi, Probe& probe) {
  std::vector<uint8_t> bytes;
  if (!ReadPrintOrRecord(path, bytes)) return false;
  const RecordKind kind = GuessRecordKind(path, bytes);
  if (kind == RecordKind::Template) {
    ReportError(path, "this is a Template; identify takes an image or an FP code as the probe");
    return false;
  }
  if (kind == RecordKind::FPCode || !LooksLikeImage(path, bytes)) {
    const Result<FPCodeInfo> inspected = InspectFPCode(bytes);
    const std::string problem = FPCodeProblem(inspected);
    if (!problem.empty()) {
      ReportError(path, kind == RecordKind::FPCode ? problem : "neither an image nor a minutiae record");
      return false;
    }
    probe.fpCode = std::move(bytes);
    probe.minutiae = inspected.value.minutiae.size();
    return true;
  }
  std::string error;
  if (!LoadCapture(path, ppi, probe.image, error)) {
    ReportError(path, error);
    return false;
  }
  if (!probe.image.notice.empty()) ReportNote(path, probe.image.notice);
  probe.isImage = true;
  return true;
}

}  // namespace quorix::tool
