// The painters. A repaint publishes its inputs in the job values below and
// lets the worker pool claim the view's rows in chunks; each chunk runs the
// one loop of its family and zoom level, with no branch on mode or zoom per
// pixel. Mode 0 and the power modes at zoom -1 have AVX2 versions, chosen
// at run time, with the same operations in the same order. Levels are
// clamped in double before they are rounded, so a not-a-number reads as the
// lowest level and an overflowing one as the end it overflows to.
#include "render/painters.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "core/workers.h"
#include "engine/field.h"
#include "engine/region.h"
#include "render/palette.h"
#include "render/view.h"
#include "scene/scene.h"

namespace kelp {

enum Family { kTinted = 0, kAmplitude = 1, kPower = 2, kOverlay = 3 };

static const float* jobPlane = nullptr;   // field plane read
static int jobRow0 = 0, jobCol0 = 0;      // first cell of the view
static uint32_t* jobOut = nullptr;        // view's top-left pixel
static double jobGain = 0;                // gain of the mode at this zoom level
static double jobLow = 0, jobHigh = 0;    // level limits of the palette
static const uint32_t* jobTable = nullptr;  // palette entry of level 0
static double jobReaction = 1.0 / 48;     // reactionBase
static float jobDampFill = 1;             // dampingFill
static uint32_t jobUnitA = 0, jobUnitB = 0;  // mode-0 channel weights
static float jobIndexFill = kPlainMedium;  // indexFill, the overlay's reference
static uint32_t jobUnit = 0;              // overlay colour unit

// Keeps a level within lo..hi; a not-a-number becomes lo.
static inline double clampLevel(double x, double lo, double hi) {
  x = x > lo ? x : lo;
  return x < hi ? x : hi;
}

// Rounds a value of magnitude below 2^51 to the nearest integer, halves to even.
static inline double roundEven(double x) {
  const double shift = 6755399441055744.0;  // 1.5 * 2^52
  return (x + shift) - shift;
}

// Colour of mode 0: a tinted grey from the amplitude and the cell's index or damping.
static inline uint32_t tintedColour(size_t i) {
  const double a = roundEven(clampLevel(jobGain * jobPlane[i], -1073741824.0, 1073741824.0));
  const float d = dampingMap[i];
  const double plainB = (a - 91.0) + 91.0 * indexMap[i] / jobReaction;
  const double dampB = (a - 63.0) + 63.0 * d;
  const bool damped = d < jobDampFill;
  const int32_t ai = static_cast<int32_t>(clampLevel(a, -124.0, 124.0));
  const int32_t bi = static_cast<int32_t>(roundEven(clampLevel(damped ? dampB : plainB, -124.0, 124.0)));
  const uint32_t unitA = damped ? 0x000001u : jobUnitA;
  const uint32_t unitB = damped ? 0x010100u : jobUnitB;
  return 0x808080u + static_cast<uint32_t>(ai) * unitA + static_cast<uint32_t>(bi) * unitB;
}

#if defined(__x86_64__) || defined(__i386__)
#define KELP_HAVE_AVX2_TINT 1
#define KELP_AVX2 __attribute__((target("avx2,fma")))

// Four floats from p, p + step, p + 2·step, p + 3·step (step 1 or 2), widened to doubles.
template <int Step>
KELP_AVX2 static inline __m256d widen4(const float* p) {
  if constexpr (Step == 1) return _mm256_cvtps_pd(_mm_loadu_ps(p));
  const __m256 eight = _mm256_loadu_ps(p);
  const __m256 even = _mm256_permutevar8x32_ps(eight, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
  return _mm256_cvtps_pd(_mm256_castps256_ps128(even));
}

// Keeps four levels within lo..hi; a not-a-number becomes lo, as clampLevel does.
KELP_AVX2 static inline __m256d clamp4(__m256d x, __m256d lo, __m256d hi) {
  return _mm256_min_pd(_mm256_max_pd(x, lo), hi);
}

// Rounds four values to the nearest integer, halves to even.
KELP_AVX2 static inline __m256d round4(__m256d x) {
  return _mm256_round_pd(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

// Mode-0 colours of n cells from cell i on, every Step-th cell, into out:
// tintedColour four cells at a time, the same double operations in the
// same order; the cells after the last four go one by one.
template <int Step>
KELP_AVX2 static void tintedRunAvx2(size_t i, int n, uint32_t* out) {
  const __m256d gain = _mm256_set1_pd(jobGain), reaction = _mm256_set1_pd(jobReaction);
  const __m256d levelLo = _mm256_set1_pd(-1073741824.0), levelHi = _mm256_set1_pd(1073741824.0);
  const __m256d lo = _mm256_set1_pd(-124.0), hi = _mm256_set1_pd(124.0);
  const __m256d w91 = _mm256_set1_pd(91.0), w63 = _mm256_set1_pd(63.0);
  const __m128 fill = _mm_set1_ps(jobDampFill);
  const __m128i grey = _mm_set1_epi32(0x808080), plainA = _mm_set1_epi32(static_cast<int>(jobUnitA));
  const __m128i plainB = _mm_set1_epi32(static_cast<int>(jobUnitB));
  const __m128i dampA = _mm_set1_epi32(0x000001), dampB = _mm_set1_epi32(0x010100);
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    const size_t at = i + static_cast<size_t>(Step) * x;
    const __m256d a = round4(clamp4(_mm256_mul_pd(gain, widen4<Step>(jobPlane + at)), levelLo, levelHi));
    const __m256d d = widen4<Step>(dampingMap + at);
    const __m256d k = widen4<Step>(indexMap + at);
    const __m256d bPlain = _mm256_add_pd(_mm256_sub_pd(a, w91), _mm256_div_pd(_mm256_mul_pd(w91, k), reaction));
    const __m256d bDamp = _mm256_add_pd(_mm256_sub_pd(a, w63), _mm256_mul_pd(w63, d));
    const __m128 damped = _mm_cmplt_ps(_mm256_cvtpd_ps(d), fill);  // d is a float, so this is exact
    const __m256d b = _mm256_blendv_pd(bPlain, bDamp, _mm256_cvtps_pd(damped));
    const __m128i ai = _mm256_cvtpd_epi32(clamp4(a, lo, hi));
    const __m128i bi = _mm256_cvtpd_epi32(round4(clamp4(b, lo, hi)));
    const __m128i mask = _mm_castps_si128(damped);
    const __m128i unitA = _mm_blendv_epi8(plainA, dampA, mask), unitB = _mm_blendv_epi8(plainB, dampB, mask);
    const __m128i colour = _mm_add_epi32(_mm_add_epi32(grey, _mm_mullo_epi32(ai, unitA)), _mm_mullo_epi32(bi, unitB));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), colour);
  }
  for (; x < n; ++x) out[x] = tintedColour(i + static_cast<size_t>(Step) * x);
}
#endif

// Colour of modes 1 and 2: the amplitude palette at the clamped level.
static inline uint32_t amplitudeColour(size_t i) {
  return jobTable[static_cast<int>(roundEven(clampLevel(jobGain * jobPlane[i], jobLow, jobHigh)))];
}

// Squares a cell of the painted plane in double.
static inline double sq(size_t i) {
  const double v = jobPlane[i];
  return v * v;
}

// Sum of squared amplitudes around a cell, by zoom level.
template <int Zoom>
static inline double powerSum(size_t i) {
  constexpr size_t w = kGridCols;
  if constexpr (Zoom == 1) return ((sq(i) + sq(i - 1)) + sq(i + 1)) + sq(i + w);
  if constexpr (Zoom == 0) return ((sq(i - w) + sq(i - 1)) + sq(i + 1)) + sq(i + w);
  double s = sq(i - 2 * w - 1) + sq(i - 2 * w + 1);
  s += sq(i - w - 2);
  s += sq(i - w);
  s += sq(i - w + 2);
  s += sq(i - 1);
  s += sq(i + 1);
  s += sq(i + w - 2);
  s += sq(i + w);
  s += sq(i + w + 2);
  s += sq(i + 2 * w - 1);
  s += sq(i + 2 * w + 1);
  return s;
}

// Colour of modes 3 and 4: the power palette at the clamped level.
template <int Zoom>
static inline uint32_t powerColour(size_t i) {
  return jobTable[static_cast<int>(roundEven(clampLevel(jobGain * powerSum<Zoom>(i), 0.0, jobHigh)))];
}

// Overlay pixel of a cell: mask colour at indexFill, else floor(255 - 255 k / indexFill) units.
static inline uint32_t overlayColour(size_t i) {
  const float k = indexMap[i];
  const double level = clampLevel(255.0 - 255.0 * k / jobIndexFill, 0.0, 255.0);
  const uint32_t colour = static_cast<uint32_t>(level) * jobUnit;  // truncation is floor here
  return k == jobIndexFill ? kMaskColour : colour;
}

// Colour of one cell in a family.
template <int F, int Zoom>
static inline uint32_t cellColour(size_t i) {
  if constexpr (F == kTinted) return tintedColour(i);
  if constexpr (F == kAmplitude) return amplitudeColour(i);
  if constexpr (F == kPower) return powerColour<Zoom>(i);
  return overlayColour(i);
}

// Paints rows [begin, end) of the view: pixel rows at zoom 0 and -1, cell
// rows (two pixel rows each) at zoom 1.
template <int F, int Zoom>
static void paintRows(int begin, int end) {
  constexpr int step = Zoom == -1 ? 2 : 1;
  constexpr int cells = Zoom == 1 ? kViewWidth / 2 : kViewWidth;
  for (int y = begin; y < end; ++y) {
    const size_t first = cellIndex(jobRow0 + step * y, jobCol0);
    uint32_t* px = jobOut + static_cast<size_t>(Zoom == 1 ? 2 * y : y) * kViewWidth;
    if constexpr (Zoom == 1) {
      for (int x = 0; x < cells; ++x) {
        const uint32_t c = cellColour<F, Zoom>(first + x);
        px[2 * x] = c;
        px[2 * x + 1] = c;
      }
      std::memcpy(px + kViewWidth, px, kViewWidth * sizeof(uint32_t));
    } else {
      for (int x = 0; x < cells; ++x) px[x] = cellColour<F, Zoom>(first + static_cast<size_t>(step) * x);
    }
  }
}

// Paints pixel rows [begin, end) of the view in a power mode at zoom -1.
// Neighbouring pixels share most of the twelve cells of their sums, so each
// pixel row first squares the cells of its five rows once: rows -2, 0 and +2
// at the odd column offsets, rows -1 and +1 at the even ones. The sums then
// add the same squares in the same order as powerSum<-1>.
__attribute__((target_clones("avx2", "default"))) static void paintPowerHalfRows(int begin, int end) {
  constexpr int w = kViewWidth;
  static thread_local std::vector<double> squares(static_cast<size_t>(5) * (w + 2));
  static thread_local std::vector<int> levels(w);
  double* odd[3];   // entry x: column jobCol0 - 1 + 2x
  double* even[2];  // entry x: column jobCol0 - 2 + 2x
  for (int k = 0; k < 3; ++k) odd[k] = squares.data() + static_cast<size_t>(k) * (w + 2);
  for (int k = 0; k < 2; ++k) even[k] = squares.data() + static_cast<size_t>(3 + k) * (w + 2);
  for (int y = begin; y < end; ++y) {
    const int row = jobRow0 + 2 * y;
    for (int k = 0; k < 3; ++k) {
      const float* cells = jobPlane + cellIndex(row - 2 + 2 * k, jobCol0 - 1);
      for (int x = 0; x <= w; ++x) odd[k][x] = static_cast<double>(cells[2 * x]) * cells[2 * x];
    }
    for (int k = 0; k < 2; ++k) {
      const float* cells = jobPlane + cellIndex(row - 1 + 2 * k, jobCol0 - 2);
      for (int x = 0; x <= w + 1; ++x) even[k][x] = static_cast<double>(cells[2 * x]) * cells[2 * x];
    }
    for (int x = 0; x < w; ++x) {
      double sum = odd[0][x] + odd[0][x + 1];
      sum += even[0][x];
      sum += even[0][x + 1];
      sum += even[0][x + 2];
      sum += odd[1][x];
      sum += odd[1][x + 1];
      sum += even[1][x];
      sum += even[1][x + 1];
      sum += even[1][x + 2];
      sum += odd[2][x];
      sum += odd[2][x + 1];
      levels[x] = static_cast<int>(roundEven(clampLevel(jobGain * sum, 0.0, jobHigh)));
    }
    uint32_t* px = jobOut + static_cast<size_t>(y) * kViewWidth;
    for (int x = 0; x < w; ++x) px[x] = jobTable[levels[x]];
  }
}

// Whether this processor runs the AVX2 mode-0 rows.
static bool tintInAvx2() {
#ifdef KELP_HAVE_AVX2_TINT
  static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return have;
#else
  return false;
#endif
}

// Paints rows [begin, end) of the view in mode 0, four cells at a time
// where the processor allows: pixel rows at zoom 0 and -1, cell rows at zoom 1.
template <int Zoom>
static void paintTintedRows(int begin, int end) {
#ifdef KELP_HAVE_AVX2_TINT
  if (tintInAvx2()) {
    constexpr int step = Zoom == -1 ? 2 : 1;
    uint32_t cells[kViewWidth / 2];
    for (int y = begin; y < end; ++y) {
      const size_t first = cellIndex(jobRow0 + step * y, jobCol0);
      uint32_t* px = jobOut + static_cast<size_t>(Zoom == 1 ? 2 * y : y) * kViewWidth;
      if constexpr (Zoom != 1) {
        tintedRunAvx2<step>(first, kViewWidth, px);
      } else {
        tintedRunAvx2<1>(first, kViewWidth / 2, cells);
        for (int x = 0; x < kViewWidth / 2; ++x) px[2 * x] = px[2 * x + 1] = cells[x];
        std::memcpy(px + kViewWidth, px, kViewWidth * sizeof(uint32_t));
      }
    }
    return;
  }
#endif
  paintRows<kTinted, Zoom>(begin, end);
}

// The row loop of a family at each zoom level (-1, 0, 1).
template <int F>
static RowTask rowTaskOf(int zoom) {
  if constexpr (F == kPower)
    if (zoom == -1) return paintPowerHalfRows;
  if constexpr (F == kTinted) return zoom == 1 ? paintTintedRows<1> : zoom == -1 ? paintTintedRows<-1> : paintTintedRows<0>;
  if (zoom == 1) return paintRows<F, 1>;
  if (zoom == -1) return paintRows<F, -1>;
  return paintRows<F, 0>;
}

// The rows of a repaint as the workers share them: chunks of kChunkRows
// claimed from a counter, so a thread that starts late or is held up
// elsewhere takes fewer chunks instead of delaying the whole view.
constexpr int kChunkRows = 16;
static RowTask chunkTask = nullptr;
static int chunkRowsInAll = 0;
static std::atomic<int> nextChunk{0};

// Claims chunks of the repaint's rows and paints them until none is left; every thread runs it.
static void claimChunks(int, int) {
  for (int c; (c = nextChunk.fetch_add(1, std::memory_order_relaxed)) * kChunkRows < chunkRowsInAll;)
    chunkTask(c * kChunkRows, std::min(chunkRowsInAll, (c + 1) * kChunkRows));
}

// Runs a family's row loop over the view for the current zoom level.
static void runFamily(RowTask task) {
  const int rows = scene.zoomLevel == 1 ? kViewHeight / 2 : kViewHeight;
  if (workerCount() == 1) return task(0, rows);
  chunkTask = task;
  chunkRowsInAll = rows;
  nextChunk.store(0, std::memory_order_relaxed);
  runOnWorkers(claimChunks, 0, workerCount());
}

// Paints the view from a field plane in the current colour mode and zoom level.
void paintField(const float* plane, int row0, int col0, uint32_t* out) {
  jobPlane = plane;
  jobRow0 = row0;
  jobCol0 = col0;
  jobOut = out;
  const double gain = scene.colourMode >= 0 && scene.colourMode <= 4 ? scene.brightness[scene.colourMode] : 0.0;
  jobReaction = scene.reactionBase;
  jobDampFill = scene.dampingFill;
  jobUnitA = view.tintUnitA;
  jobUnitB = view.tintUnitB;
  if (scene.colourMode == 1 || scene.colourMode == 2) {
    jobGain = scene.zoomLevel == -1 ? 0.7 * gain : gain;
    jobLow = paletteMin > -kAmpPaletteHalf ? paletteMin : -kAmpPaletteHalf;
    jobHigh = paletteMax < kAmpPaletteHalf ? paletteMax : kAmpPaletteHalf;
    if (jobLow > jobHigh) jobLow = jobHigh;
    jobTable = ampPalette + kAmpPaletteHalf;
    runFamily(rowTaskOf<kAmplitude>(scene.zoomLevel));
  } else if (scene.colourMode == 3 || scene.colourMode == 4) {
    jobGain = scene.zoomLevel == -1 ? 0.3 * gain : gain;
    jobHigh = paletteMax < kPowerPaletteSize - 1 ? paletteMax : kPowerPaletteSize - 1;
    if (jobHigh < 0) jobHigh = 0;
    jobTable = powerPalette;
    runFamily(rowTaskOf<kPower>(scene.zoomLevel));
  } else {
    jobGain = gain;
    runFamily(rowTaskOf<kTinted>(scene.zoomLevel));
  }
}

// Writes the object overlay's pixels from the IndexMap.
void paintOverlay(int row0, int col0, uint32_t unit, uint32_t* out) {
  jobRow0 = row0;
  jobCol0 = col0;
  jobOut = out;
  jobIndexFill = scene.indexFill;
  jobUnit = unit;
  runFamily(rowTaskOf<kOverlay>(scene.zoomLevel));
}

}  // namespace kelp
