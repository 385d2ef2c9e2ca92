#pragma once
// The darkening of hill shading: the one rule of every shaded picture of the
// terrain (a terrain set's shading, the shading model's grey passes, the grid
// preview's fades). A channel value v darkened to the grey level g (255
// leaves it as it is, 0 makes it black) becomes v g / 255 rounded to the
// nearest, clamped to 0..255.
// - A whole level 0..255 (the set's factors, the model's grey levels) never
//   meets a half: v g / 255 is (v g + 127) / 255, and the table below holds
//   it for every such level and value.
// - A whole level beyond 0..255 (the model's settings allow one) takes the
//   same rule without the table: it brightens to 255 at most, or blackens.
// - A level of a fraction (the preview fades a colour by a percentage of
//   its channels) may meet a half: halves go to even, as the environment's
//   colour fade rounds them.
// Each road keeps the rule of its shade values as its own; this is how a
// level reaches the pixels.
#include <cstddef>
#include <cstdint>

namespace korvane {

// The table below, made.
const uint8_t* terShadeMadeTable();

// Each channel value darkened to each whole level: 256 values a level, row
// g at g x 256. Made once; read on any thread.
inline const uint8_t* terShadeTable() {
  static const uint8_t* const table = terShadeMadeTable();
  return table;
}

// The table's row of the level g (0..255).
inline const uint8_t* terShadeRow(int32_t g) {
  return terShadeTable() + size_t(g) * 256;
}

// The first three channels of the pixel at p through the row of its level.
inline void terShadePixel(uint8_t* p, const uint8_t* row) {
  p[0] = row[p[0]], p[1] = row[p[1]], p[2] = row[p[2]];
}

// The channel value v darkened to the whole level g of any size (g a whole
// number): the table's value where g lies in 0..255.
uint8_t terShadeChannel(int32_t v, double g);

// The first three channels of the pixel at p darkened to the whole level g
// of any size: through the table where g lies in 0..255.
inline void terShadeLevel(uint8_t* p, double g) {
  if (g >= 0 && g < 256) {
    terShadePixel(p, terShadeRow(int32_t(g)));
    return;
  }
  for (int32_t k = 0; k < 3; ++k) p[k] = terShadeChannel(p[k], g);
}

// n pixels of three channels from p, each darkened to its level f[i].
void terShadeRun(uint8_t* p, const uint8_t* f, int32_t n);

// The colour (red in the low byte) faded towards black by `percent` (0..100;
// clamped): each channel darkened to the level 255 (1 - percent / 100), its
// halves to even.
int32_t terShadeFade(int32_t colour, double percent);

} // namespace korvane
