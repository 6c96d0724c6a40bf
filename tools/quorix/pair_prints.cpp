// A file's kind is told by its bytes: an image by its signature, a record by its kind byte (1 for
// an FP code, 2 for a finger record).
#include "pair_prints.h"

#include <filesystem>

#include "capture_resolution.h"
#include "file_io.h"
#include "image_io.h"
#include "record_formats.h"
#include "records.h"

namespace quorix::tool {

namespace {

// The record's kind byte sits at offset 4, so a record needs at least five bytes before it can be
// read.
constexpr std::size_t kKindOffset = 4;
constexpr uint8_t kFingerRecordKind = 2;

}  // namespace

// Loads and resamples the capture, then has the engine build its FP code; `code` is replaced only
// on success, and every failure is reported before returning false.
bool FPCodeOfImage(FingerprintEngine& engine, const std::string& path, int ppi, std::vector<uint8_t>& code) {
  LoadedImage loaded;
  std::string error;
  if (!LoadCapture(path, ppi, loaded, error)) {
    ReportError(path, error);
    return false;
  }
  if (!loaded.notice.empty()) ReportNote(path, loaded.notice);
  Result<std::vector<uint8_t>> made = engine.CreateFPCode(loaded.image.view());
  if (!made.ok()) {
    ReportError(path, ProcessingProblem(made.status));
    return false;
  }
  code = std::move(made.value);
  return true;
}

// Decides what the file is in a fixed order: a converted standard record, then a finger record,
// then a Template (refused), then an image, and otherwise an FP code. Every kind then passes
// through PreparePrint, whose failure is reported.
bool LoadPairPrint(FingerprintEngine& engine, const std::string& path, int ppi, PairPrint& loaded) {
  std::vector<uint8_t> bytes;
  MinutiaFormat convertedFrom = MinutiaFormat::Unknown;
  if (!ReadPrintOrRecord(path, bytes, &convertedFrom)) return false;
  std::string kind;
  const bool converted = convertedFrom != MinutiaFormat::Unknown;  // an FP code now, named by its source
  // The image check keeps an image whose fifth byte happens to equal the finger-record kind from
  // being read as a finger record.
  const bool finger = !converted && bytes.size() > kKindOffset && bytes[kKindOffset] == kFingerRecordKind &&
                      !LooksLikeImage(path, bytes);
  if (converted) {
    kind = std::string(FormatName(convertedFrom)) + " record";
  } else if (finger) {
    kind = "finger record";
  } else if (GuessRecordKind(path, bytes) == RecordKind::Template) {
    ReportError(path, "this is a Template; the pair matcher compares images, FP codes and finger records");
    return false;
  } else if (LooksLikeImage(path, bytes) && GuessRecordKind(path, bytes) != RecordKind::FPCode) {
    if (!FPCodeOfImage(engine, path, ppi, bytes)) return false;
    kind = "image";
  } else {
    kind = "FP code";
  }
  Result<PreparedPrint> prepared = PreparePrint(bytes);
  if (!prepared.ok()) {
    ReportError(path, std::string(finger ? "damaged finger record: " : "") + StatusMessage(prepared.status));
    return false;
  }
  loaded.print = std::move(prepared.value);
  // A finger record also states its capture count, as in "finger record of 4 captures, 120
  // minutiae".
  loaded.what = finger ? kind + " of " + std::to_string(loaded.print.captures()) + " captures, " +
                             std::to_string(loaded.print.minutiae()) + " minutiae"
                       : kind + ", " + std::to_string(loaded.print.minutiae()) + " minutiae";
  return true;
}

// An absent option or "exact" leaves `pairs` false; any other word besides "pairs" is a usage
// error.
bool ReadMatcherOption(const Command& command, const Arguments& arguments, bool& pairs) {
  pairs = false;
  const std::string* text = arguments.Value("--matcher");
  if (text == nullptr || *text == "exact") return true;
  if (*text == "pairs") {
    pairs = true;
    return true;
  }
  UsageError(command, "--matcher takes exact or pairs, not '" + *text + "'");
  return false;
}

// The extension is swapped, so "db/a.tpl" gives "db/a.qfr", and a name without an extension gets
// ".qfr" appended.
std::string FingerRecordPathFor(const std::string& templatePath) {
  return std::filesystem::path(templatePath).replace_extension(kFingerRecordExtension).string();
}

}  // namespace quorix::tool
