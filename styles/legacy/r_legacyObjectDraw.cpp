// Drawing objects with legacy styles into a view: polygons with their fill
// and boundary, lines with selection, vertex and end marks, points, texts
// and captions, and the names of the basic styles.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "foundation/r_messages.h"
#include "foundation/r_os_blend.h"
#include "graphics/r_blend.h"
#include "graphics/r_blendTint.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "styles/legacy/r_legacyCaptionDraw.h"
#include "styles/legacy/r_legacyCompositeLine.h"
#include "styles/legacy/r_legacyFillDraw.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacySymbolDraw.h"
#include "styles/legacy/r_legacyTextDraw.h"

namespace korvane::r_style {

namespace {

constexpr double objectDrawPi = 3.14159265358979323846;
constexpr TColor objectDrawYellow = 0x00FFFF, objectDrawRed = 0x0000FF, objectDrawBlue = 0xFF0000,
                 objectDrawLightBlue = 0xEAC8AC, objectDrawLightGrey = 0xE6E6E6;

const std::pair<int32_t, const char*> objectDrawBasicStyles[] = {{1, "land"},
                                                                 {2, "agriculture"},
                                                                 {3, "woodland"},
                                                                 {4, "man-made surface"},
                                                                 {5, "building"},
                                                                 {6, "water"},
                                                                 {7, "highlit area"},
                                                                 {10, "road"},
                                                                 {11, "minor road"},
                                                                 {12, "path"},
                                                                 {13, "river"},
                                                                 {14, "general line"},
                                                                 {15, "dashed line"},
                                                                 {16, "dot line"},
                                                                 {20, "red circle"},
                                                                 {21, "blue square"},
                                                                 {22, "green triangle"},
                                                                 {23, "text"}};

void objectDrawPen(Tcanvas& c, TColor colour, int32_t width, TpenStyle style = psSolid) {
  c.Pen.Handle.reset();
  c.Pen.Color = colour;
  c.Pen.Width = width;
  c.Pen.Style = style;
}

// The region of the rings cut to the canvas's surroundings; empty when none.
bool objectDrawRegion(Tcanvas& c, const Tpoints& pts, const TiList& parts, Trgn& out) {
  TRect clip{};
  c.Handle()->GetClipBox(clip);
  Tpoints near;
  TiList counts;
  fillClipRings(pts, parts,
                {double(clip.left - 16), double(clip.top - 16), double(clip.right + 16),
                 double(clip.bottom + 16)},
                near, counts);
  if (counts.empty()) return false;
  out = Trgn::fromPolyPolygon(near.data(), counts.data(), int32_t(counts.size()), ALTERNATE);
  return !out.isEmpty();
}

// The direction (s, c) at vertex n, or false where there is none.
bool objectDrawDirection(const Tpoints& xy, size_t n, bool closed, double& s, double& c) {
  const size_t last = xy.size() - 1;
  double dx, dy;
  auto unit = [](const TPoint& a, const TPoint& b, double& ux, double& uy) {
    const double d = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
    if (!(d > 0)) return false;
    ux = (b.x - a.x) / d, uy = (b.y - a.y) / d;
    return true;
  };
  if (n == 0 && closed) return false;
  if (n == 0) {
    if (!unit(xy[0], xy[1], dx, dy)) return false;
  } else if (n == last && !closed) {
    if (!unit(xy[last - 1], xy[last], dx, dy)) return false;
  } else {
    const TPoint& next = n == last ? xy[1] : xy[n + 1];
    double ax, ay, bx, by;
    if (!unit(xy[n - 1], xy[n], ax, ay) || !unit(xy[n], next, bx, by)) return false;
    dx = (xy[n].x + bx) - (xy[n].x - ax), dy = (xy[n].y + by) - (xy[n].y - ay);
  }
  const double d = std::hypot(dx, dy);
  if (!(d > 0)) return false;
  s = dy / d, c = -dx / d;
  return true;
}

} // namespace

std::string TstyleMan::takeNotice() {
  std::string n;
  n.swap(fnotice);
  return n;
}

void TstyleMan::drawingFailed(const std::string& step, const std::string& why) {
  const std::string text = "TstyleMan " + step + ": " + why;
  korvane::log(text);
  if (fnotice.empty()) fnotice = text;
}

std::string TstyleMan::BasicStyleName(int32_t code) const {
  for (const auto& [c, n] : objectDrawBasicStyles)
    if (c == code) return n;
  return {};
}

int32_t TstyleMan::BasicStyleCode(const std::string& name) const {
  for (const auto& [c, n] : objectDrawBasicStyles)
    if (name == n) return c;
  return 0;
}

void TstyleMan::ArrowPath(Tcanvas&, int32_t tipsize, int32_t x, int32_t y, int32_t tipx,
                          int32_t tipy, int32_t pathType, double labelRotation, const TRect& extent,
                          Tpoints& points, double& arrowangle) {
  legacyArrowPath(tipsize, x, y, tipx, tipy, pathType, labelRotation, extent, points, arrowangle);
}

void TstyleMan::Polygon(Tview& vw, const TpolyPoints& rings) {
  a.clear();
  polys.clear();
  for (const Tpoints& r : rings) {
    a.insert(a.end(), r.begin(), r.end());
    polys.push_back(int32_t(r.size()));
  }
  Polygon(vw, a, polys);
}

void TstyleMan::Polygon(Tview& vw, const Tpoints& pts, const TiList& parts) {
  if (!vw.canvas || !vw.canvas->Handle()) return;
  Tcanvas& c = *vw.canvas;
  Tdc* dc = c.Handle();
  ppmm = vw.ppmm() > 0 ? vw.ppmm() : ppmm;
  if (invisible) return;
  if (pts.size() < 4) {
    if (!pts.empty()) c.SetPixel(pts[0].x, pts[0].y, clBlack);
    return;
  }
  TiList ps = parts;
  if (ps.empty()) ps.push_back(int32_t(pts.size()));
  // Parts that claim more points than there are are cut to what there is.
  int64_t total = 0;
  for (int32_t& n : ps) {
    n = int32_t(std::clamp<int64_t>(n, 0, int64_t(pts.size()) - total));
    total += n;
  }
  const TRect xyBox = vw.xyBox.right > vw.xyBox.left ? vw.xyBox : vw.box;
  // The polygon's region as the clip (or taken out of it), within clipR.
  auto clipTo = [&](const Trgn& rgn, int32_t mode) {
    dc->ExtSelectClipRgn(&rgn, mode);
    if (clipR) dc->ExtSelectClipRgn(clipR, RGN_AND);
  };
  // The clip before, or clipR when one is set.
  auto restoreClip = [&](int32_t level) {
    dc->RestoreDC(level);
    if (clipR) dc->ExtSelectClipRgn(clipR, RGN_COPY);
  };
  auto selectionMark = [&] {
    if (!selected || selectedShowVertices) return;
    objectDrawPen(c, objectDrawYellow, 8);
    c.applyPen();
    std::vector<uint32_t> counts(ps.begin(), ps.end());
    dc->PolyPolyline(pts.data(), counts.data(), int32_t(counts.size()));
  };
  auto paint = [&] {
    if (quicktransparent || ghost) {
      const int32_t level = dc->SaveDC();
      Trgn rgn;
      if (objectDrawRegion(c, pts, ps, rgn)) {
        clipTo(rgn, RGN_AND);
        selectionMark();
        TRect clip{};
        dc->GetClipBox(clip);
        if (!blend) blend = std::make_unique<Tblend>();
        Tint(*blend, c, clip, int32_t(c.Brush.Color), 50);
      }
      restoreClip(level);
      c.applyPen();
      std::vector<uint32_t> counts(ps.begin(), ps.end());
      dc->PolyPolyline(pts.data(), counts.data(), int32_t(counts.size()));
    } else {
      c.applyPen();
      c.applyBrush();
      dc->SetPolyFillMode(ALTERNATE);
      dc->PolyPolygon(pts.data(), ps.data(), int32_t(ps.size()));
      if (selected) {
        const int32_t level = dc->SaveDC();
        Trgn rgn;
        if (objectDrawRegion(c, pts, ps, rgn)) {
          clipTo(rgn, RGN_AND);
          selectionMark();
        }
        restoreClip(level);
      }
    }
  };
  if (quickpolys || ghost) {
    if (ghost) {
      c.Brush.Style = bsSolid;
      c.Brush.Color = objectDrawLightGrey;
      objectDrawPen(c, TColor(ghostcolour), 1, psDot);
    }
    paint();
    selected = false;
    return;
  }
  const TFillData* fr = fstyleDef && fstyleDef->Fill ? fstyleDef->Fill.get() : defFill.get();
  const char* step = "poly a";
  try {
    if ((fr->opacity > 0 && fr->opacity < 100) || fr->filltype != 1 || fr->edgewidth > 0) {
      TfillDraw& f = fill();
      f.load(fstyleDef);
      if (f.edgewidth > 0 && f.edgeOut) {
        step = "poly b";
        const int32_t level = dc->SaveDC();
        Trgn rgn;
        if (!objectDrawRegion(c, pts, ps, rgn)) {
          dc->RestoreDC(level);
          selected = false;
          return;
        }
        clipTo(rgn, RGN_DIFF);
        f.DrawPerimeter(c, pts, ps, xyBox);
        dc->RestoreDC(level);
      }
      step = "poly c";
      const int32_t level = dc->SaveDC();
      Trgn rgn;
      if (!objectDrawRegion(c, pts, ps, rgn)) {
        dc->RestoreDC(level);
        selected = false;
        return;
      }
      clipTo(rgn, RGN_AND);
      step = "poly d";
      if (!selectedShowVertices) {
        f.view = &vw;
        if (f.edgewidth > 0 && !f.edgeOut) {
          f.pa = &pts, f.pp = &ps;
          f.Draw(c, xyBox);
        } else if (fr->opacity > 0 || fr->filltype != 1) {
          f.pa = nullptr, f.pp = nullptr;
          f.Draw(c, xyBox);
        }
        f.pa = nullptr, f.pp = nullptr;
        f.view = nullptr;
      }
      step = "poly e";
      selectionMark();
      restoreClip(level);
    } else if (fr->opacity > 0) {
      step = "poly f";
      objectDrawPen(c, clBlack, 1, psClear);
      c.Brush.Bitmap = nullptr;
      c.Brush.Style = bsSolid;
      c.Brush.Color = TColor(
          fr->tint == 100 ? fr->colour : osBlend().FadeColour(0xFFFFFF, fr->colour, fr->tint));
      paint();
      c.Pen.Style = psSolid;
    }
  } catch (const std::exception& e) {
    drawingFailed(step, e.what());
  }
  selected = false;
  if (!supressBoundaries) {
    if (ps.size() > 1) {
      size_t at = 0;
      for (int32_t n : ps) {
        if (n > 0)
          Polyline(vw,
                   Tpoints(pts.begin() + std::ptrdiff_t(at),
                           pts.begin() + std::ptrdiff_t(at + size_t(n))),
                   true);
        at += size_t(n);
      }
    } else {
      Polyline(vw, pts, true);
    }
  }
}

void TstyleMan::Polyline(Tview& vw, const Tpoints& pts, const TiList& parts) {
  if (parts.size() > 1) {
    size_t at = 0;
    for (int32_t n : parts) {
      if (n < 0 || at + size_t(n) > pts.size()) break;
      Polyline(
          vw,
          Tpoints(pts.begin() + std::ptrdiff_t(at), pts.begin() + std::ptrdiff_t(at + size_t(n))),
          false);
      at += size_t(n);
    }
  } else {
    Polyline(vw, pts, false);
  }
}

void TstyleMan::Polyline(Tview& vw, const Tpoints& pts) {
  Polyline(vw, pts, false);
}

void TstyleMan::Polyline(Tview& vw, const Tpoints& pts, bool closed) {
  if (pts.size() < 2 || !vw.canvas || !vw.canvas->Handle()) return;
  Tcanvas& c = *vw.canvas;
  auto endMarks = [&] {
    if (!showLineEnds) return;
    for (const TPoint& p : {pts.front(), pts.back()}) {
      objectDrawPen(c, objectDrawRed, 1);
      c.Brush.Style = bsSolid;
      c.Brush.Color = objectDrawYellow;
      c.Ellipse(p.x - 4, p.y - 4, p.x + 4, p.y + 4);
    }
  };
  if (quickpolys || ghost) {
    if (ghost) objectDrawPen(c, TColor(ghostcolour), 1, psDot);
    c.Polyline(pts.data(), int32_t(pts.size()));
    endMarks();
    return;
  }
  if (selectedShowVertices) {
    vertexMarks(c, pts, closed);
    return;
  }
  if (selected) {
    objectDrawPen(c, objectDrawYellow, 8);
    c.Polyline(pts.data(), int32_t(pts.size()));
  }
  ppmm = vw.ppmm() > 0 ? vw.ppmm() : ppmm;
  try {
    TlineDraw& l = line();
    l.load(fstyleDef);
    l.Draw(c, pts, closed);
  } catch (const std::exception& e) {
    drawingFailed("line", e.what());
  }
  if (showvertices > 0) vertexMarks(c, pts, closed);
  endMarks();
}

void TstyleMan::vertexMarks(Tcanvas& c, const Tpoints& xy, bool closed) {
  if (xy.size() < 2) return;
  Tdc* dc = c.Handle();
  auto squares = [&] {
    c.Brush.Style = bsSolid;
    c.Brush.Color = objectDrawRed;
    for (const TPoint& p : xy) c.FillRect(TRect{p.x - 1, p.y - 1, p.x + 2, p.y + 2});
  };
  if (selectedShowVertices) {
    objectDrawPen(c, objectDrawBlue, 1, psDot);
    c.Polyline(xy.data(), int32_t(xy.size()));
    squares();
  } else if (showvertices == 1) {
    squares();
  } else if (showvertices == 2) {
    if (!vertexBM) {
      // A triangle tip up, drawn at 20 x 20 and shrunk to 10 x 10.
      for (int32_t k = 0; k < 2; ++k) {
        TdibSection big(20, 20, 24);
        big.fill(clWhite);
        {
          Tcanvas bc(&big);
          objectDrawPen(bc, k ? objectDrawBlue : objectDrawLightBlue, 1);
          bc.Brush.Style = bsSolid;
          bc.Brush.Color = k ? objectDrawBlue : objectDrawLightBlue;
          const Tpoints tri{{10, 0}, {13, 20}, {7, 20}};
          bc.Polygon(tri.data(), 3);
        }
        auto small = std::make_unique<TdibSection>(10, 10, 24);
        Tdc from(&big), to(small.get());
        to.SetStretchBltMode(4);
        to.StretchBlt(0, 0, 10, 10, &from, 0, 0, 20, 20, SRCCOPY);
        (k ? vertexBM2 : vertexBM) = std::move(small);
      }
    }
    for (size_t n = 0; n < xy.size(); ++n) {
      double s, co;
      const TPoint& p = xy[n];
      if (!objectDrawDirection(xy, n, closed, s, co)) {
        objectDrawPen(c, objectDrawRed, 1);
        c.Brush.Style = bsClear;
        c.Ellipse(p.x - 6, p.y - 6, p.x + 6, p.y + 6);
        continue;
      }
      const TdibSection& bm = (n == 0 || n + 1 == xy.size()) ? *vertexBM2 : *vertexBM;
      const int32_t level = dc->SaveDC();
      const int32_t mode = dc->SetGraphicsMode(GM_ADVANCED);
      TxForm xf;
      const double cs = -co;
      xf.eM11 = cs, xf.eM12 = s, xf.eM21 = -s, xf.eM22 = cs, xf.eDx = p.x, xf.eDy = p.y;
      dc->ModifyWorldTransform(xf, MWT_LEFTMULTIPLY);
      Tdc src(const_cast<TdibSection*>(&bm));
      dc->TransparentBlt(-(bm.width() / 2), 0, bm.width(), bm.height(), &src, 0, 0, bm.width(),
                         bm.height(), 0xFFFFFF);
      dc->RestoreDC(level);
      dc->SetGraphicsMode(mode);
    }
  } else if (showvertices == 3) {
    objectDrawPen(c, objectDrawBlue, 1);
    for (size_t n = 0; n < xy.size(); ++n) {
      double s, co;
      if (!objectDrawDirection(xy, n, closed, s, co)) continue;
      c.MoveTo(xy[n].x, xy[n].y);
      c.LineTo(int32_t(std::lround(xy[n].x - 6 * s)), int32_t(std::lround(xy[n].y - 6 * co)));
    }
  }
  c.Brush.Style = bsSolid;
}

void TstyleMan::Point(Tview& vw, int32_t x, int32_t y, Tstyledef* sd) {
  setStyleDef(sd);
  Point(vw, x, y);
}

void TstyleMan::Point(Tview& vw, int32_t x, int32_t y) {
  if (!vw.canvas || !vw.canvas->Handle()) return;
  ppmm = vw.ppmm() > 0 ? vw.ppmm() : ppmm;
  TsymbolDraw& s = symbol();
  if (fstyleDef) s.load(fstyleDef->Symbol.get());
  if (selected) {
    objectDrawPen(*vw.canvas, objectDrawYellow, 8);
    vw.canvas->Ellipse(x - 10, y - 10, x + 10, y + 10);
  }
  s.Draw(*vw.canvas, x, y);
}

void TstyleMan::TextObject(Tview& vw, const Tpoints& pts, double TextHeight, int32_t hJustify,
                           int32_t Vjustify, double rotation, const std::string& value,
                           double maxgap) {
  if (!vw.canvas || pts.empty()) return;
  ppmm = vw.ppmm() > 0 ? vw.ppmm() : ppmm;
  TtextDraw& t = text();
  if (fstyleDef) t.load(fstyleDef->Text.get());
  if (quickpolys || ghost) t.colour = ghostcolour;
  t.selected = selected;
  t.Draw(*vw.canvas, pts, TextHeight, hJustify, Vjustify, rotation, value, &vw, &vw.box, maxgap,
         false);
  t.selected = false;
}

void TstyleMan::TextObject(Tview& vw, int32_t x, int32_t y, double TextHeight,
                           const std::string& value) {
  if (!vw.canvas) return;
  ppmm = vw.ppmm() > 0 ? vw.ppmm() : ppmm;
  TtextDraw& t = text();
  if (fstyleDef && fstyleDef->Text) t.load(fstyleDef->Text.get());
  if (quickpolys || ghost) t.colour = ghostcolour;
  t.Draw(*vw.canvas, {TPoint{x, y}}, TextHeight, 0, 0, 0, value, &vw, &vw.box, 0, false);
}

void TstyleMan::TextObject(Tview& vw, const Txyvalues& xy, Tstyledef* sd) {
  if (!sd || !sd->Text || xy.empty()) return;
  Tpoints pts;
  vw.screenXY(xy, pts);
  if (pts.empty()) return;
  setStyleDef(sd);
  const double mp = vw.mp() > 0 ? vw.mp() : 1;
  const double h = std::round(sd->Text->height / mp);
  double rotation = 0;
  if (xy.size() >= 2) rotation = std::atan2(xy[1].y - xy[0].y, xy[1].x - xy[0].x);
  TextObject(vw, pts, h, sd->Text->hJustify, sd->Text->vjustify, rotation, sd->caption, 0);
}

TRect TstyleMan::DrawCaption(Tview& vw, int32_t x, int32_t y, int32_t tipx, int32_t tipy,
                             double rotation, const std::string& given) {
  if (!vw.canvas || !fstyleDef) return {};
  std::string value;
  for (char ch : given) value += ch;
  for (size_t at; (at = value.find("\xC2\xA7")) != std::string::npos;) value.erase(at, 2);
  const TcaptionData* cap = fstyleDef->cap.get();
  if (value.empty() && !(cap && cap->symbol && cap->symbol->symbolType != "none")) return {};
  defSymbol->symbolType = "none";
  TcaptionDraw& c = caption();
  c.load(cap);
  c.setcaption(value);
  LastCaptionBox = c.draw(*vw.canvas, x, y, tipx, tipy, rotation, 0, 0);
  LastCaptionAngle = rotation;
  defSymbol->symbolType = "solid circle";
  return LastCaptionBox;
}

TRect TstyleMan::DrawCaption(Tview& vw, int32_t x, int32_t y, int32_t tipx, int32_t tipy,
                             const std::string& value) {
  return DrawCaption(vw, x, y, tipx, tipy, 0, value);
}

TRect TstyleMan::DrawCaption(Tview& vw, int32_t x, int32_t y, const std::string& value) {
  return DrawCaption(vw, x, y, -1000, 0, 0, value);
}

TRect TstyleMan::MeasureCaption(Tview& vw, int32_t x, int32_t y, int32_t tipx, int32_t tipy,
                                double rotation, const std::string& value) {
  if (value.empty() || !vw.canvas || !fstyleDef) return {};
  TcaptionDraw& c = caption();
  c.load(fstyleDef->cap.get());
  c.setcaption(value);
  return c.measure(*vw.canvas, x, y, tipx, tipy, rotation, 0, 0);
}

void TstyleMan::DrawLineCaption(Tview& vw, int32_t x, int32_t y, double dx, double dy,
                                const std::string& given) {
  if (!vw.canvas || !fstyleDef) return;
  std::string value = given;
  for (size_t at; (at = value.find("\xC2\xA7")) != std::string::npos;) value.erase(at, 2);
  const TcaptionData* cap = fstyleDef->cap.get();
  bool forced = false;
  if (!value.empty() && cap && cap->location == 0) forced = true;
  if (value.empty()) {
    if (cap && cap->symbol && cap->symbol->symbolType != "none")
      forced = true;
    else
      return;
  }
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  double angle = std::atan2(dy, dx);
  double d = 0.2;
  if (fstyleDef->Line && fstyleDef->Line->base) {
    const TLineData& b = *fstyleDef->Line->base;
    d = b.linetype == 25 ? 0 : b.width;
    if (b.withBackLine) d += b.backextrawidth;
  }
  int32_t location = 1;
  if (cap) {
    d = PixelWidthD(d / 2 + cap->labelOffsetY);
    location = forced ? 1 : cap->location;
  } else {
    d = 0;
  }
  TcaptionDraw& c = caption();
  Tcanvas& cv = *vw.canvas;
  switch (location) {
  case 1:
    c.load(cap);
    c.setcaption(value);
    c.panel.arrowPath = 0;
    LastCaptionBox = c.draw(cv, x, y, x, y, 0, 0, 0);
    LastCaptionAngle = 0;
    break;
  case 2:
    c.panel.arrowPath = 0;
    DrawCaption(vw, x, y, x, y, angle, value);
    LastCaptionAngle = angle;
    break;
  case 3:
  case 4:
  case 5:
  case 6: {
    c.load(cap);
    c.setcaption(value);
    if (location == 4) dx = -dx, dy = -dy;
    if (std::fabs(angle) > objectDrawPi / 2) {
      angle += angle > 0 ? -objectDrawPi : objectDrawPi;
      dx = -dx, dy = -dy;
    }
    const double len = std::hypot(dx, dy);
    const double ux = len > 0 ? dx / len : 0, uy = len > 0 ? dy / len : 0;
    c.panel.arrowPath = 0;
    LastCaptionBox = c.draw(cv, x + int32_t(std::lround(uy * d)), y - int32_t(std::lround(ux * d)),
                            x, y, angle, 0, 50);
    LastCaptionAngle = angle;
    break;
  }
  default:
    break;
  }
}

} // namespace korvane::r_style
