// Tsnapper feedback painting: setBm, Draw (proximity points, guide vertices,
// band and guides, labels, grid ticks, local grid, snap marks, detailed zoom
// notice), DrawMetaclip, dimStr and refresh.
#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "project/r_metaClipBase.h"
#include "raster/r_bufLine.h"
#include "view/r_metaClip.h"
#include "view/r_snapIndex.h"
#include "view/r_snapper.h"

namespace korvane {

namespace {

// The pixels of the 24-bit top bitmap: rows bottom-up from pt0, blue,
// green, red; a pixel outside the bitmap is none.
struct SnpPixels {
  uint8_t* pt0 = nullptr;
  int32_t rowL = 0, w = 0, h = 0;
  uint8_t* at(int32_t x, int32_t y) const {
    if (!pt0 || x < 0 || y < 0 || x >= w || y >= h) return nullptr;
    return pt0 + size_t(rowL) * size_t(h - y - 1) + size_t(3) * size_t(x);
  }
};

uint8_t snpRound(double v) {
  return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

// Toward (r, g, b) with weight w: a nearer point (smaller w) is stronger;
// a pure red pixel keeps its colour.
void snpTint(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, double w) {
  if (!p || (p[2] == 255 && p[1] == 0 && p[0] == 0)) return;
  p[0] = snpRound(p[0] + (1 - w) * (b - p[0]));
  p[1] = snpRound(p[1] + (1 - w) * (g - p[1]));
  p[2] = snpRound(p[2] + (1 - w) * (r - p[2]));
}

// A dashed guide from pixel A to pixel B: walked along the longer axis one
// pixel at a time from A, then B; odd pixels darkened by 2p percent, even
// ones white. Nothing for A = B.
void snpGuide(const SnpPixels& px, int32_t ax, int32_t ay, int32_t bx, int32_t by, double p) {
  if (ax == bx && ay == by) return;
  const double f = 1 - 2 * p / 100;
  int32_t k = 0;
  auto paint = [&](int32_t x, int32_t y) {
    if (uint8_t* q = px.at(x, y)) {
      if (k % 2 == 0)
        for (int c = 0; c < 3; ++c) q[c] = snpRound(q[c] * f);
      else
        q[0] = q[1] = q[2] = 255;
    }
    ++k;
  };
  const int32_t dx = bx - ax, dy = by - ay;
  const int32_t n = std::max(std::abs(dx), std::abs(dy));
  // Guides far off the bitmap are cut to a sane walk: no pixel beyond it is
  // painted anyway.
  const int32_t limit = std::min(n, 1 << 16);
  for (int32_t i = 0; i < limit; ++i) {
    const double t = double(i) / n;
    if (std::abs(dx) >= std::abs(dy))
      paint(ax + (dx > 0 ? i : -i), int32_t(std::nearbyint(ay + t * dy)));
    else
      paint(int32_t(std::nearbyint(ax + t * dx)), ay + (dy > 0 ? i : -i));
  }
  paint(bx, by);
}

int32_t snpPix(double v) {
  return int32_t(std::clamp(std::nearbyint(v), -1e9, 1e9));
}

constexpr TColor snpDarkRed = 0x0000A0; // R 160, G 0, B 0

} // namespace

void Tsnapper::setBm(Tbitmap* topBm) {
  bm = topBm;
  pt0 = nullptr;
  rowL = 0;
  if (bm && !bm->Empty()) {
    pt0 = bm->ScanLine(bm->Height() - 1);
    rowL = (bm->Width() * 3 + 3) / 4 * 4;
    // Rows must lie bottom-up, rowL apart, as the pixel writes assume.
    if (bm->ScanLine(0) != pt0 + size_t(rowL) * size_t(bm->Height() - 1)) pt0 = nullptr;
  }
  setGrid(fgrid);
}

TbufLine& Tsnapper::textDrawer() {
  if (fliveManObj && fliveManObj->bufLine) return *fliveManObj->bufLine;
  if (!fbufLine) fbufLine = std::make_unique<TbufLine>();
  return *fbufLine;
}

std::string Tsnapper::dimStr(double d) {
  Tunits* u = view && view->units ? view->units : units.get();
  if (!u) return std::string();
  const double scale = view ? view->scale() : 0;
  if (u->LinearUnits == u_metric_default) {
    const int32_t places =
        u->LinearDecPlaces < 0 ? u->appropriateDecPlaces(scale) : u->LinearDecPlaces;
    return u->AppropriateLinearDim(d, places, true);
  }
  const bool automatic = u->LinearDecPlaces < 0;
  if (automatic) u->LinearDecPlaces = u->appropriateDecPlaces(scale);
  std::string s;
  if (u->LinearUnits == u_imperial_feetInch || u->LinearUnits == u_imperial_yardInch)
    s = u->LengthStrEx(d, 0, true);
  else
    s = u->LinearDim(d) + " " + u->LinearUnitStr();
  if (automatic) u->LinearDecPlaces = -1;
  return s;
}

void Tsnapper::DrawMetaclip() {
  setproc("DrawMetaclip");
  ProcGuard guard(*this);
  if (!bm || !view || !fliveManObj || !fliveManObj->metaclip) return;
  const int32_t t = view->tool;
  if (t != tool_polygon && t != tool_line && t != tool_point && t != tool_cutter &&
      t != tool_paintadd && t != tool_paintmodify)
    return;
  if (fliveManObj->metaclip->isActive()) fliveManObj->metaclip->Draw(*bm);
}

void Tsnapper::refresh(TviewOps& ops, Tbitmap* toolTopBm) {
  if (onNeedRefresh) {
    onNeedRefresh(toolTopBm);
    return;
  }
  if (toolTopBm && ops.canvas()) ops.canvas()->Draw(0, 0, *toolTopBm);
}

// ---------------------------------------------------------------------------
void Tsnapper::Draw(Tcanvas& canvas) {
  setproc("Draw");
  ProcGuard guard(*this);
  if (!view) return;
  Tview& v = *view;
  seterr("a0");
  pingCv = &canvas;
  canvas.Brush.Style = bsClear;
  const SnpPixels px{pt0, rowL, bm ? bm->Width() : 0, bm ? bm->Height() : 0};

  // Proximity points.
  seterr("a1");
  for (int32_t i = 0; i < int32_t(prox.size()); ++i) {
    if (i == proxIndex) continue;
    int32_t xi = 0, yi = 0;
    v.screenXY(prox[size_t(i)].x, prox[size_t(i)].y, xi, yi);
    const double w = prox[size_t(i)].z;
    const bool vertex = i < proxIntersect;
    for (int32_t y = yi - 2; y <= yi + 3; ++y)
      for (int32_t x = xi - 2; x <= xi + 3; ++x) {
        if (!vertex)
          snpTint(px.at(x, y), 255, 0, 0, w);
        else if (x >= xi && x <= xi + 1 && y >= yi && y <= yi + 1)
          snpTint(px.at(x, y), 255, 255, 0, w);
        else
          snpTint(px.at(x, y), 0, 0, 255, w);
      }
  }

  // Vertices a guide passes through.
  seterr("a2");
  for (const TPoint& p : guideVertices) {
    canvas.Pen.Color = clRed;
    canvas.Pen.Width = 1;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clYellow;
    canvas.Ellipse(p.x - 4, p.y - 4, p.x + 4, p.y + 4);
  }
  canvas.Brush.Style = bsClear;
  if (withGuides && fliveManObj) fliveManObj->addToRedrawrect(v.box);

  seterr("a3");
  drawBandAndGuides(canvas);
  seterr("a4");
  if (fgrid > 0 && bm && !withGuides) drawLocalGrid();
  seterr("a5");
  drawMark(canvas);

  seterr("a6");
  if (savedView.scale > 0) {
    canvas.Font.Name = osScreen().defFontName();
    canvas.Font.SetSize(osScreen().fontsize());
    canvas.Font.Style = 0;
    const std::string text = osText().wd("navigate", "Detailed zoom: Press \"Home\" to return");
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clYellow;
    canvas.Pen.Color = clYellow;
    canvas.Rectangle(5, 5, canvas.TextWidth(text) + 15, 20);
    canvas.Brush.Style = bsClear;
    canvas.TextOut(10, 8, text);
  }
  seterr("a7");
  canvas.Pen.Width = 1;
  canvas.Pen.Color = clBlack;
  canvas.Brush.Style = bsSolid;
}

void Tsnapper::drawBandAndGuides(Tcanvas& canvas) {
  Tview& v = *view;
  const bool wanted = withGuides || v.tool == tool_tape || (v.tool == tool_line && withDistance);
  if (!wanted || !pxy || pxy->empty()) return;
  const double fmp = v.mp();
  if (!(fmp > 0)) return;
  const SnpPixels px{pt0, rowL, bm ? bm->Width() : 0, bm ? bm->Height() : 0};
  int32_t i = int32_t(pxy->size()) - 1;
  const xyrec L = (*pxy)[size_t(i)];
  const double cx = v.worldx, cy = v.worldy;
  auto pix = [&](double x, double y, int32_t& xi, int32_t& yi) { v.screenXY(x, y, xi, yi); };
  auto guide = [&](double x1, double y1, double x2, double y2, double p) {
    int32_t ax, ay, bx, by;
    pix(x1, y1, ax, ay);
    pix(x2, y2, bx, by);
    snpGuide(px, ax, ay, bx, by, p);
  };

  // Segment guides from the last point.
  if (withGuides && i > 0) {
    const xyrec P = (*pxy)[size_t(i) - 1];
    if (L.x != P.x || L.y != P.y) {
      segmentGuides();
      guide(px0, py0, px1, py1, 10);
      guide(px0, py0, px2, py2, 10);
      guide(px0, py0, px3, py3, 10);
    }
  }

  // The band from S to the cursor.
  auto tolDist = [](const xyrec& a, double x, double y) {
    if (std::fabs(a.x - x) <= 0.0001 && std::fabs(a.y - y) <= 0.0001) return 0.0;
    return std::hypot(x - a.x, y - a.y);
  };
  xyrec S = L;
  const double d2 = tolDist(S, cx, cy);
  const bool atEnd = d2 == 0;
  double d = fgrid > 0 ? std::nearbyint(d2 / fgrid) * fgrid : d2;
  if (atEnd && i > 0) {
    --i;
    S = (*pxy)[size_t(i)];
    d = tolDist(S, cx, cy);
  }
  px10 = cx, py10 = cy;
  const double dx = cx - S.x, dy = cy - S.y;

  if (withGuides && i >= 0 && d > 0) {
    guide(cx, cy, S.x + 2 * dx, S.y + 2 * dy, 10);
    double f = 5 * fmp / d;
    const double ex = S.x + 2 * dx, ey = S.y + 2 * dy;
    guide(ex + f * dy, ey - f * dx, ex - f * dy, ey + f * dx, 20);
    const double mx = S.x + dx / 2, my = S.y + dy / 2;
    guide(mx + f * dy, my - f * dx, mx - f * dy, my + f * dx, 30);
    f = 300 * fmp / d;
    auto fromCursor = [&](double x2, double y2, double p) {
      int32_t bx, by;
      pix(x2, y2, bx, by);
      snpGuide(px, v.cursorx, v.cursory, bx, by, p);
    };
    px11 = cx + f * dy, py11 = cy - f * dx;
    fromCursor(px11, py11, 6);
    fromCursor(cx + dy, cy - dx, 10);
    px12 = cx - f * dy, py12 = cy + f * dx;
    fromCursor(px12, py12, 6);
    fromCursor(cx - dy, cy + dx, 10);
    px13 = cx + f * dx, py13 = cy + f * dy;
    fromCursor(px13, py13, 6);
    f = 5 * fmp / d;
    for (const double sgn : {1.0, -1.0}) {
      const double Ex = cx + sgn * dy, Ey = cy - sgn * dx;
      guide(Ex - f * dx, Ey - f * dy, Ex + f * dx, Ey + f * dy, 20);
    }
  }

  // Lengths and bearing.
  if ((withDistance || v.tool == tool_tape) && bm) {
    TbufLine& tl = textDrawer();
    bm->Canvas().Font.SetSize(osScreen().fontsize());
    tapeLength = getLineman().linelength(*pxy);
    const std::string total = atEnd ? dimStr(tapeLength) : dimStr(d2 + tapeLength);
    lastTapeLength = total;
    const int32_t w = bm->Canvas().TextWidth(total);
    const int32_t tx = v.cursorx + w + 32 > v.box.right ? v.cursorx - w : v.cursorx + 32;
    tl.hjustify = 0;
    tl.vjustify = 8;
    tl.textout(*bm, tx, v.cursory + 32, total, 0x00FFFF, 85);
    tl.hjustify = 6;
    tl.vjustify = 6;
    const double d1 = std::hypot(dx, dy);
    if (!atEnd && d1 / fmp > 60) {
      double b = getTrig().arcTan(dx, dy);
      if (b < 0) b += 2 * M_PI;
      Tunits* u = v.units ? v.units : units.get();
      std::string text = u ? u->angleStr(b * 180 / M_PI, 1, true) : std::string();
      if (i > 0) text = dimStr(d1) + "  " + text;
      int32_t lx, ly;
      pix(S.x + dx / 2, S.y + dy / 2, lx, ly);
      bm->Canvas().Font.SetSize(osScreen().fontsize(7.0));
      tl.textout(*bm, lx, ly, text, 0xFFFFFF, 65);
      bm->Canvas().Font.SetSize(osScreen().fontsize());
    }
  }

  // Grid ticks along the band.
  if (fgrid > 0 && d > 0) {
    const double sx = dx * fgrid / d, sy = dy * fgrid / d;
    for (int n = -5; n <= 5; ++n) {
      if (!(d + n * fgrid > 0)) continue;
      int32_t xi, yi;
      pix(cx + n * sx, cy + n * sy, xi, yi);
      if (cx > S.x)
        snpGuide(px, xi, yi, snpPix(xi - sy / fmp), snpPix(yi - sx / fmp), 20);
      else
        snpGuide(px, xi, yi, snpPix(xi + sy / fmp), snpPix(yi + sx / fmp), 20);
    }
  }
  (void)canvas;
}

void Tsnapper::drawLocalGrid() {
  Tview& v = *view;
  const double fmp = v.mp();
  if (!(gridstep > 0) || !(fmp > 0)) return;
  const SnpPixels px{pt0, rowL, bm->Width(), bm->Height()};
  double left = 0, top = 0, right = 0, bottom = 0;
  v.worldXY(left, top, rawCursorx - 100, rawCursory - 100);
  v.worldXY(right, bottom, rawCursorx + 100, rawCursory + 100);
  if (left > right) std::swap(left, right);
  if (bottom > top) std::swap(bottom, top);
  // Too many lines would be a solid square: nothing below half a pixel.
  if (gridstep / fmp < 0.5) return;
  // Whole numbers of steps a double still counts one by one.
  if (!(std::fabs(left) / gridstep < 1e15 && std::fabs(right) / gridstep < 1e15 &&
        std::fabs(bottom) / gridstep < 1e15 && std::fabs(top) / gridstep < 1e15))
    return;
  auto gridPixel = [&](int32_t x, int32_t y, bool solid) {
    if (!solid && (x + y) % 2 == 0) return;
    const double q = std::hypot(x - rawCursorx, y - rawCursory) / 100;
    if (!(q < 1)) return;
    if (uint8_t* p = px.at(x, y))
      for (int c = 0; c < 3; ++c) p[c] = snpRound((0.5 + 0.5 * q) * p[c]);
  };
  for (double k = std::trunc(left / gridstep) + 1; k * gridstep < right; k += 1) {
    const int32_t col = snpPix(v.box.left + (k * gridstep - v.leftx()) / fmp);
    const bool solid = std::fmod(k, 10) == 0 || k < 0;
    for (int32_t y = rawCursory - 100; y <= rawCursory + 100; ++y) gridPixel(col, y, solid);
  }
  for (double k = std::trunc(bottom / gridstep) + 1; k * gridstep < top; k += 1) {
    const int32_t row = snpPix(v.box.top + (v.topy() - k * gridstep) / fmp);
    const bool solid = std::fmod(k, 10) == 0 || k < 0;
    for (int32_t x = rawCursorx - 100; x <= rawCursorx + 100; ++x) gridPixel(x, row, solid);
  }
}

void Tsnapper::drawMark(Tcanvas& canvas) {
  if (snapType <= snap_none) return;
  Tview& v = *view;
  const int32_t x = snapXi, y = snapYi;
  canvas.Brush.Style = bsClear;
  auto pen = [&](TColor c, int32_t w) {
    canvas.Pen.Color = c;
    canvas.Pen.Width = w;
  };
  auto solidEllipse = [&](TColor brush, int32_t cx, int32_t cy, int32_t r) {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = brush;
    canvas.Ellipse(cx - r, cy - r, cx + r, cy + r);
    canvas.Brush.Style = bsClear;
  };
  switch (snapType) {
  case snap_start:
    pen(clRed, 2);
    canvas.Ellipse(x - 12, y - 12, x + 13, y + 13);
    break;
  case snap_selfcut:
    pen(clRed, 2);
    canvas.Ellipse(x - 6, y - 6, x + 7, y + 7);
    canvas.MoveTo(x, y);
    canvas.LineTo(v.cursorx, v.cursory);
    break;
  case snap_vertex:
  case snap_text:
    if (g && g->hits().isAnEnd) {
      pen(clRed, 4);
      canvas.Rectangle(x - 6, y - 6, x + 8, y + 8);
    } else {
      pen(clRed, 2);
      canvas.Rectangle(x - 6, y - 6, x + 7, y + 7);
    }
    break;
  case snap_line:
    pen(snpDarkRed, 2);
    canvas.Rectangle(x - 4, y - 4, x + 5, y + 5);
    break;
  case snap_guide:
    pen(snpDarkRed, 1);
    solidEllipse(clYellow, x, y, 3);
    break;
  case snap_guide_start:
    pen(snpDarkRed, 1);
    solidEllipse(clRed, x, y, 4);
    if (pxy && !pxy->empty()) {
      int32_t fx, fy;
      v.screenXY(pxy->front().x, pxy->front().y, fx, fy);
      solidEllipse(clYellow, fx, fy, 4);
    }
    break;
  case snap_label:
  case snap_labelrotate: {
    pen(snapType == snap_label ? snpDarkRed : TColor(0xFF00A0), 2);
    if (snapBox.gob && !snapBox.gob->caption().empty()) {
      if (snapBox.gob->labelRotation != 0)
        canvas.Polyline(snapBox.pt, 5);
      else
        canvas.Rectangle(snapBox.box);
    }
    if (snapType == snap_label) {
      pen(TColor(0x00A0C8), 2);
      canvas.Ellipse(snapBox.inx - 12, snapBox.iny - 12, snapBox.inx + 12, snapBox.iny + 12);
    }
    pen(canvas.Pen.Color, 1);
    solidEllipse(clAqua, snapBox.inx, snapBox.iny, 3);
    if (snapBox.linelabelmode >= 1) solidEllipse(clRed, lineXi, lineYi, 3);
    break;
  }
  case snap_labelarrow:
    pen(snpDarkRed, 2);
    canvas.Rectangle(x - 6, y - 6, x + 7, y + 7);
    break;
  case snap_marker:
    pen(clBlue, 2);
    canvas.Rectangle(x - 6, y - 6, x + 6, y + 6);
    if (fliveManObj) fliveManObj->addToRedrawrect(TRect{x - 6, y - 6, x + 6, y + 6});
    break;
  case snap_guide_vertex:
    pen(snpDarkRed, 1);
    solidEllipse(clAqua, x, y, 4);
    break;
  case snap_intersection:
    pen(clFuchsia, 4);
    canvas.Rectangle(x - 6, y - 6, x + 8, y + 8);
    break;
  default:
    break;
  }
}

} // namespace korvane
