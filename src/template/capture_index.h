// A capture's relations, all nodes together, grouped by distance, so that the correspondence test
// can ask for one table relation "which nodes have a relation within the tolerances?" instead of
// scanning every node's list. Built per builder stage, or once for an identification capture.
#pragma once

#include <cstdint>

#include "geometry/relations.h"
#include "template/template_builder.h"

namespace quorix {

struct CaptureIndex {
  int32_t nodeCount;
  int32_t entryCount;
  int32_t* bucketStart;  // where each bucket's entries begin (buckets of distances, and one more)
  int16_t* distance;     // the entries, bucket after bucket, each array padded by one SIMD block
  int16_t* angleAtOwner;
  int16_t* angleAtTarget;
  int16_t* owner;    // node index of the relation's owner
  uint16_t* counts;  // per node: relations of the table node being offered that it matches
  int16_t* touched;  // the nodes whose count is not 0, in the order first counted
  int32_t touchedCount;
  int16_t* rows;     // per node: room for the rows a search finds
  uint32_t* stamps;  // per node: the last query that counted it
  uint32_t query;    // number of the current query
  uint8_t* block;    // the one allocation all arrays live in (owned)
};

// Indexes every relation of `capture`. False when the index cannot be allocated (nothing held).
[[nodiscard]] bool BuildCaptureIndex(CaptureIndex& index, const Capture& capture);
void ReleaseCaptureIndex(CaptureIndex& index);

// The three largest accepted differences of the correspondence test.
struct Tolerances {
  int32_t distance;
  int32_t angleAtOwner;
  int32_t angleAtTarget;
};

// FindMatchingRow for every node of an indexed capture at once: the caller offers the table's cells
// in the test's order (rows, then columns within a row), and each node keeps the first row whose
// cell it corresponds to.
struct RowSearch {
  CaptureIndex* index;
  const Capture* capture;
  Tolerances tolerances;
  int16_t* nodeRow;    // per node: its row, or -1
  int32_t unassigned;  // nodes without a row yet
};

// Starts a search: every node of the capture without a row.
RowSearch BeginRowSearch(CaptureIndex& index, const Capture& capture, const Tolerances& tolerances, int16_t* nodeRow);

// Offers the node q of a cell in row `row`: every node still without a row that corresponds to q
// takes that row. True once every node has a row (later cells cannot change anything).
bool OfferCell(RowSearch& search, const MinutiaNode& q, int16_t row);

// IdentifyFind's matching on an indexed identification capture: the Template's checks with
// ReadTemplate's codes, then the score the matching stage would give it, without loading it into
// the builder (nothing is allocated, and the builder is not touched). A negative status or 0..100.
int16_t ScoreTemplateOnIndex(const TemplateBuilder& builder, CaptureIndex& index, const Capture& capture,
                             const uint8_t* templateBytes);

struct DecodedTemplate;

// The same score for a Template already checked and decoded.
int16_t ScoreDecodedOnIndex(const Tolerances& tolerances, CaptureIndex& index, const Capture& capture,
                            const DecodedTemplate& decoded);

}  // namespace quorix
