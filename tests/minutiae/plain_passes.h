// Plain forms of the extraction passes that test 16 pixels at once: each a raster loop over every
// interior pixel with the rule written out, for the tests to hold the fast passes against.
#pragma once

#include <cstdint>

#include "minutiae/minutia_table.h"

namespace quorix::test {

void PlainRemoveCorners(uint8_t* image, int32_t width, int32_t height);
void PlainRemoveFourNeighbourPixels(uint8_t* image, int32_t width, int32_t height);
void PlainMarkEdgeEnds(uint8_t* image, int32_t width, int32_t height);
void PlainMarkCandidates(uint8_t* image, int32_t width, int32_t height);
// Every interior pixel in raster order, handed to CheckEnding or CheckBifurcation by its label.
// False when an accepted minutia could not be recorded.
[[nodiscard]] bool PlainDetectMinutiae(MinutiaTable& table);

}  // namespace quorix::test
