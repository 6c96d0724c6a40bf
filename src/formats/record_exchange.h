// One door for every format: read any of them into a minutia set, write a set as any of them.
#pragma once

#include <cstdint>

#include "formats/fmr_reader.h"
#include "formats/fmr_writer.h"
#include "formats/format_problem.h"
#include "formats/minutia_set.h"
#include "formats/record_format.h"

namespace quorix {

struct ImportOptions {
  RecordFormat format;  // Unknown: detected from the content
  int32_t view;         // finger view of a standard record, from 0
  int32_t width;        // image size for the formats that store none (FP code, .xyt); 0 when not known
  int32_t height;
};

struct ImportFacts {
  RecordFormat format;  // the format read
  FmrFacts fmr;         // what a finger minutiae record said (zeros for the other formats)
};

// Reads `bytes` into `set`. False with a problem naming the field at fault.
bool ImportMinutiae(const uint8_t* bytes, int64_t size, const ImportOptions& options, MinutiaSet& set,
                    ImportFacts& facts, FormatProblem& problem);

// Bytes the record of `set` takes in `format`.
int64_t ExportedSize(const MinutiaSet& set, RecordFormat format);

// Writes `set` in `format` into `out` (room for `capacity` bytes; ExportedSize of them are used).
bool ExportMinutiae(const MinutiaSet& set, RecordFormat format, const FmrWriteOptions& options, uint8_t* out,
                    int64_t capacity, FormatProblem& problem);

}  // namespace quorix
