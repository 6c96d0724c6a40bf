// quorix extract: the minutiae of each image, as counts, as FP code files, or as JSON.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "commands.h"
#include "distinct_outputs.h"
#include "quorix/match.hpp"
#include "file_io.h"
#include "image_io.h"
#include "record_formats.h"
#include "records.h"

namespace quorix::tool {

namespace {

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      // Casting through unsigned char keeps a negative char from widening into a large value.
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// Any other type value is written as "unknown".
const char* TypeName(MinutiaType type) {
  switch (type) {
    case MinutiaType::Ending: return "ending";
    case MinutiaType::Bifurcation: return "bifurcation";
    default: return "unknown";
  }
}

// Builds one element of the JSON array. "fpCode" is included only when the record was written to a
// file.
std::string JsonImage(const std::string& path, const GreyImage& image, int16_t mode, const std::string& fpCodePath,
                      const std::vector<MinutiaPoint>& minutiae) {
  std::string json = "  {\"image\": " + JsonString(path) + ", \"width\": " + std::to_string(image.width) +
                     ", \"height\": " + std::to_string(image.height) + ", \"mode\": " + std::to_string(mode);
  if (!fpCodePath.empty()) json += ", \"fpCode\": " + JsonString(fpCodePath);
  json += ",\n   \"minutiae\": [";
  for (size_t i = 0; i < minutiae.size(); ++i) {
    const MinutiaPoint& m = minutiae[i];
    char line[200];
    // Every minutia after the first is preceded by a comma, so the array stays valid JSON.
    std::snprintf(line, sizeof line,
                  "%s\n    {\"x\": %d, \"y\": %d, \"type\": \"%s\", \"dirX\": %d, \"dirY\": %d, \"angle\": %.1f}",
                  i == 0 ? "" : ",", m.x, m.y, TypeName(m.type), m.dirX, m.dirY, DirectionDegrees(m));
    json += line;
  }
  // With no minutiae, the array closes on the same line as "[]}".
  return json + (minutiae.empty() ? "]}" : "\n   ]}");
}

// Everything that is not an ending is counted as a bifurcation, including any other type.
std::string CountText(const std::vector<MinutiaPoint>& minutiae) {
  size_t endings = 0;
  for (const MinutiaPoint& m : minutiae) endings += m.type == MinutiaType::Ending ? 1 : 0;
  return std::to_string(minutiae.size()) + " minutiae (" + std::to_string(endings) + " endings, " +
         std::to_string(minutiae.size() - endings) + " bifurcations)";
}

// The record file an image's minutiae go to in the output folder.
std::string TargetFor(const std::string& folder, const std::string& image, MinutiaFormat format) {
  // The folder plus the image's stem plus the format's extension. For example, "scans/101_1.pgm"
  // in folder "codes" gives "codes/101_1" followed by the extension, so images of one stem in
  // different folders share a target.
  return (std::filesystem::path(folder) / std::filesystem::path(image).stem()).string() + FormatExtension(format);
}

// Options are read and the output folder made before any image is touched. Each image is then
// processed on its own: a failure is reported and counted, the rest still run, and any failure
// makes the exit status kExitError.
int RunExtract(const Command& command, const Arguments& arguments) {
  if (arguments.positionals.empty()) return UsageError(command, "no IMAGE given");
  int16_t mode = kDefaultMode;
  if (!ReadModeOption(command, arguments, mode)) return kExitError;
  MinutiaFormat format = MinutiaFormat::FPCode;
  ExportSettings settings;
  settings.mode = mode;
  if (!ReadFormatOption(command, arguments, "--format", MinutiaFormat::FPCode, format) ||
      !ReadDpiOption(command, arguments, format, settings.dpi)) {
    return kExitError;
  }
  const std::string* folder = arguments.Value("--output");
  const bool json = arguments.Has("--json");
  if (folder != nullptr) {
    std::error_code code;
    std::filesystem::create_directories(*folder, code);
    if (code) {
      ReportError(*folder, "cannot make the folder: " + code.message());
      return kExitError;
    }
  }

  // Two images of one name share a target: the later is refused when its turn comes (below).
  std::vector<std::string> targets;
  // Collects each distinct target once; without an output folder the loop exits at once and
  // `targets` stays empty.
  for (const std::string& path : arguments.positionals) {
    if (folder == nullptr) break;
    const std::string target = TargetFor(*folder, path, format);
    if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
  }
  // The check is given the inputs and their distinct targets before any image is processed.
  if (!CheckDistinctOutputs(arguments.positionals, targets)) return kExitError;

  // One engine serves every image in turn. `Minutiae()` and `ReportCapture` are read after
  // `CreateFPCode` for the same image, before the next image replaces its state.
  FingerprintEngine engine(mode);
  std::set<std::string> written;
  std::string document;
  int failures = 0;
  for (const std::string& path : arguments.positionals) {
    LoadedImage loaded;
    std::string error;
    if (!LoadGreyImage(path, loaded, error)) {
      ReportError(path, error);
      ++failures;
      continue;
    }
    if (!loaded.notice.empty()) ReportNote(path, loaded.notice);
    const Result<std::vector<uint8_t>> code = engine.CreateFPCode(loaded.image.view());
    if (!code.ok()) {
      ReportError(path, ProcessingProblem(code.status));
      ++failures;
      continue;
    }
    const std::vector<MinutiaPoint> minutiae = engine.Minutiae();
    // The FP code bytes are the default record; any other format replaces them with the exported
    // record.
    RecordBytes record{Status::Ok, "", code.value};
    if (format != MinutiaFormat::FPCode) {
      record = ExportMinutiae(minutiae, loaded.image.width, loaded.image.height, format, settings);
      if (!record.ok()) {
        ReportError(path, std::string("cannot write ") + FormatName(format) + ": " + record.message);
        ++failures;
        continue;
      }
    }
    std::string target;
    if (folder != nullptr) {
      target = TargetFor(*folder, path, format);
      // The first image to reach a target claims it, and any later image of the same target is
      // refused before anything is written, so the earlier record is kept.
      if (!written.insert(target).second) {
        ReportError(path, "not written: " + target + " already holds the record of an earlier image of that name");
        ++failures;
        continue;
      }
      if (!WriteFileAtomically(target, record.bytes, error)) {
        ReportError(target, error);
        ++failures;
        continue;
      }
    }
    if (json) {
      // JSON elements are collected and printed once at the end as a single array, leaving out
      // images that failed.
      document += (document.empty() ? "" : ",\n") + JsonImage(path, loaded.image, mode, target, minutiae);
    } else {
      std::printf("%s: %s", path.c_str(), CountText(minutiae).c_str());
      if (!target.empty()) std::printf(" -> %s (%zu bytes)", target.c_str(), record.bytes.size());
      const Result<CaptureReport> report = ReportCapture(engine);
      // The capture verdict is printed only when the report could be made; otherwise it is simply
      // left out.
      if (report.ok()) std::printf("; capture: %s", CaptureVerdictMessage(report.value.verdict));
      std::printf("\n");
    }
  }
  // The array is printed even when every image failed, which gives an empty element list.
  if (json) std::printf("[\n%s\n]\n", document.c_str());
  return failures == 0 ? kExitOk : kExitError;
}

}  // namespace

// Ties the command name, help texts, the options it accepts and RunExtract together. `--json`
// takes no value and `--format` takes one.
const Command kExtractCommand{
    "extract",
    "find the minutiae of images: counts, FP code files (-o) or JSON",
    "quorix extract IMAGE... [--mode N] [-o DIR] [--format FORMAT] [--dpi N] [--json]",
    "Finds the minutiae (ridge endings and bifurcations) of each image and prints how many.\n"
    "With -o, writes each image's FP code to DIR/NAME.fpc (9 + 8 bytes per minutia: positions\n"
    "and direction points, checksummed); verify takes it as a probe. With --json, prints the\n"
    "minutiae instead: x, y (pixels; y grows downward), type (ending or bifurcation), the\n"
    "direction point dirX, dirY, and angle (degrees counter-clockwise from the +x axis as seen\n"
    "on the screen, 0 to 360). --format writes a standard record instead of the FP code:\n"
    "iso19794-2 (DIR/NAME.iso), ansi378 (.ansi) or NIST xyt (.xyt), with ridge types (in modes\n"
    "1, 2 and 4 the light lines are traced, so their endings are ridge bifurcations).\n",
    "  -o, --output DIR  write the FP codes into DIR (made if missing)\n"
    "  --json       print the minutiae as JSON on standard output\n"
    "  --format F   the record written with -o: fpc (default), iso19794-2, ansi378 or xyt\n"
    "  --dpi N      the image resolution written into ISO and ANSI records (default 500)\n",
    "  quorix extract 101_1.pgm 101_2.pgm -o codes/\n"
    "  quorix extract 101_1.pgm --json\n"
    "  quorix extract 101_1.pgm -o records/ --format iso19794-2\n",
    {kModeOption, kOutputOption, {"--json", nullptr, false}, {"--format", nullptr, true}, kDpiOption},
    RunExtract,
};

}  // namespace quorix::tool
