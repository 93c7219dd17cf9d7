// The sweep's kernels. The rule, in double precision and in this order:
//   L = 16·(((N + W) + E) + S) − 60·C, then NN, WW, EE and SS subtracted,
//   new = ((K·L − old) + C)·D + C, rounded to float.
// With D = 1 the multiplication is exact and is left out. The AVX2 kernels
// do four cells to a register and sixteen per turn; some additions go to the
// multiply units as fused multiply-adds by exactly 1, which round once, as
// an addition does, so the two kinds of unit share the work with no bit
// changed. Where the processor has AVX-512, the pairs of rows take eight
// cells to a register, in the same steps. The portable kernels are the same
// operations one cell at a time; the vector kernels use them for the cells
// left over after the last turn.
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

// The rows of a pair as two single rows: row r first, which converts the
// row two below it for row r + 1.
inline SegmentRows upperOfPair(const PairRows& q) { return SegmentRows{q.r2m, q.r1m, q.r0, q.r1, q.in2, q.ring2}; }
inline SegmentRows lowerOfPair(const PairRows& q) { return SegmentRows{q.r1m, q.r0, q.r1, q.ring2, q.in3, q.ring3}; }

bool plainPairPortable(const PairRows& q, float* out0, float* out1, double k, int count) {
  const bool upper = plainPortable(upperOfPair(q), out0, k, count);
  return plainPortable(lowerOfPair(q), out1, k, count) || upper;
}

bool fullPairPortable(const PairRows& q, float* out0, float* out1, const MapRows& maps, int count) {
  const bool upper = fullPortable(upperOfPair(q), out0, maps.k0, maps.d0, count);
  return fullPortable(lowerOfPair(q), out1, maps.k1, maps.d1, count) || upper;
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

// Rounds eight new values to floats, stores them and notes any outside the limit.
KELP_AVX2 inline void store8(float* out, __m256d lo, __m256d hi, __m256& outside) {
  const __m256 f = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi), 1);
  outside = _mm256_or_ps(outside, _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), f),
                                                _mm256_set1_ps(static_cast<float>(kFieldLimit)), _CMP_NLE_UQ));
  _mm256_storeu_ps(out, f);
}

// ((K·L − old) + C) + C for four registers of cells, the old values at out[i].
KELP_AVX2 inline void finishPlain(__m256d kv, const __m256d l[4], const __m256d centre[4], float* const out[4],
                                  __m256d v[4]) {
  for (int i = 0; i < 4; ++i) v[i] = sub(_mm256_mul_pd(kv, l[i]), _mm256_cvtps_pd(_mm_loadu_ps(out[i])));
  for (int i = 0; i < 4; ++i) v[i] = add(v[i], centre[i]);
  for (int i = 0; i < 4; ++i) v[i] = add(v[i], centre[i]);
}

// ((K·L − old) + C)·D + C for four registers of cells, with K at kk[i] and D at dd[i].
KELP_AVX2 inline void finishFull(const __m256d l[4], const __m256d centre[4], float* const out[4],
                                 const float* const kk[4], const float* const dd[4], __m256d v[4]) {
  for (int i = 0; i < 4; ++i)
    v[i] = sub(_mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(kk[i])), l[i]), _mm256_cvtps_pd(_mm_loadu_ps(out[i])));
  for (int i = 0; i < 4; ++i) v[i] = add(v[i], centre[i]);
  for (int i = 0; i < 4; ++i) v[i] = _mm256_mul_pd(v[i], _mm256_cvtps_pd(_mm_loadu_ps(dd[i])));
  for (int i = 0; i < 4; ++i) v[i] = add(v[i], centre[i]);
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
    float* const lanes[4] = {out + c, out + c + 4, out + c + 8, out + c + 12};
    finishPlain(kv, l, centre, lanes, v);
    store8(out + c, v[0], v[1], outside);
    store8(out + c + 8, v[2], v[3], outside);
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
    float* const lanes[4] = {out + c, out + c + 4, out + c + 8, out + c + 12};
    const float* const k4[4] = {kk + c, kk + c + 4, kk + c + 8, kk + c + 12};
    const float* const d4[4] = {dd + c, dd + c + 4, dd + c + 8, dd + c + 12};
    finishFull(l, centre, lanes, k4, d4, v);
    store8(out + c, v[0], v[1], outside);
    store8(out + c + 8, v[2], v[3], outside);
  }
  bool any = _mm256_movemask_ps(outside) != 0;
  for (; c < count; ++c) any |= fullCell(q, out, kk, dd, c);
  return any;
}

// The pair loops ask for the cells this far along their streams from the
// current plane and the maps into the second-level cache; the processor's
// own prefetcher starts late on each new row of a strip.
constexpr long kAhead = 512;

// Two rows at once, r and r + 1, four cells to a register, eight columns
// per turn: the rows share the converted rows they both read, and the row
// two below r, converted here, is read by r + 1 from the register.
constexpr int kPairTurn = 8;

// L for eight columns of rows r (lanes 0 and 1) and r + 1 (lanes 2 and 3),
// with their centres; converts the columns of rows r + 2 and r + 3 on the way.
KELP_AVX2 inline void stencilPair(const PairRows& q, const Constants& k, int c, __m256d l[4], __m256d centre[4]) {
  __m256d a2[2], a3[2], t[4];
  for (int j = 0; j < 2; ++j) {
    a2[j] = _mm256_cvtps_pd(_mm_loadu_ps(q.in2 + c + 4 * j));
    a3[j] = _mm256_cvtps_pd(_mm_loadu_ps(q.in3 + c + 4 * j));
    _mm256_storeu_pd(q.ring2 + c + 4 * j, a2[j]);
    _mm256_storeu_pd(q.ring3 + c + 4 * j, a3[j]);
  }
  const double* above[4] = {q.r1m, q.r1m + 4, q.r0, q.r0 + 4};  // N of each lane
  const double* row[4] = {q.r0, q.r0 + 4, q.r1, q.r1 + 4};        // the lane's own row
  const double* twoAbove[4] = {q.r2m, q.r2m + 4, q.r1m, q.r1m + 4};
  for (int i = 0; i < 4; ++i) t[i] = addOnFma(_mm256_loadu_pd(above[i] + c), k.one, _mm256_loadu_pd(row[i] + c - 1));
  for (int i = 0; i < 4; ++i) t[i] = add(t[i], _mm256_loadu_pd(row[i] + c + 1));
  for (int j = 0; j < 2; ++j) t[j] = addOnFma(t[j], k.one, _mm256_loadu_pd(q.r1 + c + 4 * j));
  for (int j = 0; j < 2; ++j) t[2 + j] = addOnFma(t[2 + j], k.one, a2[j]);
  for (int i = 0; i < 4; ++i) {
    centre[i] = _mm256_loadu_pd(row[i] + c);
    l[i] = _mm256_fmadd_pd(k.sixteen, t[i], _mm256_mul_pd(k.minusSixty, centre[i]));
  }
  for (int i = 0; i < 4; ++i) l[i] = sub(l[i], _mm256_loadu_pd(twoAbove[i] + c));
  for (int i = 0; i < 4; ++i) l[i] = subOnFma(l[i], k.one, _mm256_loadu_pd(row[i] + c - 2));
  for (int i = 0; i < 4; ++i) l[i] = sub(l[i], _mm256_loadu_pd(row[i] + c + 2));
  for (int j = 0; j < 2; ++j) l[j] = subOnFma(l[j], k.one, a2[j]);
  for (int j = 0; j < 2; ++j) l[2 + j] = subOnFma(l[2 + j], k.one, a3[j]);
}

KELP_AVX2 bool plainPairAvx2(const PairRows& rows, float* out0, float* out1, double k, int count) {
  const PairRows q = rows;  // a local copy: the ring stores cannot alias it
  const Constants kc = constants();
  const __m256d kv = _mm256_set1_pd(k);
  __m256 outside = _mm256_setzero_ps();
  int c = 0;
  for (; c + kPairTurn <= count; c += kPairTurn) {
    __m256d l[4], centre[4], v[4];
    if ((c & 15) == 0) {
      const float* ahead[4] = {q.in2, q.in3, out0, out1};
      for (const float* p : ahead) _mm_prefetch(reinterpret_cast<const char*>(p + c + kAhead), _MM_HINT_T1);
    }
    stencilPair(q, kc, c, l, centre);
    float* const lanes[4] = {out0 + c, out0 + c + 4, out1 + c, out1 + c + 4};
    finishPlain(kv, l, centre, lanes, v);
    store8(out0 + c, v[0], v[1], outside);
    store8(out1 + c, v[2], v[3], outside);
  }
  bool any = _mm256_movemask_ps(outside) != 0;
  const SegmentRows upper = upperOfPair(q), lower = lowerOfPair(q);
  for (int i = c; i < count; ++i) any |= plainCell(upper, out0, k, i);
  for (int i = c; i < count; ++i) any |= plainCell(lower, out1, k, i);
  return any;
}

KELP_AVX2 bool fullPairAvx2(const PairRows& rows, float* out0, float* out1, const MapRows& maps, int count) {
  const PairRows q = rows;  // a local copy: the ring stores cannot alias it
  const Constants kc = constants();
  __m256 outside = _mm256_setzero_ps();
  int c = 0;
  for (; c + kPairTurn <= count; c += kPairTurn) {
    __m256d l[4], centre[4], v[4];
    if ((c & 15) == 0) {
      const float* ahead[8] = {q.in2, q.in3, out0, out1, maps.k0, maps.d0, maps.k1, maps.d1};
      for (const float* p : ahead) _mm_prefetch(reinterpret_cast<const char*>(p + c + kAhead), _MM_HINT_T1);
    }
    stencilPair(q, kc, c, l, centre);
    float* const lanes[4] = {out0 + c, out0 + c + 4, out1 + c, out1 + c + 4};
    const float* const k4[4] = {maps.k0 + c, maps.k0 + c + 4, maps.k1 + c, maps.k1 + c + 4};
    const float* const d4[4] = {maps.d0 + c, maps.d0 + c + 4, maps.d1 + c, maps.d1 + c + 4};
    finishFull(l, centre, lanes, k4, d4, v);
    store8(out0 + c, v[0], v[1], outside);
    store8(out1 + c, v[2], v[3], outside);
  }
  bool any = _mm256_movemask_ps(outside) != 0;
  const SegmentRows upper = upperOfPair(q), lower = lowerOfPair(q);
  for (int i = c; i < count; ++i) any |= fullCell(upper, out0, maps.k0, maps.d0, i);
  for (int i = c; i < count; ++i) any |= fullCell(lower, out1, maps.k1, maps.d1, i);
  return any;
}

#define KELP_AVX512 __attribute__((target("avx512f,avx512vl,avx2,fma")))

// The operations of the AVX2 kernels on eight cells to a register.
KELP_AVX512 inline __m512d add8(__m512d a, __m512d b) { return _mm512_add_pd(a, b); }
KELP_AVX512 inline __m512d sub8(__m512d a, __m512d b) { return _mm512_sub_pd(a, b); }
KELP_AVX512 inline __m512d addOnFma8(__m512d a, __m512d one, __m512d b) { return _mm512_fmadd_pd(a, one, b); }
KELP_AVX512 inline __m512d subOnFma8(__m512d a, __m512d one, __m512d b) { return _mm512_fnmadd_pd(b, one, a); }
KELP_AVX512 inline __m512d load8(const double* p) { return _mm512_loadu_pd(p); }
// Widens eight floats to doubles. The zero-masking forms with every lane kept
// compile to the plain instructions; the unmasked intrinsics trip g++ 12's
// uninitialised-value warning inside their own header.
KELP_AVX512 inline __m512d widen8(const float* p) { return _mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(p)); }

// The constants of the rule in AVX-512 registers.
struct Constants8 {
  __m512d one, sixteen, minusSixty;
};

// Returns the constants, the 1 held opaque as in constants().
KELP_AVX512 inline Constants8 constants8() {
  Constants8 k;
  k.one = _mm512_set1_pd(1.0);
  __asm__("" : "+v"(k.one));
  k.sixteen = _mm512_set1_pd(16.0);
  k.minusSixty = _mm512_set1_pd(-60.0);
  return k;
}

// Registers of eight cells per row in a turn of the AVX-512 pair loops:
// more gave no more speed.
constexpr int kRowRegs = 2;
constexpr int kPairTurn8 = 8 * kRowRegs;
constexpr int kPairLanes = 2 * kRowRegs;

// L for the columns of a turn of rows r (lanes 0 .. kRowRegs − 1) and r + 1
// (the others), with their centres; converts the columns of rows r + 2 and
// r + 3 on the way.
KELP_AVX512 inline void stencilPair8(const PairRows& q, const Constants8& k, int c, __m512d l[kPairLanes],
                                     __m512d centre[kPairLanes]) {
  constexpr int R = kRowRegs, L = kPairLanes;
  __m512d a2[R], a3[R], t[L];
  const double *above[L], *row[L], *twoAbove[L];
  for (int j = 0; j < R; ++j) {
    a2[j] = widen8(q.in2 + c + 8 * j);
    a3[j] = widen8(q.in3 + c + 8 * j);
    _mm512_storeu_pd(q.ring2 + c + 8 * j, a2[j]);
    _mm512_storeu_pd(q.ring3 + c + 8 * j, a3[j]);
    above[j] = q.r1m + 8 * j, above[R + j] = q.r0 + 8 * j;
    row[j] = q.r0 + 8 * j, row[R + j] = q.r1 + 8 * j;
    twoAbove[j] = q.r2m + 8 * j, twoAbove[R + j] = q.r1m + 8 * j;
  }
  for (int i = 0; i < L; ++i) t[i] = addOnFma8(load8(above[i] + c), k.one, load8(row[i] + c - 1));
  for (int i = 0; i < L; ++i) t[i] = add8(t[i], load8(row[i] + c + 1));
  for (int j = 0; j < R; ++j) t[j] = addOnFma8(t[j], k.one, load8(q.r1 + c + 8 * j));
  for (int j = 0; j < R; ++j) t[R + j] = addOnFma8(t[R + j], k.one, a2[j]);
  for (int i = 0; i < L; ++i) {
    centre[i] = load8(row[i] + c);
    l[i] = _mm512_fmadd_pd(k.sixteen, t[i], _mm512_mul_pd(k.minusSixty, centre[i]));
  }
  for (int i = 0; i < L; ++i) l[i] = sub8(l[i], load8(twoAbove[i] + c));
  for (int i = 0; i < L; ++i) l[i] = subOnFma8(l[i], k.one, load8(row[i] + c - 2));
  for (int i = 0; i < L; ++i) l[i] = sub8(l[i], load8(row[i] + c + 2));
  for (int j = 0; j < R; ++j) l[j] = subOnFma8(l[j], k.one, a2[j]);
  for (int j = 0; j < R; ++j) l[R + j] = subOnFma8(l[R + j], k.one, a3[j]);
}

// Rounds eight new values to floats, stores them and notes any outside the limit.
KELP_AVX512 inline void storeRounded8(float* out, __m512d v, __m256& outside) {
  const __m256 f = _mm512_maskz_cvtpd_ps(0xFF, v);
  outside = _mm256_or_ps(outside, _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), f),
                                                _mm256_set1_ps(static_cast<float>(kFieldLimit)), _CMP_NLE_UQ));
  _mm256_storeu_ps(out, f);
}

// Updates a pair of rows of a plain tile, sixteen columns per turn.
KELP_AVX512 bool plainPairAvx512(const PairRows& rows, float* out0, float* out1, double k, int count) {
  constexpr int R = kRowRegs, L = kPairLanes;
  const PairRows q = rows;  // a local copy: the ring stores cannot alias it
  const Constants8 kc = constants8();
  const __m512d kv = _mm512_set1_pd(k);
  __m256 outside = _mm256_setzero_ps();
  int c = 0;
  for (; c + kPairTurn8 <= count; c += kPairTurn8) {
    __m512d l[L], centre[L], v[L];
    const float* ahead[4] = {q.in2, q.in3, out0, out1};
    for (const float* p : ahead)
      for (int j = 0; j < R; j += 2) _mm_prefetch(reinterpret_cast<const char*>(p + c + 8 * j + kAhead), _MM_HINT_T1);
    stencilPair8(q, kc, c, l, centre);
    float* lanes[L];
    for (int j = 0; j < R; ++j) lanes[j] = out0 + c + 8 * j, lanes[R + j] = out1 + c + 8 * j;
    for (int i = 0; i < L; ++i) v[i] = sub8(_mm512_mul_pd(kv, l[i]), widen8(lanes[i]));
    for (int i = 0; i < L; ++i) v[i] = add8(v[i], centre[i]);
    for (int i = 0; i < L; ++i) v[i] = add8(v[i], centre[i]);
    for (int i = 0; i < L; ++i) storeRounded8(lanes[i], v[i], outside);
  }
  bool any = _mm256_movemask_ps(outside) != 0;
  const SegmentRows upper = upperOfPair(q), lower = lowerOfPair(q);
  for (int i = c; i < count; ++i) any |= plainCell(upper, out0, k, i);
  for (int i = c; i < count; ++i) any |= plainCell(lower, out1, k, i);
  return any;
}

// Updates a pair of rows with K and D from the maps, sixteen columns per turn.
KELP_AVX512 bool fullPairAvx512(const PairRows& rows, float* out0, float* out1, const MapRows& maps, int count) {
  constexpr int R = kRowRegs, L = kPairLanes;
  const PairRows q = rows;  // a local copy: the ring stores cannot alias it
  const Constants8 kc = constants8();
  __m256 outside = _mm256_setzero_ps();
  int c = 0;
  for (; c + kPairTurn8 <= count; c += kPairTurn8) {
    __m512d l[L], centre[L], v[L];
    const float* ahead[8] = {q.in2, q.in3, out0, out1, maps.k0, maps.d0, maps.k1, maps.d1};
    for (const float* p : ahead)
      for (int j = 0; j < R; j += 2) _mm_prefetch(reinterpret_cast<const char*>(p + c + 8 * j + kAhead), _MM_HINT_T1);
    stencilPair8(q, kc, c, l, centre);
    float* lanes[L];
    const float *k4[L], *d4[L];
    for (int j = 0; j < R; ++j) {
      lanes[j] = out0 + c + 8 * j, lanes[R + j] = out1 + c + 8 * j;
      k4[j] = maps.k0 + c + 8 * j, k4[R + j] = maps.k1 + c + 8 * j;
      d4[j] = maps.d0 + c + 8 * j, d4[R + j] = maps.d1 + c + 8 * j;
    }
    for (int i = 0; i < L; ++i) v[i] = sub8(_mm512_mul_pd(widen8(k4[i]), l[i]), widen8(lanes[i]));
    for (int i = 0; i < L; ++i) v[i] = add8(v[i], centre[i]);
    for (int i = 0; i < L; ++i) v[i] = _mm512_mul_pd(v[i], widen8(d4[i]));
    for (int i = 0; i < L; ++i) v[i] = add8(v[i], centre[i]);
    for (int i = 0; i < L; ++i) storeRounded8(lanes[i], v[i], outside);
  }
  bool any = _mm256_movemask_ps(outside) != 0;
  const SegmentRows upper = upperOfPair(q), lower = lowerOfPair(q);
  for (int i = c; i < count; ++i) any |= fullCell(upper, out0, maps.k0, maps.d0, i);
  for (int i = c; i < count; ++i) any |= fullCell(lower, out1, maps.k1, maps.d1, i);
  return any;
}

#endif  // KELP_HAVE_AVX2_KERNELS

}  // namespace

SweepKernels portableKernels() {
  return SweepKernels{plainPortable, fullPortable, plainPairPortable, fullPairPortable};
}

SweepKernels avx2Kernels() {
#ifdef KELP_HAVE_AVX2_KERNELS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    return SweepKernels{plainAvx2, fullAvx2, plainPairAvx2, fullPairAvx2};
#endif
  return portableKernels();
}

const char* kernelsName(const SweepKernels& k) {
#ifdef KELP_HAVE_AVX2_KERNELS
  if (k.plainPair == plainPairAvx512) return "AVX-512 for pairs of rows, AVX2 for single rows";
  if (k.plainPair == plainPairAvx2) return "AVX2";
#endif
  return k.plainPair == plainPairPortable ? "portable" : "unknown";
}

const char* fastestKernelsName() { return kernelsName(fastestKernels()); }

SweepKernels fastestKernels() {
#ifdef KELP_HAVE_AVX2_KERNELS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("fma"))
    return SweepKernels{plainAvx2, fullAvx2, plainPairAvx512, fullPairAvx512};
#endif
  return avx2Kernels();
}

}  // namespace kelp
