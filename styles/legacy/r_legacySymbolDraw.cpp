// The legacy symbol drawer and the element painter the manager gives it.
#include "styles/legacy/r_legacySymbolDraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacySymbol.h"

namespace korvane::r_style {

namespace {

constexpr double legacySymbolDrawPi = 3.14159265358979323846;
// Symbols are drawn at most this many pixels across; beyond it the square
// is far larger than any canvas and only the part inside the clip shows.
constexpr double legacySymbolDrawMaxSize = 1 << 20;

int32_t legacySymbolDrawFade(int32_t colour, int32_t tint) {
  if (colour < 0) return colour;
  if (tint >= 100) return colour;
  return osBlend().FadeColour(0xFFFFFF, colour, tint);
}

// Frame units to pixels: scale, then turn about the symbol's centre.
struct TlegacySymbolFrame {
  double ox = 0, oy = 0; // centre in pixels
  double scale = 1;      // pixels per frame unit
  double s = 0, c = 1;   // the turn, clockwise on the screen
  TPoint at(double fx, double fy) const {
    const double x = fx * scale, y = -fy * scale;
    const double px = ox + x * c - y * s, py = oy + x * s + y * c;
    return {int32_t(std::lround(std::clamp(px, -1e8, 1e8))),
            int32_t(std::lround(std::clamp(py, -1e8, 1e8)))};
  }
};

void legacySymbolDrawSetPen(Tcanvas& cv, int32_t colour, double width) {
  cv.Pen.Handle.reset();
  cv.Pen.Style = colour < 0 ? psClear : psSolid;
  cv.Pen.Color = TColor(std::max(colour, 0));
  cv.Pen.Width = int32_t(std::clamp(std::lround(width), 1L, 65536L));
}

void legacySymbolDrawSetBrush(Tcanvas& cv, int32_t colour, bool hollow) {
  cv.Brush.Bitmap = nullptr;
  cv.Brush.Style = hollow || colour < 0 ? bsClear : bsSolid;
  cv.Brush.Color = TColor(std::max(colour, 0));
}

// The points of a box element (centre, width, height) turned by its own
// rotation about its centre, as a closed ring of n points (4 for a box).
std::vector<TPoint> legacySymbolDrawShape(const TlegacySymbolFrame& f, const Telement& e,
                                          bool round) {
  const double a = e.frotation, es = std::sin(a), ec = std::cos(a);
  const double hw = e.width / 2, hh = e.height / 2;
  std::vector<TPoint> pts;
  auto put = [&](double x, double y) {
    // The element turns clockwise as seen, which is y downwards on screen.
    const double rx = x * ec + y * es, ry = -x * es + y * ec;
    pts.push_back(f.at(e.cx + rx, e.cy + ry));
  };
  if (round) {
    const double px = std::max(hw, hh) * f.scale;
    const int32_t n = int32_t(std::clamp(px * 0.8, 16.0, 720.0));
    for (int32_t i = 0; i < n; ++i) {
      const double t = 2 * legacySymbolDrawPi * i / n;
      put(std::cos(t) * hw, std::sin(t) * hh);
    }
  } else {
    put(-hw, -hh);
    put(hw, -hh);
    put(hw, hh);
    put(-hw, hh);
  }
  return pts;
}

// Elements one symbol draws at most, nested ones included.
constexpr int32_t legacySymbolDrawBudget = 20000;

struct TlegacySymbolWalk {
  const Tstylesetrec* ssr = nullptr;
  int32_t budget = legacySymbolDrawBudget;
};

void legacySymbolDrawElements(Tcanvas& cv, const Tsymbol& sym, const TlegacySymbolFrame& f,
                              int32_t colour, TlegacySymbolWalk& w, int32_t depth);

void legacySymbolDrawElement(Tcanvas& cv, const Telement& e, const TlegacySymbolFrame& f,
                             int32_t colour, TlegacySymbolWalk& w, int32_t depth) {
  const int32_t line = e.linecolour >= 0 ? e.linecolour : colour;
  const int32_t fillc = e.fillcolour >= 0 ? e.fillcolour : colour;
  const double penw = e.size * f.scale;
  switch (e.obType) {
  case el_line: {
    legacySymbolDrawSetPen(cv, line, penw);
    for (const auto& part : e.xy) {
      std::vector<TPoint> pts;
      for (const TsymbolPoint& p : part) pts.push_back(f.at(p.x, p.y));
      if (pts.size() >= 2) cv.Polyline(pts.data(), int32_t(pts.size()));
    }
    break;
  }
  case el_polygon: {
    std::vector<TPoint> pts;
    std::vector<int32_t> counts;
    for (const auto& part : e.xy) {
      if (part.size() < 3) continue;
      for (const TsymbolPoint& p : part) pts.push_back(f.at(p.x, p.y));
      counts.push_back(int32_t(part.size()));
    }
    if (counts.empty()) break;
    legacySymbolDrawSetPen(cv, line, penw);
    legacySymbolDrawSetBrush(cv, fillc, e.transparent);
    cv.applyPen();
    cv.applyBrush();
    cv.Handle()->SetPolyFillMode(ALTERNATE);
    cv.Handle()->PolyPolygon(pts.data(), counts.data(), int32_t(counts.size()));
    break;
  }
  case el_circle:
  case el_ellipse:
  case el_rectangle: {
    const std::vector<TPoint> pts = legacySymbolDrawShape(f, e, e.obType != el_rectangle);
    legacySymbolDrawSetPen(cv, line, penw);
    legacySymbolDrawSetBrush(cv, fillc, e.transparent);
    cv.Polygon(pts.data(), int32_t(pts.size()));
    break;
  }
  case el_text: {
    if (e.text.empty()) break;
    const double h = std::fabs(e.fontsize) * f.scale;
    if (!(h >= 1) || h > 65536) break;
    cv.Font.Name = e.fontname.empty() ? "Arial" : e.fontname;
    cv.Font.Height = -int32_t(std::lround(h));
    cv.Font.Style =
        (e.bold ? fsBold : 0) | (e.italic ? fsItalic : 0) | (e.underline ? fsUnderline : 0);
    cv.Font.Orientation = 0;
    cv.Font.Color = TColor(std::max(e.fontcolour >= 0 ? e.fontcolour : colour, 0));
    cv.Brush.Style = bsClear;
    const TPoint mid = f.at(e.cx, e.cy + e.height / 2);
    const TSize ext = cv.TextExtent(e.text);
    cv.Handle()->SetBkMode(TRANSPARENT);
    cv.TextOut(mid.x - ext.cx / 2, mid.y - ext.cy / 2, e.text);
    break;
  }
  case el_image: {
    if (!e.bm || !e.bm->ok()) break;
    const std::vector<TPoint> pts = legacySymbolDrawShape(f, e, false);
    int32_t l = pts[0].x, t = pts[0].y, r = l, b = t;
    for (const TPoint& p : pts) {
      l = std::min(l, p.x), r = std::max(r, p.x);
      t = std::min(t, p.y), b = std::max(b, p.y);
    }
    if (r <= l || b <= t) break;
    Tdc src(const_cast<TdibSection*>(e.bm));
    // Halftone averages the pixels a reduced picture drops; without it each
    // pixel is the one under it.
    Tdc* dc = cv.Handle();
    const int32_t was = dc->SetStretchBltMode(e.HalfTones ? HALFTONE : COLORONCOLOR);
    const TPoint org = dc->SetBrushOrg(0, 0);
    dc->StretchBlt(l, t, r - l, b - t, &src, 0, 0, e.bm->width(), e.bm->height(), SRCCOPY);
    dc->SetBrushOrg(org.x, org.y);
    if (was) dc->SetStretchBltMode(was);
    break;
  }
  case el_symbol: {
    if (depth >= 4 || e.symbolName.empty()) break;
    Tsymbol* found = nullptr;
    styleman().getSymbol(const_cast<Tstylesetrec*>(w.ssr), e.symbolName, found);
    if (!found) break;
    Tsymbol inner; // the lookup hands out a shared work symbol
    inner.assign(*found);
    TlegacySymbolFrame g = f;
    g.ox = f.at(e.cx, e.cy).x;
    g.oy = f.at(e.cx, e.cy).y;
    g.scale = f.scale * e.size;
    const double a = e.frotation;
    g.s = f.s * std::cos(a) + f.c * std::sin(a);
    g.c = f.c * std::cos(a) - f.s * std::sin(a);
    if (!(g.scale > 0) || g.scale * 100 > legacySymbolDrawMaxSize) break;
    legacySymbolDrawElements(cv, inner, g, e.symbolcolour >= 0 ? e.symbolcolour : colour, w,
                             depth + 1);
    break;
  }
  default:
    break;
  }
}

void legacySymbolDrawElements(Tcanvas& cv, const Tsymbol& sym, const TlegacySymbolFrame& f,
                              int32_t colour, TlegacySymbolWalk& w, int32_t depth) {
  for (const auto& e : sym.elements) {
    if (w.budget-- <= 0) return;
    if (e) legacySymbolDrawElement(cv, *e, f, colour, w, depth);
  }
}

} // namespace

TsymbolDraw::TsymbolDraw() {
  clear();
}

void TsymbolDraw::clear() {
  symb = nullptr;
  fsd = nullptr;
  symbolType = "solid circle";
  colour = 0;
  size = (stylemanIfMade() ? stylemanIfMade()->ppmm : 4.0) * 4;
  setname.clear();
  rotation = 0;
}

void TsymbolDraw::load(const TSymbolData* syd) {
  TstyleMan& m = styleman();
  if (!syd) syd = m.defSymbol.get();
  fsd = syd->fsd;
  symbolType = syd->symbolType.empty() || syd->symbolType == "none" ? std::string("solid circle")
                                                                    : syd->symbolType;
  setname = syd->symbolset;
  colour = legacySymbolDrawFade(syd->colour, syd->tint);
  size = std::min(m.PixelWidthD(syd->size, 4), legacySymbolDrawMaxSize);
  spacing = std::min(m.PixelWidthD(syd->spacing, 2), legacySymbolDrawMaxSize);
  if (!(size >= 0)) size = 0;
  if (!(spacing >= 0)) spacing = 0;
  rotation = std::isfinite(syd->rotation) ? syd->rotation : 0;
  symb = syd->symb.get();
  if (syd->symb) {
    Tsymbol& d = *syd->symb;
    d.fontname = syd->fontname;
    d.bold = syd->bold;
    d.italic = syd->italic;
    d.ch = syd->ch;
    d.transparent = syd->transparent;
  }
}

void TsymbolDraw::Draw(Tcanvas& c, int32_t x, int32_t y) {
  if (symbolType.empty() || symbolType == "none") return;
  TstyleMan& m = styleman();
  c.Pen.Handle.reset();
  c.Pen.Width = 1;
  c.Pen.Style = psSolid;
  c.Pen.Color = TColor(m.ghost ? m.ghostcolour : 0);
  c.Brush.Bitmap = nullptr;
  c.Brush.Color = clBlack;
  c.Brush.Style = bsSolid;
  canvas = &c;
  xi = x;
  yi = y;
  const int32_t r = int32_t(std::lround(size / 2));
  extent = TRect{x - r, y - r, x + r, y + r};
  if (m.onSymbolDraw) {
    m.onSymbolDraw(*this);
    return;
  }
  c.Brush.Color = TColor(0xC0C0C0);
  osCanvas().Ellipse(c, x - r, y - r, x + r, y + r);
}

void TsymbolDraw::Draw(Tcanvas& c, int32_t x, int32_t y, double sin, double cos) {
  Tdc* dc = c.Handle();
  if (!dc || !std::isfinite(sin) || !std::isfinite(cos)) return;
  const int32_t saved = dc->SaveDC();
  const int32_t oldMode = dc->SetGraphicsMode(GM_ADVANCED);
  TxForm xf;
  xf.eM11 = cos, xf.eM12 = sin, xf.eM21 = -sin, xf.eM22 = cos, xf.eDx = x, xf.eDy = y;
  dc->ModifyWorldTransform(xf, MWT_LEFTMULTIPLY);
  Draw(c, 0, 0);
  if (saved > 0) dc->RestoreDC(saved);
  dc->SetGraphicsMode(oldMode);
}

void drawSymbolElements(TsymbolDraw& sd) {
  if (!sd.canvas) return;
  Tcanvas& cv = *sd.canvas;
  Tdc* dc = cv.Handle();
  if (!dc) return;
  // Nothing to do when the square lies outside what the canvas shows.
  TRect clip{};
  dc->GetClipBox(clip);
  if (sd.extent.right < clip.left || sd.extent.left > clip.right || sd.extent.bottom < clip.top ||
      sd.extent.top > clip.bottom)
    return;
  const Tsymbol* sym = sd.symb && sd.symb->getcount() > 0 ? sd.symb : nullptr;
  Tsymbol basic;
  if (!sym) {
    Tsymbol* found = nullptr;
    styleman().getSymbol(nullptr, sd.symbolType, found);
    if (!found) return;
    basic.assign(*found);
    sym = &basic;
  }
  TlegacySymbolFrame f;
  f.ox = sd.xi;
  f.oy = sd.yi;
  f.scale = sd.size / 200;
  const double a = sd.rotation * legacySymbolDrawPi / 180;
  f.s = std::sin(a);
  f.c = std::cos(a);
  const int32_t savedBk = dc->GetBkMode();
  TlegacySymbolWalk w;
  w.ssr = sd.fsd ? sd.fsd->ssr : nullptr;
  legacySymbolDrawElements(cv, *sym, f, sd.colour, w, 0);
  dc->SetBkMode(savedBk);
}

} // namespace korvane::r_style
