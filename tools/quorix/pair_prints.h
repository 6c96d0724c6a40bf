// Prints for the pair matcher from files: an image (made into an FP code in the engine's mode), an
// FP code, or a finger record (the FP codes of one finger's enrollment captures, .qfr).
#pragma once

#include <string>
#include <vector>

#include "cli.h"
#include "quorix.hpp"
#include "quorix/match.hpp"

namespace quorix::tool {

inline constexpr const char* kFingerRecordExtension = ".qfr";

struct PairPrint {
  PreparedPrint print;
  // "image, 34 minutiae", "FP code, 34 minutiae", "ansi378 record, 34 minutiae" (read as an FP
  // code), "finger record of 4 captures, 120 minutiae"
  std::string what;
};

// False after reporting (as "quorix: PATH: ...") what is wrong with the file.
// An image is first resampled from `ppi` to 500 ppi (see capture_resolution.h).
bool LoadPairPrint(FingerprintEngine& engine, const std::string& path, int ppi, PairPrint& loaded);

// The FP code of an image file; false after reporting.
bool FPCodeOfImage(FingerprintEngine& engine, const std::string& path, int ppi, std::vector<uint8_t>& code);

// --matcher exact|pairs (default exact); false after reporting a bad value.
inline const OptionSpec kMatcherOption{"--matcher", nullptr, true};
bool ReadMatcherOption(const Command& command, const Arguments& arguments, bool& pairs);

// The finger record beside a Template: the same name with .qfr.
std::string FingerRecordPathFor(const std::string& templatePath);

}  // namespace quorix::tool
