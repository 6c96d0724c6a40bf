// The records the library makes for a set of prints, one tab-separated line each, in an order and
// form that do not depend on the platform: two builds that compute the same bytes write the same
// file.
//
//   fpcode   MODE PRINT CreateFPCode-result FP-code-hex
//   template MODE FINGER CreateTemplate-results(comma-separated) Template-hex|- length quality
//   verify   MODE FINGER PROBE Verify-score VerifyFPCode-score
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "host_fpu.h"
#include "host_library.h"
#include "print_files.h"

namespace quorix::host {

// The FP code of one print (empty on a failure) and CreateFPCode's result.
std::vector<uint8_t> MakeFPCode(const Library& library, const Print& print, int16_t& result);

// One processing mode: the FP code of every print; one enrollment per finger, its impressions fed
// in list order until the answer is 1; then, for each finger enrolled, Verify and VerifyFPCode of
// its first impression not used by the enrollment and of the next finger's first impression. Each
// group of calls runs in the floating-point state `fpu` sets.
void WriteRecords(const Library& library, int16_t mode, const std::vector<Print>& prints, FpuPlan& fpu, FILE* out);

}  // namespace quorix::host
