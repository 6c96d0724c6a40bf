// The C++ engine object: one library-allocated Engine per instance, driven through the same export
// sequences as the C functions, so every record and score is theirs byte for byte. The wrapper
// only adds what a typed API can: it checks buffer sizes it knows and reports them as BadSize.
#include <utility>
#include <vector>

#include "base/allocation.h"
#include "engine/export_sequences.h"
#include "quorix.hpp"

namespace quorix {

namespace {

// Sizes for the VerifyFPCode reset: the FP code path never touches the working image.
constexpr int32_t kFPCodeResetSide = 1;

bool ImageFits(const ImageView& image) {
  if (image.width < 1 || image.width > kLargestImageSide || image.height < 1 || image.height > kLargestImageSide) {
    return false;
  }
  return image.pixels.size() >= static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

bool TemplateFits(std::span<const uint8_t> templ) { return templ.size() >= kTemplateRecordSize; }

// An FP code is read up to its own totalLength (and never below its header).
bool FPCodeFits(std::span<const uint8_t> fpCode) {
  if (fpCode.size() < 9) return false;
  const std::size_t totalLength = static_cast<std::size_t>(fpCode[5]) | (static_cast<std::size_t>(fpCode[6]) << 8);
  return fpCode.size() >= totalLength;
}

Status AsStatus(int16_t value) { return static_cast<Status>(value); }

template <class T>
Result<T> Failed(Status status) {
  Result<T> result;
  result.status = status;
  return result;
}

// A score, or the status a negative result stands for.
Result<int> ScoreResult(int16_t value) {
  if (value < 0) return Failed<int>(AsStatus(value));
  return Result<int>{Status::Ok, value};
}

}  // namespace

struct FingerprintEngine::State {
  Engine engine;
  int16_t enrollmentCounter;  // the caller's counter of the C function, kept here
  bool captureCounted;        // the last image or FP code operation left a counted capture
  bool captureFromImage;      // ... made from an image, so the working image holds its skeleton
};

FingerprintEngine::FingerprintEngine(int16_t mode) : state_(AllocateArray<State>(1)) {
  if (state_ == nullptr) return;
  *state_ = State{};
  InitEngine(state_->engine, mode);
}

FingerprintEngine::~FingerprintEngine() {
  if (state_ == nullptr) return;
  ReleaseEngine(state_->engine);
  ReleaseArray(state_);
}

FingerprintEngine::FingerprintEngine(FingerprintEngine&& other) noexcept : state_(other.state_) {
  other.state_ = nullptr;
}

FingerprintEngine& FingerprintEngine::operator=(FingerprintEngine&& other) noexcept {
  if (this != &other) {
    if (state_ != nullptr) ReleaseEngine(state_->engine);
    ReleaseArray(state_);
    state_ = other.state_;
    other.state_ = nullptr;
  }
  return *this;
}

bool FingerprintEngine::valid() const noexcept { return state_ != nullptr; }

void FingerprintEngine::SetMode(int16_t mode) {
  if (state_ == nullptr) return;
  quorix::InitQuorix(state_->engine, mode);
  state_->enrollmentCounter = 0;
  state_->captureCounted = false;
  state_->captureFromImage = false;
}

int16_t FingerprintEngine::mode() const noexcept { return state_ == nullptr ? kDefaultMode : state_->engine.mode; }

Result<std::vector<uint8_t>> FingerprintEngine::CreateFPCode(ImageView image) {
  using FPCodeResult = Result<std::vector<uint8_t>>;
  if (state_ == nullptr) return Failed<std::vector<uint8_t>>(Status::NoMemory);
  state_->captureCounted = false;
  if (!ImageFits(image)) return Failed<std::vector<uint8_t>>(Status::BadSize);
  Engine& engine = state_->engine;
  std::vector<uint8_t> code(kFPCodeRecordMaxSize);
  const int16_t result = quorix::CreateFPCode(engine, image.pixels.data(), image.width, image.height, code.data());
  state_->captureCounted = engine.captureCount > 0;
  state_->captureFromImage = true;
  // A length above 32767 comes back negative as a 16-bit value; the status tells success apart.
  if (engine.status != StatusOk) return Failed<std::vector<uint8_t>>(AsStatus(engine.status));
  code.resize(static_cast<uint16_t>(result));
  return FPCodeResult{Status::Ok, std::move(code)};
}

void FingerprintEngine::StartEnrollment() {
  if (state_ != nullptr) state_->enrollmentCounter = 0;
}

Result<EnrollmentStep> FingerprintEngine::AddEnrollmentCapture(ImageView image) {
  if (state_ == nullptr) return Failed<EnrollmentStep>(Status::NoMemory);
  Engine& engine = state_->engine;
  int16_t& counter = state_->enrollmentCounter;
  // Another operation since the last capture has ended the enrollment; the library then starts a
  // new one whatever the counter says, so the count starts again too.
  if (counter != 0 && !engine.enrollmentInProgress) counter = 0;
  const bool continuing = counter != 0;
  state_->captureCounted = false;
  // The library processes every capture of an enrollment at the first one's size.
  if (!ImageFits(image) || (continuing && (image.width != engine.width || image.height != engine.height))) {
    return Failed<EnrollmentStep>(Status::BadSize);
  }
  const int16_t before = continuing ? engine.captureCount : 0;
  Result<EnrollmentStep> result;
  EnrollmentStep& step = result.value;
  const int16_t answer =
      quorix::CreateTemplate(engine, image.pixels.data(), image.width, image.height, step.templ.data(), &counter);
  state_->captureCounted = engine.captureCount > before;
  state_->captureFromImage = true;
  step.capture = counter;
  step.complete = answer == 1;
  if (!step.complete) step.templ.fill(0);
  if (answer < 0) {
    result.status = AsStatus(answer);  // the reset of a first capture failed
  } else if (engine.status < 0) {
    result.status = AsStatus(engine.status);  // the C function answers 0 and keeps this to itself
  }
  return result;
}

Result<int> FingerprintEngine::Verify(ImageView image, std::span<const uint8_t> templ) {
  if (state_ == nullptr) return Failed<int>(Status::NoMemory);
  state_->captureCounted = false;
  if (!ImageFits(image) || !TemplateFits(templ)) return Failed<int>(Status::BadSize);
  Engine& engine = state_->engine;
  const int16_t result = quorix::Verify(engine, image.pixels.data(), image.width, image.height, templ.data());
  state_->captureCounted = engine.captureCount > 0;
  state_->captureFromImage = true;
  return ScoreResult(result);
}

Result<int> FingerprintEngine::VerifyFPCode(std::span<const uint8_t> fpCode, std::span<const uint8_t> templ) {
  if (state_ == nullptr) return Failed<int>(Status::NoMemory);
  state_->captureCounted = false;
  if (!FPCodeFits(fpCode) || !TemplateFits(templ)) return Failed<int>(Status::BadSize);
  Engine& engine = state_->engine;
  const int16_t result = quorix::VerifyFPCode(engine, fpCode.data(), kFPCodeResetSide, kFPCodeResetSide, templ.data());
  state_->captureCounted = engine.captureCount > 0;
  state_->captureFromImage = false;
  return ScoreResult(result);
}

Status FingerprintEngine::IdentifyInit(ImageView image) {
  if (state_ == nullptr) return Status::NoMemory;
  state_->captureCounted = false;
  if (!ImageFits(image)) return Status::BadSize;
  Engine& engine = state_->engine;
  const int16_t result = quorix::IdentifyInit(engine, image.pixels.data(), image.width, image.height);
  state_->captureCounted = engine.captureCount > 0;
  state_->captureFromImage = true;
  return result < 0 ? AsStatus(result) : Status::Ok;
}

Result<int> FingerprintEngine::IdentifyFind(std::span<const uint8_t> templ) {
  if (state_ == nullptr) return Failed<int>(Status::NoMemory);
  if (!TemplateFits(templ)) return Failed<int>(Status::BadSize);
  return ScoreResult(quorix::IdentifyFind(state_->engine, templ.data()));
}

std::vector<MinutiaPoint> FingerprintEngine::Minutiae() const {
  std::vector<MinutiaPoint> points;
  if (state_ == nullptr || !state_->captureCounted) return points;
  const Engine& engine = state_->engine;
  points.reserve(static_cast<std::size_t>(engine.currentMinutiaCount));
  for (int16_t i = 0; i < engine.currentMinutiaCount; ++i) {
    const Minutia& m = engine.currentMinutiae[i];
    points.push_back(MinutiaPoint{m.x, m.y, static_cast<MinutiaType>(m.type), m.dirX, m.dirY});
  }
  return points;
}

GreyImage FingerprintEngine::Skeleton() const {
  GreyImage skeleton;
  if (state_ == nullptr || !state_->captureCounted || !state_->captureFromImage) return skeleton;
  const Engine& engine = state_->engine;
  if (engine.imageBuffer == nullptr) return skeleton;
  skeleton.width = engine.width;
  skeleton.height = engine.height;
  skeleton.pixels.assign(engine.imageBuffer,
                         engine.imageBuffer + static_cast<std::size_t>(engine.width) * engine.height);
  return skeleton;
}

}  // namespace quorix
