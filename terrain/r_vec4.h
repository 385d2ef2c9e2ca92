#pragma once
// Four doubles at a time with AVX2: small helpers that the terrain files'
// vector forms share. Each is compiled for AVX2 alone and called only where
// the processor has it.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cmath>

namespace korvane {

// Whether the processor has AVX2 (and the fused multiply-add), asked once.
inline bool vec4Avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

inline bool vec4Fma() {
  static const bool fma = __builtin_cpu_supports("fma");
  return fma;
}

// All ones in the lanes that hold a finite number.
__attribute__((target("avx2"))) inline __m256d vec4Finite(__m256d v) {
  return _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), v), _mm256_set1_pd(HUGE_VAL),
                       _CMP_LT_OQ);
}

// Rows become columns: lane q of out[l] is lane l of in[q].
__attribute__((target("avx2"))) inline void vec4Transpose(const __m256d (&in)[4],
                                                          __m256d (&out)[4]) {
  const __m256d t0 = _mm256_unpacklo_pd(in[0], in[1]), t1 = _mm256_unpackhi_pd(in[0], in[1]);
  const __m256d t2 = _mm256_unpacklo_pd(in[2], in[3]), t3 = _mm256_unpackhi_pd(in[2], in[3]);
  out[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
  out[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
  out[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
  out[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

} // namespace korvane
#endif
