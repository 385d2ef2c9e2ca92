// The coverage mask of the styled line drawer (r_lineDraw.h): the drawer's
// construction, the mask (the rasteriser's grey work bitmap, the size of
// the view's bitmap, cleared over the layer's box) and the blend of a
// layer's colour through it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/r_Geom_buffer.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "styles/r_lineDraw.h"
#include "styles/r_polyRaster.h"

namespace korvane {

namespace {
int32_t lmRound(double v) {
  if (!(v > -1e9)) return v != v ? 0 : -1000000000;
  if (!(v < 1e9)) return 1000000000;
  return int32_t(std::nearbyint(v));
}
} // namespace

TlineDraw::TlineDraw() : TzqObject("") {
  pc = std::make_unique<TpolyClip>();
  buffer = std::make_unique<TbufferLite>();
}

TlineDraw::~TlineDraw() {
  buffer.reset();
  pc.reset();
}

double TlineDraw::pxm(double v) {
  if (!fview) return 0;
  double mp = fview->mp();
  // The legend's map scale without touching the view: metres per pixel
  // grow with the scale at a fixed resolution.
  if (scaleForLegend > 0 && fview->ppmm() > 0) mp = scaleForLegend / (fview->ppmm() * 1000);
  return mp > 0 ? v / mp : 0;
}

double TlineDraw::rand01() {
  return fillRandom();
}

Tbm24* TlineDraw::maskFor(const TRect& box) {
  Tbm24* bm = fview ? fview->bm24() : nullptr;
  if (!bm) return nullptr;
  if (!pc->bm8) pc->bm8 = std::make_unique<Tbm24>();
  Tbm24& m = *pc->bm8;
  if (m.width() != bm->width() || m.height() != bm->height()) {
    m.setsize(bm->width(), bm->height());
    m.fillBlack();
    return &m;
  }
  // Only the layer's box is read back, so only it needs clearing.
  for (int32_t y = box.top; y <= box.bottom; ++y)
    std::memset(m.rowPt(y) + 3 * size_t(box.left), 0, 3 * size_t(box.right - box.left + 1));
  return &m;
}

void TlineDraw::blend(const TRect& box, int32_t colour, int32_t opacity) {
  Tbm24* bm = fview->bm24();
  Tbm24* m = pc->bm8.get();
  const TRect& vb = fview->box;
  const int32_t t[3] = {(colour >> 16) & 255, (colour >> 8) & 255, colour & 255};
  const double op = std::clamp(opacity, 0, 100) / 100.0;
  const int32_t y1 = std::max(box.top, vb.top), y2 = std::min(box.bottom, vb.bottom - 1);
  const int32_t x1 = std::max(box.left, vb.left), x2 = std::min(box.right, vb.right - 1);
  for (int32_t y = y1; y <= y2; ++y) {
    const uint8_t* mr = m->rowPt(y);
    uint8_t* row = bm->rowPt(y);
    for (int32_t x = x1; x <= x2; ++x) {
      const uint8_t b = mr[3 * size_t(x) + 2];
      if (!b) continue;
      const double u = b / 255.0 * op;
      uint8_t* p = row + 3 * size_t(x);
      for (int c = 0; c < 3; ++c)
        p[c] = uint8_t(std::clamp(lmRound(p[c] + (t[c] - p[c]) * u), 0, 255));
    }
  }
}

} // namespace korvane
