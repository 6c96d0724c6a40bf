// Standard records are turned into FP codes as soon as they are read, so every command that scores
// an FP code scores them too, with no second path through the matcher.
#include "record_formats.h"

#include <cstdio>

#include "file_io.h"

namespace quorix::tool {

namespace {

constexpr int64_t kMinDpi = 2;  // 1 ppi rounds to 0 pixels per centimetre
// Largest --dpi value accepted.
constexpr int64_t kMaxDpi = 16000;
// Each side given to --size must lie between 1 and this value.
constexpr int64_t kMaxSide = 32767;

}  // namespace

// Gives the file extension for a format; any format not named here, Unknown included, gets ".fpc".
const char* FormatExtension(MinutiaFormat format) {
  switch (format) {
    case MinutiaFormat::Iso19794_2: return ".iso";
    case MinutiaFormat::Ansi378: return ".ansi";
    case MinutiaFormat::Xyt: return ".xyt";
    default: return ".fpc";
  }
}

// An absent option leaves `fallback`; a name that FormatFromName does not know is a usage error
// listing kFormatNames.
bool ReadFormatOption(const Command& command, const Arguments& arguments, const char* name, MinutiaFormat fallback,
                      MinutiaFormat& format) {
  format = fallback;
  const std::string* text = arguments.Value(name);
  if (text == nullptr) return true;
  format = FormatFromName(*text);
  if (format != MinutiaFormat::Unknown) return true;
  UsageError(command, std::string(name) + " takes " + kFormatNames + ", not '" + *text + "'");
  return false;
}

// Defaults to 500. An explicit --dpi is refused for any format but ISO and ANSI, even when its
// value is in range, and otherwise must lie between kMinDpi and kMaxDpi.
bool ReadDpiOption(const Command& command, const Arguments& arguments, MinutiaFormat format, int32_t& dpi) {
  dpi = 500;
  const std::string* text = arguments.Value("--dpi");
  if (text == nullptr) return true;
  // Taken silently, the resolution would be lost and the positions later read as 500 ppi.
  if (format != MinutiaFormat::Iso19794_2 && format != MinutiaFormat::Ansi378) {
    UsageError(command, std::string("--dpi is stated only by iso19794-2 and ansi378 records; ") + FormatName(format) +
                            " positions are at 500 ppi");
    return false;
  }
  int64_t value = 0;
  if (!ParseInteger(*text, kMinDpi, kMaxDpi, value)) {
    UsageError(command, "--dpi takes pixels per inch from " + std::to_string(kMinDpi) + " to " +
                            std::to_string(kMaxDpi) + ", not '" + *text + "'");
    return false;
  }
  dpi = static_cast<int32_t>(value);
  return true;
}

// Parses WIDTHxHEIGHT split at the first 'x': "640x480" gives 640 and 480, while "640x", "x480" or
// "640" fail. Zero in both outputs means the option was not given.
bool ReadSizeOption(const Command& command, const Arguments& arguments, int32_t& width, int32_t& height) {
  width = 0;
  height = 0;
  const std::string* text = arguments.Value("--size");
  if (text == nullptr) return true;
  const std::size_t cross = text->find('x');
  int64_t w = 0;
  int64_t h = 0;
  if (cross == std::string::npos || !ParseInteger(text->substr(0, cross), 1, kMaxSide, w) ||
      !ParseInteger(text->substr(cross + 1), 1, kMaxSide, h)) {
    UsageError(command, "--size takes WIDTHxHEIGHT in pixels (1 to 32767 each), not '" + *text + "'");
    return false;
  }
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return true;
}

// A read failure is reported here; otherwise the result is whatever conversion of a standard
// record returns.
bool ReadPrintOrRecord(const std::string& path, std::vector<uint8_t>& bytes, MinutiaFormat* convertedFrom) {
  std::string error;
  if (!ReadWholeFile(path, bytes, error)) {
    ReportError(path, error);
    return false;
  }
  MinutiaFormat format = MinutiaFormat::Unknown;
  const bool read = StandardRecordAsFPCode(path, bytes, format);
  // Written even when conversion fails, and then holds Unknown.
  if (convertedFrom != nullptr) *convertedFrom = format;
  return read;
}

// Content that is not ISO, ANSI or .xyt passes through untouched with true; a standard record is
// imported, noted with its minutiae count, and its bytes replaced by the FP code.
bool StandardRecordAsFPCode(const std::string& path, std::vector<uint8_t>& bytes, MinutiaFormat& convertedFrom) {
  convertedFrom = MinutiaFormat::Unknown;
  const MinutiaFormat format = DetectFormat(bytes);
  if (format != MinutiaFormat::Iso19794_2 && format != MinutiaFormat::Ansi378 && format != MinutiaFormat::Xyt) {
    return true;
  }
  const ImportedRecord read = ImportMinutiae(bytes);
  if (!read.ok()) {
    ReportError(path, std::string("cannot read this ") + FormatName(format) + " record: " + read.message);
    return false;
  }
  ReportNote(path,
             std::string("read as ") + FormatName(format) + ": " + std::to_string(read.minutiae.size()) + " minutiae");
  // The record's original bytes are gone after this, so callers see only the FP code and learn the
  // source from `convertedFrom`.
  bytes = read.fpCode;
  convertedFrom = format;
  return true;
}

// Returns true with `shown` false for any other content, leaving the caller to display it another
// way.
bool InspectStandardRecord(const std::string& path, const std::vector<uint8_t>& bytes, bool& shown) {
  const MinutiaFormat format = DetectFormat(bytes);
  shown = format == MinutiaFormat::Iso19794_2 || format == MinutiaFormat::Ansi378 || format == MinutiaFormat::Xyt;
  if (!shown) return true;
  ImportSettings reading;
  // The import runs in mode 3, so each ridge type is shown as the record states it.
  reading.mode = 3;  // the mode whose types are the ridges' own: shown as the record states them
  const ImportedRecord read = ImportMinutiae(bytes, reading);
  // The header line is printed before the read is checked, so even an unreadable record shows its
  // format and size.
  std::printf("%s: %s record, %zu bytes\n", path.c_str(), FormatName(format), bytes.size());
  if (!read.ok()) {
    ReportError(path, read.message);
    return false;
  }
  std::printf("image %d x %d at 500 ppi", read.width, read.height);
  // The view count is printed for ISO and ANSI records only.
  if (format != MinutiaFormat::Xyt) std::printf(", %d finger view(s), the first shown", read.viewCount);
  std::printf(
      "\nminutiae: position, direction point (21 pixels along the stored angle), ridge type\n"
      "     #     x     y  dirX  dirY  angle  type\n");
  for (std::size_t i = 0; i < read.minutiae.size(); ++i) {
    const MinutiaPoint& m = read.minutiae[i];
    // Any type other than ending or bifurcation is listed as "other".
    const char* type = m.type == MinutiaType::Ending        ? "ridge ending"
                       : m.type == MinutiaType::Bifurcation ? "ridge bifurcation"
                                                            : "other";
    std::printf("  %4zu %5d %5d %5d %5d  %5.1f  %s\n", i, m.x, m.y, m.dirX, m.dirY, DirectionDegrees(m), type);
  }
  return true;
}

}  // namespace quorix::tool
