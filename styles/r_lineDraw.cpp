// The styled line drawer (r_lineDraw.h): size conversion, pens, one line
// with its type, line ends, one layer straight or through the coverage
// mask, effects, symbols along the line, vertex marks, the background line
// and the whole stack of layers. The mask is the rasteriser's grey work
// bitmap, the size of the view's bitmap; a layer draws in white (grey for
// partial cover) on it and each covered pixel of the layer's box moves its
// blue, green and red bytes towards the layer colour by cover x opacity.
#include "styles/r_lineDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "geometry/r_Geom.h"
#include "geometry/r_Geom_buffer.h"
#include "geometry/r_Geom_step.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "styles/r_styleCodes.h"
#include "styles/r_styleData.h"

namespace korvane {

namespace {

// Rounds halves to even; values past the 32-bit range are held inside it
// so that a far point never turns into an undefined conversion.
int32_t ldRound(double v) {
  if (!(v > -1e9)) return v != v ? 0 : -1000000000;
  if (!(v < 1e9)) return 1000000000;
  return int32_t(std::nearbyint(v));
}

bool ldFinite(const Txyvalues& xy) {
  for (const xyrec& p : xy)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// Keeps the canvas's pen and brush and puts them back when it ends.
struct LdKeep {
  Tcanvas& cv;
  std::optional<Tpen> pen;
  TpenStyle penStyle;
  TColor brushColour;
  TbrushStyle brushStyle;
  explicit LdKeep(Tcanvas& c)
      : cv(c), pen(c.Pen.Handle), penStyle(c.Pen.Style), brushColour(c.Brush.Color),
        brushStyle(c.Brush.Style) {}
  ~LdKeep() {
    cv.Pen.Handle = pen;
    cv.Pen.Style = penStyle;
    cv.Brush.Color = brushColour;
    cv.Brush.Style = brushStyle;
  }
};

// A filled disc of radius r about (x, y) in the brush colour, no outline.
void ldDisc(Tcanvas& cv, int32_t x, int32_t y, int32_t r, int32_t colour) {
  cv.Pen.Handle.reset();
  cv.Pen.Style = psClear;
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = colour;
  cv.Ellipse(x - r, y - r, x + r + 1, y + r + 1);
}

// A point of a frame at p with x along (ux, uy) and y to the right of it.
TPoint ldFrame(double x, double y, double ux, double uy, double lx, double ly) {
  return TPoint{ldRound(x + lx * ux - ly * uy), ldRound(y + lx * uy + ly * ux)};
}

void ldLine(Tcanvas& cv, TPoint a, TPoint b) {
  cv.MoveTo(a.x, a.y);
  cv.LineTo(b.x, b.y);
}

} // namespace

// ---------------------------------------------------------------------------
// Sizes

double TlineDraw::pxd(double v) {
  if (!fview) return 0;
  return asMetres ? pxm(v) : v * fview->ppmm() * fview->magnify;
}

int32_t TlineDraw::px(double v) {
  int32_t r = ldRound(pxd(v));
  if (r == 0 && v > 0) r = 1;
  return r;
}

double TlineDraw::effectSize(double v, double minimum) const {
  if (!fview) return 0;
  double p = 0;
  if (asMetres)
    p = fview->mp() > 0 ? v / fview->mp() : 0;
  else
    p = v * fview->ppmm();
  if (v > 0 && p < minimum) p = minimum;
  return p;
}

// ---------------------------------------------------------------------------
// Pens and colours

Tpen TlineDraw::solidpen(int32_t colour, int32_t width) const {
  return madeOs(osCanvas).solidpen(colour, width);
}

Tpen TlineDraw::solidpenSquare(int32_t colour, int32_t width) const {
  return madeOs(osCanvas).solidpenSquare(colour, width);
}

Tpen TlineDraw::dashDotPen(int32_t colour, int32_t width, int32_t dash, int32_t dot,
                           int32_t gap) const {
  return madeOs(osCanvas).dashDotPen(colour, width, dash, dot, gap);
}

Tpen TlineDraw::dashDotDotPen(int32_t colour, int32_t width, int32_t dash, int32_t dot,
                              int32_t gap) const {
  const uint32_t g = uint32_t(std::max(gap, 0)), d = uint32_t(std::max(dot, 1));
  return Tpen{PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT,
              width,
              TColorRef(colour),
              {uint32_t(std::max(dash, 1)), g, d, g, d, g}};
}

int32_t TlineDraw::processColour(int32_t colour) const {
  if (ghost) return ms ? ms->ghostColour : 0xDCDCDC;
  if (intensity == 0 || intensity == 100) return colour;
  return madeOs(osBlend).FadeColour(0xFFFFFF, colour, intensity);
}

Tcanvas* TlineDraw::canvasOf() const {
  if (!fview) return nullptr;
  if (fview->bm24()) return fview->bm24()->getcv();
  return fview->canvas;
}

// ---------------------------------------------------------------------------
// One line, its ends

void TlineDraw::doLine(Tcanvas& canvas, const Tpoints& pts, int32_t width, int32_t colour,
                       const TLineData& line) {
  if (pts.size() < 2) return;
  Tpen pen;
  switch (line.linetype) {
  case l_solid:
    pen = roundEnd ? solidpen(colour, width) : solidpenSquare(colour, width);
    break;
  case l_Dashed:
    pen = madeOs(osCanvas).dashpen(colour, width, px(line.dash), px(line.gap));
    break;
  case l_dots:
    pen = madeOs(osCanvas).dashpen(colour, width, px(line.dot), px(line.gap));
    break;
  case l_DotDash:
    pen = dashDotPen(colour, width, px(line.dash), px(line.dot), px(line.gap));
    break;
  case l_DotDotDash:
    pen = dashDotDotPen(colour, width, px(line.dash), px(line.dot), px(line.gap));
    break;
  default:
    return;
  }
  LdKeep keep(canvas);
  canvas.Pen.Handle = pen;
  canvas.Polyline(pts.data(), int32_t(pts.size()));
}

void TlineDraw::doLineEnd(Tcanvas& canvas, TPoint e, TPoint n, int32_t w, const TlineEndData& end) {
  const int32_t type = end.endtype;
  if (type < end_blob || type > end_arrowfine) return;
  LdKeep keep(canvas);
  const int32_t r = px(end.size / 2);
  // head(h, l): tip at e, base l pixels towards n reaching h to either side.
  auto head = [&](int32_t h, int32_t l) {
    h = std::max(h, ldRound(w / 2.0));
    const double dx = n.x - e.x, dy = n.y - e.y, d = std::hypot(dx, dy);
    if (!(d > 0)) return;
    const double ux = dx / d, uy = dy / d;
    const TPoint tri[3] = {e, ldFrame(e.x, e.y, ux, uy, l, h), ldFrame(e.x, e.y, ux, uy, l, -h)};
    canvas.Pen.Handle.reset();
    canvas.Pen.Style = psClear;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clWhite;
    canvas.Polygon(tri, 3);
  };
  if (type >= end_arrow) {
    // The line's own end is cleared so that only the head shows there.
    ldDisc(canvas, e.x, e.y, r, clBlack);
    const int32_t i = px(end.size);
    switch (type) {
    case end_arrow:
      head(i, i);
      break;
    case end_arrowsquat:
      head(i, i / 2);
      break;
    case end_arrowmedium:
      head(i / 2, i);
      break;
    default:
      head(i / 4, i);
      break;
    }
    return;
  }
  ldDisc(canvas, e.x, e.y, r, clWhite);
  if (type == end_ring) ldDisc(canvas, e.x, e.y, px(end.size / 4), clBlack);
}

// ---------------------------------------------------------------------------
// One layer

void TlineDraw::doDraw(const Tpoints& pts, const TLineData& line) {
  doDraw(pts, px(line.width), line.colour, nullptr, &line, nullptr);
}

void TlineDraw::doDraw(const Tpoints& pts, int32_t w, int32_t colour, const TFancyStyleData* fancy,
                       const TLineData* line, TeffectData* effect) {
  if (!fview || pts.size() < 2) return;
  w = std::abs(w);
  colour = processColour(colour);
  if (line && line->linetype == l_none) return;
  if (!line && (!effect || effect->effecttype == ef_none)) return;
  const int32_t opacity = line ? line->opacity : effect->opacity;
  const bool fading = !line && effect->effecttype == ef_variableband;
  Tcanvas* cv = canvasOf();
  if (!cv) return;
  if (opacity >= 100 && !fancy && !fading) {
    if (line)
      doLine(*cv, pts, w, colour, *line);
    else
      doEffect(*cv, pts, w, colour, *effect);
    return;
  }
  Tbm24* bm = fview->bm24();
  if (!bm) return; // blending needs the bitmap's pixels
  int32_t m = w;
  const TFancyLineData* fl = fancy ? fancy->line.get() : nullptr;
  if (fl) {
    if (fl->start.endtype != end_none) m = std::max(m, px(fl->start.size));
    if (fl->finish.endtype != end_none) m = std::max(m, px(fl->finish.size));
  }
  if (!line) {
    // Marks stand up to their (randomly widened) size beside the line.
    const double dw = effectSize(effect->width, 3) * (1 + std::abs(effect->randomwidth) / 200.0);
    m = std::max(m, ldRound(std::min(2 * dw, 1e6)) + px(0.2) + 2);
  }
  TRect box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (const TPoint& p : pts) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
  }
  box = TRect{box.left - m, box.top - m, box.right + m, box.bottom + m};
  if (box.left >= bm->width() || box.top >= bm->height() || box.right < 0 || box.bottom < 0) return;
  box = TRect{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, bm->width() - 1),
              std::min(box.bottom, bm->height() - 1)};
  Tbm24* mask = maskFor(box);
  Tcanvas& mc = *mask->getcv();
  if (line) {
    doLine(mc, pts, w, 0xFFFFFF, *line);
    if (fl) {
      const int32_t lw = px(line->width);
      doLineEnd(mc, pts.front(), pts[1], lw, fl->start);
      doLineEnd(mc, pts.back(), pts[pts.size() - 2], lw, fl->finish);
    }
  } else {
    doEffect(mc, pts, w, 0xFFFFFF, *effect);
  }
  blend(box, colour, opacity);
}

// ---------------------------------------------------------------------------
// Effects

void TlineDraw::doEffect(Tcanvas& canvas, const Tpoints& pts, int32_t W, int32_t colour,
                         TeffectData& effect) {
  if (pts.size() < 2) return;
  LdKeep keep(canvas);
  const int32_t type = effect.effecttype;
  if (type == ef_band) {
    canvas.Pen.Handle = solidpenSquare(colour, W);
    canvas.Polyline(pts.data(), int32_t(pts.size()));
    return;
  }
  if (type == ef_variableband) {
    for (int32_t n = W; n >= 1; --n) {
      const double f = 1 - std::cos(std::numbers::pi / 2 * (1 - double(n - 1) / W));
      const int32_t c = ldRound((colour & 255) * f) | ldRound(((colour >> 8) & 255) * f) << 8 |
                        ldRound(((colour >> 16) & 255) * f) << 16;
      canvas.Pen.Handle = solidpenSquare(c, n);
      canvas.Polyline(pts.data(), int32_t(pts.size()));
    }
    if (W / 2 > 0) {
      canvas.Pen.Handle = solidpenSquare(0, W / 2);
      for (const Tpoints& far : tempPt)
        if (far.size() >= 2) canvas.Polyline(far.data(), int32_t(far.size()));
    }
    return;
  }
  effect.randomspacing = effect.randomwidth;
  if (type == ef_zipper || type == ef_cutting || type == ef_randomlines || type == ef_dots) return;
  const double spacing = effect.spacing < 0.2 ? 1.0 : effect.spacing;
  const double ds = effectSize(spacing, 4), dw = effectSize(effect.width, 3);
  if (!(ds > 0)) return;
  if (type == ef_embankment || type == ef_varEmbankment) {
    embankment(canvas, pts, colour, effect, ds, dw);
    return;
  }
  marks(canvas, pts, colour, effect, ds, dw, false);
  if (type == ef_diamonds) marks(canvas, pts, colour, effect, ds, dw, true);
}

void TlineDraw::embankment(Tcanvas& canvas, const Tpoints& pts, int32_t colour, TeffectData& e,
                           double ds, double dw) {
  static constexpr double tooth[7][2] = {{20, 0},  {10, 3},  {4, 20}, {0, 100},
                                         {-4, 20}, {-10, 3}, {-20, 0}};
  TstepLine step;
  step.setA(pts);
  step.setSpacing(ds);
  step.startOffset = true;
  step.start();
  canvas.Pen.Handle = solidpen(colour, px(0.2));
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = colour;
  double x = 0, y = 0;
  for (int32_t n = 1; step.getNext(x, y); ++n) {
    if (n % 2) continue;
    double a = dw;
    if (e.effecttype == ef_varEmbankment && step.totalLength() > 0)
      a *= std::sin(std::numbers::pi * step.position() / step.totalLength());
    if (e.randomwidth) a *= 1 + (rand01() - 0.5) * e.randomwidth / 100.0;
    TPoint p[7];
    for (int i = 0; i < 7; ++i)
      p[i] = ldFrame(x, y, step.cosg(), step.sing(), tooth[i][0] * a / 100, tooth[i][1] * a / 100);
    canvas.Polygon(p, 7);
  }
}

void TlineDraw::marks(Tcanvas& canvas, const Tpoints& pts, int32_t colour, TeffectData& e,
                      double ds, double dw, bool second) {
  static constexpr double sole[13][2] = {{0, 30},  {5, 45},  {15, 48}, {30, 50}, {40, 46},
                                         {55, 44}, {65, 42}, {65, 18}, {55, 16}, {40, 14},
                                         {30, 10}, {15, 12}, {5, 15}};
  static constexpr double heel[7][2] = {{72, 43}, {85, 46}, {97, 41}, {100, 30},
                                        {97, 19}, {85, 14}, {72, 17}};
  const int32_t type = e.effecttype;
  const Tpen pen = solidpen(colour, px(0.2));
  canvas.Pen.Handle = pen;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = colour;
  canvas.MoveTo(pts[0].x, pts[0].y);
  // Marks far outside the bitmap are skipped (the walk still counts them).
  const TRect vb = fview->box;
  const double reach = 2 * dw * (1 + std::abs(e.randomwidth) / 200.0) + 4;
  double v = 0;
  int32_t k = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const double x0 = pts[i].x, y0 = pts[i].y;
    const double dx = pts[i + 1].x - x0, dy = pts[i + 1].y - y0, d = std::hypot(dx, dy);
    if (!(d > 0)) continue;
    const double ux = dx / d, uy = dy / d;
    for (; v < d; ++k) {
      const double x = std::nearbyint(x0 + v * ux), y = std::nearbyint(y0 + v * uy);
      double step = ds;
      if (e.randomspacing) step *= 1 + (rand01() - 0.5) * e.randomspacing / 100.0;
      v += step;
      double s = dw;
      if (e.randomwidth) s *= 1 + (rand01() - 0.5) * e.randomwidth / 100.0;
      if (second) s = -s;
      auto F = [&](double lx, double ly) { return ldFrame(x, y, ux, uy, lx, ly); };
      const TPoint P{ldRound(x), ldRound(y)};
      if (type == ef_zigzag || type == ef_diamonds) {
        // The zigzag runs from corner to corner. A corner far outside the
        // view is not drawn to, but the pen still moves there, so that the
        // next stroke starts from the right corner.
        const TPoint q = k % 2 ? F(0, s) : P;
        const bool far = x < vb.left - reach || x > vb.right + reach || y < vb.top - reach ||
                         y > vb.bottom + reach;
        if (k == 0 || far)
          canvas.MoveTo(q.x, q.y);
        else
          canvas.LineTo(q.x, q.y);
        continue;
      }
      if (x < vb.left - reach || x > vb.right + reach || y < vb.top - reach ||
          y > vb.bottom + reach)
        continue;
      const int32_t rs = ldRound(s), rh = ldRound(s / 2);
      switch (type) {
      case ef_beads: {
        const TPoint c = F(0, s / 2);
        ldDisc(canvas, c.x, c.y, std::abs(rh), colour);
        canvas.Pen.Handle = pen;
        break;
      }
      case ef_crosses:
        ldLine(canvas, P, F(0, rs));
        ldLine(canvas, F(-rh, rh), F(rh, rh));
        break;
      case ef_diagCrosses:
        ldLine(canvas, F(-rh, 0), F(rh, rs));
        ldLine(canvas, F(rh, 0), F(-rh, rs));
        break;
      case ef_hedge:
        ldLine(canvas, P, F(0.35 * s, s));
        ldLine(canvas, P, F(-0.35 * s, s));
        ldLine(canvas, P, F(0, s));
        break;
      case ef_arrow: {
        const double f = rs / 200.0;
        const TPoint a[4] = {F(0, 0), F(-150 * f, 100 * f), F(-100 * f, 0), F(-150 * f, -100 * f)};
        canvas.Polygon(a, 4);
        break;
      }
      case ef_lines:
        ldLine(canvas, P, F(0, s));
        break;
      case ef_slopelines:
        ldLine(canvas, P, F(s, s));
        break;
      case ef_footstep: {
        const double f = rs / 100.0, b = k % 2 ? -1 : 1;
        const double turn = (k % 2 ? 15 : -15) * std::numbers::pi / 180;
        const double cx = ux * std::cos(turn) - uy * std::sin(turn);
        const double cy = ux * std::sin(turn) + uy * std::cos(turn);
        TPoint p[13];
        for (int j = 0; j < 13; ++j)
          p[j] = ldFrame(x, y, cx, cy, sole[j][0] * f, sole[j][1] * b * f);
        canvas.Polygon(p, 13);
        for (int j = 0; j < 7; ++j)
          p[j] = ldFrame(x, y, cx, cy, heel[j][0] * f, heel[j][1] * b * f);
        canvas.Polygon(p, 7);
        break;
      }
      default:
        break;
      }
    }
    v -= d;
  }
}

// ---------------------------------------------------------------------------
// Symbols and vertex marks

void TlineDraw::drawOneSymbol(const TSymbolData& s, double x, double y, double cosv, double sinv) {
  TmicroSymbols* set = ms ? ms->fsymbols.get() : nullptr;
  Tcanvas* cv = canvasOf();
  if (!set || !cv || s.symboltype == symb_none) return;
  // A symbol well outside the view (a long line seen close up) is skipped.
  const double reach = 2.0 * std::abs(px(s.size)) + 2, gx = std::abs(s.insertionx),
               gy = std::abs(s.insertiony);
  const TRect& vb = fview->box;
  if (x < vb.left - reach * (1 + gx / 100) || x > vb.right + reach * (1 + gx / 100) ||
      y < vb.top - reach * (1 + gy / 100) || y > vb.bottom + reach * (1 + gy / 100))
    return;
  double sine = 0, cosine = 1;
  switch (s.align) {
  case symbol_upright:
    break;
  case symbol_verticalaxis:
    sine = cosv;
    cosine = -sinv;
    break;
  case symbol_horizontalaxis:
    sine = sinv;
    cosine = cosv;
    break;
  default:
    return;
  }
  const int32_t colour = processColour(s.colour);
  set->insertionx = -s.insertionx;
  set->insertiony = s.insertiony;
  set->forcedColour = colour;
  set->overrideColours = true;
  set->DrawSymbol(*cv, ldRound(x), ldRound(y), px(s.size), px(s.size / 20), colour, colour, sine,
                  cosine, set->getSymbol(s.symboltype));
  set->overrideColours = false;
  set->insertionx = 0;
  set->insertiony = 0;
}

void TlineDraw::doSymbols(const Tpoints& pts, const TFancyStyleData& fsd) {
  if (pts.size() < 2 || !fsd.line) return;
  const TSymbolData& s1 = fsd.line->symbol;
  const TSymbolData& s2 = fsd.line->symbol2;
  const bool two = s2.symboltype != symb_none;
  const int32_t spacing = s1.spacingtype;
  if (spacing == symbolspace_vertex) {
    int32_t k = 0;
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
      const TPoint a = pts[i == 0 ? 0 : i - 1], b = pts[i + 1 == n ? i : i + 1];
      const double dx = b.x - a.x, dy = b.y - a.y, d = std::hypot(dx, dy);
      if (!(d > 0)) continue;
      drawOneSymbol(two && k % 2 ? s2 : s1, pts[i].x, pts[i].y, dx / d, dy / d);
      ++k;
    }
    return;
  }
  if (spacing != symbolspace_normal && spacing != symbolspace_random) return;
  const double sp1 = pxd(s1.spacing), sp2 = two ? pxd(s2.spacing) : sp1;
  if (!(sp1 + sp2 > 0)) return;
  double L = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    L += std::hypot(double(pts[i + 1].x - pts[i].x), double(pts[i + 1].y - pts[i].y));
  const double q = 2 * L / (sp1 + sp2);
  double v = (q - std::floor(q)) * (sp1 + sp2) / 4;
  int32_t k = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const double x0 = pts[i].x, y0 = pts[i].y;
    const double dx = pts[i + 1].x - x0, dy = pts[i + 1].y - y0, d = std::hypot(dx, dy);
    if (!(d > 0)) continue;
    const double ux = dx / d, uy = dy / d;
    for (; v <= d; ++k) {
      const bool odd = k % 2;
      drawOneSymbol(two && odd ? s2 : s1, x0 + v * ux, y0 + v * uy, ux, uy);
      double step = odd ? sp2 : sp1;
      if (spacing == symbolspace_random) step *= 1 + (rand01() - 0.5) * 0.8;
      // Tiny ground spacings at small scales still advance a whole pixel.
      v += std::max(step, 1.0);
    }
    v -= d;
  }
}

void TlineDraw::doVertices(const Tpoints& pts) {
  Tcanvas* cv = canvasOf();
  if (!cv || pts.size() < 2) return;
  LdKeep keep(*cv);
  const int32_t k1 = std::max(ldRound(fview->ppmm() * 0.45), 1), k2 = k1 + 1;
  cv->Brush.Style = bsSolid;
  for (size_t i = 0; i < pts.size(); ++i) {
    const bool end = i == 0 || i + 1 == pts.size();
    const int32_t k = end ? k2 : k1, x = pts[i].x, y = pts[i].y;
    cv->Brush.Color = clRed;
    cv->FillRect(TRect{x - k, y - k, x + k + 1, y + k + 1});
    if (end) {
      cv->Brush.Color = clYellow;
      cv->FillRect(TRect{x - 1, y - 1, x + 2, y + 2});
    } else {
      cv->SetPixel(x, y, clWhite);
    }
  }
}

// ---------------------------------------------------------------------------
// The background line and the whole line

bool TlineDraw::DrawBackground(Tview& view, const Tpoints& pts, TFancyStyleData& fsd) {
  fview = &view;
  if (!fsd.line || pts.size() < 2) return false;
  TLineData& base = fsd.line->base;
  if (!base.withback || base.linetype == l_none) return false;
  const int32_t b = px(base.width);
  const int32_t width =
      base.backextrawidth != 0 ? std::max(px(base.width + base.backextrawidth), b + 2) : b;
  const int32_t type = base.linetype;
  base.linetype = l_solid;
  doDraw(pts, width, base.backcolour, nullptr, &base, nullptr);
  base.linetype = type;
  return true;
}

bool TlineDraw::DrawBackground(Tview& view, const Txyvalues& xy, TFancyStyleData& fsd) {
  fview = &view;
  if (!fsd.line || !fsd.line->base.withback || fsd.line->base.linetype == l_none) return false;
  if (!ldFinite(xy)) {
    seterr("DrawBackground: a point of the line is not a finite number");
    return false;
  }
  Tpoints pts;
  if (!view.screenXY(xy, pts)) return false;
  return DrawBackground(view, pts, fsd);
}

void TlineDraw::baseLine(const Tpoints& pts, TFancyStyleData& fsd) {
  const TFancyLineData& l = *fsd.line;
  if (l.start.endtype != end_none || l.finish.endtype != end_none)
    doDraw(pts, px(l.base.width), l.base.colour, &fsd, &l.base, nullptr);
  else
    doDraw(pts, l.base);
}

void TlineDraw::Draw(Tview& view, const Tpoints& pts, TFancyStyleData& fsd, bool showvertices) {
  fview = &view;
  asMetres = fsd.metres;
  if (!fsd.line || pts.size() < 2) return;
  baseLine(pts, fsd);
  if (showvertices) doVertices(pts);
}

// The offset of the screen line `dist` pixels to the right of its direction
// (left when negative), in pieces, each rounded to pixels once. The offset
// is taken from the base line's own pixels, so that sub-lines, bands and
// side marks keep their distance from the base line as drawn rather than
// each being rounded to the pixel grid on its own.
void TlineDraw::offsetLine(const Tpoints& screen, double dist, bool stitch, TpolyPoints& parts) {
  parts.clear();
  // Pixels as a y-up plane (y negated), in which "right" is the offset's right.
  Txyvalues up;
  up.reserve(screen.size());
  for (const TPoint& p : screen)
    if (up.empty() || up.back().x != p.x || up.back().y != -double(p.y))
      up.push_back(xyrec{double(p.x), -double(p.y)});
  if (up.size() < 2 || !std::isfinite(dist)) return;
  buffer->executeSimpleRightLine(up, dist);
  if (stitch && !buffer->results.empty()) {
    TlineMan lm;
    lm.StitchLines(buffer->results);
  }
  for (const Txyvalues& part : buffer->results) {
    Tpoints p;
    p.reserve(part.size());
    for (const xyrec& q : part) p.push_back(TPoint{ldRound(q.x), ldRound(-q.y)});
    if (p.size() >= 2) parts.push_back(std::move(p));
  }
}

namespace {
// Pixels of a length beside the line: metres on the ground through the
// view's metres per pixel, or millimetres on paper through its resolution
// and magnification.
double ldSide(const Tview& view, const TFancyStyleData& fsd, double v) {
  if (fsd.metres) return view.mp() > 0 ? v / view.mp() : 0;
  return v * view.ppmm() * view.magnify;
}
} // namespace

void TlineDraw::sideBand(const Tpoints& screen, TFancyStyleData& fsd, bool left) {
  TFancyLineData& l = *fsd.line;
  TeffectData& e = left ? l.lefteffect : l.righteffect;
  const double dist = ldSide(*fview, fsd, l.base.width / 2 + e.width / 2);
  const double side = left ? -1 : 1;
  TpolyPoints parts;
  if (e.effecttype == ef_band) {
    offsetLine(screen, side * dist, !left, parts);
    for (const Tpoints& p : parts) doDraw(p, px(e.width), e.colour, nullptr, nullptr, &e);
    return;
  }
  offsetLine(screen, -side * dist, true, tempPt);
  doDraw(screen, px(2 * e.width), e.colour, nullptr, nullptr, &e);
  tempPt.clear();
}

void TlineDraw::sidePass(const Tpoints& screen, TFancyStyleData& fsd, bool left) {
  TFancyLineData& l = *fsd.line;
  TeffectData& e = left ? l.lefteffect : l.righteffect;
  const TLineData& line = left ? l.left : l.right;
  const int32_t t = e.effecttype;
  const bool markEffect = t != ef_none && t != ef_band && t != ef_variableband;
  if (line.linetype == l_none && !markEffect) return;
  TpolyPoints parts;
  offsetLine(screen, (left ? -1 : 1) * ldSide(*fview, fsd, l.base.width / 2), false, parts);
  for (Tpoints& p : parts) {
    if (left) std::reverse(p.begin(), p.end());
    if (markEffect) doDraw(p, px(e.width), e.colour, nullptr, nullptr, &e);
    if (line.linetype != l_none) doDraw(p, line);
  }
}

namespace {
// The procedure name of a whole line, "Draw " and its base line type, made
// once for the common types and never freed (the trace keeps a pointer to the
// name of a procedure under way); none for other types.
const char* ldProcName(int32_t linetype) {
  static const auto* names = [] {
    auto* made = new std::vector<std::string>();
    for (int32_t t = 0; t < 64; ++t) made->push_back("Draw " + std::to_string(t));
    return made;
  }();
  if (linetype >= 0 && size_t(linetype) < names->size()) return (*names)[size_t(linetype)].c_str();
  return nullptr;
}
} // namespace

bool TlineDraw::Draw(Tview& view, const Txyvalues& xy, TFancyStyleData& fsd, bool showvertices) {
  fview = &view;
  asMetres = fsd.metres;
  if (!fsd.line) return true;
  TFancyLineData& l = *fsd.line;
  if (const char* name = ldProcName(l.base.linetype))
    setproc(name);
  else
    setproc("Draw " + std::to_string(l.base.linetype));
  ProcGuard guard(*this);
  if (!ldFinite(xy)) {
    seterr("a point of the line is not a finite number");
    return guard.fail();
  }
  // The screen points go into a buffer kept from line to line; a line drawn
  // while this one is has one of its own.
  Tpoints own;
  Tpoints& pts = fscreenBusy ? own : fscreen;
  struct Busy {
    bool& flag;
    const bool was;
    explicit Busy(bool& f) : flag(f), was(f) { flag = true; }
    ~Busy() { flag = was; }
  } busy(fscreenBusy);
  if (!view.screenXY(xy, pts)) return true;
  seterr("base");
  baseLine(pts, fsd);
  // Each later step leaves its label only when it draws something: a plain
  // line, nearly every object of a large drawing, leaves one.
  if (l.centre.linetype != l_none || l.centreeffect.effecttype != ef_none) seterr("centre");
  if (l.centre.linetype != l_none) doDraw(pts, l.centre);
  if (l.centreeffect.effecttype != ef_none)
    doDraw(pts, px(l.centreeffect.width), l.centreeffect.colour, nullptr, nullptr, &l.centreeffect);
  for (const bool left : {true, false}) {
    const int32_t t = (left ? l.lefteffect : l.righteffect).effecttype;
    if (t == ef_none && (left ? l.left : l.right).linetype == l_none) continue;
    seterr(left ? "left" : "right");
    if (t == ef_band || t == ef_variableband) sideBand(pts, fsd, left);
    sidePass(pts, fsd, left);
  }
  if (l.base.withsymbols) {
    seterr("symbols");
    doSymbols(pts, fsd);
  }
  if (showvertices) doVertices(pts);
  return true;
}

} // namespace korvane
