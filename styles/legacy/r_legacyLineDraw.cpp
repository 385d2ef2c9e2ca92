// The simple line drawer: loading from a line record, the step patterns and
// the dash, zig-zag and symbol walks.
#include "styles/legacy/r_legacyLineDraw.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_os_blend.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"

namespace korvane::r_style {

namespace {

constexpr int32_t kLineWhite = 0xFFFFFF;
constexpr int32_t kLineMaxPen = 1 << 16; // pixels

int32_t lineRound(double v) {
  const double r = std::nearbyint(v);
  if (!(r > -2147483648.0 && r < 2147483647.0)) return r > 0 ? INT32_MAX : INT32_MIN;
  return int32_t(r);
}

TPoint lineAt(const TPointF& a, const TPointF& b, double f) {
  return {lineRound(a.x + f * (b.x - a.x)), lineRound(a.y + f * (b.y - a.y))};
}

} // namespace

TSimplelineDraw::TSimplelineDraw() {
  clear();
}

void TSimplelineDraw::clear() {
  width = styleman().PixelWidth(0.2);
  colour = 0;
  autocolour = 0;
  dotcolour = -1;
  backcolour = -1;
  dash = 4, dot = 1, gap = 2;
  backwidth = 0;
  hasSecondSymbol = false;
  step.clear();
  steps = 0;
  patternRepeat = 0;
  ftype = 20;
}

void TSimplelineDraw::load(const TLineData* ld) {
  clear();
  ftype = 19;
  if (!ld) return;
  TstyleMan& m = styleman();
  width = m.PixelWidth(ld->width);
  colour = osBlend().FadeColour(kLineWhite, ld->colour, ld->tint);
  dotcolour = ld->dotcolour == -1 || ld->linetype == 22
                  ? colour
                  : osBlend().FadeColour(kLineWhite, ld->dotcolour, ld->dottint);
  gap = m.PixelWidthD(ld->gap < 0.1 ? 2 : ld->gap, 2);
  dot = m.PixelWidthD(ld->width, 1);
  dash = m.PixelWidthD(ld->dash < 0.3 ? 3 : ld->dash, 3);
  spacing = m.PixelWidthD(ld->spacing < 0.3 ? 2 : ld->spacing, 3);
  if (ld->withBackLine) {
    backcolour = osBlend().FadeColour(kLineWhite, ld->backcolour, ld->backtint);
    backwidth = ld->linetype == 25 ? m.PixelWidth(ld->backextrawidth)
                                   : m.PixelWidth(ld->width + ld->backextrawidth);
    if (ld->backextrawidth > 0 && int64_t(backwidth) < int64_t(width) + 2)
      backwidth = int32_t(std::min<int64_t>(int64_t(width) + 2, INT32_MAX));
  } else {
    backcolour = -1;
  }
  autocolour = ld->autocolour;
  settype(ld->linetype);
}

void TSimplelineDraw::settype(int32_t value) {
  ftype = value;
  const double x = gap + dot / 2;
  offset = 0;
  switch (value) {
  case 21:
    step = {dash, gap};
    break;
  case 22:
    step = {0, gap + dot};
    break;
  case 23:
    step = {dash, x, 1, x};
    break;
  case 24:
    step = {dash, x, 0, gap + dot, 0, x};
    break;
  case 25:
    step = {spacing / 2, spacing / 2};
    offset = 1;
    break;
  case 26:
    step = {dash, dash};
    offset = gap;
    break;
  default:
    step.clear();
  }
  steps = int32_t(step.size());
  patternRepeat = 0;
  for (double s : step) patternRepeat += s;
}

void TSimplelineDraw::setPen(int32_t w, int32_t c, bool round) {
  // A pen wider than any canvas covers it all the same.
  w = std::min(w, kLineMaxPen);
  fpenWidth = w, fpenColour = c, fround = round;
  Tpen p;
  p.colour = TColorRef(c < 0 ? 0 : c);
  p.width = std::max(w, 1);
  p.style = w > 1 ? PS_SOLID | PS_GEOMETRIC | (round ? PS_ENDCAP_ROUND : PS_ENDCAP_FLAT)
                  : PS_SOLID | PS_COSMETIC;
  fdc->SelectPen(p);
}

// Draws the open figure (when asked and it has a colour) and forgets it. A
// figure of no length shows as a round dot as wide as a wide pen.
void TSimplelineDraw::flush(bool stroke) {
  if (stroke && fpenColour >= 0 && fpath.size() >= 2) {
    bool degenerate = true;
    for (const TPoint& p : fpath) degenerate = degenerate && p == fpath.front();
    if (!degenerate && fpath.size() == 2 && fpenWidth > 1 && !fround) {
      // A straight wide piece with flat ends is the rectangle its stroke
      // would fill: filled with the others of the pass at once.
      const double ax = fpath[0].x + 0.5, ay = fpath[0].y + 0.5, bx = fpath[1].x + 0.5,
                   by = fpath[1].y + 0.5;
      const double len = std::hypot(bx - ax, by - ay);
      const double nx = (ay - by) / len * fpenWidth / 2, ny = (bx - ax) / len * fpenWidth / 2;
      fquads.insert(
          fquads.end(),
          {{ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}});
    } else if (!degenerate) {
      // Figures of one pass share the pen: they are drawn together.
      fbatch.insert(fbatch.end(), fpath.begin(), fpath.end());
      fbatchCounts.push_back(uint32_t(fpath.size()));
    } else if (fround && fpenWidth > 1) {
      const Tpen keep = fdc->SelectPen(Tpen{PS_NULL, 1, 0, {}});
      Tbrush b;
      b.colour = TColorRef(fpenColour);
      const Tbrush keepBrush = fdc->SelectBrush(b);
      const TPoint c = fpath.front();
      const int32_t lo = fpenWidth / 2;
      fdc->Ellipse(c.x - lo, c.y - lo, c.x - lo + fpenWidth, c.y - lo + fpenWidth);
      fdc->SelectBrush(keepBrush);
      fdc->SelectPen(keep);
    }
  }
  fpath.clear();
}

void TSimplelineDraw::drawBatch() {
  if (!fquads.empty()) {
    const Tpen keepPen = fdc->SelectPen(Tpen{PS_NULL, 1, 0, {}});
    Tbrush b;
    b.colour = TColorRef(fpenColour);
    const Tbrush keepBrush = fdc->SelectBrush(b);
    const int32_t keepMode = fdc->SetPolyFillMode(WINDING);
    const std::vector<int32_t> counts(fquads.size() / 4, 4);
    fdc->PolyPolygonF(fquads.data(), counts.data(), int32_t(counts.size()));
    fdc->SetPolyFillMode(keepMode);
    fdc->SelectBrush(keepBrush);
    fdc->SelectPen(keepPen);
    fquads.clear();
  }
  if (!fbatchCounts.empty())
    fdc->PolyPolyline(fbatch.data(), fbatchCounts.data(), int32_t(fbatchCounts.size()));
  fbatch.clear();
  fbatchCounts.clear();
}

bool TSimplelineDraw::strokeNow() const {
  return strokeAt(fi);
}

// With dots, the first pass strokes the figure ended by step index 1 (the
// dash) and the second those ended later (the dots).
bool TSimplelineDraw::strokeAt(int32_t i) const {
  return !fhasdots || (i == 1 && fpass == 0) || (i > 1 && fpass == 1);
}

void TSimplelineDraw::Draw(Tcanvas& canvas, const std::vector<TPoint>& xy) {
  if (xy.size() < 2 || ftype == 19 || !canvas.Handle()) return;
  fcanvas = &canvas;
  fdc = canvas.Handle();
  fpass = 0;
  // Every walk starts on the same side, so that a redraw gives the same picture.
  fstartOffset = offset;
  const int32_t road = styleman().roadstatus;
  const Tpen keepPen = fdc->pen();
  const Tbrush keepBrush = fdc->brush();
  TRect clip;
  fdc->GetClipBox(clip);
  // Symbols reach beyond the line by their own size, which is not known
  // here: their lines keep a wide margin.
  const double growD = std::min(double(std::max({width, backwidth, 0})), double(kLineMaxPen)) + 2 +
                       std::min(std::fabs(offset), 1e6) +
                       (ftype == 25 ? 256 + std::min(spacing, 1e6) : 0);
  const int32_t grow = int32_t(std::min(growD, 1e7));
  fclip = {clip.left - grow, clip.top - grow, clip.right + grow, clip.bottom + grow};

  if (backcolour != -1 && (road == 0 || road == 1)) {
    setPen(backwidth, backcolour, true);
    fdc->Polyline(xy.data(), int32_t(xy.size()));
  }
  if (road != 1) {
    const bool patterned = steps > 0 && patternRepeat >= 0.5 && std::isfinite(patternRepeat);
    fhasdots = (width > 1 || colour != dotcolour) && (ftype == 22 || ftype == 23 || ftype == 24);
    setPen(width, colour, ftype == 22);
    if (!patterned) {
      if (colour >= 0) fdc->Polyline(xy.data(), int32_t(xy.size()));
    } else {
      walk(xy);
      fpass = 1;
      if (fhasdots) {
        setPen(width, dotcolour, true);
        walk(xy);
      }
    }
  }
  fdc->SelectPen(keepPen);
  fdc->SelectBrush(keepBrush);
  fdc = nullptr;
  offset = fstartOffset;
}

// One pass along the points: the walk of the type for every segment, the
// step index and the remnant carried over.
void TSimplelineDraw::walk(const std::vector<TPoint>& xy) {
  fremnant = 0;
  if (ftype == 25) {
    double L = 0;
    for (size_t k = 0; k + 1 < xy.size(); ++k)
      L += std::hypot(double(xy[k + 1].x) - xy[k].x, double(xy[k + 1].y) - xy[k].y);
    const double q = L / patternRepeat;
    fremnant = (q - std::floor(q)) * patternRepeat / 2;
  }
  fi = -1;
  fsymbols = 0;
  fpath.clear();
  offset = fstartOffset;
  for (size_t k = 0; k + 1 < xy.size(); ++k) {
    const TPointF a{double(xy[k].x), double(xy[k].y)}, b{double(xy[k + 1].x), double(xy[k + 1].y)};
    segment(a, b, k + 2 == xy.size());
  }
  if (fi >= 0 && fi % 2 == 0) ++fi;
  if (ftype == 25) {
    fpath.clear();
    return;
  }
  flush(ftype == 26 || strokeNow());
  drawBatch();
}

// The part of a segment inside the grown clip box, as fractions t0 <= t1
// of it (Liang and Barsky's clipping); false when none of it is inside.
bool TSimplelineDraw::visiblePart(const TPointF& a, const TPointF& b, double& t0,
                                  double& t1) const {
  t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - fclip.left, fclip.right - a.x, a.y - fclip.top, fclip.bottom - a.y};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double r = q[k] / p[k];
    if (p[k] < 0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  return true;
}

// Steps over a stretch of length d without drawing: a figure under way ends
// at the stretch's start (out of sight), whole pattern repeats go at once,
// then the steps left, so that the phase, the zig-zag's side and the
// symbols' alternation go on as if the stretch had been walked.
void TSimplelineDraw::skipStretch(const TPointF& a, const TPointF& b, double d) {
  if (ftype != 25 && !fpath.empty()) {
    fpath.push_back({lineRound(a.x), lineRound(a.y)});
    const int32_t keep = fi;
    if (fi >= 0 && fi % 2 == 0) fi = fi + 1;
    flush(ftype == 26 || strokeNow());
    fi = keep;
  }
  double v = fremnant;
  auto one = [this, &v] {
    if (fi & 1) {
      if (ftype == 25) {
        fsymbols = (fsymbols + 1) % 2;
        offset = -offset;
      }
    } else if (ftype == 26) {
      offset = -offset;
    }
    fi = fi + 1 >= steps ? 0 : fi + 1;
    v += step[size_t(fi)];
  };
  while (v < d && fi < 0) one();
  if (v < d) {
    const double n = std::floor((d - v) / patternRepeat);
    if (n > 0) {
      v += n * patternRepeat;
      const double flips = n * double(steps / 2);
      if (std::fmod(flips, 2.0) != 0) {
        if (ftype == 25) fsymbols = (fsymbols + 1) % 2;
        if (ftype == 25 || ftype == 26) offset = -offset;
      }
    }
  }
  while (v < d) one();
  fremnant = v - d;
  const bool drawing = ftype == 26 || (fi >= 0 && fi % 2 == 0);
  if (ftype != 25 && drawing) fpath = {{lineRound(b.x), lineRound(b.y)}};
}

// A segment: the stretch before the clip box and the one after it are
// stepped over; the part inside is walked by the type's walk.
void TSimplelineDraw::segment(const TPointF& a, const TPointF& b, bool last) {
  const double d = std::hypot(b.x - a.x, b.y - a.y);
  if (!(d > 0) || !std::isfinite(d)) return;
  double t0, t1;
  if (!visiblePart(a, b, t0, t1)) {
    skipStretch(a, b, d);
    return;
  }
  const TPointF A{a.x + t0 * (b.x - a.x), a.y + t0 * (b.y - a.y)};
  const TPointF B{a.x + t1 * (b.x - a.x), a.y + t1 * (b.y - a.y)};
  if (t0 > 0) skipStretch(a, A, t0 * d);
  const TPointF& from = t0 > 0 ? A : a;
  const TPointF& to = t1 < 1 ? B : b;
  if (ftype == 25)
    symbolWalk(from, to);
  else if (ftype == 26)
    zigzagWalk(from, to, last && t1 >= 1);
  else
    dashWalk(from, to);
  if (t1 < 1) skipStretch(B, b, (1 - t1) * d);
}

void TSimplelineDraw::dashWalk(const TPointF& a, const TPointF& b) {
  const double d = std::hypot(b.x - a.x, b.y - a.y);
  if (!(d > 0)) return;
  double v = fremnant;
  while (v < d) {
    const TPoint p = lineAt(a, b, v / d);
    if (fi & 1) {
      flush(strokeNow());
      fpath.push_back(p);
    } else if (v > 0) {
      fpath.push_back(p);
      // The end pixel a thin pen leaves out, in the colour of this pass.
      if (fpenColour >= 0 && strokeAt(fi + 1)) fdc->SetPixel(p.x, p.y, TColorRef(fpenColour));
    }
    fi = fi + 1 >= steps ? 0 : fi + 1;
    v += step[size_t(fi)];
  }
  if (fi % 2 == 0) fpath.push_back({lineRound(b.x), lineRound(b.y)});
  fremnant = v - d;
}

void TSimplelineDraw::zigzagWalk(const TPointF& a, const TPointF& b, bool last) {
  const double d = std::hypot(b.x - a.x, b.y - a.y);
  if (!(d > 0)) return;
  const double nx = (a.y - b.y) / d, ny = (b.x - a.x) / d;
  double v = fremnant;
  while (v < d) {
    if (fi & 1) {
      fpath.push_back(lineAt(a, b, v / d));
    } else {
      const TPointF q{a.x + (v / d) * (b.x - a.x) + offset * nx,
                      a.y + (v / d) * (b.y - a.y) + offset * ny};
      const TPoint p{lineRound(q.x), lineRound(q.y)};
      offset = -offset;
      if (v > 0) {
        fpath.push_back(p);
        if (fpenColour >= 0) fdc->SetPixel(p.x, p.y, TColorRef(fpenColour));
      }
    }
    fi = fi + 1 >= steps ? 0 : fi + 1;
    v += step[size_t(fi)];
  }
  if (last) fpath.push_back({lineRound(b.x), lineRound(b.y)});
  fremnant = v - d;
}

void TSimplelineDraw::symbolWalk(const TPointF& a, const TPointF& b) {
  const double d = std::hypot(b.x - a.x, b.y - a.y);
  if (!(d > 0)) return;
  symboldx = (b.x - a.x) / d;
  symboldy = (b.y - a.y) / d;
  const int32_t c = lineRound(std::min(step[0] / 4, 1e6));
  double v = fremnant;
  while (v < d) {
    if (fi & 1) {
      const TPoint p = lineAt(a, b, v / d);
      symbolx = p.x, symboly = p.y;
      isSecondSymbol = hasSecondSymbol && (fsymbols % 2 == 1);
      if (onSymbol)
        onSymbol(*this);
      else if (fcanvas)
        fcanvas->Ellipse(p.x - c, p.y - c, p.x + c, p.y + c);
      offset = -offset;
      ++fsymbols;
    }
    fi = fi + 1 >= steps ? 0 : fi + 1;
    v += step[size_t(fi)];
  }
  fremnant = v - d;
}

void TSimplelineDraw::DrawPath(Tcanvas& canvas) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  dc->FlattenPath();
  std::vector<TPoint> pts;
  std::vector<uint8_t> types;
  if (!dc->GetPath(pts, types)) return;
  std::vector<TPoint> figure;
  for (size_t k = 0; k < pts.size(); ++k) {
    if ((types[k] & ~PT_CLOSEFIGURE) == PT_MOVETO && !figure.empty()) {
      Draw(canvas, figure);
      figure.clear();
    }
    figure.push_back(pts[k]);
  }
  Draw(canvas, figure);
}

} // namespace korvane::r_style
