// quorix: the C++ API of the fingerprint library, header-only over the C API of quorix/quorix.h.
//
// Link with libquorix (no C++ ABI crosses the library boundary); C++17 or later. Engine objects
// share nothing mutable, so different threads may use different objects at the same time; one
// object is used by one thread at a time (like a standard container).
//
// Results come back as plain records carrying a Status; no exception is thrown for a library
// failure. The wrapper's own containers (std::vector results) may throw std::bad_alloc. For the
// same inputs every FP code, Template and score is byte for byte what the classic C functions give.
#ifndef QUORIX_QUORIX_HPP
#define QUORIX_QUORIX_HPP

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "quorix/quorix.h"

namespace quorix {

// The C API's status codes (quorix_status), same values.
enum class Status : int16_t {
  Ok = QUORIX_OK,
  NoMemory = QUORIX_NO_MEMORY,
  BadCrc = QUORIX_BAD_CRC,
  BadCount = QUORIX_BAD_COUNT,
  BadKind = QUORIX_BAD_KIND,
  BadSize = QUORIX_BAD_SIZE,
  NullArgument = QUORIX_NULL_ARGUMENT,
  BufferTooSmall = QUORIX_BUFFER_TOO_SMALL,
  Truncated = QUORIX_TRUNCATED,
  NoProbe = QUORIX_NO_PROBE,
  CaptureTooLarge = QUORIX_CAPTURE_TOO_LARGE,
  BadMode = QUORIX_BAD_MODE,
  SizeMismatch = QUORIX_SIZE_MISMATCH,
  NoCapture = QUORIX_NO_CAPTURE,
  Incomplete = QUORIX_INCOMPLETE,
  BadRecord = QUORIX_BAD_RECORD,
  CannotHold = QUORIX_CANNOT_HOLD,
  DuplicateId = QUORIX_DUPLICATE_ID,
  UnknownId = QUORIX_UNKNOWN_ID,
  BadId = QUORIX_BAD_ID,
  GalleryFull = QUORIX_GALLERY_FULL,
  StorageFailed = QUORIX_STORAGE_FAILED,
  NotAGallery = QUORIX_NOT_A_GALLERY,
  FileExists = QUORIX_FILE_EXISTS,
  FileMissing = QUORIX_FILE_MISSING,
  WrongSize = QUORIX_WRONG_SIZE,
  NotAFinger = QUORIX_NOT_A_FINGER,
  BadResolution = QUORIX_BAD_RESOLUTION,
};

// A short English sentence for a status.
inline const char* StatusMessage(Status status) { return quorix_status_message(static_cast<int>(status)); }

// A result with its status; `value` is meaningful only when ok().
template <class T>
struct Result {
  Status status = Status::Ok;
  T value{};
  bool ok() const noexcept { return status == Status::Ok; }
};

inline constexpr int16_t kDefaultMode = QUORIX_DEFAULT_MODE;
inline constexpr std::size_t kTemplateRecordSize = QUORIX_TEMPLATE_SIZE;
inline constexpr std::size_t kFPCodeRecordMaxSize = QUORIX_FP_CODE_MAX_SIZE;
inline constexpr int32_t kLargestImageSide = QUORIX_MAX_IMAGE_SIDE;

// Read-only bytes: from any contiguous container of uint8_t (std::vector, std::array, std::span,
// std::basic_string_view<uint8_t>) or a pointer and a size.
class ByteView {
 public:
  constexpr ByteView() noexcept = default;
  constexpr ByteView(const uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}
  template <class Container, class = std::enable_if_t<std::is_convertible_v<
                                 decltype(std::declval<const Container&>().data()), const uint8_t*>>>
  constexpr ByteView(const Container& bytes) noexcept : data_(bytes.data()), size_(bytes.size()) {}
  constexpr const uint8_t* data() const noexcept { return data_; }
  constexpr std::size_t size() const noexcept { return size_; }
  constexpr bool empty() const noexcept { return size_ == 0; }
  constexpr const uint8_t* begin() const noexcept { return data_; }
  constexpr const uint8_t* end() const noexcept { return data_ + size_; }
  constexpr uint8_t operator[](std::size_t i) const noexcept { return data_[i]; }

 private:
  const uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// An 8-bit grey image, row by row, row length = width; only read.
struct ImageView {
  ByteView pixels;  // at least width x height bytes
  int32_t width = 0;
  int32_t height = 0;
};

// An image owned by the caller of the API (the skeleton picture, decoded files).
struct GreyImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
  ImageView view() const { return ImageView{pixels, width, height}; }
};

enum class MinutiaType : uint8_t {
  Unknown = QUORIX_MINUTIA_UNKNOWN,  // read back from an FP code, which stores no type
  Ending = QUORIX_MINUTIA_ENDING,
  Bifurcation = QUORIX_MINUTIA_BIFURCATION,
};

// One minutia in image coordinates (x = column from the left, y = row from the top). Its direction
// is the vector from (x, y) to the direction point (dirX, dirY).
struct MinutiaPoint {
  int32_t x = 0;
  int32_t y = 0;
  MinutiaType type = MinutiaType::Unknown;
  int32_t dirX = 0;
  int32_t dirY = 0;
};

// The minutia's direction in degrees, counter-clockwise from the +x axis as seen on the screen
// (y grows downward), in [0, 360); 0 when the direction point is the minutia itself.
inline double DirectionDegrees(const MinutiaPoint& minutia) {
  const int32_t dx = minutia.dirX - minutia.x;
  const int32_t dy = minutia.dirY - minutia.y;
  if (dx == 0 && dy == 0) return 0.0;
  // Screen y grows downward: negate it so that angles turn counter-clockwise as seen.
  double degrees = std::atan2(-static_cast<double>(dy), static_cast<double>(dx)) * (180.0 / 3.14159265358979323846);
  if (degrees < 0.0) degrees += 360.0;
  return degrees >= 360.0 ? 0.0 : degrees;
}

using TemplateRecord = std::array<uint8_t, kTemplateRecordSize>;

namespace detail {

inline Status AsStatus(quorix_status status) { return static_cast<Status>(status); }

// The C API cannot see how many pixels it is given; a view knows. Sizes out of range are left to
// the library to report.
inline bool PixelsFit(const ImageView& image) {
  if (image.width < 1 || image.width > kLargestImageSide || image.height < 1 || image.height > kLargestImageSide ||
      image.pixels.data() == nullptr) {
    return true;
  }
  return image.pixels.size() >= static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

inline std::vector<MinutiaPoint> ToPoints(const std::vector<quorix_minutia>& raw) {
  std::vector<MinutiaPoint> points;
  points.reserve(raw.size());
  for (const quorix_minutia& m : raw) {
    points.push_back(MinutiaPoint{m.x, m.y, static_cast<MinutiaType>(m.type), m.dir_x, m.dir_y});
  }
  return points;
}

// Runs a minutiae query of the C API (object, array, capacity, count) twice: size, then contents.
template <class Query>
std::vector<MinutiaPoint> QueryMinutiae(Query query) {
  std::size_t count = 0;
  quorix_status status = query(nullptr, 0, &count);
  if (status != QUORIX_OK && status != QUORIX_BUFFER_TOO_SMALL) return {};
  std::vector<quorix_minutia> raw(count);
  if (query(raw.data(), raw.size(), &count) != QUORIX_OK) return {};
  raw.resize(count);
  return ToPoints(raw);
}

struct EngineDeleter {
  void operator()(quorix_engine* engine) const noexcept { quorix_engine_destroy(engine); }
};
struct EnrollmentDeleter {
  void operator()(quorix_enrollment* enrollment) const noexcept { quorix_enrollment_destroy(enrollment); }
};
struct ProbeDeleter {
  void operator()(quorix_probe* probe) const noexcept { quorix_probe_destroy(probe); }
};

}  // namespace detail

inline constexpr int kNativePpi = QUORIX_NATIVE_PPI;

// A capture of `ppi` pixels per inch (QUORIX_LOWEST_PPI..QUORIX_HIGHEST_PPI) resampled to the
// 500 ppi every stage is tuned for; at 500 the pixels are those given.
inline Result<GreyImage> ResampleTo500Ppi(ImageView image, int ppi) {
  Result<GreyImage> result;
  if (!detail::PixelsFit(image)) return Result<GreyImage>{Status::Truncated, {}};
  result.status = detail::AsStatus(
      quorix_resampled_size(image.width, image.height, ppi, &result.value.width, &result.value.height));
  if (!result.ok()) return result;
  result.value.pixels.resize(static_cast<std::size_t>(result.value.width) *
                             static_cast<std::size_t>(result.value.height));
  result.status = detail::AsStatus(quorix_resample_to_500ppi(image.pixels.data(), image.width, image.height, ppi,
                                                             result.value.pixels.data(), result.value.pixels.size(),
                                                             &result.value.width, &result.value.height));
  if (!result.ok()) result.value = GreyImage{};
  return result;
}

// One answer of an enrollment.
struct EnrollmentStep {
  int16_t capture = 0;        // number of this capture in the enrollment, from 1
  bool complete = false;      // enrollment complete: `templ` holds the Template
  bool consolidated = false;  // this capture consolidated a Template
  int32_t run = 0;            // consolidating captures in a row, ending with this one
  int32_t brokenBy = 0;       // the latest capture that ended a run of consolidations, 0 if none
  TemplateRecord templ{};     // the Template, when complete (zeros otherwise)
};

class FingerprintEngine;

// An enrollment of its own: captures of one finger until the Template is complete.
class Enrollment {
 public:
  explicit Enrollment(const FingerprintEngine& engine);
  bool valid() const noexcept { return handle_ != nullptr; }
  Status creationStatus() const noexcept { return created_; }

  // Forgets every capture: the next one starts a new enrollment.
  void Restart() noexcept { quorix_enrollment_restart(handle_.get()); }

  // Adds one capture; later captures must have the first one's size. A capture that fails
  // (Status::NoMemory) does not end the enrollment but breaks the run.
  Result<EnrollmentStep> Add(ImageView image) {
    Result<EnrollmentStep> result;
    if (handle_ == nullptr) return Result<EnrollmentStep>{created_, {}};
    if (!detail::PixelsFit(image)) return Result<EnrollmentStep>{Status::Truncated, {}};
    quorix_enrollment_step step{};
    result.status =
        detail::AsStatus(quorix_enrollment_add(handle_.get(), image.pixels.data(), image.width, image.height, &step));
    if (result.status != Status::Ok && step.capture == 0) return result;
    EnrollmentStep& answer = result.value;
    answer.capture = static_cast<int16_t>(step.capture);
    answer.complete = step.complete != 0;
    answer.consolidated = step.consolidated != 0;
    answer.run = step.run;
    answer.brokenBy = step.broken_by;
    if (answer.complete) quorix_enrollment_template(handle_.get(), answer.templ.data(), answer.templ.size());
    return result;
  }

  // The minutiae of the newest capture; empty when there is none.
  std::vector<MinutiaPoint> Minutiae() const {
    quorix_enrollment* handle = handle_.get();
    return detail::QueryMinutiae([handle](quorix_minutia* out, std::size_t capacity, std::size_t* count) {
      return quorix_enrollment_minutiae(handle, out, capacity, count);
    });
  }

 private:
  std::unique_ptr<quorix_enrollment, detail::EnrollmentDeleter> handle_;
  Status created_ = Status::Ok;
};

// One probe image processed once, scored against any number of Templates. Nothing but Prepare
// changes what it scores.
class Probe {
 public:
  explicit Probe(const FingerprintEngine& engine);
  bool valid() const noexcept { return handle_ != nullptr; }

  Status Prepare(ImageView image) {
    if (handle_ == nullptr) return created_;
    if (!detail::PixelsFit(image)) return Status::Truncated;
    return detail::AsStatus(quorix_probe_prepare(handle_.get(), image.pixels.data(), image.width, image.height));
  }

  // The score Verify gives the prepared image against this Template; Status::NoProbe before a
  // successful Prepare.
  Result<int> Score(ByteView templ) {
    if (handle_ == nullptr) return Result<int>{created_, 0};
    int32_t score = 0;
    const Status status = detail::AsStatus(quorix_probe_score(handle_.get(), templ.data(), templ.size(), &score));
    return Result<int>{status, status == Status::Ok ? score : 0};
  }

  std::vector<MinutiaPoint> Minutiae() const {
    quorix_probe* handle = handle_.get();
    return detail::QueryMinutiae([handle](quorix_minutia* out, std::size_t capacity, std::size_t* count) {
      return quorix_probe_minutiae(handle, out, capacity, count);
    });
  }

 private:
  std::unique_ptr<quorix_probe, detail::ProbeDeleter> handle_;
  Status created_ = Status::Ok;
};

// An engine: FP codes, verification, and (through an enrollment and a probe it keeps) enrollment
// and identification with the calling pattern of the classic functions.
class FingerprintEngine {
 public:
  // An engine in `mode` (1..4). If it cannot be made, valid() is false and every operation
  // reports the reason (Status::BadMode or Status::NoMemory).
  explicit FingerprintEngine(int16_t mode = kDefaultMode) {
    quorix_engine* engine = nullptr;
    created_ = detail::AsStatus(quorix_engine_create(mode, &engine));
    handle_.reset(engine);
  }

  bool valid() const noexcept { return handle_ != nullptr; }
  // Why valid() is false: the creation's failure, or NullArgument for a moved-from engine.
  Status creationStatus() const noexcept {
    return handle_ == nullptr && created_ == Status::Ok ? Status::NullArgument : created_;
  }

  // The C API object, for calls this class does not wrap.
  quorix_engine* handle() const noexcept { return handle_.get(); }

  // Chooses the mode and drops everything held: captures, an enrollment in progress, the probe.
  Status SetMode(int16_t mode) {
    if (handle_ == nullptr) return creationStatus();
    const Status status = detail::AsStatus(quorix_engine_set_mode(handle_.get(), mode));
    if (status == Status::Ok) {
      enrollment_.reset();
      probe_.reset();
      last_ = Last::Engine;
    }
    return status;
  }
  int16_t mode() const noexcept {
    return handle_ == nullptr ? kDefaultMode : static_cast<int16_t>(quorix_engine_mode(handle_.get()));
  }

  // The FP code of one image: 9 + 8 x n bytes.
  Result<std::vector<uint8_t>> CreateFPCode(ImageView image) {
    Result<std::vector<uint8_t>> result;
    last_ = Last::Engine;
    if (handle_ == nullptr) return Result<std::vector<uint8_t>>{creationStatus(), {}};
    if (!detail::PixelsFit(image)) return Result<std::vector<uint8_t>>{Status::Truncated, {}};
    std::vector<uint8_t> code(kFPCodeRecordMaxSize);
    std::size_t length = 0;
    result.status = detail::AsStatus(quorix_fp_code(handle_.get(), image.pixels.data(), image.width, image.height,
                                                    code.data(), code.size(), &length));
    if (result.ok()) {
      code.resize(length);
      result.value = std::move(code);
    }
    return result;
  }

  // Enrollment, capture by capture: the first AddEnrollmentCapture after construction, SetMode or
  // StartEnrollment starts a new enrollment. The answer is complete when three captures in a row
  // each consolidated a Template (at the earliest on the fourth capture).
  void StartEnrollment() noexcept {
    if (enrollment_ != nullptr) enrollment_->Restart();
  }
  Result<EnrollmentStep> AddEnrollmentCapture(ImageView image) {
    last_ = Last::Enrollment;
    if (handle_ == nullptr) return Result<EnrollmentStep>{creationStatus(), {}};
    if (!detail::PixelsFit(image)) return Result<EnrollmentStep>{Status::Truncated, {}};
    if (enrollment_ == nullptr) {
      enrollment_ = std::make_unique<Enrollment>(*this);
      if (!enrollment_->valid()) {
        const Status status = enrollment_->creationStatus();
        enrollment_.reset();
        return Result<EnrollmentStep>{status, {}};
      }
    }
    return enrollment_->Add(image);
  }

  // Score 0..100 of a live image or a stored FP code against a Template: the percentage of the
  // Template's twelve minutiae found again. The caller picks the threshold.
  Result<int> Verify(ImageView image, ByteView templ) {
    last_ = Last::Engine;
    if (handle_ == nullptr) return Result<int>{creationStatus(), 0};
    if (!detail::PixelsFit(image)) return Result<int>{Status::Truncated, 0};
    int32_t score = 0;
    const Status status = detail::AsStatus(quorix_verify(handle_.get(), image.pixels.data(), image.width, image.height,
                                                         templ.data(), templ.size(), &score));
    return Result<int>{status, status == Status::Ok ? score : 0};
  }
  Result<int> VerifyFPCode(ByteView fpCode, ByteView templ) {
    last_ = Last::Engine;
    if (handle_ == nullptr) return Result<int>{creationStatus(), 0};
    int32_t score = 0;
    const Status status = detail::AsStatus(
        quorix_verify_fp_code(handle_.get(), fpCode.data(), fpCode.size(), templ.data(), templ.size(), &score));
    return Result<int>{status, status == Status::Ok ? score : 0};
  }

  // Identification: process one image once, then score it against any number of Templates.
  // IdentifyFind always scores the image of the last IdentifyInit, whatever was done in between;
  // Status::NoProbe when there is none.
  Status IdentifyInit(ImageView image) {
    last_ = Last::Probe;
    if (handle_ == nullptr) return creationStatus();
    if (probe_ == nullptr) {
      probe_ = std::make_unique<Probe>(*this);
      if (!probe_->valid()) {
        probe_.reset();
        return Status::NoMemory;
      }
    }
    return probe_->Prepare(image);
  }
  Result<int> IdentifyFind(ByteView templ) {
    if (handle_ == nullptr) return Result<int>{creationStatus(), 0};
    if (probe_ == nullptr) return Result<int>{Status::NoProbe, 0};
    return probe_->Score(templ);
  }

  // The minutiae of the newest capture (the image or FP code of the last operation that made one),
  // in the library's order; empty when that operation made no capture.
  std::vector<MinutiaPoint> Minutiae() const {
    if (last_ == Last::Enrollment)
      return enrollment_ == nullptr ? std::vector<MinutiaPoint>{} : enrollment_->Minutiae();
    if (last_ == Last::Probe) return probe_ == nullptr ? std::vector<MinutiaPoint>{} : probe_->Minutiae();
    quorix_engine* handle = handle_.get();
    return detail::QueryMinutiae([handle](quorix_minutia* out, std::size_t capacity, std::size_t* count) {
      return quorix_minutiae(handle, out, capacity, count);
    });
  }

  // The working image after the newest capture's extraction (CreateFPCode or Verify): nonzero
  // pixels are the ridge skeleton (their values are extraction labels), 0 elsewhere. Empty
  // (width 0) when there is none.
  GreyImage Skeleton() const {
    GreyImage skeleton;
    if (last_ != Last::Engine || handle_ == nullptr) return skeleton;
    int32_t width = 0;
    int32_t height = 0;
    if (quorix_skeleton(handle_.get(), nullptr, 0, &width, &height) != QUORIX_BUFFER_TOO_SMALL) return skeleton;
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (quorix_skeleton(handle_.get(), pixels.data(), pixels.size(), &width, &height) != QUORIX_OK) return skeleton;
    skeleton.width = width;
    skeleton.height = height;
    skeleton.pixels = std::move(pixels);
    return skeleton;
  }

 private:
  enum class Last { Engine, Enrollment, Probe };  // which object made the newest capture
  std::unique_ptr<quorix_engine, detail::EngineDeleter> handle_;
  Status created_ = Status::Ok;
  std::unique_ptr<Enrollment> enrollment_;
  std::unique_ptr<Probe> probe_;
  Last last_ = Last::Engine;
};

inline Enrollment::Enrollment(const FingerprintEngine& engine) {
  quorix_enrollment* handle = nullptr;
  created_ = detail::AsStatus(quorix_enrollment_create(engine.handle(), &handle));
  handle_.reset(handle);
}

inline Probe::Probe(const FingerprintEngine& engine) {
  quorix_probe* handle = nullptr;
  created_ = detail::AsStatus(quorix_probe_create(engine.handle(), &handle));
  handle_.reset(handle);
}

// A Template taken apart, for display and diagnosis.
struct TemplateRelation {
  int16_t distance = 0;       // averaged distance in pixels to the other minutia
  int16_t angleAtOwner = 0;   // averaged relative angle 1..360 at this minutia
  int16_t angleAtTarget = 0;  // and at the other one
};
struct TemplateEntry {
  uint8_t score = 0;  // percentage of the enrollment's captures in which this minutia was found
  MinutiaType type = MinutiaType::Unknown;
  std::array<TemplateRelation, QUORIX_TEMPLATE_RELATIONS> relations{};  // to the other entries, in order
};
struct TemplateInfo {
  std::size_t size = 0;  // bytes given
  uint32_t storedCrc = 0;
  uint32_t computedCrc = 0;  // over bodyLength body bytes (when they are there)
  uint8_t kind = 0;
  uint16_t bodyLength = 0;
  uint8_t reserved = 0;
  uint8_t entryCount = 0;
  bool kindOk = false;
  bool entryCountOk = false;
  bool checksumOk = false;
  int length = 0;   // the classic length inspector's value (825) or status (its kind and count codes exchanged)
  int quality = 0;  // the classic quality inspector's value or status
  std::vector<TemplateEntry> entries;  // the entries, decoded as far as the bytes go
};

// Status: what Verify would report for this Template (the first failing check), or Truncated when
// fewer than 825 bytes are given (the value then holds what the given bytes show).
inline Result<TemplateInfo> InspectTemplate(ByteView templ) {
  Result<TemplateInfo> result;
  quorix_template_info raw{};
  result.status = detail::AsStatus(quorix_template_check(templ.data(), templ.size(), &raw));
  if (result.status == Status::NullArgument) return result;
  TemplateInfo& info = result.value;
  info.size = templ.size();
  info.storedCrc = raw.stored_crc;
  info.computedCrc = raw.computed_crc;
  info.kind = raw.kind;
  info.bodyLength = raw.body_length;
  info.reserved = raw.reserved;
  info.entryCount = raw.entry_count;
  info.kindOk = raw.kind == 1;
  info.entryCountOk = raw.entry_count == QUORIX_TEMPLATE_ENTRIES;
  info.checksumOk = raw.body_length == QUORIX_TEMPLATE_SIZE - QUORIX_FP_CODE_HEADER_SIZE &&
                    templ.size() >= QUORIX_TEMPLATE_SIZE && raw.computed_crc == raw.stored_crc;
  info.length = raw.length;
  info.quality = raw.quality;
  for (int32_t e = 0; e < raw.entries_read; ++e) {
    TemplateEntry entry;
    entry.score = raw.entries[e].score;
    entry.type = static_cast<MinutiaType>(raw.entries[e].type);
    for (std::size_t r = 0; r < entry.relations.size(); ++r) {
      const quorix_template_relation& relation = raw.entries[e].relations[r];
      entry.relations[r] = TemplateRelation{relation.distance, relation.angle_at_owner, relation.angle_at_target};
    }
    info.entries.push_back(entry);
  }
  return result;
}

// The classic Template inspectors: length 825 or mean quality, or the status of the first failing
// check. The length inspector keeps its exchanged codes: kind not 1 gives BadCount, count not 12
// BadKind.
inline Result<int> TemplateLength(ByteView templ) {
  const Result<TemplateInfo> inspected = InspectTemplate(templ);
  if (templ.size() < kTemplateRecordSize || inspected.status == Status::NullArgument) {
    return Result<int>{templ.data() == nullptr ? Status::NullArgument : Status::Truncated, 0};
  }
  const int value = inspected.value.length;
  return value < 0 ? Result<int>{static_cast<Status>(value), 0} : Result<int>{Status::Ok, value};
}
inline Result<int> TemplateQuality(ByteView templ) {
  const Result<TemplateInfo> inspected = InspectTemplate(templ);
  if (templ.size() < kTemplateRecordSize || inspected.status == Status::NullArgument) {
    return Result<int>{templ.data() == nullptr ? Status::NullArgument : Status::Truncated, 0};
  }
  const int value = inspected.value.quality;
  return value < 0 ? Result<int>{static_cast<Status>(value), 0} : Result<int>{Status::Ok, value};
}

// An FP code taken apart.
struct FPCodeInfo {
  std::size_t size = 0;  // bytes given
  uint32_t storedCrc = 0;
  uint32_t computedCrc = 0;  // from byte 4 over totalLength - 4 bytes (when they are there)
  uint8_t kind = 0;
  uint16_t totalLength = 0;
  int16_t minutiaCount = 0;
  bool kindOk = false;
  bool checksumOk = false;
  bool countOk = false;                // the records fit totalLength
  std::vector<MinutiaPoint> minutiae;  // type Unknown: an FP code stores no type
};

// Status: as quorix_fp_code_check (Truncated, BadKind, BadCount, BadCrc).
inline Result<FPCodeInfo> InspectFPCode(ByteView fpCode) {
  Result<FPCodeInfo> result;
  quorix_fp_code_info raw{};
  result.status = detail::AsStatus(quorix_fp_code_check(fpCode.data(), fpCode.size(), &raw));
  if (result.status == Status::NullArgument) return result;
  FPCodeInfo& info = result.value;
  info.size = fpCode.size();
  if (fpCode.size() < QUORIX_FP_CODE_HEADER_SIZE) return result;
  info.storedCrc = raw.stored_crc;
  info.computedCrc = raw.computed_crc;
  info.kind = raw.kind;
  info.totalLength = raw.total_length;
  info.minutiaCount = raw.minutia_count;
  info.kindOk = raw.kind == 1;
  const bool lengthFits = raw.total_length >= QUORIX_FP_CODE_HEADER_SIZE && raw.total_length <= fpCode.size();
  info.checksumOk = lengthFits && raw.computed_crc == raw.stored_crc;
  info.countOk =
      raw.minutia_count >= 0 && raw.total_length >= QUORIX_FP_CODE_HEADER_SIZE &&
      QUORIX_FP_CODE_HEADER_SIZE + QUORIX_FP_CODE_MINUTIA_SIZE * static_cast<std::size_t>(raw.minutia_count) <=
          raw.total_length;
  const uint8_t* bytes = fpCode.data();
  const std::size_t size = fpCode.size();
  info.minutiae = detail::QueryMinutiae([bytes, size](quorix_minutia* out, std::size_t capacity, std::size_t* count) {
    return quorix_fp_code_minutiae(bytes, size, out, capacity, count);
  });
  return result;
}

// The classic library's text, "Version 1.01.02 quorixc.dll".
inline const char* Version() { return quorix_legacy_version(); }
// The SDK's semantic version, "1.0.0".
inline const char* SdkVersion() { return quorix_version(); }

}  // namespace quorix

// The gallery (quorix::Gallery, quorix::GalleryProbe, quorix::GalleryFile).
#include "quorix/gallery.hpp"

#endif  // QUORIX_QUORIX_HPP
