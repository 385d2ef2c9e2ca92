// Patches of legacy styles (small pictures for previews and legends) and
// the previews of a set's styles.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "foundation/r_object.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "geometry/r_Geom.h"
#include "graphics/r_Font.h"
#include "graphics/r_blendOps.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "styles/legacy/r_legacyCaptionDraw.h"
#include "styles/legacy/r_legacyCompositeLine.h"
#include "styles/legacy/r_legacyFillDraw.h"
#include "styles/legacy/r_legacyRange.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "styles/legacy/r_legacySymbolDraw.h"
#include "styles/legacy/r_legacyTextDraw.h"

namespace korvane::r_style {

namespace {

constexpr double legacyPatchPi = 3.14159265358979323846;

int32_t legacyPatchGrey(int32_t c) {
  if (c < 0) return c;
  const double r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  const int32_t v = int32_t(std::lround(r / 3 + g / 3 + b / 3));
  return v | (v << 8) | (v << 16);
}

int32_t legacyPatchGreyTrunc(int32_t c) {
  if (c < 0) return c;
  const int32_t v = ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3;
  return v | (v << 8) | (v << 16);
}

bool legacyPatchHas(const TStrings& lines, const std::string& key) {
  for (const std::string& l : lines)
    if (l.find(key) != std::string::npos) return true;
  return false;
}

// The inscribed ellipse of the box as 25 points, the last the first.
Tpoints legacyPatchEllipse(const TRect& box) {
  Tpoints pts;
  for (int32_t i = 0; i <= 24; ++i) {
    const double a = i * legacyPatchPi / 12;
    pts.push_back({int32_t(std::lround((box.left + box.right) / 2 +
                                       std::cos(a) * (box.right - box.left) / 2.0)),
                   int32_t(std::lround((box.top + box.bottom) / 2.0 +
                                       std::sin(a) * (box.bottom - box.top) / 2.0))});
  }
  return pts;
}

// Clips a polygon patch to t (inwards) or away from it (outwards); with a
// border and no rectangular preview the clip is the inscribed ellipse and
// pts becomes it, else pts is emptied.
void legacyPatchClip(Tcanvas& c, const TRect& t, const TRect& box, bool inwards,
                     const Tstyledef& sd, bool withborder, Tpoints& pts) {
  Tdc* dc = c.Handle();
  if (inwards)
    dc->IntersectClipRect(t.left, t.top, t.right, t.bottom);
  else
    dc->ExcludeClipRect(t.left, t.top, t.right, t.bottom);
  if (!sd.rectangularPreview && withborder) {
    pts = legacyPatchEllipse(box);
    Trgn rgn = Trgn::fromPolygon(pts.data(), int32_t(pts.size()), WINDING);
    if (inwards) {
      dc->ExtSelectClipRgn(&rgn, RGN_AND);
    } else {
      dc->ExtSelectClipRgn(&rgn, RGN_DIFF);
    }
  } else {
    pts.clear();
  }
}

} // namespace

bool TstyleMan::Patch(Tcanvas& canvas, const TRect& box, double pixelsPerMm) {
  return Patch(canvas, box, pixelsPerMm, !fillOnly, true);
}

bool TstyleMan::Patch(Tcanvas& canvas, const TRect& box, double pixelsPerMm, bool withborder,
                      bool enabled) {
  Tstyledef* sd = fstyleDef;
  Tdc* dc = canvas.Handle();
  if (!sd || !dc) return false;
  if (std::isfinite(pixelsPerMm) && pixelsPerMm > 0) ppmm = pixelsPerMm;
  const int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const int32_t height = box.bottom - box.top;
  bool result = true;
  switch (sd->obType) {
  case 1: {
    TsymbolDraw& s = symbol();
    s.load(sd->Symbol.get());
    if (!actualSizePointsInPatch) s.size = std::lround(0.8 * height);
    if (!enabled) s.colour = legacyPatchGrey(s.colour);
    s.Draw(canvas, cx, cy);
    break;
  }
  case 2: {
    Tpoints pts;
    if (sd->straightPreview) {
      pts = {{box.left, cy}, {box.right, cy}};
    } else {
      for (int32_t n = 0; n <= 12; ++n)
        pts.push_back({box.left + int32_t(std::lround((box.right - box.left) * n / 12.0)),
                       int32_t(std::lround((box.top + box.bottom) / 2.0 +
                                           std::sin(n * legacyPatchPi / 6) * height / 4.0))});
    }
    TlineDraw& l = line();
    l.load(sd);
    if (!enabled) l.base.colour = legacyPatchGrey(l.base.colour);
    l.Draw(canvas, pts, false);
    if (legacyPatchHas(sd->thisdef, "caption.symbol.type") && sd->cap) {
      TcaptionDraw& c = caption();
      c.setcaption("just_symbol");
      c.load(sd->cap.get());
      if (sd->cap->lineJustify == 50) {
        c.draw(canvas, cx, cy);
      } else {
        double x = pts.front().x, y = pts.front().y;
        // The point lineJustify per cent along the preview line.
        double total = 0;
        for (size_t k = 0; k + 1 < pts.size(); ++k)
          total += std::hypot(pts[k + 1].x - pts[k].x, pts[k + 1].y - pts[k].y);
        double want = total * std::clamp(sd->cap->lineJustify, 0.0, 100.0) / 100;
        for (size_t k = 0; k + 1 < pts.size(); ++k) {
          const double d = std::hypot(pts[k + 1].x - pts[k].x, pts[k + 1].y - pts[k].y);
          if (d > 0 && want <= d) {
            x = pts[k].x + (pts[k + 1].x - pts[k].x) * want / d;
            y = pts[k].y + (pts[k + 1].y - pts[k].y) * want / d;
            break;
          }
          want -= d;
          x = pts[k + 1].x, y = pts[k + 1].y;
        }
        c.draw(canvas, int32_t(std::lround(x)), int32_t(std::lround(y)));
      }
    }
    break;
  }
  case 6:
  case 53:
    result = polygonPatch(canvas, box, withborder, enabled);
    break;
  case 20: {
    TtextDraw& t = text();
    t.load(sd->Text.get());
    t.Draw(canvas, cx, cy, height / 2, sd->caption, &box);
    break;
  }
  default:
    result = false;
    break;
  }
  DefaultCanvas(canvas);
  return result;
}

bool TstyleMan::polygonPatch(Tcanvas& canvas, const TRect& box, bool withborder, bool enabled) {
  Tstyledef& sd = *fstyleDef;
  Tdc* dc = canvas.Handle();
  const char* step = "a";
  const int32_t level = dc->SaveDC();
  try {
    TRect t = box;
    if (sd.obType == 53) t.right = (box.left + box.right) / 2;
    Tpoints pts;
    const TFillData* fr = sd.Fill.get();
    if (fr && ((fr->opacity > 0 && fr->opacity < 100) || fr->filltype != 1)) {
      step = "b";
      TfillDraw& f = fill();
      f.view = nullptr;
      f.load(&sd);
      // The edge is capped for the drawing only; the record keeps its width.
      f.edgewidth = std::min(f.edgewidth, PixelWidth(4.0));
      if (!enabled) {
        f.colour = legacyPatchGrey(f.colour);
        f.edgecolour = legacyPatchGrey(f.edgecolour);
        f.dotcolour = legacyPatchGrey(f.dotcolour);
        for (TSimplelineDraw* h : {&f.hatch1, &f.hatch2}) {
          h->colour = legacyPatchGrey(h->colour);
          h->dotcolour = legacyPatchGrey(h->dotcolour);
          h->backcolour = legacyPatchGrey(h->backcolour);
        }
      }
      step = "b1";
      const int32_t inner = dc->SaveDC();
      legacyPatchClip(canvas, t, box, true, sd, withborder, pts);
      Tpoints perim{{t.left, t.top},
                    {t.right, t.top},
                    {t.right, t.bottom},
                    {t.left, t.bottom},
                    {t.left, t.top}};
      TiList parts{5};
      if (f.edgewidth >= 1 && !f.edgeOut) {
        f.pa = &perim;
        f.pp = &parts;
      } else {
        f.pa = nullptr;
        f.pp = nullptr;
      }
      step = "b2";
      f.Draw(canvas, t);
      f.pa = nullptr;
      f.pp = nullptr;
      dc->RestoreDC(inner);
      if (withborder && f.edgeOut) {
        step = "b3";
        const int32_t outer = dc->SaveDC();
        if (f.edgewidth > 0) {
          Tpoints keep = pts;
          legacyPatchClip(canvas, t, box, false, sd, withborder, pts);
          if (pts.empty()) pts = keep;
        }
        if (sd.rectangularPreview || pts.empty())
          f.DrawPerimeter(canvas, t);
        else
          f.DrawPerimeter(canvas, pts, t);
        dc->RestoreDC(outer);
      }
    } else if (!fr || fr->opacity > 0) {
      step = "c";
      int32_t colour =
          fr ? (fr->tint >= 100 ? fr->colour : osBlend().FadeColour(0xFFFFFF, fr->colour, fr->tint))
             : defFill->colour;
      if (!enabled) colour = legacyPatchGrey(colour);
      canvas.Pen.Handle.reset();
      canvas.Pen.Style = psClear;
      canvas.Brush.Bitmap = nullptr;
      canvas.Brush.Style = bsSolid;
      canvas.Brush.Color = TColor(std::max(colour, 0));
      if (!sd.rectangularPreview && withborder) {
        pts = legacyPatchEllipse(box);
        const int32_t inner = dc->SaveDC();
        dc->IntersectClipRect(t.left, t.top, t.right, t.bottom);
        canvas.Polygon(pts.data(), int32_t(pts.size()));
        dc->RestoreDC(inner);
      } else {
        canvas.FillRect(t);
      }
      canvas.Pen.Style = psSolid;
    }
    step = "d";
    if (pts.empty())
      pts = {{t.left, t.top},
             {t.right - 1, t.top},
             {t.right - 1, t.bottom - 1},
             {t.left, t.bottom - 1},
             {t.left, t.top}};
    step = "e";
    if (withborder) {
      TlineDraw& l = line();
      l.load(&sd);
      if (!enabled) l.base.colour = legacyPatchGrey(l.base.colour);
      l.Draw(canvas, pts, true);
    } else if (fillOnly) {
      canvas.Pen.Handle.reset();
      canvas.Pen.Width = 1;
      canvas.Pen.Style = psDot;
      canvas.Pen.Color = clBlack;
      canvas.Polyline(pts.data(), int32_t(pts.size()));
      canvas.Pen.Style = psSolid;
    }
    step = "f";
    if ((legacyPatchHas(sd.thisdef, "caption.symbol.type") ||
         legacyPatchHas(sd.basedondef, "caption.symbol.type")) &&
        sd.cap) {
      step = "fa";
      TcaptionDraw& c = caption();
      c.setcaption("just_symbol");
      c.load(sd.cap.get());
      // The symbol is capped for the drawing only.
      if (c.symbol->size > PixelWidthD(8.0)) c.symbol->size = PixelWidthD(8.0);
      if (c.symbol->symbolType != "none") {
        step = "fb";
        const int32_t inner = dc->SaveDC();
        dc->IntersectClipRect(t.left, t.top, t.right, t.bottom);
        c.draw(canvas, (t.left + t.right) / 2, (t.top + t.bottom) / 2);
        dc->RestoreDC(inner);
      }
    }
    if (sd.obType == 53) {
      step = "g";
      TsymbolDraw& s = symbol();
      s.load(sd.Symbol.get());
      s.size = box.bottom - box.top;
      step = "h";
      s.Draw(canvas, (t.right + box.right) / 2, (box.top + box.bottom) / 2);
    }
  } catch (const std::exception& e) {
    dc->RestoreDC(level);
    drawingFailed(std::string("Patch ") + step, e.what());
    return false;
  }
  dc->RestoreDC(level);
  return true;
}

void TstyleMan::RangePatch(Tcanvas& canvas, const TRect& box, Tstylesetrec* ssr, TcolourRange& cr,
                           double pixelsPerMm) {
  RangePatch(canvas, box, ssr, cr, pixelsPerMm, true);
}

void TstyleMan::RangePatch(Tcanvas& canvas, const TRect& box, Tstylesetrec* ssr, TcolourRange& cr,
                           double pixelsPerMm, bool enabled) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  canvas.Brush.Bitmap = nullptr;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = enabled ? clWhite : TColor(0xC0C0C0);
  canvas.Rectangle(box);
  const int32_t c = cr.getcount();
  if (c == 0) return;
  std::unique_ptr<Tgradient> grad;
  std::unique_ptr<Tstyledef> work;
  const double w = box.right - box.left;
  auto showStyle = [&](const Tbandrec& b, TRect r, double size, int32_t colour) {
    const std::string name = b.stylename.empty() ? std::string("default") : b.stylename;
    if (!ssr) return;
    const int32_t obtype = cr.fType == "fill" ? 6 : cr.fType == "line" ? 2 : 1;
    int32_t idx = ssr->IndexOf(obtype, name);
    if (idx < 0) {
      const std::string want = osText().FoldCase(name);
      for (int32_t i = 0; i < ssr->getcount(); ++i)
        if (osText().FoldCase(ssr->list[size_t(i)]->uid) == want) idx = i;
    }
    if (idx < 0) return;
    if (!work) work = std::make_unique<Tstyledef>();
    work->clear();
    if (!ssr->getStyleDef(*work, idx, TStrings{})) return;
    canvas.Brush.Color = enabled ? clWhite : TColor(0xC0C0C0);
    canvas.Pen.Color = TColor(0xC0C0C0);
    canvas.FillRect(r);
    if (cr.fType != "fill")
      r = {r.left + osScreen().gp(2), r.top + osScreen().gp(6), r.right - osScreen().gp(2),
           r.bottom - osScreen().gp(6)};
    canvas.Pen.Color = clBlack;
    work->obType = obtype;
    if (cr.fType == "point") {
      if (size != 0) work->setProperty("symbol.size", osNumbers().DoubleToStrUK(size));
      if (colour != -1) work->setProperty("symbol.colour", std::to_string(colour));
    }
    work->rectangularPreview = true;
    currentMp = work->previewscale / (osScreen().getppmm() * 1000);
    setStyleDef(work.get());
    Patch(canvas, r, pixelsPerMm, true, enabled);
  };
  actualSizePointsInPatch = cr.fType != "colour" ? true : actualSizePointsInPatch;
  for (int32_t n = 0; n < c; ++n) {
    const Tbandrec& b = *cr.bands[size_t(n)];
    TRect r{int32_t(std::lround(box.left + w * n / c)) - (n > 0 ? 1 : 0), box.top,
            int32_t(std::lround(box.left + w * (n + 1) / c)), box.bottom};
    if (cr.fType == "colour") {
      auto faded = [&](int32_t col, int32_t intensity) {
        const int32_t f = osBlend().FadeColour(0xFFFFFF, col, intensity);
        return enabled ? f : legacyPatchGreyTrunc(f);
      };
      const int32_t a = faded(b.minColour, b.minIntensity);
      if (b.mode == 0) {
        canvas.Brush.Color = TColor(a);
        canvas.FillRect(r);
      } else if (b.mode == 1 || b.mode == 2) {
        if (!grad) grad = std::make_unique<Tgradient>();
        const int32_t z = b.mode == 1 || n + 1 >= c ? faded(b.maxColour, b.maxIntensity)
                                                    : faded(cr.bands[size_t(n + 1)]->minColour,
                                                            cr.bands[size_t(n + 1)]->minIntensity);
        grad->gradBoxH(canvas, r, a, z);
      }
    } else {
      const int32_t minc = osBlend().FadeColour(0xFFFFFF, b.minColour, b.minIntensity);
      const int32_t maxc = osBlend().FadeColour(0xFFFFFF, b.maxColour, b.maxIntensity);
      if (cr.fType == "point" && (b.minsize != b.maxsize || minc != maxc)) {
        const int32_t mid = (r.left + r.right) / 2;
        showStyle(b, TRect{r.left, r.top, mid, r.bottom}, b.minsize, minc);
        showStyle(b, TRect{mid, r.top, r.right, r.bottom}, b.maxsize, maxc);
        // The right arrow over the split.
        const int32_t s = std::max(4, (r.bottom - r.top) / 4);
        const int32_t my = (r.top + r.bottom) / 2;
        const Tpoints arrowPts{{mid - s, my - s / 3}, {mid, my - s / 3},     {mid, my - s * 2 / 3},
                               {mid + s, my},         {mid, my + s * 2 / 3}, {mid, my + s / 3},
                               {mid - s, my + s / 3}};
        canvas.Pen.Style = psClear;
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = clBlack;
        canvas.Polygon(arrowPts.data(), int32_t(arrowPts.size()));
        canvas.Pen.Style = psSolid;
      } else {
        showStyle(b, r, b.minsize, minc);
      }
    }
  }
  if (c > 1 && cr.fType != "fill") {
    canvas.Pen.Handle.reset();
    canvas.Pen.Width = 1;
    canvas.Pen.Style = psDot;
    canvas.Pen.Color = TColor(0x808080);
    for (int32_t n = 1; n < c; ++n) {
      const int32_t x = int32_t(std::lround(box.left + w * n / c));
      canvas.MoveTo(x, box.top);
      canvas.LineTo(x, box.bottom);
    }
    canvas.Pen.Style = psSolid;
  }
  setStyleDef(nullptr);
}

void TstyleMan::UpdatePreview(Tstylerec* sr) {
  if (!sr) return;
  const int32_t t = sr->obType;
  if (t != 1 && t != 2 && t != 6 && t != 20) return;
  Tstylesetrec* ssr = sr->fssr;
  auto work = std::make_unique<Tstyledef>();
  work->ssr = ssr;
  auto bm = std::make_shared<TdibSection>(140, t == 6 ? 66 : 50, 24);
  if (!bm->ok()) return;
  if (ssr)
    ssr->apply(sr, *work);
  else
    setStyleDef(work.get());
  setStyleDef(work.get());
  TRect box{0, 0, bm->width(), bm->height()};
  if (t == 6) box = {8, 8, bm->width() - 8, bm->height() - 8};
  bm->fill(clWhite);
  {
    Tcanvas canvas(bm.get());
    Patch(canvas, box, osExists() ? osScreen().getppmm() : ppmm);
  }
  sr->preview = bm;
  // The work definition goes away: the manager takes its default style back.
  setStyleDef(nullptr);
}

void TstyleMan::UpdatePreviews(Tstylesetrec* ssr) {
  if (!ssr) return;
  for (int32_t i = 0; i < ssr->getcount(); ++i) UpdatePreview(ssr->list[size_t(i)].get());
}

} // namespace korvane::r_style
