// The Gabor kernel of one block: an isotropic Gaussian (σ = 4 pixels) times a cosine wave across
// the ridges with the block's frequency, sampled at dy, dx = −5 .. 4 and scaled by 1024. The
// rotation comes from the same cosine table as the frequency window.

#include "base/exact_math.h"
#include "enhance/stages.h"

namespace quorix::enhance {
namespace {

constexpr double kSquareScale = 0.0625;               // 1 / σ²
constexpr double kMinusHalf = -0.5;                   // the Gaussian's exponent: −(u² + v²) / 2σ²
constexpr double kPixelScale2 = 9.5367431640625e-07;  // 2^−20: back from 1024² units to pixels²
constexpr double kWaveScale = 166891.52;              // about 1024² / 2π
constexpr double kCoefficientScale = 1024.0;

}  // namespace

// u along the ridge, v across it, in 1/1024 pixel.
struct RidgeOffset {
  int32_t u;
  int32_t v;
};

RidgeOffset Rotate(int32_t dx, int32_t dy, int32_t theta) {
  const Rotation r = RotationOf(theta);
  return RidgeOffset{dx * r.cosine + dy * r.sine, dy * r.cosine - dx * r.sine};
}

double GaborEnvelope(int32_t dx, int32_t dy, int32_t theta) {
  const RidgeOffset o = Rotate(dx, dy, theta);
  return math::Exp((static_cast<double>(o.u * o.u) * kSquareScale + static_cast<double>(o.v * o.v) * kSquareScale) *
                   kMinusHalf * kPixelScale2);
}

double GaborWave(int32_t dx, int32_t dy, int32_t theta, int32_t frequency) {
  const RidgeOffset o = Rotate(dx, dy, theta);
  return math::Cos(static_cast<double>(o.v) * static_cast<double>(frequency) / kWaveScale);
}

double GaborCoefficient(int32_t dx, int32_t dy, int32_t theta, int32_t frequency) {
  return GaborEnvelope(dx, dy, theta) * GaborWave(dx, dy, theta, frequency);
}

void BuildGaborKernel(int32_t theta, int32_t frequency, int32_t* kernel) {
  for (int32_t dy = kGaborLow; dy < kGaborLow + kGaborTaps; ++dy) {
    for (int32_t dx = kGaborLow; dx < kGaborLow + kGaborTaps; ++dx) {
      kernel[(dy - kGaborLow) * kGaborTaps + (dx - kGaborLow)] =
          static_cast<int32_t>(GaborCoefficient(dx, dy, theta, frequency) * kCoefficientScale);
    }
  }
}

// Taps at the same distance from the centre have the same u² + v², which is r² × (Tc² + Ts²) as the
// cross terms cancel, and the exponent is that integer times powers of two: the same argument to
// the last bit, so one exponential per distance serves them all (and θ and −θ alike).
void BuildGaborEnvelope(int32_t theta, double* envelope) {
  constexpr int32_t kRadius2Count = 2 * kGaborLow * kGaborLow + 1;  // r² = dx² + dy² ≤ 50
  double byRadius2[kRadius2Count];
  bool known[kRadius2Count] = {};
  for (int32_t dy = kGaborLow; dy < kGaborLow + kGaborTaps; ++dy) {
    for (int32_t dx = kGaborLow; dx < kGaborLow + kGaborTaps; ++dx) {
      const int32_t r2 = dx * dx + dy * dy;
      if (!known[r2]) {
        byRadius2[r2] = GaborEnvelope(dx, dy, theta);
        known[r2] = true;
      }
      envelope[(dy - kGaborLow) * kGaborTaps + (dx - kGaborLow)] = byRadius2[r2];
    }
  }
}

// GaborWave's expression with the rotation looked up once.
void BuildGaborKernel(int32_t theta, int32_t frequency, const double* envelope, int32_t* kernel) {
  const Rotation r = RotationOf(theta);
  const double f = static_cast<double>(frequency);
  for (int32_t dy = kGaborLow; dy < kGaborLow + kGaborTaps; ++dy) {
    for (int32_t dx = kGaborLow; dx < kGaborLow + kGaborTaps; ++dx) {
      const int32_t i = (dy - kGaborLow) * kGaborTaps + (dx - kGaborLow);
      const int32_t v = dy * r.cosine - dx * r.sine;
      const double wave = math::Cos(static_cast<double>(v) * f / kWaveScale);
      kernel[i] = static_cast<int32_t>(envelope[i] * wave * kCoefficientScale);
    }
  }
}

}  // namespace quorix::enhance
