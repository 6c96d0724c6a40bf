// The 825-byte Template record: its checks, its inspectors, loading it into a builder, handing a
// written one to the caller.
#pragma once

#include <cstdint>

#include "base/crc32.h"
#include "base/record_layout.h"
#include "template/template_builder.h"

namespace quorix {

// Results of the inspectors: a length or mean score, or a negative status (they do not touch any
// engine; the caller stores failures).
int16_t CheckedTemplateLength(const uint8_t* templateBytes);
int16_t CheckedTemplateQuality(const uint8_t* templateBytes);

// Validates a Template and loads it into the builder as column 0. 0 or a negative status.
int16_t ReadTemplate(TemplateBuilder& builder, const uint8_t* templateBytes);

// Copies the Template held in the builder's output buffer (bodyLength + 9 bytes) to `destination`.
void CopyTemplate(const TemplateBuilder& builder, uint8_t* destination);

}  // namespace quorix
