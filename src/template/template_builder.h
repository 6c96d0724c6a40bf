// The TemplateBuilder: the correspondence table of minutiae (rows) across captures (columns),
// which enrollment consolidates into a Template and matching scores against a loaded Template.
#pragma once

#include <cstdint>

#include "geometry/relations.h"
#include "minutiae/minutia_table.h"

namespace quorix {

// What the TemplateBuilder does with a capture handed to it.
enum Stage : int16_t {
  StageLoad = 0,    // a Template just loaded becomes column 0
  StageEnroll = 1,  // add the capture to an enrollment
  StageMatch = 2,   // score the capture against the loaded Template
  StageNone = 3,    // leave the builder untouched
};

constexpr int32_t kTemplateOutputCapacity = 1000;

struct TemplateBuilder {
  int16_t distanceTolerance;
  int16_t angleAtOwnerTolerance;
  int16_t angleAtTargetTolerance;
  // First work array, in two roles one after the other (NodeRows and RowScores in
  // builder_internal.h): the row found for each node of the capture being placed, then the score of
  // each row during selection and writing. Both fit, since the array grows with every capture.
  int16_t* rowWork;
  int16_t* rowHits;  // during selection: number of columns in which each row has a node
  int16_t workCapacity;
  uint8_t outputBuffer[kTemplateOutputCapacity];  // the last Template written, header first
  int16_t outputLength;                           // its body length
  Minutia* templateMinutiae;                      // the 12 minutiae of a loaded Template
  Capture templateCapture;                        // their nodes and relations, owned here
  MinutiaNode*** table;  // rowCount rows, each an owned array of columnCount cells (or none yet)
  bool tableExists;      // the table exists from the first capture on, even with no rows
  int16_t rowCount;
  int16_t columnCount;
};

// Prepares a freshly allocated builder: tolerances 9, no table, no work arrays.
void InitTemplateBuilder(TemplateBuilder& builder);

// Releases everything the builder holds but keeps the tolerances and the output buffer.
void ClearTemplateBuilder(TemplateBuilder& builder);

constexpr int16_t kStageTemplateWritten = 1;  // RunBuilderStage's result when enrollment wrote a Template
constexpr int16_t kStageNoMemory = -1;        // the engine passes it on as the no-memory status

// Hands one capture to the builder. 0; kStageTemplateWritten when enrollment wrote a Template; a
// score 0..100 for StageMatch; kStageNoMemory when memory runs out.
int16_t RunBuilderStage(TemplateBuilder& builder, Capture& capture, Stage stage);

}  // namespace quorix
