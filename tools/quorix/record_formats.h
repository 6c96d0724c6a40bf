// The interchange formats in the tool: the --format/--to/--dpi/--size options, file extensions, and
// standard records (ISO, ANSI, .xyt) given where an FP code is taken, recognised by their content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli.h"
#include "quorix/formats.hpp"

namespace quorix::tool {

inline constexpr const char* kFormatNames = "fpc, iso19794-2, ansi378 or xyt";

// ".fpc", ".iso", ".ansi", ".xyt".
const char* FormatExtension(MinutiaFormat format);

// The format named by option `name` (default `fallback` when absent); false after a usage error.
bool ReadFormatOption(const Command& command, const Arguments& arguments, const char* name, MinutiaFormat fallback,
                      MinutiaFormat& format);
// --dpi (default 500) for a record of `format`; false after a usage error, also when the format
// states no resolution.
bool ReadDpiOption(const Command& command, const Arguments& arguments, MinutiaFormat format, int32_t& dpi);
// --size WxH (default 0x0: not given); false after a usage error.
bool ReadSizeOption(const Command& command, const Arguments& arguments, int32_t& width, int32_t& height);

// When `bytes` hold an ISO/IEC 19794-2, ANSI INCITS 378 or .xyt record, replaces them by the FP code
// of its minutiae (first finger view) and notes it; other content is left alone. `convertedFrom`
// receives the standard format read, or MinutiaFormat::Unknown when nothing was converted. False
// after reporting why a standard record cannot be read.
bool StandardRecordAsFPCode(const std::string& path, std::vector<uint8_t>& bytes, MinutiaFormat& convertedFrom);

// Reads a file given as a print or a minutiae record: its bytes, a standard record already turned
// into an FP code (its format in `convertedFrom` when given). False after reporting why it could not.
bool ReadPrintOrRecord(const std::string& path, std::vector<uint8_t>& bytes, MinutiaFormat* convertedFrom = nullptr);

// Shows a standard record (its format, image size, views and minutiae with ridge types) when
// `bytes` hold one, and sets `shown`; false after reporting why it cannot be read.
bool InspectStandardRecord(const std::string& path, const std::vector<uint8_t>& bytes, bool& shown);

inline const OptionSpec kDpiOption{"--dpi", nullptr, true};
inline const OptionSpec kSizeOption{"--size", nullptr, true};

}  // namespace quorix::tool
