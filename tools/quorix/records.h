// Template and FP code files: telling them apart, loading them with their checks, and saying in
// one sentence what is wrong with a damaged one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "quorix.hpp"

namespace quorix::tool {

inline constexpr const char* kFPCodeExtension = ".fpc";
inline constexpr const char* kTemplateExtension = ".tpl";

enum class RecordKind { Template, FPCode, Unknown };

// From the header first (an FP code's length field counts the whole file, a Template's says 816),
// then from the name's extension for records too damaged to tell.
RecordKind GuessRecordKind(const std::string& path, std::span<const uint8_t> bytes);

// What is wrong with an inspected record, or "" when nothing is.
std::string TemplateProblem(const Result<TemplateInfo>& inspected);
std::string FPCodeProblem(const Result<FPCodeInfo>& inspected);

// Reads a Template file and checks it as the matcher will; false after `error` says what is wrong.
bool LoadTemplateFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// A library failure while processing an image or record, as a sentence.
std::string ProcessingProblem(Status status);

std::string Hex32(uint32_t value);

}  // namespace quorix::tool
