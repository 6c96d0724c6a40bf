// A capture's relations, all nodes together, grouped into cells of a grid over their three values,
// so that the correspondence test can ask for one table relation "which nodes have a relation within
// the tolerances?" instead of scanning every node's list. Built per builder stage, or once for an
// identification capture. Prints of a real finger are cut by distance alone; captures of hundreds
// or thousands of minutiae (noise, hostile images) by all three values, which keeps each question
// to the few relations near it: without that, the test grows with the fourth power of the count.
#pragma once

#include <cstdint>

#include "geometry/relations.h"
#include "template/template_builder.h"

namespace quorix {

// The cells along each value (distance, angle at owner, angle at target): value v lies in cell
// clamp((v - origin) >> shift, 0, cells - 1). Any geometry gives the same answers; it only decides
// how many relations a question looks at.
struct IndexGeometry {
  int32_t origin[3];
  int32_t shift[3];
  int32_t cells[3];
};

struct CaptureIndex {
  int32_t nodeCount;
  int32_t entryCount;
  int32_t fewestRelations;  // the smallest relation count of the capture's nodes, at least 1
  IndexGeometry geometry;
  int32_t* bucketStart;  // where each cell's entries begin (cells in value order, and one more)
  int16_t* distance;     // the entries, bucket after bucket, each array padded by one SIMD block
  int16_t* angleAtOwner;
  int16_t* angleAtTarget;
  int16_t* owner;    // node index of the relation's owner
  uint16_t* counts;  // per node: relations of the table node being offered that it matches
  int16_t* touched;  // the nodes whose count is not 0, in the order first counted
  int32_t touchedCount;
  int16_t* rows;      // per node: room for the rows a search finds
  uint32_t* stamps;   // per node: the last query that counted it
  uint32_t query;     // number of the current query
  uint16_t maxCount;  // the largest count of the table node being offered
  uint8_t* block;     // the one allocation all arrays live in (owned)
};

// How the index cuts the relations: by the capture's size (what the library uses), or one way
// whatever the size (for comparing the two).
enum class IndexCut { BySize, DistanceOnly, AllValues };

// Indexes every relation of `capture`. False when the index cannot be allocated (nothing held).
[[nodiscard]] bool BuildCaptureIndex(CaptureIndex& index, const Capture& capture, IndexCut cut = IndexCut::BySize);
void ReleaseCaptureIndex(CaptureIndex& index);

// The three largest accepted differences of the correspondence test.
struct Tolerances {
  int32_t distance;
  int32_t angleAtOwner;
  int32_t angleAtTarget;
};

// The correspondence test for every node of an indexed capture at once: the caller offers the
// table's cells in the test's order (rows, then columns within a row), and each node keeps the first
// row whose cell it corresponds to.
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
