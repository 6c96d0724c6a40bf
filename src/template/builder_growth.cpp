// Growth of the correspondence table and of the two work arrays. Every count is 16-bit: growth
// that would pass 32767 fails like a refused allocation instead of wrapping.
#include "base/allocation.h"
#include "template/builder_internal.h"

namespace quorix {

bool SetRowCount(TemplateBuilder& builder, int32_t n) {
  if (n < 0 || n > kMaxTableCount) return false;
  // A table that does not exist yet is null and resizes like a new one.
  if (!ResizeArray(builder.table, n)) return false;
  builder.tableExists = true;
  for (int32_t r = builder.rowCount; r < n; ++r) builder.table[r] = nullptr;  // no cells yet
  builder.rowCount = static_cast<int16_t>(n);
  return true;
}

bool SetColumnCount(TemplateBuilder& builder, int32_t n) {
  if (!builder.tableExists) return false;
  if (n < 0 || n > kMaxTableCount) return false;
  for (int32_t r = 0; r < builder.rowCount; ++r) {
    MinutiaNode**& cells = builder.table[r];
    // A row without cells is all empty, whatever columnCount says.
    const int32_t kept = cells != nullptr ? builder.columnCount : 0;
    if (!ResizeArray(cells, n)) return false;
    for (int32_t k = kept; k < n; ++k) cells[k] = nullptr;
  }
  builder.columnCount = static_cast<int16_t>(n);
  return true;
}

bool GrowWorkArrays(TemplateBuilder& builder, int32_t n) {
  const int32_t capacity = int32_t{builder.workCapacity} + n;
  if (n < 0 || capacity > kMaxTableCount) return false;
  // Absent arrays resize like new ones; neither array is given contents.
  if (!ResizeArray(builder.rowWork, capacity)) return false;
  if (!ResizeArray(builder.rowHits, capacity)) return false;
  builder.workCapacity = static_cast<int16_t>(capacity);
  return true;
}

}  // namespace quorix
