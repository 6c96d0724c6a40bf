// A probe for gallery searches: an image processed once (as IdentifyInit does) or an FP code read
// back (as VerifyFPCode does), kept with its engine, and its relations laid out for scoring.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "gallery/probe_index.h"

namespace quorix::gallery {

struct GalleryProbe {
  Engine engine;     // made the probe's capture and holds it
  bool ready;        // the capture exists and its layout is built
  bool indexed;      // false: the probe is scored through the capture index (very large probes)
  ProbeIndex index;  // when indexed
};

// Every probe starts here, and may be prepared again any number of times.
void InitGalleryProbe(GalleryProbe& probe, int16_t mode);
// Releases the capture, its layout and the engine; the probe can be initialised again.
void ReleaseGalleryProbe(GalleryProbe& probe);

// An image of width x height pixels, processed as IdentifyInit processes it in the probe's mode.
// 0, or IdentifyInit's failure status (-1 also for sizes outside 1..32767).
int16_t PrepareImageProbe(GalleryProbe& probe, const uint8_t* image, int32_t width, int32_t height);

// An FP code, checked and read back as VerifyFPCode reads it (-5, -4, -3 for a damaged one, -1
// when memory runs out). The caller makes sure the record's bytes are all there.
int16_t PrepareFPCodeProbe(GalleryProbe& probe, const uint8_t* fpCode);

// Forgets the prepared capture's layout: the probe scores nothing until prepared again.
void DropPreparedProbe(GalleryProbe& probe);

// The probe's capture (valid while the probe is ready).
const Capture& ProbeCapture(const GalleryProbe& probe);

}  // namespace quorix::gallery
