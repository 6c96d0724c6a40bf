// Thinning of the binary ridge image into the working image: peeling of thick ridges, one
// sequential thinning pass, then the removal of staircase corners. A binary image (0 and 255 only,
// as the Gabor stage writes) stays a bit plane through all three steps; any other image leaves
// the plane after peeling, since the two sequential steps count every nonzero byte as set.
#include "enhance/ridge_planes.h"
#include "enhance/stages.h"

namespace quorix::enhance {

void ThinRidges(const uint8_t* filtered, int32_t W, int32_t H, uint8_t* working, uint64_t* planes) {
  if (W <= 0 || H <= 0) return;
  const size_t planeWords = RidgePlaneWords(W, H);
  const RidgePlane first = MakeRidgePlane(planes, W, H);
  const RidgePlane second = MakeRidgePlane(planes + planeWords, W, H);
  const bool binary = PackRidgePlane(filtered, first);
  const RidgePlane& peeled = PeelPlanes(first, second, planes + 2 * planeWords);
  if (binary) {
    ThinningPassPlane(peeled);
    RemoveStaircasePlane(peeled);
    UnpackRidgePlane(peeled, working);
    return;
  }
  ClearDeletedPixels(filtered, peeled, working);
  ThinningPass(working, W, H, working);
  RemoveStaircase(working, W, H, working);
}

}  // namespace quorix::enhance
