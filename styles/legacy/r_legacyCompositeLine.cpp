// The legacy composite line drawer, its line ends and hierarchy lines.
#include "styles/legacy/r_legacyCompositeLine.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_os_text.h"
#include "geometry/r_Geom.h"
#include "geometry/r_Geom_buffer.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacySymbolDraw.h"

namespace korvane::r_style {

namespace {

constexpr double compositeLinePi = 3.14159265358979323846;
// Glyphs one effect walk steps through one at a time on a segment; longer
// runs outside the clip box are stepped over at the mean spacing.
constexpr double compositeLineMaxWalk = 1e6;

int32_t compositeLineRound(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::lround(std::clamp(v, -1e8, 1e8)));
}

// A world transform with origin (x, y), the local x axis along (ax, ay) and
// the local y axis along (bx, by), each scaled by k; undone by the guard.
class TcompositeLineFrame {
public:
  TcompositeLineFrame(Tcanvas& c, double x, double y, double ax, double ay, double bx, double by,
                      double k)
      : fdc(c.Handle()) {
    if (!fdc) return;
    fsaved = fdc->SaveDC();
    fmode = fdc->SetGraphicsMode(GM_ADVANCED);
    TxForm xf;
    xf.eM11 = ax * k, xf.eM12 = ay * k, xf.eM21 = bx * k, xf.eM22 = by * k, xf.eDx = x, xf.eDy = y;
    fdc->ModifyWorldTransform(xf, MWT_LEFTMULTIPLY);
  }
  ~TcompositeLineFrame() {
    if (!fdc) return;
    if (fsaved > 0) fdc->RestoreDC(fsaved);
    fdc->SetGraphicsMode(fmode);
  }
  TcompositeLineFrame(const TcompositeLineFrame&) = delete;
  TcompositeLineFrame& operator=(const TcompositeLineFrame&) = delete;

private:
  Tdc* fdc;
  int32_t fsaved = 0, fmode = GM_COMPATIBLE;
};

void compositeLinePen(Tcanvas& c, int32_t colour, int32_t width) {
  c.Pen.Handle.reset();
  c.Pen.Style = colour < 0 ? psClear : psSolid;
  c.Pen.Color = TColor(std::max(colour, 0));
  c.Pen.Width = std::clamp(width, 1, 65536);
}

void compositeLineBrush(Tcanvas& c, int32_t colour) {
  c.Brush.Bitmap = nullptr;
  c.Brush.Style = colour < 0 ? bsClear : bsSolid;
  c.Brush.Color = TColor(std::max(colour, 0));
}

void compositeLineFill(Tcanvas& c, const std::vector<std::vector<TPointF>>& rings) {
  std::vector<TPointF> pts;
  std::vector<int32_t> counts;
  for (const auto& r : rings) {
    if (r.size() < 3) continue;
    pts.insert(pts.end(), r.begin(), r.end());
    counts.push_back(int32_t(r.size()));
  }
  if (counts.empty()) return;
  c.applyPen();
  c.applyBrush();
  c.Handle()->SetPolyFillMode(ALTERNATE);
  c.Handle()->PolyPolygonF(pts.data(), counts.data(), int32_t(counts.size()));
}

// Points of the circle through the box's corners (x1, y1)-(x2, y2) from
// angle a0 to a1 (radians, screen y down, counter-clockwise as seen).
void compositeLineArc(std::vector<TPointF>& out, double x1, double y1, double x2, double y2,
                      double a0, double a1, int32_t n = 12) {
  const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
  for (int32_t i = 0; i <= n; ++i) {
    const double a = a0 + (a1 - a0) * i / n;
    out.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
}

bool compositeLineOutside(const TRect& clip, double x, double y, double margin) {
  return x < clip.left - margin || x > clip.right + margin || y < clip.top - margin ||
         y > clip.bottom + margin;
}

} // namespace

// ---------------------------------------------------------------------------
TlineEnd::TlineEnd(TlineDraw* owner, bool start) : line(owner), isStart(start) {}

void TlineEnd::load(const TlineEndData* led) {
  if (!led) {
    endType = 0;
    return;
  }
  endType = led->endType;
  size = std::min(styleman().PixelWidthD(led->size), 65536.0);
  if (!(size >= 0)) size = 0;
}

void TlineEnd::shape(int32_t w, int32_t b, bool outline,
                     std::vector<std::vector<TPointF>>& rings) const {
  auto circle = [&](double r) {
    std::vector<TPointF> ring;
    const int32_t n = std::clamp(int32_t(r * 2), 16, 256);
    for (int32_t i = 0; i < n; ++i) {
      const double a = 2 * compositeLinePi * i / n;
      ring.push_back({0.5 + r * std::cos(a), 0.5 + r * std::sin(a)});
    }
    rings.push_back(std::move(ring));
  };
  auto arrow = [&](double x, double y) {
    x = std::max(x, double(b));
    rings.push_back({{0, 0}, {-x, y}, {x, y}, {0, 0}});
  };
  switch (endType) {
  case 1:
    circle(w + 0.5);
    break;
  case 2: {
    circle(w + 0.5);
    if (!outline) {
      const double hole = w - std::max(1.0, std::round(size / 8));
      if (hole > 0) circle(hole);
    }
    break;
  }
  case 3:
    arrow(w, w);
    break;
  case 4:
    arrow(w, w / 2);
    break;
  case 5:
    arrow(w / 2, w);
    break;
  case 6:
    arrow(w / 4, w);
    break;
  case 10: {
    const double i = line ? b : w / 3;
    double r = 2 * i;
    if (3 * i > w - 3) r = w - i - 3;
    if (r < 0) r = 0;
    std::vector<TPointF> ring{{0, -i}, {double(w), -i}, {double(w), i}, {r, i}};
    compositeLineArc(ring, i, i, 2 * r + i, 2 * r + i, compositeLinePi / 2, compositeLinePi);
    ring.push_back({-i, i + r});
    compositeLineArc(ring, -2 * r - i, i, -i, 2 * r + i, 0, compositeLinePi / 2);
    for (TPointF p : {TPointF{-double(w), i}, TPointF{-double(w), -i}, TPointF{0, -i}})
      ring.push_back(p);
    rings.push_back(std::move(ring));
    break;
  }
  case 11: {
    const double a = std::max(double(w / 2), double(b));
    if (outline) {
      const double x = std::max(double(w), double(b));
      rings.push_back({{0, 0}, {-x, double(w)}, {x, double(w)}});
    } else {
      rings.push_back({{-a, a}, {0, 2 * a}, {a, a}});
      rings.push_back({{-a, 2 * a}, {0, 3 * a}, {a, 2 * a}});
    }
    break;
  }
  default:
    break;
  }
}

void TlineEnd::PreDraw(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t h = compositeLineRound(size * 1.5 / 2);
  box = {x1 - h, y1 - h, x1 + h + 1, y1 + h + 1};
  if (endType == 0 || endType == 7 || endType == 8 || endType == 9) return;
  const TstyleMan& m = styleman();
  if (line && (line->base.backwidth < 1 || (m.roadstatus != 0 && m.roadstatus != 1))) return;
  const double dx = double(x2) - x1, dy = double(y2) - y1, d = std::hypot(dx, dy);
  if (!(d > 0)) return;
  const double ux = dx / d, uy = dy / d;
  TRect clip{};
  canvas.Handle()->GetClipBox(clip);
  if (compositeLineOutside(clip, x1, y1, size * 2 + 2)) return;
  const int32_t b = line ? compositeLineRound(line->base.width / 2.0) : 0;
  const int32_t i = compositeLineRound(size / 2);
  std::vector<std::vector<TPointF>> rings;
  shape(i, b, true, rings);
  int32_t colour = line ? line->base.backcolour : int32_t(canvas.Pen.Color);
  compositeLinePen(canvas, colour, line ? std::max(1, line->base.backwidth - line->base.width) : 1);
  compositeLineBrush(canvas, colour);
  TcompositeLineFrame f(canvas, x1, y1, -uy, ux, ux, uy, 1);
  canvas.applyPen();
  canvas.applyBrush();
  for (const auto& r : rings) {
    if (r.size() < 2) continue;
    if (endType >= 3 && endType <= 6) {
      std::vector<TPointF> pts = r;
      int32_t n = int32_t(pts.size());
      canvas.Handle()->PolyPolygonF(pts.data(), &n, 1);
    }
    std::vector<TPointF> closed = r;
    if (endType != 11) closed.push_back(r.front());
    canvas.Handle()->PolylineF(closed.data(), int32_t(closed.size()));
  }
}

void TlineEnd::Draw(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (endType == 0 || endType == 7 || endType == 8 || endType == 9) return;
  if (styleman().roadstatus == 1) return;
  const double dx = double(x2) - x1, dy = double(y2) - y1, d = std::hypot(dx, dy);
  if (!(d > 0)) return;
  TRect clip{};
  canvas.Handle()->GetClipBox(clip);
  if (compositeLineOutside(clip, x1, y1, size * 2 + 2)) return;
  const double ux = dx / d, uy = dy / d;
  const int32_t b = line ? compositeLineRound(line->base.width / 2.0) : 0;
  int32_t w = compositeLineRound(size / 2);
  if (w == 0 && size > 0) w = 1;
  std::vector<std::vector<TPointF>> rings;
  shape(w, b, false, rings);
  const int32_t colour = line ? line->base.colour : int32_t(canvas.Brush.Color);
  TcompositeLineFrame f(canvas, x1, y1, -uy, ux, ux, uy, 1);
  if (endType == 11) {
    // Chevrons drawn as the base line draws.
    compositeLinePen(canvas, colour, line ? line->base.width : 1);
    canvas.applyPen();
    for (const auto& r : rings) canvas.Handle()->PolylineF(r.data(), int32_t(r.size()));
    return;
  }
  compositeLinePen(canvas, -1, 1);
  compositeLineBrush(canvas, colour);
  compositeLineFill(canvas, rings);
  canvas.Pen.Style = psSolid;
}

// ---------------------------------------------------------------------------
TlineDraw::TlineDraw()
    : symbol1(std::make_unique<TsymbolDraw>()), symbol2(std::make_unique<TsymbolDraw>()),
      righteffect(std::make_unique<TeffectData>()), lefteffect(std::make_unique<TeffectData>()),
      centreeffect(std::make_unique<TeffectData>()), buffer(std::make_unique<TbufferLite>()) {
  base.onSymbol = [this](TSimplelineDraw& s) { doLineSymbol(s); };
  clear();
}

TlineDraw::~TlineDraw() = default;

void TlineDraw::clear() {
  base.clear();
  for (TSimplelineDraw* s : {&right, &left, &centre}) {
    s->clear();
    s->settype(19);
  }
  righteffect->clear();
  lefteffect->clear();
  centreeffect->clear();
  symbol1->clear();
  symbol2->clear();
  start.clear();
  finish.clear();
  symbolorientation = 0;
}

void TlineDraw::load(const Tstyledef* sd) {
  if (!sd || !sd->Line) {
    clear();
    return;
  }
  const TFancyLineData& L = *sd->Line;
  if (L.base) {
    base.load(L.base.get());
  } else {
    base.clear();
    base.settype(20);
  }
  base.hasSecondSymbol = L.hassecondsymbol;
  right.load(L.right.get());
  centre.load(L.centre.get());
  left.load(L.left.get());
  // A missing record clears its drawer: the definition a drawer borrows
  // belongs to the style loaded before and may be gone.
  if (L.symbol)
    symbol1->load(L.symbol.get());
  else
    symbol1->clear();
  if (L.symbol2)
    symbol2->load(L.symbol2.get());
  else
    symbol2->clear();
  symbolorientation = L.symbolOrientation;
  righteffect->assign(L.righteffect.get());
  lefteffect->assign(L.lefteffect.get());
  centreeffect->assign(L.centreeffect.get());
  start.load(L.startEnd.get());
  finish.load(L.finishEnd.get());
}

void TlineDraw::Draw(Tcanvas& c, const Tpoints& xy, bool closed) {
  if (xy.size() < 2 || !c.Handle()) return;
  canvas = &c;
  TstyleMan& m = styleman();
  const TPoint& p0 = xy.front();
  const TPoint& pn = xy.back();
  // The end's direction comes from the first point that differs from it.
  auto nextFrom = [&](bool fromStart) -> TPoint {
    const size_t n = xy.size();
    for (size_t k = 1; k < n; ++k) {
      const TPoint& q = fromStart ? xy[k] : xy[n - 1 - k];
      if (q != (fromStart ? p0 : pn)) return q;
    }
    return fromStart ? p0 : pn;
  };
  const TPoint q0 = nextFrom(true), qn = nextFrom(false);
  if (!closed) {
    start.PreDraw(c, p0.x, p0.y, q0.x, q0.y);
    finish.PreDraw(c, pn.x, pn.y, qn.x, qn.y);
  }
  if (base.linetype() != 19) base.Draw(c, xy);
  if (m.roadstatus != 1) {
    if (centre.linetype() != 19) centre.Draw(c, xy);
    if (centreeffect->effectType != 0)
      Lineeffect(c, xy, *centreeffect, centre.width, m.colourFromName(centreeffect->colourStr),
                 false, true);
    if (right.linetype() != 19 || righteffect->effectType != 0) side(c, xy, closed, false);
    if (left.linetype() != 19 || lefteffect->effectType != 0) side(c, xy, closed, true);
  }
  if (!closed) {
    start.Draw(c, p0.x, p0.y, q0.x, q0.y);
    finish.Draw(c, pn.x, pn.y, qn.x, qn.y);
  }
}

void TlineDraw::side(Tcanvas& c, const Tpoints& xy, bool closed, bool isLeft) {
  TSimplelineDraw& s = isLeft ? left : right;
  const TeffectData& ef = isLeft ? *lefteffect : *righteffect;
  const double d = (base.backcolour != -1 ? base.backwidth : base.width) / 2.0;
  buffer->execute(xy, isLeft ? d : -d, closed);
  const TpolyPoints pieces = buffer->resultsi;
  TstyleMan& m = styleman();
  for (const Tpoints& piece : pieces) {
    if (piece.size() < 2) continue;
    if (s.linetype() != 19) s.Draw(c, piece);
    if (ef.effectType != 0) {
      Tpoints fine = piece;
      getLineman().resample(fine, 6);
      Lineeffect(c, fine, ef, s.width, m.colourFromName(ef.colourStr), isLeft, false);
    }
  }
}

void TlineDraw::doLineSymbol(TSimplelineDraw& sender) {
  TsymbolDraw& sd = sender.isSecondSymbol ? *symbol2 : *symbol1;
  if (!sender.fcanvas) return;
  Tcanvas& c = *sender.fcanvas;
  switch (symbolorientation) {
  case 0:
    sd.Draw(c, sender.symbolx, sender.symboly);
    break;
  case 1:
    sd.Draw(c, sender.symbolx, sender.symboly, sender.symboldx, -sender.symboldy);
    break;
  case 2:
    sd.Draw(c, sender.symbolx, sender.symboly, sender.symboldy, sender.symboldx);
    break;
  default:
    break;
  }
}

double TlineDraw::random() {
  fseed = fseed * 134775813u + 1u;
  return fseed / 4294967296.0;
}

void TlineDraw::Lineeffect(Tcanvas& c, Tpoints xy, const TeffectData& ef, int32_t linewidth,
                           int32_t colour, bool isLeft, bool isCentre) {
  if (xy.size() < 2) return;
  TstyleMan& m = styleman();
  const double size = std::min(m.PixelWidthD(ef.width, 3), 65536.0);
  const double spacing = m.PixelWidthD(ef.spacing, 4);
  if (!(size > 0) || !(spacing > 0)) return;
  if (isLeft) std::reverse(xy.begin(), xy.end());
  fpass = 0;
  fembankment.clear();
  walkEffect(c, xy, ef, size, spacing, linewidth, colour, isCentre);
  if (ef.effectType == 2) {
    fpass = 1;
    walkEffect(c, xy, ef, size, spacing, linewidth, colour, isCentre);
  } else if (ef.effectType == 22) {
    embankment(c, ef, size, colour);
  }
  fpass = 0;
}

void TlineDraw::walkEffect(Tcanvas& c, const Tpoints& xy, const TeffectData& ef, double size,
                           double spacing, int32_t linewidth, int32_t colour, bool isCentre) {
  fseed = 0;
  double remnant = 0;
  int64_t count = 0;
  TRect clip{};
  c.Handle()->GetClipBox(clip);
  const double margin = size * 2 + 2;
  c.MoveTo(xy[0].x, xy[0].y);
  for (size_t k = 0; k + 1 < xy.size(); ++k) {
    const double ax = xy[k].x, ay = xy[k].y, bx = xy[k + 1].x, by = xy[k + 1].y;
    const double d = std::hypot(bx - ax, by - ay);
    if (!(d > 0)) continue;
    const double ux = (bx - ax) / d, uy = (by - ay) / d;
    double v = remnant;
    // A long stretch wholly outside the clip box is stepped over at the
    // mean spacing instead of glyph by glyph.
    const bool outside =
        std::max(ax, bx) < clip.left - margin || std::min(ax, bx) > clip.right + margin ||
        std::max(ay, by) < clip.top - margin || std::min(ay, by) > clip.bottom + margin;
    if (outside && ef.effectType != 22 && (d - v) / spacing > compositeLineMaxWalk) {
      const double n = std::floor((d - v) / spacing) + 1;
      count += int64_t(n);
      v += n * spacing;
      remnant = v - d;
      c.MoveTo(compositeLineRound(bx), compositeLineRound(by));
      continue;
    }
    while (v < d) {
      const double px = ax + v / d * (bx - ax), py = ay + v / d * (by - ay);
      if (ef.effectType == 22)
        fembankment.push_back({px, py});
      else
        glyph(c, std::round(px), std::round(py), ux, uy, ef, size, linewidth, colour, isCentre,
              count);
      ++count;
      double sp = spacing;
      if (ef.randomspacing != 0) sp *= (random() - 0.5) * ef.randomspacing / 100 + 1;
      v += std::max(sp, 0.5);
    }
    remnant = v - d;
  }
  if (!fembankment.empty()) fembankment.push_back({double(xy.back().x), double(xy.back().y)});
  effectGlyphs = int32_t(std::min<int64_t>(count, INT32_MAX));
}

void TlineDraw::glyph(Tcanvas& c, double x, double y, double ux, double uy, const TeffectData& ef,
                      double size, int32_t linewidth, int32_t colour, bool isCentre,
                      int64_t count) {
  compositeLinePen(c, colour, linewidth);
  double s = size;
  if (ef.randomwidth != 0) s *= (random() - 0.5) * ef.randomwidth / 100 + 1;
  const int32_t t = ef.effectType;
  if (isCentre && t != 2 && t != 8 && t != 28) {
    if (t == 26) {
      x = std::round(x + uy * s / 2 - ux * s / 2);
      y = std::round(y - ux * s / 2 - uy * s / 2);
    } else {
      x = std::round(x + uy * s / 2);
      y = std::round(y - ux * s / 2);
    }
  }
  TRect clip{};
  c.Handle()->GetClipBox(clip);
  const double nx = -uy, ny = ux;
  const bool away = compositeLineOutside(clip, x, y, s * 2 + linewidth + 2);
  auto line = [&](double x0, double y0, double x1, double y1) {
    c.MoveTo(compositeLineRound(x0), compositeLineRound(y0));
    c.LineTo(compositeLineRound(x1), compositeLineRound(y1));
  };
  switch (t) {
  case 1:
  case 2: {
    // A zigzag carries its pen from glyph to glyph.
    const double side = fpass == 1 ? -s : s;
    if (count % 2 == 1)
      c.LineTo(compositeLineRound(x + side * nx), compositeLineRound(y + side * ny));
    else
      c.LineTo(compositeLineRound(x), compositeLineRound(y));
    break;
  }
  case 4: {
    if (away) break;
    const int32_t r = compositeLineRound(s / 2);
    const int32_t cx = compositeLineRound(x + s / 2 * nx), cy = compositeLineRound(y + s / 2 * ny);
    compositeLinePen(c, -1, 1);
    compositeLineBrush(c, colour);
    c.Ellipse(cx - r, cy - r, cx + r, cy + r);
    c.Pen.Style = psSolid;
    break;
  }
  case 5:
  case 6: {
    if (away) break;
    TcompositeLineFrame f(c, x, y, ux, uy, -uy, ux, 1);
    const int32_t rs = compositeLineRound(s), h = compositeLineRound(s / 2);
    if (t == 5) {
      line(0, 0, 0, rs);
      line(-h, h, h, h);
    } else {
      line(-h, 0, h, rs);
      line(h, 0, -h, rs);
    }
    break;
  }
  case 7: {
    if (away) break;
    const double a = 0.35 * s;
    line(x, y, x + s * nx + a * ux, y + s * ny + a * uy);
    line(x, y, x + s * nx, y + s * ny);
    line(x, y, x + s * nx - a * ux, y + s * ny - a * uy);
    break;
  }
  case 8: {
    if (away) break;
    TcompositeLineFrame f(c, x, y, ux, uy, -uy, ux, std::round(s) / 200);
    compositeLineBrush(c, colour);
    std::vector<std::vector<TPointF>> r{{{0, 0}, {-150, 100}, {-100, 0}, {-150, -100}, {0, 0}}};
    compositeLineFill(c, r);
    break;
  }
  case 24:
    if (!away) line(x, y, x + s * nx, y + s * ny);
    break;
  case 26:
    if (!away) line(x, y, x + s * nx + s * ux, y + s * ny + s * uy);
    break;
  case 28: {
    if (away) break;
    const double k = count % 2 == 1 ? -1 : 1;
    const double a =
        std::atan2(uy, ux) + (count % 2 == 1 ? 0.2617993877991494 : -0.2617993877991494);
    TcompositeLineFrame f(c, x, y, std::cos(a), std::sin(a), -std::sin(a), std::cos(a),
                          std::round(s) / 100);
    compositeLinePen(c, -1, 1);
    compositeLineBrush(c, colour);
    std::vector<std::vector<TPointF>> r{{{0, 30 * k},
                                         {5, 45 * k},
                                         {15, 48 * k},
                                         {30, 50 * k},
                                         {40, 46 * k},
                                         {55, 44 * k},
                                         {65, 42 * k},
                                         {65, 18 * k},
                                         {55, 16 * k},
                                         {40, 14 * k},
                                         {30, 10 * k},
                                         {15, 12 * k},
                                         {5, 15 * k},
                                         {0, 30 * k}},
                                        {{72, 43 * k},
                                         {85, 46 * k},
                                         {97, 41 * k},
                                         {100, 30 * k},
                                         {97, 19 * k},
                                         {85, 14 * k},
                                         {72, 17 * k},
                                         {72, 43 * k}}};
    compositeLineFill(c, r);
    c.Pen.Style = psSolid;
    break;
  }
  default:
    break;
  }
}

void TlineDraw::embankment(Tcanvas& c, const TeffectData& ef, double size, int32_t colour) {
  TRect clip{};
  c.Handle()->GetClipBox(clip);
  for (size_t k = 0; k + 1 < fembankment.size(); ++k) {
    const TPointF a = fembankment[k], b = fembankment[k + 1];
    const double d = std::hypot(b.x - a.x, b.y - a.y);
    double s = size;
    if (ef.randomwidth != 0) s *= (random() - 0.5) * ef.randomwidth / 100 + 1;
    if (!(d > 0)) continue;
    const double ux = (b.x - a.x) / d, uy = (b.y - a.y) / d;
    const double mx = std::round((a.x + b.x) / 2), my = std::round((a.y + b.y) / 2);
    if (compositeLineOutside(clip, mx, my, s * 2 + 2)) continue;
    TcompositeLineFrame f(c, mx, my, ux, uy, -uy, ux, s / 100);
    compositeLinePen(c, -1, 1);
    compositeLineBrush(c, colour);
    std::vector<std::vector<TPointF>> r{
        {{20, 0}, {10, 5}, {8, 20}, {0, 100}, {-8, 20}, {-10, 5}, {-20, 0}, {20, 0}}};
    compositeLineFill(c, r);
    c.Pen.Style = psSolid;
  }
  fembankment.clear();
}

// ---------------------------------------------------------------------------
void ThierarchyLines::DrawHierarchicalLine(Tview& vw, int32_t level, const Txyvalues& xy) {
  if (!styledef || !line || !vw.canvas || level < 0) return;
  Tpoints pts;
  vw.screenXY(xy, pts);
  TstyleMan& m = styleman();
  m.ppmm = vw.ppmm();
  styledef->clear();
  styledef->obType = 2;
  if (level < int32_t(flist.size())) {
    std::string rest = flist[size_t(level)];
    size_t at = 0;
    while (at <= rest.size()) {
      size_t comma = rest.find(',', at);
      if (comma == std::string::npos) comma = rest.size();
      const std::string item = rest.substr(at, comma - at);
      const size_t eq = item.find('=');
      if (!item.empty())
        styledef->setProperty(osText().Trim(item.substr(0, eq)),
                              eq == std::string::npos ? std::string()
                                                      : osText().Trim(item.substr(eq + 1)));
      at = comma + 1;
    }
  } else {
    static const std::vector<std::vector<std::pair<const char*, const char*>>> levels = {
        {{"line.width", "2"}},
        {{"line.width", "1"}},
        {{"line.width", "0.5"}, {"line.type", "dashed"}},
        {{"line.width", "0.3"}, {"line.type", "dashed"}, {"line.gap", "2"}},
        {{"line.width", "0.2"}, {"line.type", "dashed"}, {"line.gap", "3"}, {"line.dash", "1"}},
        {{"line.colour", "gray"}}};
    for (const auto& [k, v] : levels[size_t(std::min<int32_t>(level, 5))])
      styledef->setProperty(k, v);
  }
  line->load(styledef);
  const bool closed = xy.size() > 1 && xy.front().x == xy.back().x && xy.front().y == xy.back().y;
  line->Draw(*vw.canvas, pts, closed);
}

} // namespace korvane::r_style
