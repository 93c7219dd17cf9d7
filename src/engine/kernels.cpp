// The sweep's kernels. The rule, in double precision and in this order:
//   L = 16·(((N + W) + E) + S) − 60·C, then NN, WW, EE and SS subtracted,
//   new = ((K·L − old) + C)·D + C, rounded to float.
// With D = 1 the multiplication is exact and is left out. The AVX2 kernels
// do four cells to a register and sixteen per turn; some additions go to the
// multiply units as fused multiply-adds by exactly 1, which round once, as
// an addition does, so the two kinds of unit share the work with no bit
// changed. The portable kernels are the same operations one cell at a time;
// the vector kernels use them for the cells left over after the last turn.
#include "engine/kernels.h"

#include <cmath>

#include "engine/field.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELP_HAVE_AVX2_KERNELS 1
#endif

namespace kelp {
namespace {

// L at cell c, where ss is the converted cell two rows below.
inline double stencilAt(const SegmentRows& q, double ss, int c) {
  double l = 16.0 * (((q.n[c] + q.m[c - 1]) + q.m[c + 1]) + q.s[c]) + -60.0 * q.m[c];
  l -= q.nn[c];
  l -= q.m[c - 2];
  l -= q.m[c + 2];
  l -= ss;
  return l;
}

// Whether a new value lies outside the field's limit or is not a number.
inline bool outsideLimit(float v) { return !(std::fabs(v) <= static_cast<float>(kFieldLimit)); }

// One plain cell, also converting its cell of the row two below.
inline bool plainCell(const SegmentRows& q, float* out, double k, int c) {
  const double ss = q.ssIn[c];
  q.ssOut[c] = ss;
  const double cc = q.m[c];
  const float v = static_cast<float>(((k * stencilAt(q, ss, c) - out[c]) + cc) + cc);
  out[c] = v;
  return outsideLimit(v);
}

// One cell with its own K and D.
inline bool fullCell(const SegmentRows& q, float* out, const float* kk, const float* dd, int c) {
  const double ss = q.ssIn[c];
  q.ssOut[c] = ss;
  const double cc = q.m[c];
  const float v = static_cast<float>(
      ((static_cast<double>(kk[c]) * stencilAt(q, ss, c) - out[c]) + cc) * static_cast<double>(dd[c]) + cc);
  out[c] = v;
  return outsideLimit(v);
}

bool plainPortable(const SegmentRows& rows, float* out, double k, int count) {
  const SegmentRows q = rows;  // a local copy: the ring stores cannot alias it
  bool outside = false;
  for (int c = 0; c < count; ++c) outside |= plainCell(q, out, k, c);
  return outside;
}

bool fullPortable(const SegmentRows& rows, float* out, const float* kk, const float* dd, int count) {
  const SegmentRows q = rows;  // a local copy: the ring stores cannot alias it
  bool outside = false;
  for (int c = 0; c < count; ++c) outside |= fullCell(q, out, kk, dd, c);
  return outside;
}

#ifdef KELP_HAVE_AVX2_KERNELS

#define KELP_AVX2 __attribute__((target("avx2,fma")))

// a + b on an adding unit.
KELP_AVX2 inline __m256d add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
// a − b on an adding unit.
KELP_AVX2 inline __m256d sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
// a + b on a multiplying unit: a·1 + b with one rounding is a + b rounded.
KELP_AVX2 inline __m256d addOnFma(__m256d a, __m256d one, __m256d b) { return _mm256_fmadd_pd(a, one, b); }
// a − b on a multiplying unit: −(b·1) + a with one rounding.
KELP_AVX2 inline __m256d subOnFma(__m256d a, __m256d one, __m256d b) { return _mm256_fnmadd_pd(b, one, a); }

// The constants of the rule, kept in registers for a whole segment.
struct Constants {
  __m256d one, sixteen, minusSixty;
};

KELP_AVX2 inline Constants constants() {
  Constants k;
  // Held opaque, so the compiler cannot turn the multiply-adds by 1 back into additions.
  k.one = _mm256_set1_pd(1.0);
  __asm__("" : "+x"(k.one));
  k.sixteen = _mm256_set1_pd(16.0);
  k.minusSixty = _mm256_set1_pd(-60.0);
  return k;
}

// Cells per turn of the AVX2 loops: four registers of four cells, taken
// through the rule step by step side by side. Each cell's rule is one long
// chain of dependent operations; with four chains interleaved the units
// always find work that is ready.
constexpr int kLanes = 4;
constexpr int kTurn = 4 * kLanes;

// L for the sixteen cells from c, with their centres; converts their cells
// of the row two below on the way.
KELP_AVX2 inline void stencil16(const SegmentRows& q, const Constants& k, int c, __m256d l[kLanes],
                                __m256d centre[kLanes]) {
  __m256d ss[kLanes], t[kLanes];
  for (int j = 0; j < kLanes; ++j) {
    ss[j] = _mm256_cvtps_pd(_mm_loadu_ps(q.ssIn + c + 4 * j));
    _mm256_storeu_pd(q.ssOut + c + 4 * j, ss[j]);
  }
  for (int j = 0; j < kLanes; ++j)
    t[j] = addOnFma(_mm256_loadu_pd(q.n + c + 4 * j), k.one, _mm256_loadu_pd(q.m + c + 4 * j - 1));
  for (int j = 0; j < kLanes; ++j) t[j] = add(t[j], _mm256_loadu_pd(q.m + c + 4 * j + 1));
  for (int j = 0; j < kLanes; ++j) t[j] = addOnFma(t[j], k.one, _mm256_loadu_pd(q.s + c + 4 * j));
  for (int j = 0; j < kLanes; ++j) {
    centre[j] = _mm256_loadu_pd(q.m + c + 4 * j);
    // 16·t is exact (t is a sum of floats, far from overflow), so one rounding
    // of 16·t + (−60·C) is the rounding of the separate product and sum.
    l[j] = _mm256_fmadd_pd(k.sixteen, t[j], _mm256_mul_pd(k.minusSixty, centre[j]));
  }
  for (int j = 0; j < kLanes; ++j) l[j] = sub(l[j], _mm256_loadu_pd(q.nn + c + 4 * j));
  for (int j = 0; j < kLanes; ++j) l[j] = subOnFma(l[j], k.one, _mm256_loadu_pd(q.m + c + 4 * j - 2));
  for (int j = 0; j < kLanes; ++j) l[j] = sub(l[j], _mm256_loadu_pd(q.m + c + 4 * j + 2));
  for (int j = 0; j < kLanes; ++j) l[j] = subOnFma(l[j], k.one, ss[j]);
}

// Rounds sixteen new values to floats, stores them and notes any outside the limit.
KELP_AVX2 inline void store16(float* out, const __m256d v[kLanes], __m256& outside) {
  const __m256 limit = _mm256_set1_ps(static_cast<float>(kFieldLimit));
  const __m256 sign = _mm256_set1_ps(-0.0f);
  for (int j = 0; j < kLanes; j += 2) {
    const __m256 f =
        _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(v[j])), _mm256_cvtpd_ps(v[j + 1]), 1);
    outside = _mm256_or_ps(outside, _mm256_cmp_ps(_mm256_andnot_ps(sign, f), limit, _CMP_NLE_UQ));
    _mm256_storeu_ps(out + 4 * j, f);
  }
}

KELP_AVX2 bool plainAvx2(const SegmentRows& rows, float* out, double k, int count) {
  const SegmentRows q = rows;  // a local copy: the ring stores cannot alias it
  const Constants kc = constants();
  const __m256d kv = _mm256_set1_pd(k);
  __m256 outside = _mm256_setzero_ps();
  int c = 0;
  for (; c + kTurn <= count; c += kTurn) {
    __m256d l[kLanes], centre[kLanes], v[kLanes];
    stencil16(q, kc, c, l, centre);
    // ((K·L − old) + C) + C
    for (int j = 0; j < kLanes; ++j) v[j] = sub(_mm256_mul_pd(kv, l[j]), _mm256_cvtps_pd(_mm_loadu_ps(out + c + 4 * j)));
    for (int j = 0; j < kLanes; ++j) v[j] = add(v[j], centre[j]);
    for (int j = 0; j < kLanes; ++j) v[j] = add(v[j], centre[j]);
    store16(out + c, v, outside);
  }
  bool any = _mm256_movemask_ps(outside) != 0;
  for (; c < count; ++c) any |= plainCell(q, out, k, c);
  return any;
}

KELP_AVX2 bool fullAvx2(const SegmentRows& rows, float* out, const float* kk, const float* dd, int count) {
  const SegmentRows q = rows;  // a local copy: the ring stores cannot alias it
  const Constants kc = constants();
  __m256 outside = _mm256_setzero_ps();
  int c = 0;
  for (; c + kTurn <= count; c += kTurn) {
    __m256d l[kLanes], centre[kLanes], v[kLanes];
    stencil16(q, kc, c, l, centre);
    // ((K·L − old) + C)·D + C
    for (int j = 0; j < kLanes; ++j)
      v[j] = sub(_mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(kk + c + 4 * j)), l[j]),
                 _mm256_cvtps_pd(_mm_loadu_ps(out + c + 4 * j)));
    for (int j = 0; j < kLanes; ++j) v[j] = add(v[j], centre[j]);
    for (int j = 0; j < kLanes; ++j) v[j] = _mm256_mul_pd(v[j], _mm256_cvtps_pd(_mm_loadu_ps(dd + c + 4 * j)));
    for (int j = 0; j < kLanes; ++j) v[j] = add(v[j], centre[j]);
    store16(out + c, v, outside);
  }
  bool any = _mm256_movemask_ps(outside) != 0;
  for (; c < count; ++c) any |= fullCell(q, out, kk, dd, c);
  return any;
}

#endif  // KELP_HAVE_AVX2_KERNELS

}  // namespace

SweepKernels portableKernels() { return SweepKernels{plainPortable, fullPortable}; }

SweepKernels fastestKernels() {
#ifdef KELP_HAVE_AVX2_KERNELS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return SweepKernels{plainAvx2, fullAvx2};
#endif
  return portableKernels();
}

}  // namespace kelp
