/*
 * Routes each format to its own reader, size function or writer, choosing the ISO or ANSI layout
 * for the two finger minutiae records. Import detects the format from the content only when the
 * caller leaves it Unknown, and it reports in facts the format used.
 */
#include "formats/record_exchange.h"

#include "base/record_layout.h"
#include "formats/fp_code_minutiae.h"
#include "formats/xyt_text.h"

namespace quorix {

bool ImportMinutiae(const uint8_t* bytes, int64_t size, const ImportOptions& options, MinutiaSet& set,
                    ImportFacts& facts, FormatProblem& problem) {
  facts = ImportFacts{};
  // A format given by the caller is used as is, so a mislabelled record is refused by that
  // format's reader rather than detected anew.
  facts.format = options.format == RecordFormat::Unknown ? DetectRecordFormat(bytes, size) : options.format;
  switch (facts.format) {
    case RecordFormat::FPCode: return ReadFPCodeMinutiae(bytes, size, options.width, options.height, set, problem);
    case RecordFormat::Iso19794_2: return ReadFmr(kIsoLayout, bytes, size, options.view, set, facts.fmr, problem);
    case RecordFormat::Ansi378: return ReadFmr(kAnsiLayout, bytes, size, options.view, set, facts.fmr, problem);
    case RecordFormat::Xyt:
      // .xyt text is read with at most as many minutiae as an FP code can hold.
      return ReadXyt(bytes, size, options.width, options.height, kFPCodeMaxMinutiae, set, problem);
    case RecordFormat::Unknown: break;
  }
  // Reached when detection finds no format; facts.format then stays Unknown.
  return Refuse(problem, FormatBadRecord,
                "not a minutiae record: neither an FP code, an ISO/IEC 19794-2 or ANSI INCITS 378 record (\"FMR\") "
                "nor .xyt text");
}

int64_t ExportedSize(const MinutiaSet& set, RecordFormat format) {
  switch (format) {
    case RecordFormat::FPCode: return FPCodeSize(set.count);
    case RecordFormat::Iso19794_2: return FmrRecordSize(kIsoLayout, set.count);
    case RecordFormat::Ansi378: return FmrRecordSize(kAnsiLayout, set.count);
    case RecordFormat::Xyt: return XytTextSize(set);
    case RecordFormat::Unknown: break;
  }
  // Unknown takes no bytes, as it has no writer.
  return 0;
}

bool ExportMinutiae(const MinutiaSet& set, RecordFormat format, const FmrWriteOptions& options, uint8_t* out,
                    int64_t capacity, FormatProblem& problem) {
  switch (format) {
    case RecordFormat::FPCode: return WriteFPCodeMinutiae(set, out, capacity, problem);
    case RecordFormat::Iso19794_2: return WriteFmr(kIsoLayout, set, options, out, capacity, problem);
    case RecordFormat::Ansi378: return WriteFmr(kAnsiLayout, set, options, out, capacity, problem);
    case RecordFormat::Xyt: return WriteXyt(set, reinterpret_cast<char*>(out), capacity, problem);
    case RecordFormat::Unknown: break;
  }
  return Refuse(problem, FormatCannotHold, "no format chosen to write");
}

}  // namespace quorix
