// The TemplateBuilder's inner steps, for the template subsystem and its tests: table growth,
// placement, the correspondence test, selection, writing, and loading and scoring a Template.
// The engine uses only template_builder.h and template_format.h.
#pragma once

#include <cstdint>

#include "base/record_layout.h"
#include "base/status.h"
#include "base/byte_fields.h"
#include "base/integer_width.h"
#include "template/template_builder.h"
#include "template/template_format.h"

namespace quorix {

constexpr int32_t kMaxTableCount = 32767;                  // rows, columns and work entries are 16-bit counts
constexpr int32_t kTripleCount = kTemplateEntryCount - 1;  // each entry relates to the other eleven
constexpr int32_t kPercent = 100;

// A Template's values as the reader decodes them, in Template order.
struct TemplateTriple {
  int16_t distance;
  int16_t angleAtOwner;
  int16_t angleAtTarget;
};

struct DecodedTemplate {
  uint8_t type[kTemplateEntryCount];
  TemplateTriple triples[kTemplateEntryCount][kTripleCount];
};

// --- Template checks (template_checks.cpp) ---

// The codes one reader gives for the two header tests; they differ between the readers.
struct TemplateCheckCodes {
  int16_t badKind;
  int16_t badCount;
  bool requireFullBody;  // a body shorter than 816 bytes is rejected before its CRC is taken
};

constexpr TemplateCheckCodes kLengthInspectorCodes{StatusBadCount, StatusBadKind, false};  // exchanged
constexpr TemplateCheckCodes kQualityInspectorCodes{StatusBadKind, StatusBadCount, false};
constexpr TemplateCheckCodes kReaderCodes{StatusBadKind, StatusBadCount, true};

// Kind, entry count, body length, CRC, in that order: 0 when all pass, else the first failure's code.
int16_t CheckTemplate(const uint8_t* templateBytes, const TemplateCheckCodes& codes);

// --- Table growth (builder_growth.cpp) ---

// Grows (or creates) the table to n rows; the new rows have no cells yet. False when memory runs
// out or n is no 16-bit count.
[[nodiscard]] bool SetRowCount(TemplateBuilder& builder, int32_t n);
// Gives every row n cells, the new ones empty. False when the table does not exist yet, memory runs
// out or n is no 16-bit count.
[[nodiscard]] bool SetColumnCount(TemplateBuilder& builder, int32_t n);
// Adds n entries to both work arrays (creating them with n entries). False when memory runs out or
// the capacity would pass a 16-bit count.
[[nodiscard]] bool GrowWorkArrays(TemplateBuilder& builder, int32_t n);

// The first work array while a capture is placed: per node, the row it found, or -1.
inline int16_t* NodeRows(TemplateBuilder& builder) { return builder.rowWork; }
// The same array during selection and writing: per row, its score (0 = not selected).
inline int16_t* RowScores(TemplateBuilder& builder) { return builder.rowWork; }
inline const int16_t* RowScores(const TemplateBuilder& builder) { return builder.rowWork; }

// The node in cell (row, column), or nullptr when the cell is empty.
inline MinutiaNode* CellNode(const TemplateBuilder& builder, int32_t row, int32_t column) {
  MinutiaNode** cells = builder.table[row];
  return cells != nullptr ? cells[column] : nullptr;
}

// --- Placement (template_builder.cpp) ---

// Puts the capture into a new last column: nodes with a row go there, the others become new rows
// in node order. False when memory runs out.
[[nodiscard]] bool PlaceCapture(TemplateBuilder& builder, Capture& capture);

// --- Correspondence (correspondence.cpp, capture_index.cpp) ---

constexpr int32_t kMinMatchedRelations = 3;  // more than this many must match
constexpr int32_t kMinMatchedPercent = 50;   // and more than this share of the smaller list

// A node read from an FP code has no type and takes the table node's, so FP codes can reach
// minutiae of both types; a typeless table node still needs an equal type.
inline bool TypesMayCorrespond(uint8_t tableType, uint8_t placedType) {
  return placedType == MinutiaUnknown || placedType == tableType;
}

// The decision on a count of matched relations between a table node with `tableCount` relations
// and a placed node with `placedCount`.
inline bool Corresponds(int32_t matched, int16_t tableCount, int16_t placedCount) {
  if (matched <= kMinMatchedRelations) return false;
  const int32_t smaller = tableCount < placedCount ? tableCount : placedCount;
  // The share is taken back to 16 bits, as stored counts are: a huge quotient can wrap.
  const int16_t percent = smaller != 0 ? Low16(matched * kPercent / smaller) : int16_t{0};
  return percent > kMinMatchedPercent;
}

// The fewest matched relations with which Corresponds can hold when the smaller list has m >= 1
// relations: more than 3, and a share of at least 51 percent before it is taken to 16 bits (a share
// that wraps is larger still). Every passing count reaches it, so a search may stop counting a node
// that no longer can.
inline int32_t FewestMatchesToCorrespond(int32_t m) {
  const int32_t share = ((kMinMatchedPercent + 1) * m + kPercent - 1) / kPercent;
  return share > kMinMatchedRelations + 1 ? share : kMinMatchedRelations + 1;
}

enum class IndexCut;

// For every node of the capture, the first row (then the first column within it) whose node it
// corresponds to, or -1, into nodeRow, through one index of the capture's relations (capture_index.h;
// `cut` only for comparing the index's layouts). False when the index cannot be allocated.
[[nodiscard]] bool FindMatchingRows(const TemplateBuilder& builder, const Capture& capture, int16_t* nodeRow);
[[nodiscard]] bool FindMatchingRows(const TemplateBuilder& builder, const Capture& capture, int16_t* nodeRow,
                                    IndexCut cut);

// --- Enrollment (row_selection.cpp, template_writer.cpp) ---

// Chooses twelve rows into RowScores (0 = not selected). True when twelve were found.
bool SelectStableRows(TemplateBuilder& builder);
// True when row r has a node in a common column with every row selected so far.
bool SharesCaptureWithSelected(const TemplateBuilder& builder, int32_t r);
// Writes the Template of the selected rows into the output buffer.
void WriteTemplate(TemplateBuilder& builder);

// --- Matching (template_reader.cpp, matching.cpp) ---

void DecodeTemplate(const uint8_t* templateBytes, DecodedTemplate& decoded);
// Builds the template capture from the decoded values and makes it column 0. False when memory
// runs out.
[[nodiscard]] bool LoadTemplate(TemplateBuilder& builder, const DecodedTemplate& decoded);
// The percentage of template rows that a later column reached, truncated.
int16_t MatchScore(const TemplateBuilder& builder);

}  // namespace quorix
