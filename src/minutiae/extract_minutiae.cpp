// The extraction sequence: from the thinned ridge skeleton (255 on 0) to the capture's minutiae.
// Each step works in place on the table's image and sees what the step before it left; the image
// ends up labelled (see extraction.h) and the table holds the accepted minutiae in raster order.
#include "minutiae/extraction.h"
#include "minutiae/minutia_table.h"

namespace quorix {

bool ExtractMinutiae(MinutiaTable& table) {
  // Too small for the edge bands: nothing is read or written, no minutia is found.
  if (table.width < kMinimumExtractionSide || table.height < kMinimumExtractionSide) return true;

  TrimEdges(table.image, table.width, table.height);
  RemoveCorners(table.image, table.width, table.height);
  RemoveFourNeighbourPixels(table.image, table.width, table.height);
  MarkEdgeEnds(table.image, table.width, table.height);
  MarkCandidates(table.image, table.width, table.height);
  return DetectMinutiae(table);
}

}  // namespace quorix
