// The correspondence test in its plainest form, the reference for the library's indexed search:
// every relation of the table node against the placed node's relations in order, cell after cell,
// with no index, no sorting assumed and no early stop.
#pragma once

#include <cstdint>
#include <vector>

#include "template/builder_internal.h"

namespace quorix::test {

// Relations of q (a table node) that find a relation of s within the builder's three tolerances.
int32_t PlainCountMatches(const TemplateBuilder& builder, const MinutiaNode& q, const MinutiaNode& s);

// The first row (then column) whose node s corresponds to, or -1.
int16_t PlainFindMatchingRow(const TemplateBuilder& builder, const MinutiaNode& s);

// PlainFindMatchingRow for every node of the capture.
std::vector<int16_t> PlainFindMatchingRows(const TemplateBuilder& builder, const Capture& capture);

}  // namespace quorix::test
