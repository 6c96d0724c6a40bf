// The enhancement's fast paths against their plain forms (the tests' reference, written straight
// from the rules) on arbitrary small images and block fields: Gabor filtering with binarization,
// and the peeling sweeps of the thinning. Sizes 1..100 reach every way a block or a bit plane can
// meet an image edge; frequencies may lie outside the valid range as the stages' -1 does, and
// beyond. Any difference is a finding.
// Input: width, height, then per block mask, orientation and two frequency bytes, then pixels.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "enhance/plain_forms.h"
#include "enhance/stages.h"
#include "enhance/working_set.h"
#include "fuzz_support.h"
#include "engine/engine.h"

namespace {

using namespace quorix;

constexpr int32_t kMaxSide = 100;
constexpr int32_t kFrequencyRange = 400;  // -1 .. 398: beyond the valid 41..341 on both sides

// The next input byte, or 0 past the end.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Next() { return at < size ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const int32_t width = 1 + in.Next() % kMaxSide;
  const int32_t height = 1 + in.Next() % kMaxSide;
  WorkingSet set{};
  const bool allocated =
      AllocateWorkingSet(set, kLoadMode, width, height, quorix::kBlockSize, SegmentationThresholdForMode(kLoadMode));
  fuzz::Require(allocated, "working set of a small image");
  const int32_t blocks = (width / quorix::kBlockSize) * (height / quorix::kBlockSize);
  for (int32_t b = 0; b < blocks; ++b) {
    set.blockMask[b] = in.Next() < 64 ? 0 : 1;
    set.orientationField[b] = in.Next() % 181 - 90;
    const int32_t frequency = in.Next() | (in.Next() << 8);
    set.frequencyField[b] = frequency % kFrequencyRange - 1;
  }
  std::vector<uint8_t> image(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (uint8_t& pixel : image) pixel = in.Next();

  const enhance::GaborScratch scratch{set.scratch.gaborResponses, set.scratch.blockOrder};
  enhance::GaborBinarize(image.data(), set.filteredImage, set.orientationField, set.frequencyField, set.blockMask,
                         quorix::kBlockSize, width, height, scratch);
  std::vector<uint8_t> plain(image.size());
  test::PlainGaborBinarize(image.data(), plain.data(), set.orientationField, set.frequencyField, set.blockMask,
                           quorix::kBlockSize, width, height);
  fuzz::Require(std::equal(plain.begin(), plain.end(), set.filteredImage), "Gabor fast path as its plain form");

  // The pixels as a binary ridge image, peeled both ways.
  std::vector<uint8_t> ridges(image.size());
  for (size_t i = 0; i < image.size(); ++i) ridges[i] = image[i] >= 128 ? 255 : 0;
  std::vector<uint8_t> fast(image.size());
  enhance::PeelRidges(ridges.data(), width, height, fast.data(), set.scratch.peelPlanes);
  test::PlainPeelRidges(ridges.data(), width, height, plain.data());
  fuzz::Require(fast == plain, "peeling fast path as its plain form");

  ReleaseWorkingSet(set);
  return 0;
}
