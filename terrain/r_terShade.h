#pragma once
// The darkening of hill shading: a pixel darkened by a whole grey level, the
// one rule of every shaded picture of the terrain (a terrain set's shading,
// the shading model's grey passes). A channel value v darkened by the factor
// f (0..255; 255 leaves it as it is) becomes v f / 255 rounded to the
// nearest, which is (v f + 127) / 255: its remainder is never a half.
#include <cstddef>
#include <cstdint>

namespace korvane {

// The table below, made.
const uint8_t* terShadeMadeTable();

// Each channel value darkened by each factor: 256 values a factor, row f at
// f x 256. Made once; read on any thread.
inline const uint8_t* terShadeTable() {
  static const uint8_t* const table = terShadeMadeTable();
  return table;
}

// The table's row of the factor f (0..255).
inline const uint8_t* terShadeRow(int32_t f) {
  return terShadeTable() + size_t(f) * 256;
}

// The first three channels of the pixel at p through the row of its factor.
inline void terShadePixel(uint8_t* p, const uint8_t* row) {
  p[0] = row[p[0]], p[1] = row[p[1]], p[2] = row[p[2]];
}

// n pixels of three channels from p, each darkened by its factor f[i].
void terShadeRun(uint8_t* p, const uint8_t* f, int32_t n);

} // namespace korvane
