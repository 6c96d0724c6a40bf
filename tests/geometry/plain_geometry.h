// Plain forms of the geometry's fast paths, written straight from their rules, for the tests and
// the fuzz targets to hold the fast paths against.
#pragma once

#include <cstdint>

#include "base/minutia.h"
#include "geometry/relations.h"

namespace quorix::test {

// The relative angle as the arctangent of the cross and dot products of p's direction with the
// vector from p to q, turned to 1..360.
int32_t PlainRelativeAngle(const Minutia& p, const Minutia& q);

// Relation building owner after owner, each list sorted by the exchange sort. The capture's nodes
// already refer to their minutiae and have no relations. False when a relation array cannot be had.
[[nodiscard]] bool PlainBuildRelations(Capture& capture);

}  // namespace quorix::test
