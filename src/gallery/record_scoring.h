// Scoring one gallery record against a prepared probe: the score IdentifyFind (image probe) or
// VerifyFPCode (FP code probe) gives the same Template. Each worker of a search owns one scratch.
#pragma once

#include <cstdint>

#include "gallery/gallery_record.h"
#include "gallery/packed_record.h"
#include "gallery/probe_index.h"
#include "template/capture_index.h"

namespace quorix::gallery {

// What scoring reads of a probe: its capture, and its layout when it has one.
struct ScoredProbe {
  const Capture* capture;
  const ProbeIndex* index;  // tolerances always; the layout when `indexed`
  bool indexed;             // false: scored through a capture index of the capture
};

struct ScoringScratch {
  uint8_t* counts;   // per node: relations of the current row it matched
  uint32_t* stamps;  // per node: the last question that counted it
  int16_t* touched;  // the nodes counted for the current row
  int16_t* assignedList;
  uint8_t* assigned;  // per node: it has its row
  uint32_t question;
  uint8_t* block;         // the one allocation of the arrays above (owned)
  CaptureIndex fallback;  // for probes without a layout
};

// 0, or -1 when memory runs out (nothing held).
int16_t InitScoringScratch(ScoringScratch& scratch, const ScoredProbe& probe);
void ReleaseScoringScratch(ScoringScratch& scratch);

// The record's score, 0..100. With floor > 0 the scoring may stop as soon as the score is certain
// to stay below floor; the result is then some value below floor. With floor 0 it is always exact.
int16_t ScoreRecord(const ScoredProbe& probe, const GalleryRecord& record, ScoringScratch& scratch, int16_t floor);
int16_t ScoreRecord(const ScoredProbe& probe, const PackedRecord& record, ScoringScratch& scratch, int16_t floor);

}  // namespace quorix::gallery
