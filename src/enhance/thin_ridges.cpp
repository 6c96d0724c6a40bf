// Thinning of the binary ridge image into the working image: peeling of thick ridges, one
// sequential thinning pass, then the removal of staircase corners.
#include "enhance/stages.h"

namespace quorix::enhance {

void ThinRidges(const uint8_t* filtered, int32_t W, int32_t H, uint8_t* working, uint8_t* first, uint8_t* second,
                uint8_t* marks) {
  PeelRidges(filtered, W, H, first, second, marks);
  // The frozen copy is done with; its buffer takes the thinned image.
  ThinningPass(first, W, H, second);
  RemoveStaircase(second, W, H, working);
}

}  // namespace quorix::enhance
