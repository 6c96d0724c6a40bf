// The reader walks the text twice: once to count and check every line, once to fill the minutiae,
// so memory is taken once and a bad line is reported before anything is kept.
#include "formats/xyt_text.h"

#include <cstdio>
#include <cstring>

#include "formats/angle_quantum.h"
#include "formats/export_limits.h"

namespace quorix {

namespace {

// Four int32 numbers take at most 11 characters each, plus three spaces and a newline (48 in all),
// so snprintf never truncates a line.
constexpr int32_t kLineRoom = 64;
// Nine digits stay below INT32_MAX, so value * 10 + digit cannot overflow; a tenth digit is
// refused.
constexpr int32_t kMaxDigits = 9;
constexpr int32_t kMaxQuality = 100;
constexpr int32_t kFieldCount = 4;
const char* const kFieldNames[kFieldCount] = {"x", "y", "theta", "quality"};

// Returns the characters written, so XytTextSize and WriteXyt agree exactly. y is flipped: with
// height 400, a minutia in row 10 prints as y 390.
int32_t FormatLine(const MinutiaSet& set, const RecordMinutia& m, char* line) {
  // The offsets are taken in 64 bits so that dirX - x cannot overflow.
  const int32_t theta = AngleCode(int64_t{m.dirX} - m.x, int64_t{m.dirY} - m.y, kXytAnglesPerTurn);
  return std::snprintf(line, kLineRoom, "%d %d %d %d\n", m.x, set.height - m.y, theta, m.quality);
}

struct XytLine {
  int32_t fields[kFieldCount];
  int32_t fieldCount;
};

// Parses the line [begin, end) (no newline); false with the problem for line `number` (from 1).
bool ParseLine(const uint8_t* begin, const uint8_t* end, int32_t number, XytLine& line, FormatProblem& problem) {
  // A fieldCount of 0 after the loop marks a blank line, which callers skip.
  line.fieldCount = 0;
  const uint8_t* p = begin;
  while (true) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    if (p == end) break;
    // Checked only when a fifth number begins, so trailing spaces after four numbers are accepted.
    if (line.fieldCount == kFieldCount) {
      return Refuse(problem, FormatBadRecord, ".xyt line %d: more than 4 numbers (x y theta quality)", number);
    }
    const char* name = kFieldNames[line.fieldCount];
    // A leading minus is named on its own; any other stray sign or letter falls to the
    // whole-number check below.
    if (*p == '-') return Refuse(problem, FormatBadRecord, ".xyt line %d: %s is negative", number, name);
    int32_t digits = 0;
    int32_t value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
      if (++digits > kMaxDigits) return Refuse(problem, FormatBadRecord, ".xyt line %d: %s is too long", number, name);
      value = value * 10 + (*p - '0');
    }
    // Refuses both a field with no digits and digits run into another character, such as "12a".
    if (digits == 0 || (p < end && *p != ' ' && *p != '\t' && *p != '\r')) {
      return Refuse(problem, FormatBadRecord, ".xyt line %d: %s is not a whole number", number, name);
    }
    line.fields[line.fieldCount++] = value;
  }
  // Three numbers are enough: quality is optional.
  if (line.fieldCount != 0 && line.fieldCount < 3) {
    return Refuse(problem, FormatBadRecord, ".xyt line %d: %d numbers, a minutia has x y theta [quality]", number,
                  line.fieldCount);
  }
  if (line.fieldCount >= 3 && line.fields[2] >= kXytAnglesPerTurn) {
    return Refuse(problem, FormatBadRecord, ".xyt line %d: theta %d is beyond 359", number, line.fields[2]);
  }
  return true;
}

// Calls `visit(line, number)` for each minutia line; false at the first bad one.
template <class Visit>
bool ForEachLine(const uint8_t* text, int64_t size, FormatProblem& problem, Visit visit) {
  const uint8_t* end = text + size;
  int32_t number = 0;
  // Every line is numbered, blank ones included, so problems name the line as an editor shows it.
  // Text without a final newline ends at `end`; a final newline adds no extra line.
  for (const uint8_t* begin = text; begin < end;) {
    const uint8_t* stop = static_cast<const uint8_t*>(std::memchr(begin, '\n', static_cast<size_t>(end - begin)));
    if (stop == nullptr) stop = end;
    ++number;
    XytLine line{};
    if (!ParseLine(begin, stop, number, line, problem)) return false;
    if (line.fieldCount != 0 && !visit(line, number)) return false;
    begin = stop + 1;
  }
  return true;
}

}  // namespace

// Formats every line into scratch space just to count it, using the same FormatLine as WriteXyt.
int64_t XytTextSize(const MinutiaSet& set) {
  int64_t size = 0;
  char line[kLineRoom];
  for (int32_t i = 0; i < set.count; ++i) size += FormatLine(set, set.minutiae[i], line);
  return size;
}

bool WriteXyt(const MinutiaSet& set, char* out, int64_t capacity, FormatProblem& problem) {
  if (!CheckExportable(set, "NIST .xyt", INT32_MAX, kXytMaxSide, problem)) return false;
  const int64_t size = XytTextSize(set);
  // Checked before anything is copied, so `out` stays untouched when the text does not fit.
  if (capacity < size) {
    return Refuse(problem, FormatNoRoom, "output room %lld bytes: the text needs %lld",
                  static_cast<long long>(capacity), static_cast<long long>(size));
  }
  char line[kLineRoom];
  for (int32_t i = 0; i < set.count; ++i) {
    const int32_t length = FormatLine(set, set.minutiae[i], line);
    std::memcpy(out, line, static_cast<size_t>(length));
    out += length;
  }
  return true;
}

bool ReadXyt(const uint8_t* text, int64_t size, int32_t width, int32_t height, int32_t maxCount, MinutiaSet& set,
             FormatProblem& problem) {
  // Any earlier contents of `set` are released first, whether or not the read succeeds.
  ReleaseMinutiaSet(set);
  // A size is used only when both sides are given; one positive side alone is ignored.
  const bool sized = width > 0 && height > 0;
  if (sized && (width > kXytMaxSide || height > kXytMaxSide)) {
    return Refuse(problem, FormatBadRecord, "image size %dx%d: sides run from 1 to %d", width, height, kXytMaxSide);
  }
  int32_t count = 0;
  int32_t largestX = 0;
  // Rows count from 1, so a derived height is never below 1.
  int32_t largestY = 1;
  const bool checked = ForEachLine(text, size, problem, [&](const XytLine& line, int32_t number) {
    const int32_t x = line.fields[0];
    const int32_t y = line.fields[1];
    // y 0 would map to row `height`, one past the last row.
    if (y == 0) {
      return Refuse(problem, FormatBadRecord, ".xyt line %d: y 0 lies below the image (rows count from 1)", number);
    }
    // With width 400, x 399 is the last column allowed; with height 500, y 500 maps to row 0.
    if (sized && x >= width) {
      return Refuse(problem, FormatBadRecord, ".xyt line %d: x %d lies outside the image width %d", number, x, width);
    }
    if (sized && y > height) {
      return Refuse(problem, FormatBadRecord, ".xyt line %d: y %d lies above the image height %d", number, y, height);
    }
    if (!sized && (x >= kXytMaxSide || y > kXytMaxSide)) {
      return Refuse(problem, FormatBadRecord, ".xyt line %d: (%d, %d) lies beyond the largest image", number, x, y);
    }
    // Counted only after the position checks pass, so a bad line is reported ahead of the count
    // limit.
    if (++count > maxCount) {
      return Refuse(problem, FormatCannotHold, ".xyt: more than %d minutiae, the most an FP code holds", maxCount);
    }
    if (x > largestX) largestX = x;
    if (y > largestY) largestY = y;
    return true;
  });
  if (!checked) return false;
  if (count == 0) return Refuse(problem, FormatBadRecord, ".xyt: no minutia lines");
  if (!AllocateMinutiaSet(set, count)) return Refuse(problem, FormatNoMemory, "out of memory");
  // Example: largest x 250 and largest y 300 give a 251 x 300 image, and the minutia at y 300
  // lands in row 0.
  set.width = sized ? width : largestX + 1;
  set.height = sized ? height : largestY;
  int32_t index = 0;
  // The first pass accepted every line, so this pass visits the same lines in the same order and
  // fills indices 0 to count - 1.
  ForEachLine(text, size, problem, [&](const XytLine& line, int32_t) {
    RecordMinutia& m = set.minutiae[index++];
    m.x = line.fields[0];
    m.y = set.height - line.fields[1];
    const DirectionOffset direction = DirectionForCode(line.fields[2], kXytAnglesPerTurn);
    m.dirX = m.x + direction.dx;
    m.dirY = m.y + direction.dy;
    // The text carries no type, so every minutia is RidgeOther.
    m.ridgeType = RidgeOther;
    // A missing quality becomes kQualityNotReported; anything above 100 is clamped to 100.
    const int32_t quality = line.fieldCount == kFieldCount ? line.fields[3] : kQualityNotReported;
    m.quality = static_cast<uint8_t>(quality > kMaxQuality ? kMaxQuality : quality);
    return true;
  });
  return true;
}

}  // namespace quorix
