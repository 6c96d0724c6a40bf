// The C API of the interchange formats: minutia arrays of the SDK turned into the formats layer's
// sets and back, settings defaulted from zeros, and each refusal's sentence handed to the caller.
#include "quorix/formats.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/float_environment_guard.h"
#include "base/minutia.h"
#include "formats/fmr_writer.h"
#include "formats/record_exchange.h"
#include "formats/record_resolution.h"
#include "formats/ridge_convention.h"
#include "sdk/handles.h"

namespace {

using namespace quorix;

struct FormatName {
  int32_t format;
  const char* name;
};
// quorix_format_name and quorix_format_from_name search this table linearly in both directions. A
// format missing from it has neither a name nor a code by name.
constexpr FormatName kNames[] = {{QUORIX_FORMAT_FP_CODE, "fpc"},
                                 {QUORIX_FORMAT_ISO19794_2, "iso19794-2"},
                                 {QUORIX_FORMAT_ANSI378, "ansi378"},
                                 {QUORIX_FORMAT_XYT, "xyt"}};

// An empty record may come as a null pointer; the readers are given a byte they never read.
const uint8_t kNoBytes[1] = {0};
const uint8_t* BytesOrEmpty(const uint8_t* bytes) { return bytes == nullptr ? kNoBytes : bytes; }

// Owns a minutia set for the length of one call, on every path.
struct HeldSet {
  // The set starts value-initialised. The destructor releases it whether or not allocation or an
  // import went on to fill it.
  MinutiaSet set{};
  HeldSet() = default;
  // Copying is deleted, so that one set is never released twice.
  HeldSet(const HeldSet&) = delete;
  HeldSet& operator=(const HeldSet&) = delete;
  ~HeldSet() { ReleaseMinutiaSet(set); }
};

// Any code in the range QUORIX_FORMAT_FP_CODE..QUORIX_FORMAT_XYT counts as a format. Write refuses
// a value outside it, and ReadOptions turns such a value into RecordFormat::Unknown.
bool IsFormat(int32_t format) { return format >= QUORIX_FORMAT_FP_CODE && format <= QUORIX_FORMAT_XYT; }

void Say(char* message, size_t capacity, const char* text) {
  // snprintf cuts the text to capacity - 1 characters and NUL-terminates it, so a short message
  // buffer gets a shortened sentence. A null buffer or zero capacity is skipped.
  if (message != nullptr && capacity > 0) std::snprintf(message, capacity, "%s", text);
}

quorix_status Report(const FormatProblem& problem, char* message, size_t capacity) {
  Say(message, capacity, problem.message);
  // Every problem status other than no memory, no room and cannot hold becomes QUORIX_BAD_RECORD.
  // The problem's sentence is already in the message by then.
  switch (problem.status) {
    case FormatNoMemory: return QUORIX_NO_MEMORY;
    case FormatNoRoom: return QUORIX_BUFFER_TOO_SMALL;
    case FormatCannotHold: return QUORIX_CANNOT_HOLD;
    default: return QUORIX_BAD_RECORD;
  }
}

// A mode of 0, as in zeroed settings, means QUORIX_DEFAULT_MODE. Any other value is passed on
// without a check.
int16_t ModeOf(int32_t mode) { return static_cast<int16_t>(mode == 0 ? QUORIX_DEFAULT_MODE : mode); }

FmrWriteOptions WriteOptions(const quorix_export_settings* settings) {
  // Absent settings mean kDefaultDpi with finger position and impression type 0. A dpi of 0 inside
  // given settings also falls back to kDefaultDpi.
  if (settings == nullptr) return FmrWriteOptions{kDefaultDpi, 0, 0};
  return FmrWriteOptions{settings->dpi == 0 ? kDefaultDpi : settings->dpi, settings->finger_position,
                         settings->impression_type};
}

ImportOptions ReadOptions(const quorix_import_settings* settings) {
  // Absent settings read as format Unknown, with view, width and height all 0.
  if (settings == nullptr) return ImportOptions{RecordFormat::Unknown, 0, 0, 0};
  // A format code out of range is read as Unknown, so no invalid enumerator is made by the cast.
  const RecordFormat format =
      IsFormat(settings->format) ? static_cast<RecordFormat>(settings->format) : RecordFormat::Unknown;
  return ImportOptions{format, settings->view, settings->width, settings->height};
}

// The library's traced type of a standard ridge type in `mode` (the mapping is its own inverse).
int32_t TracedType(uint8_t ridgeType, int16_t mode) {
  // RidgeOther is unknown. Any other standard type that is not this mode's ending is taken as a
  // bifurcation.
  if (ridgeType == RidgeOther) return QUORIX_MINUTIA_UNKNOWN;
  return ridgeType == StandardRidgeType(MinutiaEnding, mode) ? QUORIX_MINUTIA_ENDING : QUORIX_MINUTIA_BIFURCATION;
}

// Writes `set` as `format`: the size needed goes to *length whatever happens after it is known.
quorix_status Write(const MinutiaSet& set, int32_t format, const quorix_export_settings* settings, uint8_t* out,
                    size_t capacity, size_t* length, char* message, size_t messageCapacity) {
  // This check runs before ExportedSize, so the size is never asked of a code outside the
  // enumeration. *length stays 0 when the format is refused.
  if (!IsFormat(format)) {
    Say(message, messageCapacity, "no format to write: give fpc, iso19794-2, ansi378 or xyt");
    return QUORIX_CANNOT_HOLD;
  }
  // *length is set before the room test, so a caller with a short buffer learns the size to
  // allocate.
  const int64_t needed = ExportedSize(set, static_cast<RecordFormat>(format));
  *length = static_cast<size_t>(needed);
  FormatProblem problem = NoProblem();
  // A buffer shorter than needed is passed as room 0 rather than as its real capacity. For
  // example, needed 200 and capacity 150 give room 0.
  const int64_t room = capacity < static_cast<size_t>(needed) ? 0 : needed;
  if (!ExportMinutiae(set, static_cast<RecordFormat>(format), WriteOptions(settings), out, room, problem)) {
    return Report(problem, message, messageCapacity);
  }
  return QUORIX_OK;
}

}  // namespace

extern "C" {

QUORIX_API int32_t quorix_format_detect(const uint8_t* bytes, size_t size) {
  // A null pointer is unknown whatever size is given. A non-null pointer is passed on with its
  // size converted to int64_t.
  if (bytes == nullptr) return QUORIX_FORMAT_UNKNOWN;
  return static_cast<int32_t>(DetectRecordFormat(bytes, static_cast<int64_t>(size)));
}

QUORIX_API const char* quorix_format_name(int32_t format) {
  // Codes missing from kNames, unknown included, get "unknown". The names are static literals.
  for (const FormatName& entry : kNames) {
    if (entry.format == format) return entry.name;
  }
  return "unknown";
}

QUORIX_API int32_t quorix_format_from_name(const char* name) {
  if (name == nullptr) return QUORIX_FORMAT_UNKNOWN;
  for (const FormatName& entry : kNames) {
    // Names must match exactly, case included, because strcmp compares them byte by byte.
    if (std::strcmp(name, entry.name) == 0) return entry.format;
  }
  return QUORIX_FORMAT_UNKNOWN;
}

QUORIX_API quorix_status quorix_minutiae_export(const quorix_minutia* minutiae, size_t count, int32_t width,
                                                int32_t height, int32_t format, const quorix_export_settings* settings,
                                                uint8_t* out, size_t capacity, size_t* length, char* message,
                                                size_t message_capacity) {
  const FloatEnvironmentGuard guard;
  // The message is emptied first, so a success never leaves the sentence of an earlier call.
  Say(message, message_capacity, "");
  // Null arrays are allowed only with a zero count or capacity. A caller can therefore pass out
  // null with capacity 0 to ask for the length only.
  if (length == nullptr || (minutiae == nullptr && count > 0) || (out == nullptr && capacity > 0)) {
    return QUORIX_NULL_ARGUMENT;
  }
  *length = 0;
  // The set counts its minutiae in int32_t, so a larger count is refused before anything is
  // allocated.
  if (count > static_cast<size_t>(INT32_MAX)) {
    Say(message, message_capacity, "too many minutiae for any record format");
    return QUORIX_CANNOT_HOLD;
  }
  // held releases the set when the function returns, after Write, on success and on failure.
  HeldSet held;
  if (!AllocateMinutiaSet(held.set, static_cast<int32_t>(count))) return QUORIX_NO_MEMORY;
  held.set.width = width;
  held.set.height = height;
  const int16_t mode = ModeOf(settings == nullptr ? 0 : settings->mode);
  for (size_t i = 0; i < count; ++i) {
    const quorix_minutia& m = minutiae[i];
    // The caller's type is narrowed to uint8_t and then mapped to a standard ridge type in the
    // mode taken from the settings.
    const uint8_t type = static_cast<uint8_t>(m.type);
    held.set.minutiae[i] =
        RecordMinutia{m.x, m.y, m.dir_x, m.dir_y, StandardRidgeType(type, mode), kQualityNotReported};
  }
  return Write(held.set, format, settings, out, capacity, length, message, message_capacity);
}

QUORIX_API quorix_status quorix_engine_export(const quorix_engine* engine, int32_t format,
                                              const quorix_export_settings* settings, uint8_t* out, size_t capacity,
                                              size_t* length, char* message, size_t message_capacity) {
  const FloatEnvironmentGuard guard;
  Say(message, message_capacity, "");
  if (engine == nullptr || length == nullptr || (out == nullptr && capacity > 0)) return QUORIX_NULL_ARGUMENT;
  *length = 0;
  // Only a capture made from an image has an image size the record can state.
  if (!engine->captureCounted || !engine->captureFromImage) {
    Say(message, message_capacity, "no capture made from an image: nothing to export");
    return QUORIX_NO_CAPTURE;
  }
  const Engine& e = engine->engine;
  HeldSet held;
  // The newest capture's minutia count sizes the set, and the engine's image size becomes the
  // record's size.
  if (!AllocateMinutiaSet(held.set, e.currentMinutiaCount)) return QUORIX_NO_MEMORY;
  held.set.width = e.width;
  held.set.height = e.height;
  for (int32_t i = 0; i < e.currentMinutiaCount; ++i) {
    const Minutia& m = e.currentMinutiae[i];
    held.set.minutiae[i] =
        RecordMinutia{m.x, m.y, m.dirX, m.dirY, StandardRidgeType(m.type, e.mode), kQualityNotReported};
  }
  return Write(held.set, format, settings, out, capacity, length, message, message_capacity);
}

QUORIX_API quorix_status quorix_minutiae_import(const uint8_t* bytes, size_t size,
                                                const quorix_import_settings* settings, quorix_minutia* minutiae,
                                                size_t capacity, size_t* count, quorix_record_facts* facts,
                                                char* message, size_t message_capacity) {
  const FloatEnvironmentGuard guard;
  Say(message, message_capacity, "");
  // An empty record may be null only when size is 0. BytesOrEmpty then hands the reader kNoBytes.
  if ((bytes == nullptr && size > 0) || count == nullptr || (minutiae == nullptr && capacity > 0)) {
    return QUORIX_NULL_ARGUMENT;
  }
  *count = 0;
  // facts is zeroed first and filled even when reading fails, so a refused record still reports
  // what was read of its format and size.
  if (facts != nullptr) *facts = quorix_record_facts{};
  HeldSet held;
  ImportFacts read{};
  FormatProblem problem = NoProblem();
  const bool ok =
      ImportMinutiae(BytesOrEmpty(bytes), static_cast<int64_t>(size), ReadOptions(settings), held.set, read, problem);
  if (facts != nullptr) {
    *facts =
        quorix_record_facts{static_cast<int32_t>(read.format), held.set.width, held.set.height, read.fmr.viewCount};
  }
  // On a refused record *count stays 0 and the sentence explains why.
  if (!ok) return Report(problem, message, message_capacity);
  *count = static_cast<size_t>(held.set.count);
  // *count is set before the capacity test, so a short array reports how many are needed and
  // nothing is copied.
  if (capacity < *count) return QUORIX_BUFFER_TOO_SMALL;
  const int16_t mode = ModeOf(settings == nullptr ? 0 : settings->mode);
  for (int32_t i = 0; i < held.set.count; ++i) {
    const RecordMinutia& m = held.set.minutiae[i];
    // TracedType reads the types back in the mode from the settings. An export and an import in
    // the same mode therefore keep endings and bifurcations apart.
    minutiae[i] = quorix_minutia{m.x, m.y, TracedType(m.ridgeType, mode), m.dirX, m.dirY};
  }
  return QUORIX_OK;
}

QUORIX_API quorix_status quorix_record_convert(const uint8_t* bytes, size_t size, const quorix_import_settings* reading,
                                               int32_t to, const quorix_export_settings* writing, uint8_t* out,
                                               size_t capacity, size_t* length, char* message,
                                               size_t message_capacity) {
  const FloatEnvironmentGuard guard;
  Say(message, message_capacity, "");
  if ((bytes == nullptr && size > 0) || length == nullptr || (out == nullptr && capacity > 0)) {
    return QUORIX_NULL_ARGUMENT;
  }
  *length = 0;
  HeldSet held;
  ImportFacts read{};
  FormatProblem problem = NoProblem();
  // The record is read with the reading settings, and written later with the writing settings.
  if (!ImportMinutiae(BytesOrEmpty(bytes), static_cast<int64_t>(size), ReadOptions(reading), held.set, read, problem)) {
    return Report(problem, message, message_capacity);
  }
  // Reading left the minutiae at 500 ppi; a record stating another resolution holds them at it.
  if (IsFormat(to) && StoresResolution(static_cast<RecordFormat>(to))) {
    // WriteOptions gives kDefaultDpi when the writing settings are absent or state dpi 0. The same
    // dpi is then used both to scale and to write.
    ScaleFrom500Ppi(held.set, WriteOptions(writing).dpi);
  }
  // A `to` out of range skips the scaling and is refused by Write with QUORIX_CANNOT_HOLD.
  return Write(held.set, to, writing, out, capacity, length, message, message_capacity);
}

}  // extern "C"
