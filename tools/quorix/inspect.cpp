// quorix inspect: a Template or an FP code field by field, with each check the readers make and
// its outcome; a record that fails a check is shown as far as it can be, then reported.
#include <cstdio>
#include <string>

#include "commands.h"
#include "file_io.h"
#include "image_io.h"
#include "record_formats.h"
#include "records.h"

namespace quorix::tool {

namespace {

// Maps a check's outcome to the word shown beside it in the "checks" section.
const char* Verdict(bool ok) { return ok ? "ok" : "FAILED"; }

const char* TypeName(MinutiaType type) {
  switch (type) {
    case MinutiaType::Ending: return "ending";
    case MinutiaType::Bifurcation: return "bifurcation";
    default: return "unknown";
  }
}

// Non-negative values are printed as they are. A negative value is a Status code, shown with its
// message: -3 prints as "fails (-3: " followed by StatusMessage of that status and ")".
std::string InspectorValue(int value) {
  if (value >= 0) return std::to_string(value);
  return "fails (" + std::to_string(value) + ": " + StatusMessage(static_cast<Status>(value)) + ")";
}

// A record under 9 bytes gets only its size line. Past that, the header fields and checks are
// printed. The computed CRC is shown only when the whole body is in the file. For example,
// bodyLength 816 in a file of 825 bytes passes the test 825 >= 9 + 816. The string from Hex32
// lives until the end of the printf call, so passing its c_str is enough.
void PrintTemplate(const std::string& path, const TemplateInfo& info) {
  std::printf("%s: Template, %zu bytes\n", path.c_str(), info.size);
  if (info.size < 9) return;
  std::printf(
      "header\n  crc          %s\n  kind         %u\n  body length  %u\n  reserved     %u\n"
      "  entries      %u\n",
      Hex32(info.storedCrc).c_str(), info.kind, info.bodyLength, info.reserved, info.entryCount);
  std::printf("checks\n  kind         %s (1 expected)\n  entry count  %s (12 expected)\n", Verdict(info.kindOk),
              Verdict(info.entryCountOk));
  std::printf("  checksum     %s (CRC-32 of the %u body bytes: %s)\n", Verdict(info.checksumOk), info.bodyLength,
              info.size >= 9u + info.bodyLength ? Hex32(info.computedCrc).c_str() : "bytes missing");
  std::printf("length   %s\n", InspectorValue(info.length).c_str());
  std::printf("quality  %s (mean of the entries' scores)\n", InspectorValue(info.quality).c_str());
  // A record whose entries could not be read stops after the header and the checks.
  if (info.entries.empty()) return;
  std::printf(
      "entries: score (%% of the enrollment's captures that showed the minutia), type, then to each\n"
      "other entry in order: distance/angle here/angle there (pixels, degrees 1..360)\n");
  // Each row shows the entry's index, score and type, then each of its relations in stored order
  // as distance/angle here/angle there.
  for (size_t e = 0; e < info.entries.size(); ++e) {
    const TemplateEntry& entry = info.entries[e];
    std::printf("  %2zu %3u %-11s", e, entry.score, TypeName(entry.type));
    for (const TemplateRelation& r : entry.relations) {
      std::printf(" %d/%d/%d", r.distance, r.angleAtOwner, r.angleAtTarget);
    }
    std::printf("\n");
  }
}

// The length line passes only when the count check holds and the stored total length equals the
// file size. The expected size is worked out in long to match %ld: 3 minutiae give 9 + 8 x 3 = 33
// bytes.
void PrintFPCode(const std::string& path, const FPCodeInfo& info) {
  std::printf("%s: FP code, %zu bytes\n", path.c_str(), info.size);
  if (info.size < 9) return;
  std::printf("header\n  crc           %s\n  kind          %u\n  total length  %u\n  minutiae      %d\n",
              Hex32(info.storedCrc).c_str(), info.kind, info.totalLength, info.minutiaCount);
  std::printf("checks\n  kind          %s (1 expected)\n", Verdict(info.kindOk));
  std::printf("  length        %s (9 + 8 x %d = %ld bytes; total length %u; the file has %zu)\n",
              Verdict(info.countOk && info.totalLength == info.size), info.minutiaCount, 9L + 8L * info.minutiaCount,
              info.totalLength, info.size);
  // The computed CRC is shown only when the stored total length covers at least the 9 header bytes
  // and does not run past the end of the file.
  std::printf(
      "  checksum      %s (CRC-32 from byte 4: %s)\n", Verdict(info.checksumOk),
      info.totalLength >= 9 && info.totalLength <= info.size ? Hex32(info.computedCrc).c_str() : "bytes missing");
  if (info.minutiae.empty()) return;
  std::printf(
      "minutiae: position, direction point, angle (degrees counter-clockwise on screen); an FP\n"
      "code stores no type\n     #     x     y  dirX  dirY  angle\n");
  for (size_t i = 0; i < info.minutiae.size(); ++i) {
    const MinutiaPoint& m = info.minutiae[i];
    std::printf("  %4zu %5d %5d %5d %5d  %5.1f\n", i, m.x, m.y, m.dirX, m.dirY, DirectionDegrees(m));
  }
}

// Tries the standard minutiae records first. Only when none of them claims the file does it guess
// between a Template and an FP code. A guessed record is printed as far as it could be read, and
// then its problem, if any, turns the exit status to an error.
int RunInspect(const Command& command, const Arguments& arguments) {
  if (arguments.positionals.size() != 1) return UsageError(command, "give one FILE");
  const std::string& path = arguments.positionals[0];
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error)) {
    ReportError(path, error);
    return kExitError;
  }
  bool shown = false;
  // A false return ends with the error status. A true return with `shown` set means a standard
  // record was printed and nothing more is done.
  if (!InspectStandardRecord(path, bytes, shown)) return kExitError;
  if (shown) return kExitOk;
  std::string problem;
  switch (GuessRecordKind(path, bytes)) {
    case RecordKind::Template: {
      const Result<TemplateInfo> inspected = InspectTemplate(bytes);
      PrintTemplate(path, inspected.value);
      problem = TemplateProblem(inspected);
      break;
    }
    case RecordKind::FPCode: {
      const Result<FPCodeInfo> inspected = InspectFPCode(bytes);
      PrintFPCode(path, inspected.value);
      problem = FPCodeProblem(inspected);
      break;
    }
    // An image gets a pointer to the commands that read images. Any other file gets its size next
    // to the two sizes the tool recognises.
    case RecordKind::Unknown:
      problem = LooksLikeImage(path, bytes) ? "this is an image: 'quorix extract' or 'quorix show' look at its minutiae"
                                            : "neither a Template nor an FP code (" + std::to_string(bytes.size()) +
                                                  " bytes; a Template has 825, an FP code 9 + 8 per minutia)";
      break;
  }
  // Flushes the printed fields before the error line goes to stderr, so that both appear in order
  // when the two streams share one terminal or file.
  std::fflush(stdout);
  if (problem.empty()) return kExitOk;
  ReportError(path, problem);
  return kExitError;
}

}  // namespace

const Command kInspectCommand{
    "inspect",
    "show a Template, FP code or minutiae record field by field, with its checks",
    "quorix inspect FILE",
    "Shows a Template or an FP code: its header, each check a reader makes (kind, count or\n"
    "length, checksum) with its outcome, the Template's length and quality, and its entries\n"
    "(or the FP code's minutiae). A record that fails a check is shown as far as it can be and\n"
    "reported, with exit status 2. ISO/IEC 19794-2, ANSI INCITS 378 and NIST .xyt records are\n"
    "shown too: image size, views and each minutia with its ridge type.\n",
    "",
    "  quorix inspect 101.tpl\n",
    {},
    RunInspect,
};

}  // namespace quorix::tool
