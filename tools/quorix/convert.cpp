// quorix convert: one minutiae record as another format (FP code, ISO/IEC 19794-2, ANSI INCITS 378,
// NIST .xyt), the input's format recognised by its content.
#include <cstdio>
#include <string>

#include "commands.h"
#include "distinct_outputs.h"
#include "file_io.h"
#include "image_io.h"
#include "record_formats.h"

namespace quorix::tool {

namespace {

// The order matters: options first, then the output-versus-input check, then reading and import,
// and only then conversion and the write. A failure at any step ends the command with kExitError
// before the output file is touched.
int RunConvert(const Command& command, const Arguments& arguments) {
  if (arguments.positionals.size() != 2) return UsageError(command, "give an INPUT record and an OUTPUT file");
  MinutiaFormat to = MinutiaFormat::Unknown;
  MinutiaFormat from = MinutiaFormat::Unknown;
  ImportSettings reading;
  ExportSettings writing;
  // Presence is checked first so that a missing --to gets a message listing the format names;
  // --from may stay Unknown, which leaves recognition to the content.
  if (!arguments.Has("--to")) return UsageError(command, std::string("--to FORMAT is needed: ") + kFormatNames);
  // The chain short-circuits, so the first option that fails stops the others from being read.
  if (!ReadFormatOption(command, arguments, "--to", MinutiaFormat::Unknown, to) ||
      !ReadFormatOption(command, arguments, "--from", MinutiaFormat::Unknown, from) ||
      !ReadDpiOption(command, arguments, to, writing.dpi) ||
      !ReadSizeOption(command, arguments, reading.width, reading.height)) {
    return kExitError;
  }
  reading.format = from;
  if (const std::string* view = arguments.Value("--view")) {
    int64_t number = 0;
    // The view number must fit 0 to 255; "--view 3" reads the fourth finger view.
    if (!ParseInteger(*view, 0, 255, number)) return UsageError(command, "--view takes 0 to 255, not '" + *view + "'");
    reading.view = static_cast<int32_t>(number);
  }
  const std::string& input = arguments.positionals[0];
  const std::string& output = arguments.positionals[1];
  // This runs before any reading, so an OUTPUT that names the INPUT, even through another spelling
  // or a link, is refused before anything is written.
  if (!CheckDistinctOutputs({input}, {output})) return kExitError;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(input, bytes, error)) {
    ReportError(input, error);
    return kExitError;
  }
  const ImportedRecord read = ImportMinutiae(bytes, reading);
  // This is tested before read.ok(), so an FP code without --size gets this specific advice
  // whether or not the import itself failed.
  if (read.format == MinutiaFormat::FPCode && reading.width == 0) {
    ReportError(input, "an FP code stores no image size: give it with --size WIDTHxHEIGHT");
    return kExitError;
  }
  if (!read.ok()) {
    // The hint that the file is an image appears only when no record format was recognised and the
    // bytes look like an image; otherwise the importer's own message is shown.
    const bool image = read.format == MinutiaFormat::Unknown && LooksLikeImage(input, bytes);
    ReportError(input,
                image ? "this is an image: 'quorix extract --format FORMAT -o DIR' writes its minutiae" : read.message);
    return kExitError;
  }
  // The ridge types go back out as they came in, and a record at another --dpi than 500 holds the
  // positions scaled to it.
  const RecordBytes written = ConvertRecord(bytes, to, reading, writing);
  if (!written.ok()) {
    ReportError(output, "cannot write " + std::string(FormatName(to)) + ": " + written.message);
    return kExitError;
  }
  // The output is written atomically, so a failed write does not leave a half-written OUTPUT.
  if (!WriteFileAtomically(output, written.bytes, error)) {
    ReportError(output, error);
    return kExitError;
  }
  std::printf("%s (%s, %zu minutiae, %dx%d) -> %s (%s, %zu bytes)\n", input.c_str(), FormatName(read.format),
              read.minutiae.size(), read.width, read.height, output.c_str(), FormatName(to), written.bytes.size());
  return kExitOk;
}

}  // namespace

// kSizeOption and kDpiOption are shared option descriptions; --view, --to and --from are defined
// here.
const Command kConvertCommand{
    "convert",
    "convert a minutiae record between FP code, ISO 19794-2, ANSI 378 and .xyt",
    "quorix convert INPUT OUTPUT --to FORMAT [--from FORMAT] [--view N] [--size WxH] [--dpi N]",
    "Reads INPUT, a minutiae record whose format is recognised by its content: an FP code (.fpc),\n"
    "an ISO/IEC 19794-2:2005 or ANSI INCITS 378-2004 finger minutiae record, or NIST .xyt text,\n"
    "and writes its minutiae to OUTPUT in FORMAT (fpc, iso19794-2, ansi378 or xyt). A standard\n"
    "record's first finger view is read unless --view chooses another; records at another\n"
    "resolution than 500 ppi are scaled to it. FP codes and .xyt carry no image size: give it\n"
    "with --size (needed for an FP code; a .xyt file without it gets the smallest that fits).\n"
    "Types go through unchanged where both formats have them; an FP code has none.\n",
    "  --to FORMAT    the format to write\n"
    "  --from FORMAT  read INPUT as this format instead of recognising it\n"
    "  --view N       the finger view to read (from 0)\n"
    "  --size WxH     the image size, for an FP code or .xyt input\n"
    "  --dpi N        write an ISO or ANSI record at this resolution, positions scaled to it\n"
    "                 (default 500)\n",
    "  quorix convert 101_1.iso 101_1.xyt --to xyt\n"
    "  quorix convert codes/101_1.fpc 101_1.iso --to iso19794-2 --size 388x374\n",
    {{"--to", nullptr, true}, {"--from", nullptr, true}, {"--view", nullptr, true}, kSizeOption, kDpiOption},
    RunConvert,
};

}  // namespace quorix::tool
