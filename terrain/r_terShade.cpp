// The darkening of hill shading (see r_terShade.h).
#include "terrain/r_terShade.h"

#include <vector>

#include "foundation/r_os_blend.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "terrain/r_vec4.h"
#endif

namespace korvane {

uint8_t terShadeChannel(int32_t v, double g) {
  // (v x (g / 255) is v g / 255 to well within a whole level's distance
  // from a half, at least 1 / 510)
  const double x = v * (g / 255);
  if (!(x > 0)) return 0;
  if (x >= 255) return 255;
  return uint8_t(x + 0.5);
}

const uint8_t* terShadeMadeTable() {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(256 * 256);
    for (int32_t g = 0; g < 256; ++g)
      for (int32_t v = 0; v < 256; ++v) t[size_t(g) * 256 + size_t(v)] = terShadeChannel(v, g);
    return t;
  }();
  return table.data();
}

int32_t terShadeFade(int32_t colour, double percent) {
  return osBlend().FadeColour(colour, 0, percent);
}

namespace {

// terShadeRun sixteen pixels at a time where the processor has AVX2 (x / 255
// as (x + 1 + (x >> 8)) >> 8, the same for every x below 65,536 that
// v f + 127 reaches); the number done.
#if defined(__x86_64__)
__attribute__((target("avx2"))) int32_t terShadeRunAvx2(uint8_t* p, const uint8_t* f, int32_t n) {
  // the factor of each of the 48 bytes of sixteen pixels, a third at a time
  const __m128i spread[3] = {
      _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5),
      _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10),
      _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)};
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(127), one = _mm_set1_epi16(1);
  auto scale = [&](__m128i v, __m128i k) __attribute__((target("avx2"))) {
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(v, k), half);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
  };
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i fs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(fs, _mm_set1_epi8(char(-1)))) == 0xFFFF) continue;
    for (int t = 0; t < 3; ++t) {
      __m128i* at = reinterpret_cast<__m128i*>(p + 3 * size_t(i) + 16 * size_t(t));
      const __m128i v = _mm_loadu_si128(at), k = _mm_shuffle_epi8(fs, spread[t]);
      const __m128i lo = scale(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(k, zero));
      const __m128i hi = scale(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(k, zero));
      _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
    }
  }
  return i;
}
#endif

} // namespace

void terShadeRun(uint8_t* p, const uint8_t* f, int32_t n) {
  int32_t i = 0;
#if defined(__x86_64__)
  if (vec4Avx2()) i = terShadeRunAvx2(p, f, n);
#endif
  for (; i < n; ++i)
    if (f[i] != 255) terShadePixel(p + 3 * size_t(i), terShadeRow(f[i]));
}

} // namespace korvane
