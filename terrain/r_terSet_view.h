#pragma once
// Shared by a terrain set's drawings (its contours, r_terSet_draw.cpp, and
// its hill shading, r_terShade_set.cpp): the view's pixels and the limits
// of a draw.
#include <cstdint>

#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"

namespace korvane {

// Degrees a radian.
constexpr double kTerDrawDeg = 57.29577951308232;
// A draw visits at most this many lattice squares (a file of 10,000 x 10,000
// nodes); beyond it nothing is drawn.
constexpr double kTerDrawMaxSquares = 1e8;

// Rows of the view's pixels, whichever bitmap it has.
struct TerPixels {
  explicit TerPixels(Tview& v) {
    if (Tbm24* b = v.bm24()) {
      bm24 = b;
      w = b->width(), h = b->height();
    } else if (Tbitmap* b = v.bm()) {
      bm = b;
      w = b->Width(), h = b->Height();
    }
  }
  uint8_t* row(int32_t r) {
    if (bm24) return bm24->rowPt(r);
    if (bm) return bm->Dib().scanLine(r);
    return nullptr;
  }
  Tbm24* bm24 = nullptr;
  Tbitmap* bm = nullptr;
  int32_t w = 0, h = 0;
};

} // namespace korvane
