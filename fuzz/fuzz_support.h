// What the fuzz targets and the seed maker share: the shared prints and conformance records beside
// the repository (with synthetic stand-ins where they are absent), record sealing, and the check
// that turns a broken promise of the library into a crash the fuzzer reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/record_layout.h"
#include "quorix/quorix.h"
#include "support/shared_data.h"

namespace quorix::fuzz {

// The shared data through the tests' own readers, so that a seed and a test read a file alike.
using Image = quorix::test::GreyImage;
using quorix::test::FromHex;
using quorix::test::ReadTsv;
using quorix::test::SharedDir;

constexpr int32_t kTemplateSize = quorix::kTemplateSize;
constexpr int32_t kHeaderSize = kRecordHeaderSize;  // both records
constexpr int32_t kFPCodeRecordSize = kFPCodeMinutiaSize;

// A ridge pattern of the given size: parallel stripes bent by a slow wave, period about 8 pixels.
Image SyntheticRidges(int32_t width, int32_t height);

// A real print of the shared data where present, otherwise synthetic ridges of the same size.
Image PrintOrRidges(const std::string& set, const std::string& name);

// A Template that passes every check: the first completed conformance Template of `set` in
// mode 2, or a synthetic one when the data is absent.
std::vector<uint8_t> SoundTemplate(const std::string& set);

// Puts the CRC a reader expects into a Template (over its claimed body length, which must not
// exceed 816) and into an FP code (over its claimed totalLength, which the buffer must hold).
void SealTemplate(uint8_t* templateBytes);
void SealFPCode(uint8_t* fpCode);

// Makes `code` (header and all) a well-formed FP code of `count` minutiae: kind 1, the buffer's
// size as its totalLength, the count, and the CRC over them.
void SealWholeFPCode(std::vector<uint8_t>& code, size_t count);

// The scores a Template of twelve entries can give: 0, 8, 16, ..., 100.
bool IsScore(int32_t value);

// A file of this process's own for a target that hands its input over as a file: in /dev/shm where
// there is one (no disk in the loop), else in the temporary folder. The name ends in `suffix`.
std::string ScratchFile(const std::string& name, const std::string& suffix = "");

// Writes the bytes as the whole of the file; false when that fails.
bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);

// Aborts with a message when a promise of the library is broken: the fuzzer reports it as a crash
// and keeps the input.
void Require(bool condition, const char* what);

// Requires `status` to be one the SDK's C API defines: success or one of its failures.
void RequireStatus(quorix_status status, const char* what);

}  // namespace quorix::fuzz
