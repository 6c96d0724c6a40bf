// Preparing a probe: the engine makes the capture exactly as the identification and FP code exports
// do, then its relations are laid out once for every Template of the search.
#include "gallery/gallery_probe.h"

#include "engine/capture_pipeline.h"
#include "engine/export_sequences.h"
#include "engine/fp_code.h"

namespace quorix::gallery {
namespace {

// An FP code needs no image, but the engine is reset for one: the smallest there is.
constexpr int32_t kFPCodeImageSide = 1;

Tolerances MatchingTolerances() {
  TemplateBuilder builder;  // holds nothing until a capture is handed to it
  InitTemplateBuilder(builder);
  return Tolerances{builder.distanceTolerance, builder.angleAtOwnerTolerance, builder.angleAtTargetTolerance};
}

void DropLayout(GalleryProbe& probe) {
  ReleaseProbeIndex(probe.index);
  probe.ready = false;
  probe.indexed = false;
}

int16_t LayOut(GalleryProbe& probe) {
  const int16_t built = BuildProbeIndex(probe.index, ProbeCapture(probe), MatchingTolerances());
  if (built < 0) return StatusNoMemory;
  probe.indexed = built == kProbeIndexed;
  probe.ready = true;
  return StatusOk;
}

}  // namespace

void InitGalleryProbe(GalleryProbe& probe, int16_t mode) {
  probe = GalleryProbe{};
  InitEngine(probe.engine, mode);
}

void ReleaseGalleryProbe(GalleryProbe& probe) {
  DropLayout(probe);
  ReleaseEngine(probe.engine);
}

int16_t PrepareImageProbe(GalleryProbe& probe, const uint8_t* image, int32_t width, int32_t height) {
  DropLayout(probe);
  const int16_t status = IdentifyInit(probe.engine, image, width, height);
  if (status != StatusOk) return status;
  if (!HasReadyCapture(probe.engine)) return StatusNoMemory;
  return LayOut(probe);
}

int16_t PrepareFPCodeProbe(GalleryProbe& probe, const uint8_t* fpCode) {
  DropLayout(probe);
  if (!ResetForImage(probe.engine, kFPCodeImageSide, kFPCodeImageSide)) return probe.engine.status;
  const int16_t status = ReadFPCode(probe.engine, fpCode, StageNone);
  if (status != StatusOk) return status;
  if (!HasReadyCapture(probe.engine)) return StatusNoMemory;
  return LayOut(probe);
}

void DropPreparedProbe(GalleryProbe& probe) { DropLayout(probe); }

const Capture& ProbeCapture(const GalleryProbe& probe) { return probe.engine.captures[probe.engine.currentCapture]; }

}  // namespace quorix::gallery
