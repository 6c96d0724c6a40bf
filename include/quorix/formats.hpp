// quorix formats: the C++ face of quorix/formats.h (header-only; link with libquorix). The
// conventions of the records (angles, types, origin, resolution, what is refused) are described
// there.
#ifndef QUORIX_FORMATS_HPP
#define QUORIX_FORMATS_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quorix/formats.h"
#include "quorix/quorix.hpp"

namespace quorix {

enum class MinutiaFormat : uint8_t {
  Unknown = QUORIX_FORMAT_UNKNOWN,
  FPCode = QUORIX_FORMAT_FP_CODE,
  Iso19794_2 = QUORIX_FORMAT_ISO19794_2,
  Ansi378 = QUORIX_FORMAT_ANSI378,
  Xyt = QUORIX_FORMAT_XYT,
};

// "fpc", "iso19794-2", "ansi378", "xyt" ("unknown" for Unknown).
inline const char* FormatName(MinutiaFormat format) { return quorix_format_name(static_cast<int32_t>(format)); }
// The format of one of those names; Unknown for any other text.
inline MinutiaFormat FormatFromName(const std::string& name) {
  return static_cast<MinutiaFormat>(quorix_format_from_name(name.c_str()));
}
// The format of a record from its content alone (never from a file name).
inline MinutiaFormat DetectFormat(ByteView bytes) {
  return static_cast<MinutiaFormat>(quorix_format_detect(bytes.data(), bytes.size()));
}

struct ExportSettings {
  int32_t dpi = 500;            // the image's resolution
  int16_t mode = kDefaultMode;  // the mode the minutiae were found in: decides the ridge types
  uint8_t fingerPosition = 0;   // 0: unknown finger
  uint8_t impressionType = 0;   // 0: live-scan plain
};

struct ImportSettings {
  MinutiaFormat format = MinutiaFormat::Unknown;  // Unknown: recognised from the content
  int32_t view = 0;                               // finger view of a standard record, from 0
  int32_t width = 0;  // image size for formats that store none (FP code: needed; .xyt: optional)
  int32_t height = 0;
  int16_t mode = kDefaultMode;  // the mode the minutiae's types are given back in
};

// Bytes of a record, or why there are none: Status::BadRecord (the input is malformed) or
// Status::CannotHold (the minutiae do not fit the format), `message` naming the field and values.
struct RecordBytes {
  Status status = Status::Ok;
  std::string message;
  std::vector<uint8_t> bytes;
  bool ok() const noexcept { return status == Status::Ok; }
};

struct ImportedRecord {
  Status status = Status::Ok;
  std::string message;
  MinutiaFormat format = MinutiaFormat::Unknown;  // the format read (or tried, on failure)
  int32_t width = 0;                              // image size at 500 ppi
  int32_t height = 0;
  int32_t viewCount = 0;  // finger views of a standard record
  std::vector<MinutiaPoint> minutiae;
  std::vector<uint8_t> fpCode;  // ready for VerifyFPCode
  bool ok() const noexcept { return status == Status::Ok; }
};

namespace detail {

inline quorix_export_settings ToC(const ExportSettings& s) {
  return quorix_export_settings{s.dpi, s.mode, s.fingerPosition, s.impressionType};
}
inline quorix_import_settings ToC(const ImportSettings& s) {
  return quorix_import_settings{static_cast<int32_t>(s.format), s.view, s.width, s.height, s.mode};
}

// Runs a writer of the C API (out, capacity, length, message, message capacity) twice: size, then
// contents.
template <class Writer>
RecordBytes WriteRecord(Writer write) {
  RecordBytes result;
  char message[QUORIX_FORMAT_MESSAGE_SIZE] = "";
  std::size_t length = 0;
  quorix_status status = write(nullptr, 0, &length, message, sizeof message);
  if (status == QUORIX_BUFFER_TOO_SMALL) {
    result.bytes.resize(length);
    status = write(result.bytes.data(), result.bytes.size(), &length, message, sizeof message);
  }
  result.status = AsStatus(status);
  result.message = message;
  if (status != QUORIX_OK) result.bytes.clear();
  return result;
}

}  // namespace detail

// The minutiae of a capture (FingerprintEngine::Minutiae(), found in settings.mode) in an image of
// width x height, as a record of `format`.
inline RecordBytes ExportMinutiae(const std::vector<MinutiaPoint>& minutiae, int32_t width, int32_t height,
                                  MinutiaFormat format, const ExportSettings& settings = {}) {
  std::vector<quorix_minutia> raw;
  raw.reserve(minutiae.size());
  for (const MinutiaPoint& m : minutiae) {
    raw.push_back(quorix_minutia{m.x, m.y, static_cast<int32_t>(m.type), m.dirX, m.dirY});
  }
  const quorix_export_settings c = detail::ToC(settings);
  return detail::WriteRecord(
      [&](uint8_t* out, std::size_t capacity, std::size_t* length, char* message, std::size_t messageCapacity) {
        return quorix_minutiae_export(raw.data(), raw.size(), width, height, static_cast<int32_t>(format), &c, out,
                                      capacity, length, message, messageCapacity);
      });
}

// The engine's newest capture (from its last CreateFPCode or Verify of an image) as a record, in the
// engine's mode and image size.
inline RecordBytes ExportCapture(const FingerprintEngine& engine, MinutiaFormat format,
                                 const ExportSettings& settings = {}) {
  const quorix_export_settings c = detail::ToC(settings);
  return detail::WriteRecord(
      [&](uint8_t* out, std::size_t capacity, std::size_t* length, char* message, std::size_t messageCapacity) {
        return quorix_engine_export(engine.handle(), static_cast<int32_t>(format), &c, out, capacity, length, message,
                                    messageCapacity);
      });
}

// Reads a record of any of the formats, with the FP code of its minutiae.
inline ImportedRecord ImportMinutiae(ByteView bytes, const ImportSettings& settings = {}) {
  ImportedRecord result;
  const quorix_import_settings c = detail::ToC(settings);
  char message[QUORIX_FORMAT_MESSAGE_SIZE] = "";
  quorix_record_facts facts{};
  std::size_t count = 0;
  std::vector<quorix_minutia> raw;
  quorix_status status =
      quorix_minutiae_import(bytes.data(), bytes.size(), &c, nullptr, 0, &count, &facts, message, sizeof message);
  if (status == QUORIX_BUFFER_TOO_SMALL) {
    raw.resize(count);
    status = quorix_minutiae_import(bytes.data(), bytes.size(), &c, raw.data(), raw.size(), &count, &facts, message,
                                    sizeof message);
  }
  result.format = static_cast<MinutiaFormat>(facts.format);
  result.status = detail::AsStatus(status);
  result.message = message;
  if (status != QUORIX_OK) return result;
  result.width = facts.width;
  result.height = facts.height;
  result.viewCount = facts.view_count;
  result.minutiae = detail::ToPoints(raw);
  quorix_import_settings toCode = c;
  const RecordBytes code = detail::WriteRecord(
      [&](uint8_t* out, std::size_t capacity, std::size_t* length, char* text, std::size_t textCapacity) {
        return quorix_record_convert(bytes.data(), bytes.size(), &toCode, QUORIX_FORMAT_FP_CODE, nullptr, out, capacity,
                                     length, text, textCapacity);
      });
  result.status = code.status;
  result.message = code.message;
  result.fpCode = code.bytes;
  return result;
}

// A record of one format as another; ridge types pass through unchanged.
inline RecordBytes ConvertRecord(ByteView bytes, MinutiaFormat to, const ImportSettings& reading = {},
                                 const ExportSettings& writing = {}) {
  const quorix_import_settings in = detail::ToC(reading);
  const quorix_export_settings out = detail::ToC(writing);
  return detail::WriteRecord(
      [&](uint8_t* buffer, std::size_t capacity, std::size_t* length, char* message, std::size_t messageCapacity) {
        return quorix_record_convert(bytes.data(), bytes.size(), &in, static_cast<int32_t>(to), &out, buffer, capacity,
                                     length, message, messageCapacity);
      });
}

}  // namespace quorix

#endif  // QUORIX_FORMATS_HPP
