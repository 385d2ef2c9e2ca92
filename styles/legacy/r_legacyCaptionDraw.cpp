// Legacy caption panels, callout arrows and captions.
#include "styles/legacy/r_legacyCaptionDraw.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_numbers.h"
#include "geometry/r_Geom.h"
#include "graphics/r_blend.h"
#include "graphics/r_blendOps.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "styles/legacy/r_legacyFillDraw.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacySymbol.h"
#include "styles/legacy/r_legacySymbolDraw.h"
#include "styles/legacy/r_legacyTextDraw.h"

namespace korvane::r_style {

namespace {

constexpr double captionDrawPi = 3.14159265358979323846;

int32_t captionDrawRound(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::lround(std::clamp(v, -1e8, 1e8)));
}

void captionDrawAdd(Tpoints& pts, TPoint p) {
  if (pts.empty() || pts.back() != p) pts.push_back(p);
}

// The angle of (dx, dy) measured clockwise from up the screen.
double captionDrawArcTan(double dx, double dy) {
  return std::atan2(dx, -dy);
}

bool captionDrawIntersect(const TRect& a, const TRect& b, TRect& out) {
  out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  return out.right > out.left && out.bottom > out.top;
}

// The canvas area under a box, limited to the clip box, copied into bm;
// false when nothing of it shows.
bool captionDrawSave(Tcanvas& c, const TRect& want, TdibSection& bm, TRect& got) {
  TRect clip{};
  c.Handle()->GetClipBox(clip);
  if (!captionDrawIntersect(want, clip, got)) return false;
  const int32_t w = got.right - got.left, h = got.bottom - got.top;
  if (!bm.ok() || bm.width() != w || bm.height() != h)
    if (!bm.create(w, h, 24)) return false;
  Tdc t(&bm);
  t.BitBlt(0, 0, w, h, c.Handle(), got.left, got.top, SRCCOPY);
  return true;
}

void captionDrawPolygon(Tcanvas& c, const Tpoints& pts, int32_t colour) {
  if (pts.size() < 3) return;
  c.Pen.Handle.reset();
  c.Pen.Style = psClear;
  c.Brush.Bitmap = nullptr;
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(std::max(colour, 0));
  c.Polygon(pts.data(), int32_t(pts.size()));
  c.Pen.Style = psSolid;
}

// The region of a ring cut to the clip box grown by `grow` pixels.
Trgn captionDrawRegion(Tdc* dc, const Tpoints& ring, int32_t grow) {
  TRect clip{};
  dc->GetClipBox(clip);
  const TfillBox near{double(clip.left - grow), double(clip.top - grow), double(clip.right + grow),
                      double(clip.bottom + grow)};
  Tpoints pts;
  TiList counts;
  fillClipRings(ring, TiList{int32_t(ring.size())}, near, pts, counts);
  if (counts.empty()) return Trgn();
  return Trgn::fromPolyPolygon(pts.data(), counts.data(), int32_t(counts.size()), WINDING);
}

// A disc region, none when it lies wholly outside the clip box.
Trgn captionDrawDisc(Tdc* dc, int32_t x, int32_t y, int32_t r) {
  TRect clip{};
  dc->GetClipBox(clip);
  r = std::clamp(r, 0, 1 << 16);
  if (int64_t(x) + r < clip.left || int64_t(x) - r > clip.right || int64_t(y) + r < clip.top ||
      int64_t(y) - r > clip.bottom)
    return Trgn();
  return Trgn::fromEllipse(x - r, y - r, x + r, y + r);
}

Tpoints captionDrawTail(const TPoint& tip, double cx, double cy) {
  const double dx = (cx - tip.x) / 9, dy = (cy - tip.y) / 9;
  return {tip,
          {captionDrawRound(cx + dy), captionDrawRound(cy - dx)},
          {captionDrawRound(cx - dy), captionDrawRound(cy + dx)},
          tip};
}

TPoint captionDrawBezier(const TPointF p[4], double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {captionDrawRound(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x),
          captionDrawRound(a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y)};
}

} // namespace

void legacyArrowPath(int32_t tipsize, int32_t x, int32_t y, int32_t tipx, int32_t tipy,
                     int32_t pathType, double labelRotation, const TRect& extent, Tpoints& out,
                     double& arrowangle) {
  out.clear();
  const int32_t far = captionDrawRound(1.5 * tipsize);
  if (pathType == 5) pathType = std::abs(x - tipx) > std::abs(y - tipy) ? 4 : 3;
  switch (pathType) {
  case 0:
    captionDrawAdd(out, {x, y});
    captionDrawAdd(out, {tipx, tipy});
    arrowangle = std::atan2(double(tipx) - x, double(y) - tipy);
    break;
  case 1:
    if (x > tipx && x - tipx < far)
      x = tipx + far;
    else if (x < tipx && tipx - x < far)
      x = tipx - far;
    captionDrawAdd(out, {x, y});
    captionDrawAdd(out, {x, tipy});
    captionDrawAdd(out, {tipx, tipy});
    arrowangle = std::atan2(double(tipx) - x, 0);
    break;
  case 2:
    if (y > tipy && y - tipy < far)
      y = tipy + far;
    else if (y < tipy && tipy - y < far)
      y = tipy - far;
    captionDrawAdd(out, {x, y});
    captionDrawAdd(out, {tipx, y});
    captionDrawAdd(out, {tipx, tipy});
    arrowangle = tipy > y ? captionDrawPi : 0;
    break;
  case 3:
  case 4: {
    const TPointF t0{double(tipx), double(tipy)};
    const double d = std::hypot(double(x) - tipx, double(y) - tipy) / 4;
    const double s = std::sin(labelRotation), c = std::cos(labelRotation);
    TPointF p[4];
    p[0] = {double(x), double(y)};
    if (pathType == 3) {
      const TPointF b{x > tipx ? t0.x + tipsize : t0.x - tipsize, t0.y};
      p[1] =
          y < tipy ? TPointF{x - 2 * d * s, y + 2 * d * c} : TPointF{x + 2 * d * s, y - 2 * d * c};
      p[2] = x <= tipx ? TPointF{b.x - d, t0.y} : TPointF{b.x + d, t0.y};
      p[3] = b;
      arrowangle = x <= tipx ? captionDrawPi / 2 : -captionDrawPi / 2;
    } else {
      const TPointF b{t0.x, y > tipy ? t0.y + tipsize : t0.y - tipsize};
      p[1] =
          x < tipx ? TPointF{x + 2 * d * c, y + 2 * d * s} : TPointF{x - 2 * d * c, y - 2 * d * s};
      p[2] = y <= tipy ? TPointF{t0.x, b.y - d} : TPointF{t0.x, b.y + d};
      p[3] = b;
      arrowangle = y <= tipy ? captionDrawPi : 0;
    }
    for (int32_t n = 0; n <= 20; ++n) captionDrawAdd(out, captionDrawBezier(p, n / 20.0));
    if (tipsize > 0) captionDrawAdd(out, {tipx, tipy});
    break;
  }
  case 6: {
    if (tipy < extent.top || tipy > extent.bottom) {
      const int32_t w = (extent.right - extent.left) / 4;
      if (tipx > extent.left + w && tipx < extent.right - w) {
        captionDrawAdd(out, {tipx, y});
        captionDrawAdd(out, {tipx, tipy});
        arrowangle = tipy >= y ? captionDrawPi : 0;
      } else if (tipx < extent.left || tipx > extent.right) {
        captionDrawAdd(out, {x, y});
        captionDrawAdd(out, {tipx, y});
        captionDrawAdd(out, {tipx, tipy});
        arrowangle = tipy >= y ? captionDrawPi : 0;
      } else {
        captionDrawAdd(out, {x, y});
        captionDrawAdd(out, {x, tipy});
        captionDrawAdd(out, {tipx, tipy});
        arrowangle = tipx >= x ? captionDrawPi / 2 : -captionDrawPi / 2;
      }
    } else {
      captionDrawAdd(out, {x, tipy});
      captionDrawAdd(out, {tipx, tipy});
      arrowangle = tipx >= x ? captionDrawPi / 2 : -captionDrawPi / 2;
    }
    break;
  }
  default:
    break;
  }
}

// ---------------------------------------------------------------------------
TrectPanel::TrectPanel()
    : fblend(std::make_unique<Tblend>()), bm(std::make_unique<TdibSection>()),
      sbm(std::make_unique<TdibSection>()) {
  clear();
}

TrectPanel::~TrectPanel() = default;

void TrectPanel::clear() {
  line.clear();
  TstyleMan& m = styleman();
  hmargin = m.PixelWidth(2);
  vmargin = m.PixelWidth(1);
  tipsize = m.PixelWidth(3);
  backType = 1;
  colour = 0xFFFFFF;
  arrowType = 0;
  arrowPath = 5;
  opacity = 60;
  shadow = 0;
}

void TrectPanel::load(const TpanelData* p) {
  if (!p) return;
  TstyleMan& m = styleman();
  colour = p->tint >= 100 ? p->colour : osBlend().FadeColour(0xFFFFFF, p->colour, p->tint);
  opacity = p->opacity;
  backType = p->backType;
  vmargin = std::min(m.PixelWidth(p->vmargin), 65536);
  hmargin = std::min(m.PixelWidth(p->hmargin), 65536);
  shadow = std::clamp(m.PixelWidth(p->shadow), 0, 65536);
  line.load(p->linedata.get());
}

void TrectPanel::Draw(Tcanvas& canvas, const TRect& box, double rotation) {
  Draw(canvas, box, rotation, nullptr);
}

void TrectPanel::Draw(Tcanvas& canvas, const TRect& box, double rotation, const TPoint* tip) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  if (!std::isfinite(rotation)) rotation = 0;
  // 1. The outline.
  outline.clear();
  cornerRadius = 0;
  if (backType == 0 || backType == 1) {
    outline = {{box.left, box.top},
               {box.right, box.top},
               {box.right, box.bottom},
               {box.left, box.bottom},
               {box.left, box.top}};
  } else if (backType == 2) {
    int32_t r = 2 * hmargin;
    const int32_t half = (box.bottom - box.top) / 2;
    if (r > half) r = std::max(half, 0);
    cornerRadius = r;
    captionDrawAdd(outline, {box.left + r, box.top});
    auto bend = [&](int32_t cx, int32_t cy, int32_t a0) {
      for (int32_t a = a0; a <= a0 + 90; a += 10) {
        const double rad = a * captionDrawPi / 180;
        captionDrawAdd(outline, {cx + captionDrawRound(r * std::sin(rad)),
                                 cy - captionDrawRound(r * std::cos(rad))});
      }
    };
    bend(box.right - r - 1, box.top + r, 0);
    bend(box.right - r - 1, box.bottom - r - 1, 90);
    bend(box.left + r, box.bottom - r - 1, 180);
    bend(box.left + r, box.top + r, 270);
  }
  // 2. Rotation about the box's centre.
  if (rotation != 0) {
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    for (TPoint& p : outline) {
      const double d = std::hypot(p.x - cx, p.y - cy);
      const double b = captionDrawArcTan(p.x - cx, p.y - cy);
      p = {captionDrawRound(cx + d * std::sin(b + rotation)),
           captionDrawRound(cy - d * std::cos(b + rotation))};
    }
  }
  if (outline.empty()) return;
  // 3. The extent.
  TRect t{outline[0].x, outline[0].y, outline[0].x, outline[0].y};
  for (const TPoint& p : outline) {
    t.left = std::min(t.left, p.x), t.right = std::max(t.right, p.x);
    t.top = std::min(t.top, p.y), t.bottom = std::max(t.bottom, p.y);
  }
  TRect ext{t.left - 4, t.top - 4, t.right + 4, t.bottom + 4};
  const bool hasTip = tip && !(tip->x == 0 && tip->y == 0);
  const bool tipOutside = hasTip && !(tip->x >= ext.left && tip->x < ext.right &&
                                      tip->y >= ext.top && tip->y < ext.bottom);
  if (tipOutside)
    ext = {std::min(ext.left, tip->x - tipsize), std::min(ext.top, tip->y - tipsize),
           std::max(ext.right, tip->x + tipsize), std::max(ext.bottom, tip->y + tipsize)};
  if (shadow > 0) ext.right += shadow, ext.bottom += shadow;
  const double tcx = (t.left + t.right) / 2.0, tcy = (t.top + t.bottom) / 2.0;
  const bool bubble = tip && arrowType == 2;
  Tpoints tail;
  if (bubble) tail = captionDrawTail(*tip, tcx, tcy);
  // 4. The background under a translucent panel, limited to the clip box.
  TRect saved{};
  const bool translucent = opacity > 0 && opacity < 100 && backType != 0;
  const bool haveSaved = translucent && captionDrawSave(canvas, ext, *bm, saved);
  // 5. Shadow and fill.
  if (backType != 0 && opacity > 0) {
    if (shadow > 0) {
      TRect shadowBox{};
      TRect want{ext.left + shadow, ext.top + shadow, ext.right + shadow, ext.bottom + shadow};
      if (captionDrawSave(canvas, want, *sbm, shadowBox)) {
        Tcanvas sc(sbm.get());
        Tpoints o = outline, tl = tail;
        for (TPoint& p : o) p = {p.x + shadow - shadowBox.left, p.y + shadow - shadowBox.top};
        for (TPoint& p : tl) p = {p.x + shadow - shadowBox.left, p.y + shadow - shadowBox.top};
        captionDrawPolygon(sc, o, 0);
        if (bubble) captionDrawPolygon(sc, tl, 0);
        Tdc* sdc = sc.Handle();
        PercentBlend(*fblend, dc, shadowBox.left, shadowBox.top, shadowBox.right - shadowBox.left,
                     shadowBox.bottom - shadowBox.top, sdc, 0, 0, shadowBox.right - shadowBox.left,
                     shadowBox.bottom - shadowBox.top, 40);
      }
    }
    captionDrawPolygon(canvas, outline, colour);
    if (bubble) captionDrawPolygon(canvas, tail, colour);
    if (haveSaved) {
      Tdc src(bm.get());
      PercentBlend(*fblend, dc, saved.left, saved.top, saved.right - saved.left,
                   saved.bottom - saved.top, &src, 0, 0, saved.right - saved.left,
                   saved.bottom - saved.top, 100 - opacity);
    }
  }
  // 6. Tip and border.
  if (bubble) {
    const int32_t level = dc->SaveDC();
    // The regions are cut to what the canvas shows: a tip far away gives
    // a tail the canvas's size, not the tip's distance.
    const int32_t grow = std::clamp(line.width, 1, 65536) + 4;
    Trgn a = captionDrawRegion(dc, outline, grow);
    Trgn b = captionDrawRegion(dc, tail, grow);
    Trgn both;
    both.combine(a, b, RGN_OR);
    if (opacity == 100) {
      Tbrush fillBrush;
      fillBrush.colour = TColor(std::max(colour, 0));
      dc->FillRgn(both, fillBrush);
    }
    Tbrush frame;
    frame.colour = TColor(std::max(line.colour, 0));
    const int32_t w = std::clamp(line.width, 1, 65536);
    dc->FrameRgn(both, frame, w, w);
    dc->RestoreDC(level);
    return;
  }
  if (hasTip && arrowType != 0 && tipOutside &&
      !(tip->x == captionDrawRound(tcx) && tip->y == captionDrawRound(tcy))) {
    const int32_t level = dc->SaveDC();
    Trgn panelRgn = captionDrawRegion(dc, outline, 4);
    dc->ExtSelectClipRgn(&panelRgn, RGN_DIFF);
    Tpoints path;
    double angle = 0;
    legacyArrowPath(tipsize, captionDrawRound(tcx), captionDrawRound(tcy), tip->x, tip->y,
                    arrowPath, rotation, box, path, angle);
    switch (arrowType) {
    case 1:
      line.Draw(canvas, path);
      break;
    case 4: {
      const int32_t r = tipsize / 4;
      const int32_t inner = dc->SaveDC();
      dc->ExcludeClipRect(tip->x - r, tip->y - r, tip->x + r, tip->y + r);
      line.Draw(canvas, path);
      dc->RestoreDC(inner);
      const double s = std::sin(-angle), c = std::cos(-angle);
      const double dx = 2 * r * s, dy = 2 * r * c;
      const Tpoints tri{*tip,
                        {captionDrawRound(tip->x + 2 * dx - 0.6 * dy),
                         captionDrawRound(tip->y + 2 * dy + 0.6 * dx)},
                        {captionDrawRound(tip->x + 2 * dx + 0.6 * dy),
                         captionDrawRound(tip->y + 2 * dy - 0.6 * dx)}};
      captionDrawPolygon(canvas, tri, line.colour);
      canvas.Brush.Color = TColor(std::max(colour, 0));
      break;
    }
    case 5: {
      line.Draw(canvas, path);
      const int32_t r = tipsize / 2;
      canvas.Pen.Style = psClear;
      canvas.Brush.Style = bsSolid;
      canvas.Brush.Color = TColor(std::max(line.colour, 0));
      osCanvas().Ellipse(canvas, tip->x - r, tip->y - r, tip->x + r, tip->y + r);
      canvas.Pen.Style = psSolid;
      break;
    }
    case 6: {
      const int32_t r = tipsize / 2 + 1;
      const int32_t inner = dc->SaveDC();
      Trgn disc = captionDrawDisc(dc, tip->x, tip->y, r);
      dc->ExtSelectClipRgn(&disc, RGN_DIFF);
      line.Draw(canvas, path);
      dc->RestoreDC(inner);
      Tpoints ring;
      for (int32_t a = 0; a <= 360; a += 30) {
        const double rad = a * captionDrawPi / 180;
        ring.push_back({tip->x + captionDrawRound((r - 1) * std::sin(rad)),
                        tip->y - captionDrawRound((r - 1) * std::cos(rad))});
      }
      line.Draw(canvas, ring);
      break;
    }
    default:
      break;
    }
    dc->RestoreDC(level);
  }
  if (backType != 0) line.Draw(canvas, outline);
}

// ---------------------------------------------------------------------------
void TarrowDraw::load(const TarrowData* ad) {
  if (!ad) ad = styleman().defArrow.get();
  curved = ad->curved;
  colour = ad->colour;
  linewidth = ad->linewidth;
  size = ad->size;
  tipType = ad->tipType;
}

void TarrowDraw::Draw(Tcanvas& canvas, int32_t tipx, int32_t tipy, int32_t endx, int32_t endy) {
  Draw(canvas, Tpoints{{tipx, tipy}, {endx, endy}});
}

void TarrowDraw::Draw(Tcanvas& canvas, const Tpoints& given) {
  Tdc* dc = canvas.Handle();
  if (!dc || given.size() < 2) return;
  TstyleMan& m = styleman();
  canvas.Pen.Handle.reset();
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = TColor(std::max(colour, 0));
  canvas.Pen.Width = std::clamp(m.PixelWidth(linewidth), 1, 65536);
  Tpoints pts = given;
  if (curved && given.size() > 2) {
    Tsinuous curve;
    curve.setXYi(given);
    pts.clear();
    for (int32_t n = 0; n <= 50; ++n) {
      double x = 0, y = 0;
      curve.getXY(x, y, n / 50.0);
      captionDrawAdd(pts, {captionDrawRound(x), captionDrawRound(y)});
    }
    if (pts.size() < 2) pts = given;
  }
  int32_t level = 0;
  if (tipType >= 2) {
    level = dc->SaveDC();
    const int32_t r = m.PixelWidth(tipType == 4 ? size / 4 : size / 2);
    Trgn disc = captionDrawDisc(dc, pts[0].x, pts[0].y, r);
    dc->ExtSelectClipRgn(&disc, RGN_DIFF);
  }
  canvas.Polyline(pts.data(), int32_t(pts.size()));
  if (tipType > 1 && level > 0) dc->RestoreDC(level);
  // The head points away from the first point that differs from the tip.
  for (size_t k = 1; k < pts.size(); ++k)
    if (pts[k] != pts[0]) {
      arrowHead(canvas, pts[0].x, pts[0].y, pts[k].x, pts[k].y);
      break;
    }
}

void TarrowDraw::arrowHead(Tcanvas& canvas, int32_t x, int32_t y, int32_t x1, int32_t y1) {
  if (tipType <= 2) return;
  Tdc* dc = canvas.Handle();
  const double c = std::hypot(double(x1) - x, double(y1) - y);
  if (!(c > 0)) return;
  const double w = std::min(double(styleman().PixelWidth(size)), 65536.0);
  const double k = w / 200, sn = (y1 - y) / c, cs = (x1 - x) / c;
  canvas.Pen.Handle.reset();
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = TColor(std::max(colour, 0));
  canvas.Brush.Bitmap = nullptr;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(std::max(colour, 0));
  auto at = [&](double u, double v) {
    return TPointF{x + k * (u * cs - v * sn), y + k * (u * sn + v * cs)};
  };
  std::vector<TPointF> pts;
  std::vector<int32_t> counts;
  auto ellipse = [&](double r) {
    for (int32_t i = 0; i < 48; ++i) {
      const double a = 2 * captionDrawPi * i / 48;
      pts.push_back(at(r * std::cos(a), r * std::sin(a)));
    }
    counts.push_back(48);
  };
  switch (tipType) {
  case 3:
    pts = {at(0, 0), at(173, 100), at(173, -100), at(0, 0)};
    counts = {4};
    break;
  case 4:
    pts = {at(0, 0), at(200, 100), at(100, 0), at(200, -100), at(0, 0)};
    counts = {5};
    break;
  case 5:
    ellipse(100);
    break;
  case 6: {
    const double e = size > 0 ? std::round(linewidth * 200 / size) : 0;
    ellipse(100);
    if (e > 0 && e < 100) ellipse(100 - e);
    break;
  }
  default:
    return;
  }
  canvas.applyPen();
  canvas.applyBrush();
  dc->SetPolyFillMode(ALTERNATE);
  dc->PolyPolygonF(pts.data(), counts.data(), int32_t(counts.size()));
}

// ---------------------------------------------------------------------------
TcaptionDraw::TcaptionDraw()
    : text(std::make_unique<TtextDraw>()), symbol(std::make_unique<TsymbolDraw>()) {
  symbol->symbolType = "none";
}

TcaptionDraw::~TcaptionDraw() = default;

void TcaptionDraw::setcaption(const std::string& value) {
  list.clear();
  size_t at = 0;
  while (at <= value.size()) {
    size_t nl = value.find('\n', at);
    if (nl == std::string::npos) nl = value.size();
    std::string l = value.substr(at, nl - at);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (nl < value.size() || !l.empty() || list.empty()) list.push_back(l);
    at = nl + 1;
  }
  if (value.empty()) list.clear();
  justSymbol = value.empty() || value == "just_symbol";
}

std::string TcaptionDraw::getcaption() const {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) out += (i ? "\r\n" : "") + list[i];
  return out;
}

void TcaptionDraw::load(const TcaptionData* cap) {
  if (!cap) {
    location = 1;
    text->clear();
    panel.clear();
    symbol->clear();
    symbol->symbolType = "none";
    arrow.clear();
    hjustify = vjustify = 0;
    return;
  }
  text->load(cap->font.get());
  panel.load(cap->panel.get());
  symbol->clear();
  symbol->symbolType = "none";
  if (cap->symbol && cap->symbol->symbolType != "none") symbol->load(cap->symbol.get());
  arrow.load(cap->arrow.get());
  location = cap->location;
  hjustify = cap->font ? cap->font->hJustify : 0;
  vjustify = cap->font ? cap->font->vjustify : 0;
}

TRect TcaptionDraw::draw(Tcanvas& canvas, int32_t xi, int32_t yi) {
  return draw(canvas, xi, yi, -1000, 0, 0, 0, 0);
}

TRect TcaptionDraw::draw(Tcanvas& canvas, int32_t xi, int32_t yi, int32_t tipx, int32_t tipy) {
  return draw(canvas, xi, yi, tipx, tipy, 0, 0, 0);
}

TRect TcaptionDraw::draw(Tcanvas& canvas, int32_t xi, int32_t yi, int32_t tipx, int32_t tipy,
                         double rotation, double offsety, double offsetpercent) {
  return run(canvas, xi, yi, tipx, tipy, rotation, offsety, offsetpercent, false);
}

TRect TcaptionDraw::measure(Tcanvas& canvas, int32_t xi, int32_t yi, int32_t tipx, int32_t tipy,
                            double rotation, double offsety, double offsetpercent) {
  return run(canvas, xi, yi, tipx, tipy, rotation, offsety, offsetpercent, true);
}

TRect TcaptionDraw::run(Tcanvas& canvas, int32_t xi, int32_t yi, int32_t tipx, int32_t tipy,
                        double rotation, double offsety, double offsetpercent, bool measuring) {
  Tdc* dc = canvas.Handle();
  if (!dc) return {};
  dc->SetBkMode(TRANSPARENT);
  if (!std::isfinite(rotation)) rotation = 0;
  if (!std::isfinite(offsety)) offsety = 0;
  if (!std::isfinite(offsetpercent)) offsetpercent = 0;
  if (location == 0) return {};
  TstyleMan& m = styleman();
  const bool hasSymbol = !symbol->symbolType.empty() && symbol->symbolType != "none";
  if (justSymbol || symbol->symbolType == "split circle") {
    if (symbol->symb && symbol->symb->uid == 20) {
      Tsymbol& d = const_cast<Tsymbol&>(*symbol->symb);
      if (!list.empty()) d.fontname = list.front();
      d.ch = osNumbers().DoubleToStrUK(m.pendingArea / 10000, 2);
    }
    if (!measuring && hasSymbol) symbol->Draw(canvas, xi, yi);
    return {};
  }
  if (!measuring && hasSymbol) {
    const TRect mbox = measure(canvas, xi, yi, tipx, tipy, rotation, offsety, offsetpercent);
    symbol->Draw(canvas, xi, yi);
    const int32_t f = std::abs(canvas.Font.Size());
    yi += captionDrawRound(symbol->size / 2 + f / 3.0) + (yi - mbox.top);
  }
  const bool hasTip = tipx != -1000;
  const bool boxed = panel.backType != 0 || hasTip || offsetpercent != 0 || offsety != 0;
  const int32_t th = m.PixelWidth(text->height);
  TRect t{};
  text->list = &list;
  const bool ok = text->Draw(canvas, {TPoint{xi, yi}}, th, 0, 0, 0, "", nullptr, nullptr, 0, true);
  text->list = nullptr;
  if (!ok) return {};
  t = text->extent();
  int32_t ax = xi, ay = yi;
  TRect result{};
  if (boxed) {
    if (panel.backType != 0) {
      t = {t.left - panel.hmargin, t.top - panel.vmargin, t.right + panel.hmargin,
           t.bottom + panel.vmargin + 1};
      text->effect = 0;
    }
    const double h = offsety + (t.bottom - t.top) * offsetpercent / 100;
    const double w = t.right - t.left, ht = t.bottom - t.top;
    int32_t dx = 0, dy = 0;
    switch (location) {
    case 1:
      dx = hjustify == 1   ? captionDrawRound(w / 2 + h)
           : hjustify == 2 ? -captionDrawRound(w / 2 + h)
                           : 0;
      dy = vjustify == 100   ? -captionDrawRound(ht / 2)
           : vjustify == 500 ? captionDrawRound(ht / 2)
                             : 0;
      break;
    case 3:
      dy = -captionDrawRound(h);
      break;
    case 4:
      dy = captionDrawRound(h);
      break;
    case 5:
      dx = -captionDrawRound(w / 2 + h);
      break;
    case 6:
      dx = captionDrawRound(w / 2 + h);
      break;
    default:
      break;
    }
    ax = xi + dx, ay = yi + dy;
    t = {t.left + dx, t.top + dy, t.right + dx, t.bottom + dy};
    if (!measuring) {
      const TPoint tip{tipx, tipy};
      const bool useTip = hasTip && !(tipx == xi && tipy == yi);
      panel.Draw(canvas, t, rotation, useTip ? &tip : nullptr);
    }
    result = {t.left, t.top, t.right + 1, t.bottom + 1};
  }
  (void)ax;
  (void)ay;
  if (!measuring) {
    text->list = &list;
    text->multiLineJustify = list.size() >= 2 ? hjustify : 0;
    if (rotation != 0) {
      double r = rotation;
      if (std::fabs(r) > captionDrawPi / 2) r -= captionDrawPi;
      Tdc* d = canvas.Handle();
      const int32_t saved = d->SaveDC();
      const int32_t mode = d->SetGraphicsMode(GM_ADVANCED);
      TxForm xf;
      xf.eM11 = std::cos(r), xf.eM12 = std::sin(r), xf.eM21 = -std::sin(r), xf.eM22 = std::cos(r);
      xf.eDx = (t.left + t.right) / 2.0, xf.eDy = (t.top + t.bottom) / 2.0;
      d->ModifyWorldTransform(xf, MWT_LEFTMULTIPLY);
      text->Draw(canvas, {TPoint{0, 0}}, m.PixelWidth(std::fabs(text->height)), 0, 0, 0, "",
                 nullptr, nullptr, 0, false);
      d->RestoreDC(saved);
      d->SetGraphicsMode(mode);
    } else {
      text->Draw(canvas, {TPoint{(t.left + t.right) / 2, (t.top + t.bottom) / 2}}, th, 0, 0, 0, "",
                 nullptr, nullptr, 0, false);
    }
    text->list = nullptr;
  }
  if (panel.backType == 0 || !boxed) result = text->extent();
  return result;
}

} // namespace korvane::r_style
