// Allocation of the interchange minutiae, through the library's allocation layer.
#include "formats/minutia_set.h"

#include "base/allocation.h"

namespace quorix {

bool AllocateMinutiaSet(MinutiaSet& set, int32_t count) {
  ReleaseMinutiaSet(set);
  set.minutiae = AllocateArray<RecordMinutia>(count);
  if (set.minutiae == nullptr) return false;
  set.count = count;
  for (int32_t i = 0; i < count; ++i) set.minutiae[i] = RecordMinutia{};
  return true;
}

void ReleaseMinutiaSet(MinutiaSet& set) {
  ReleaseArray(set.minutiae);
  set.count = 0;
}

}  // namespace quorix
