// The geometry of relation building: for each pair of a capture, the distance and both relative
// angles at once, in 32-bit arithmetic (every coordinate difference of a capture with a narrow span
// is at most 32767). A whole row of pairs is computed in two sweeps: the square roots and the octant
// quotients, the long-latency steps, for two pairs per instruction; then the exact integer
// corrections, table lookups and selects. The values are MinutiaDistance's and RelativeAngle's.
#include <cstring>

#include "base/sse2.h"
#include "geometry/geometry_steps.h"
#include "geometry/integer_geometry_internal.h"

namespace quorix {

using namespace geometry;

namespace {

constexpr int32_t kChunk = 64;  // pairs per sweep

// The distance from a difference vector, given a first guess at the root of its square sum.
inline int32_t DistanceOf(int32_t vx, int32_t vy, uint32_t guess) {
  const uint32_t dx = NarrowMagnitude(vx);
  const uint32_t dy = NarrowMagnitude(vy);
  if (dx > kSquaresLimit || dy > kSquaresLimit) {
    return static_cast<int32_t>(NewtonSquareRoot<uint64_t>(uint64_t{dx} * dx + uint64_t{dy} * dy));
  }
  const uint32_t s = dx * dx + dy * dy;
  uint32_t root = guess;
  root -= root * root > s ? 1u : 0u;
  root += (root + 1) * (root + 1) <= s ? 1u : 0u;
  if ((root + 1) * (root + 1) - s > kNearSquareSpan) return static_cast<int32_t>(root);
  return static_cast<int32_t>(NewtonSquareRoot<uint32_t>(s));
}

// The relative angle from the cross and dot products and the quotient index k = 1000 x smaller /
// larger magnitude (0 when both are 0).
inline int32_t AngleOf(int32_t cross, int32_t dot, int32_t k) {
  return TurnFromOctant(cross > 0, dot<0, NarrowMagnitude(cross)> NarrowMagnitude(dot), kArctangentTable[k]);
}

// k for the products, exactly: 1000 x smaller / larger in integers.
inline int32_t QuotientIndex(int32_t cross, int32_t dot) {
  const uint32_t a = NarrowMagnitude(cross);
  const uint32_t b = NarrowMagnitude(dot);
  const uint32_t smaller = a < b ? a : b;
  const uint32_t larger = a < b ? b : a;
  if (larger == 0) return 0;
  if (smaller <= UINT32_MAX / 1000) return static_cast<int32_t>(smaller * 1000 / larger);
  return static_cast<int32_t>(uint64_t{smaller} * 1000 / larger);
}

struct RowSweep {
  int32_t vx[kChunk];
  int32_t vy[kChunk];
  int32_t crossFirst[kChunk];
  int32_t dotFirst[kChunk];
  int32_t crossSecond[kChunk];
  int32_t dotSecond[kChunk];
  int32_t rootGuess[kChunk];
  int32_t kFirst[kChunk];
  int32_t kSecond[kChunk];
};

#if QUORIX_SSE2
// floor(1000 x smaller / larger) of the magnitudes of c and d. Both are integers below 2^31, so
// 1000 x smaller is exact in a double, and a correctly rounded quotient of integers with a divisor
// below 2^44 never rounds up across an integer: truncating it gives the integer quotient.
inline __m128i QuotientLanes(__m128d c, __m128d d) {
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d a = _mm_andnot_pd(sign, c);
  const __m128d b = _mm_andnot_pd(sign, d);
  const __m128d smaller = _mm_min_pd(a, b);
  const __m128d larger = _mm_max_pd(_mm_max_pd(a, b), _mm_set1_pd(1.0));  // 0 / 1 when both are 0
  return _mm_cvttpd_epi32(_mm_div_pd(_mm_mul_pd(smaller, _mm_set1_pd(1000.0)), larger));
}

// Products, root guesses and quotient indices for `count` pairs, two at a time.
void SweepLanes(const NarrowPoints& points, int32_t first, int32_t second, int32_t count, RowSweep& sweep) {
  const __m128d xi = _mm_set1_pd(points.x[first]);
  const __m128d yi = _mm_set1_pd(points.y[first]);
  const __m128d uxi = _mm_set1_pd(points.ux[first]);
  const __m128d uyi = _mm_set1_pd(points.uy[first]);
  for (int32_t p = 0; p < count; p += 2) {
    // The last odd pair reads one point past the row's end: the columns are padded for it.
    const int32_t j = second + p;
    const __m128d vx = _mm_sub_pd(_mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(points.x + j))), xi);
    const __m128d vy = _mm_sub_pd(_mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(points.y + j))), yi);
    const __m128d uxj = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(points.ux + j)));
    const __m128d uyj = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(points.uy + j)));
    const __m128d crossFirst = _mm_sub_pd(_mm_mul_pd(uxi, vy), _mm_mul_pd(uyi, vx));
    const __m128d dotFirst = _mm_add_pd(_mm_mul_pd(uxi, vx), _mm_mul_pd(uyi, vy));
    // Seen from the second minutia the target vector is -v: the same products with signs turned.
    const __m128d crossSecond = _mm_sub_pd(_mm_mul_pd(uyj, vx), _mm_mul_pd(uxj, vy));
    const __m128d dotSecond = _mm_sub_pd(_mm_setzero_pd(), _mm_add_pd(_mm_mul_pd(uxj, vx), _mm_mul_pd(uyj, vy)));
    const __m128d squares = _mm_add_pd(_mm_mul_pd(vx, vx), _mm_mul_pd(vy, vy));
    const auto store = [&](int32_t* to, __m128i lanes) { _mm_storel_epi64(reinterpret_cast<__m128i*>(to + p), lanes); };
    store(sweep.vx, _mm_cvttpd_epi32(vx));
    store(sweep.vy, _mm_cvttpd_epi32(vy));
    store(sweep.crossFirst, _mm_cvttpd_epi32(crossFirst));
    store(sweep.dotFirst, _mm_cvttpd_epi32(dotFirst));
    store(sweep.crossSecond, _mm_cvttpd_epi32(crossSecond));
    store(sweep.dotSecond, _mm_cvttpd_epi32(dotSecond));
    // A guess only (squares past 2^31 convert to the integer indefinite value and take Newton's
    // iteration anyway, being beyond the table).
    store(sweep.rootGuess, _mm_cvttpd_epi32(_mm_sqrt_pd(squares)));
    store(sweep.kFirst, QuotientLanes(crossFirst, dotFirst));
    store(sweep.kSecond, QuotientLanes(crossSecond, dotSecond));
  }
}
#endif

void SweepScalar(const NarrowPoints& points, int32_t first, int32_t second, int32_t count, RowSweep& sweep) {
  const int32_t uxi = points.ux[first];
  const int32_t uyi = points.uy[first];
  for (int32_t p = 0; p < count; ++p) {
    const int32_t j = second + p;
    const int32_t vx = points.x[j] - points.x[first];
    const int32_t vy = points.y[j] - points.y[first];
    sweep.vx[p] = vx;
    sweep.vy[p] = vy;
    sweep.crossFirst[p] = uxi * vy - uyi * vx;
    sweep.dotFirst[p] = uxi * vx + uyi * vy;
    sweep.crossSecond[p] = points.uy[j] * vx - points.ux[j] * vy;
    sweep.dotSecond[p] = -(points.ux[j] * vx + points.uy[j] * vy);
    const uint32_t dx = NarrowMagnitude(vx);
    const uint32_t dy = NarrowMagnitude(vy);
    sweep.rootGuess[p] =
        dx <= kSquaresLimit && dy <= kSquaresLimit ? static_cast<int32_t>(TruncatedSquareRoot(dx * dx + dy * dy)) : 0;
    sweep.kFirst[p] = QuotientIndex(sweep.crossFirst[p], sweep.dotFirst[p]);
    sweep.kSecond[p] = QuotientIndex(sweep.crossSecond[p], sweep.dotSecond[p]);
  }
}

}  // namespace

PairGeometry NarrowPairGeometry(const Minutia& p, const Minutia& q) {
  const int32_t vx = q.x - p.x;
  const int32_t vy = q.y - p.y;
  const uint32_t dx = NarrowMagnitude(vx);
  const uint32_t dy = NarrowMagnitude(vy);
  const uint32_t guess = dx <= kSquaresLimit && dy <= kSquaresLimit ? TruncatedSquareRoot(dx * dx + dy * dy) : 0;
  const int32_t pux = p.dirX - p.x;
  const int32_t puy = p.dirY - p.y;
  const int32_t qux = q.dirX - q.x;
  const int32_t quy = q.dirY - q.y;
  const int32_t crossP = pux * vy - puy * vx;
  const int32_t dotP = pux * vx + puy * vy;
  const int32_t crossQ = quy * vx - qux * vy;
  const int32_t dotQ = -(qux * vx + quy * vy);
  return PairGeometry{DistanceOf(vx, vy, guess), AngleOf(crossP, dotP, QuotientIndex(crossP, dotP)),
                      AngleOf(crossQ, dotQ, QuotientIndex(crossQ, dotQ))};
}

void NarrowRowGeometry(const NarrowPoints& points, int32_t first, PairGeometry* out) {
  RowSweep sweep;
  for (int32_t second = first + 1; second < points.count; second += kChunk) {
    const int32_t count = points.count - second < kChunk ? points.count - second : kChunk;
#if QUORIX_SSE2
    SweepLanes(points, first, second, count, sweep);
#else
    SweepScalar(points, first, second, count, sweep);
#endif
    for (int32_t p = 0; p < count; ++p) {
      out[second - first - 1 + p] =
          PairGeometry{DistanceOf(sweep.vx[p], sweep.vy[p], static_cast<uint32_t>(sweep.rootGuess[p])),
                       AngleOf(sweep.crossFirst[p], sweep.dotFirst[p], sweep.kFirst[p]),
                       AngleOf(sweep.crossSecond[p], sweep.dotSecond[p], sweep.kSecond[p])};
    }
  }
}

void NarrowRowGeometryScalar(const NarrowPoints& points, int32_t first, PairGeometry* out) {
  RowSweep sweep;
  for (int32_t second = first + 1; second < points.count; second += kChunk) {
    const int32_t count = points.count - second < kChunk ? points.count - second : kChunk;
    SweepScalar(points, first, second, count, sweep);
    for (int32_t p = 0; p < count; ++p) {
      out[second - first - 1 + p] =
          PairGeometry{DistanceOf(sweep.vx[p], sweep.vy[p], static_cast<uint32_t>(sweep.rootGuess[p])),
                       AngleOf(sweep.crossFirst[p], sweep.dotFirst[p], sweep.kFirst[p]),
                       AngleOf(sweep.crossSecond[p], sweep.dotSecond[p], sweep.kSecond[p])};
    }
  }
}

}  // namespace quorix
