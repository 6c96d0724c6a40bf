// quorix: the C++ API of the quorixc fingerprint library.
//
// The same operations as the ten C functions of quorixc.h, on engine objects instead of one
// process-wide engine: each FingerprintEngine owns all of its state, and instances share nothing
// mutable, so different threads may use different instances at the same time. One instance is
// used by one thread at a time (like a standard container). The C functions keep working on their
// own process-wide engine, unaffected by any FingerprintEngine.
//
// Results come back as plain records carrying a Status; no exception leaves the library for a
// library failure. The wrapper's own containers (std::vector results) may throw std::bad_alloc.
// For the same inputs every FP code, Template and score is byte for byte what the C functions give.
//
// Linking: the C++ API lives in the static library (libquorixc_static.a). The shared library
// libquorixc.so exports only the ten C functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorix {

// Status codes: the library's negative results, plus BadSize, which only this API reports (it knows
// the sizes of the buffers it is given; the C functions do not).
enum class Status : int16_t {
  Ok = 0,
  NoMemory = -1,  // a heap allocation failed
  BadCrc = -3,    // the CRC stored in a Template or FP code does not match its contents
  BadCount = -4,  // a Template's entry count is not 12, or an FP code's count does not fit its length
  BadKind = -5,   // the kind byte of a Template or FP code is not 1
  BadSize = -6,   // an image side outside 1..32767, or a buffer shorter than its sizes or header say
};

// A short English sentence for a status ("the checksum does not match", ...).
const char* StatusMessage(Status status);

// A result with its status; `value` is meaningful only when ok().
template <class T>
struct Result {
  Status status = Status::Ok;
  T value{};
  bool ok() const noexcept { return status == Status::Ok; }
};

// Processing modes, chosen per engine: 2 (one enhancement pass) is the default. 1 and 4 use two
// passes with a stricter or looser foreground; 3 inverts the grey levels first (dark background);
// any other value is a generic two-pass mode. Templates and the probes scored against them should
// be made in the same mode.
inline constexpr int16_t kDefaultMode = 2;

inline constexpr std::size_t kTemplateRecordSize = 825;     // every Template
inline constexpr std::size_t kFPCodeRecordMaxSize = 65529;  // 9 + 8 x 8190
inline constexpr int32_t kLargestImageSide = 32767;

// An 8-bit grey image, row by row, row length = width; only read.
struct ImageView {
  std::span<const uint8_t> pixels;  // at least width x height bytes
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
  Unknown = 0,  // read back from an FP code, which stores no type
  Ending = 1,
  Bifurcation = 3,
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
double DirectionDegrees(const MinutiaPoint& minutia);

using TemplateRecord = std::array<uint8_t, kTemplateRecordSize>;

// One answer of an enrollment.
struct EnrollmentStep {
  int16_t capture = 0;     // number of this capture in the enrollment, from 1
  bool complete = false;   // enrollment complete: `templ` holds the Template
  TemplateRecord templ{};  // the Template, when complete (zeros otherwise)
};

class FingerprintEngine {
 public:
  // An engine in `mode`. If the library cannot allocate it, valid() is false and every operation
  // reports Status::NoMemory.
  explicit FingerprintEngine(int16_t mode = kDefaultMode);
  ~FingerprintEngine();
  FingerprintEngine(FingerprintEngine&& other) noexcept;
  FingerprintEngine& operator=(FingerprintEngine&& other) noexcept;
  FingerprintEngine(const FingerprintEngine&) = delete;
  FingerprintEngine& operator=(const FingerprintEngine&) = delete;

  // False for an engine that could not be allocated and for a moved-from one.
  bool valid() const noexcept;

  // Chooses the mode (InitQuorix) and releases everything held: captures, an enrollment in
  // progress, the identification capture.
  void SetMode(int16_t mode);
  int16_t mode() const noexcept;

  // The FP code of one image (CreateFPCode): 9 + 8 x n bytes.
  Result<std::vector<uint8_t>> CreateFPCode(ImageView image);

  // Enrollment (CreateTemplate), capture by capture: the first AddEnrollmentCapture after
  // construction, SetMode, StartEnrollment or any other image operation starts a new enrollment;
  // later captures must have the first one's size. The answer is complete when three captures in
  // a row each consolidated a Template (at the earliest on the fourth capture). A capture that
  // fails (Status::NoMemory) does not end the enrollment but breaks that run.
  void StartEnrollment();
  Result<EnrollmentStep> AddEnrollmentCapture(ImageView image);

  // Score 0..100 of a live image (Verify) or a stored FP code (VerifyFPCode) against a Template:
  // the percentage of the Template's twelve minutiae found again. The caller picks the threshold.
  Result<int> Verify(ImageView image, std::span<const uint8_t> templ);
  Result<int> VerifyFPCode(std::span<const uint8_t> fpCode, std::span<const uint8_t> templ);

  // Identification: process one image once, then score it against any number of Templates.
  // IdentifyFind without a processed image reports Status::NoMemory, as the C function does.
  Status IdentifyInit(ImageView image);
  Result<int> IdentifyFind(std::span<const uint8_t> templ);

  // The minutiae of the newest capture (the image or FP code of the last operation that made one),
  // in the library's order; empty when that operation made no capture.
  std::vector<MinutiaPoint> Minutiae() const;

  // The working image after the newest capture's extraction: nonzero pixels are the ridge
  // skeleton (their values are extraction labels), 0 elsewhere. Empty (width 0) when the newest
  // capture came from an FP code or there is none.
  GreyImage Skeleton() const;

 private:
  struct State;
  State* state_;
};

// The Template inspectors (GetLengthTemplate, GetQualityTemplate); they need no engine. The length
// inspector keeps the C function's exchanged codes: kind not 1 gives BadCount, count not 12 BadKind.
Result<int> TemplateLength(std::span<const uint8_t> templ);
Result<int> TemplateQuality(std::span<const uint8_t> templ);

// A Template taken apart, for display and diagnosis.
struct TemplateRelation {
  int16_t distance = 0;       // averaged distance in pixels to the other minutia
  int16_t angleAtOwner = 0;   // averaged relative angle 1..360 at this minutia
  int16_t angleAtTarget = 0;  // and at the other one
};
struct TemplateEntry {
  uint8_t score = 0;  // percentage of the enrollment's captures in which this minutia was found
  MinutiaType type = MinutiaType::Unknown;
  std::array<TemplateRelation, 11> relations{};  // to the other eleven entries, in entry order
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
  int length = 0;                      // TemplateLength's value (825) or status
  int quality = 0;                     // TemplateQuality's value or status
  std::vector<TemplateEntry> entries;  // the twelve entries, decoded whatever the checks say
};
// Status: what Verify would report for this Template (the first failing check), or BadSize when
// fewer than 825 bytes are given (the value then holds what the given bytes show).
Result<TemplateInfo> InspectTemplate(std::span<const uint8_t> templ);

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
// Status: BadKind, BadCrc or BadCount as VerifyFPCode checks them (a count that is negative or
// does not fit totalLength is BadCount), or BadSize when the bytes are fewer than the header or
// totalLength says.
Result<FPCodeInfo> InspectFPCode(std::span<const uint8_t> fpCode);

// "Version 1.01.02 quorixc.dll", as VersionQuorix.
const char* Version();

}  // namespace quorix
