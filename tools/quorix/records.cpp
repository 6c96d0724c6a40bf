// Messages for damaged records name the field that fails and both values, so that a user can tell
// a truncated copy from a changed byte from a file of another kind.
#include "records.h"

#include <cstdio>

#include "file_io.h"
#include "image_io.h"

namespace quorix::tool {

namespace {

// The value a Template's length field holds. GuessRecordKind takes it as a sign of a Template, and
// TemplateProblem names the field under BadCrc when it differs.
constexpr uint16_t kTemplateBodyLength = 816;
// LengthField reads offsets 5 and 6, so GuessRecordKind reads no header field until the file has
// at least these 9 bytes.
constexpr size_t kHeaderSize = 9;
// An FP code is a 9-byte header followed by whole entries of this size, e.g. 12 minutiae give 9 +
// 12 x 8 = 105 bytes.
constexpr size_t kFPCodeRecordSize = 8;

// Little-endian 16-bit value at offsets 5 and 6, e.g. 0x30 then 0x03 gives 0x0330 = 816. The
// caller must supply at least 7 bytes.
uint16_t LengthField(std::span<const uint8_t> bytes) { return static_cast<uint16_t>(bytes[5] | (bytes[6] << 8)); }

// Singular only for exactly 1: Bytes(1) is "1 byte", Bytes(0) is "0 bytes".
std::string Bytes(size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

}  // namespace

// Always 8 uppercase hex digits after "0x", e.g. 6699 gives "0x00001A2B". The 11 characters with
// the terminator fit the 16-byte buffer.
std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Header rules are tried in order and the first match wins. A 105-byte file whose field says 105
// is an FP code. A 60-byte copy whose field says 105 and whose kind byte is 1 also counts as an FP
// code, because 96 is a multiple of 8. The name decides only when no rule matches or the file is
// under 9 bytes.
RecordKind GuessRecordKind(const std::string& path, std::span<const uint8_t> bytes) {
  if (bytes.size() >= kHeaderSize) {
    const uint16_t length = LengthField(bytes);
    // This check comes before the Template test, so a length field equal to the file size means FP
    // code even when the size also fits a Template.
    if (length == bytes.size()) return RecordKind::FPCode;
    if (length == kTemplateBodyLength || bytes.size() == kTemplateRecordSize) return RecordKind::Template;
    // Catches FP codes that were cut short or padded, whose length field no longer equals the file
    // size.
    if (bytes[4] == 1 && length >= kHeaderSize && (length - kHeaderSize) % kFPCodeRecordSize == 0) {
      return RecordKind::FPCode;
    }
  }
  // Any extension other than the two record extensions gives Unknown.
  const std::string extension = LowerExtension(path);
  if (extension == kFPCodeExtension) return RecordKind::FPCode;
  if (extension == kTemplateExtension) return RecordKind::Template;
  return RecordKind::Unknown;
}

std::string TemplateProblem(const Result<TemplateInfo>& inspected) {
  const TemplateInfo& info = inspected.value;
  switch (inspected.status) {
    case Status::Ok:
      // Ok can still come with a file longer than a Template. That file is reported as another
      // kind of file, not accepted.
      if (info.size > kTemplateRecordSize) {
        return "not a Template: " + Bytes(info.size) + ", a Template has exactly " + Bytes(kTemplateRecordSize);
      }
      return "";
    case Status::Truncated:
      return "truncated Template: " + Bytes(info.size) + ", a Template has " + Bytes(kTemplateRecordSize);
    case Status::BadKind:
      return "not a Template: its kind byte is " + std::to_string(info.kind) + ", a Template's is 1";
    case Status::BadCount:
      return "damaged Template: its entry count is " + std::to_string(info.entryCount) + ", a Template has 12";
    case Status::BadCrc:
      // Under BadCrc, a body length other than 816 is reported in place of the two checksums, as
      // the field that fails.
      if (info.bodyLength != kTemplateBodyLength) {
        return "damaged Template: its body length field says " + std::to_string(info.bodyLength) +
               ", a Template's body is 816 bytes";
      }
      return "damaged Template: its checksum does not match its contents (stored " + Hex32(info.storedCrc) +
             ", computed " + Hex32(info.computedCrc) + ")";
    // Other statuses get the library's own wording.
    default: return StatusMessage(inspected.status);
  }
}

std::string FPCodeProblem(const Result<FPCodeInfo>& inspected) {
  const FPCodeInfo& info = inspected.value;
  switch (inspected.status) {
    case Status::Ok:
      // Bytes beyond the length the header declares make an FP code damaged, even though
      // inspection passed.
      if (info.size > info.totalLength) {
        return "damaged FP code: the file has " + Bytes(info.size) + " but its header says " + Bytes(info.totalLength);
      }
      return "";
    case Status::Truncated:
      // Under 9 bytes the header's length cannot be trusted, so only the file size is named.
      if (info.size < kHeaderSize) return "truncated FP code: " + Bytes(info.size) + ", shorter than its 9-byte header";
      return "truncated FP code: its header says " + Bytes(info.totalLength) + ", the file has " + Bytes(info.size);
    case Status::BadKind:
      return "not an FP code: its kind byte is " + std::to_string(info.kind) + ", an FP code's is 1";
    case Status::BadCount:
      // A length field below the header size leaves no room for any entry, so that field is named
      // instead of the count.
      if (info.totalLength < kHeaderSize) {
        return "damaged FP code: its length field says " + Bytes(info.totalLength) + ", less than its header";
      }
      return "damaged FP code: it says " + std::to_string(info.minutiaCount) + " minutiae, which do not fit its " +
             Bytes(info.totalLength);
    case Status::BadCrc:
      return "damaged FP code: its checksum does not match its contents (stored " + Hex32(info.storedCrc) +
             ", computed " + Hex32(info.computedCrc) + ")";
    default: return StatusMessage(inspected.status);
  }
}

bool LoadTemplateFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  // Reading is capped at kLargestRecordFile bytes, so an oversized file fails here before any
  // inspection.
  if (!ReadWholeFile(path, bytes, error, kLargestRecordFile)) return false;
  // An image is rejected only when neither its header nor its name marks it as a record. A damaged
  // record that happens to look like an image still gets the record checks below.
  if (LooksLikeImage(path, bytes) && GuessRecordKind(path, bytes) == RecordKind::Unknown) {
    error = "this is an image, not a Template (make one with 'quorix enroll')";
    return false;
  }
  // GuessRecordKind is deterministic, so this second call returns the same kind as the one above.
  if (GuessRecordKind(path, bytes) == RecordKind::FPCode) {
    error = "this is an FP code, not a Template (make one with 'quorix enroll')";
    return false;
  }
  // TemplateProblem returns "" for a good Template, which both clears `error` and makes the result
  // true.
  error = TemplateProblem(InspectTemplate(bytes));
  return error.empty();
}

std::string ProcessingProblem(Status status) {
  switch (status) {
    // These two statuses are reworded for the processing context. Every other status falls back to
    // StatusMessage.
    case Status::NoMemory: return "out of memory while processing it";
    case Status::BadSize: return "its size is outside what the library takes";
    default: return StatusMessage(status);
  }
}

}  // namespace quorix::tool
