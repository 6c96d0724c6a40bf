// The 825-byte Template record: its checks, its inspectors, loading it into a builder, handing a
// written one to the caller. Also the CRC-32 shared with the FP code.
#pragma once

#include <cstdint>

#include "template/template_builder.h"

namespace quorix {

constexpr int32_t kTemplateHeaderSize = 9;
constexpr int32_t kTemplateEntryCount = 12;
constexpr int32_t kTemplateEntrySize = 68;
constexpr int32_t kTemplateBodySize = kTemplateEntryCount * kTemplateEntrySize;  // 816
constexpr int32_t kTemplateSize = kTemplateHeaderSize + kTemplateBodySize;         // 825

// Reflected CRC-32 (polynomial 0xEDB88320) without final inversion. Only the low 16 bits of
// `length` count.
uint32_t Crc32(const uint8_t* bytes, int32_t length, uint32_t start);

// Results of the inspectors: a length or mean score, or a negative status (they do not touch any
// engine; the caller stores failures).
int16_t CheckedTemplateLength(const uint8_t* templateBytes);
int16_t CheckedTemplateQuality(const uint8_t* templateBytes);

// Validates a Template and loads it into the builder as column 0. 0 or a negative status.
int16_t ReadTemplate(TemplateBuilder& builder, const uint8_t* templateBytes);

// Copies the Template held in the builder's output buffer (bodyLength + 9 bytes) to `destination`.
void CopyTemplate(const TemplateBuilder& builder, uint8_t* destination);

}  // namespace quorix
