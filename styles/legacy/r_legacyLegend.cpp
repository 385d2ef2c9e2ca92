// Colour ranges drawn as legends: the swatches of style bands and the
// whole legend with its title, bar, value and band captions and ticks.
#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/r_osExists.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "graphics/r_Font.h"
#include "graphics/r_blendOps.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "styles/legacy/r_legacyRange.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "styles/legacy/r_legacyVocab.h"

namespace korvane::r_style {

namespace {

constexpr double legendPi = 3.14159265358979323846;

int32_t legendTinted(int32_t colour, int32_t intensity) {
  return osBlend().FadeColour(0xFFFFFF, colour, intensity);
}

// Millimetres to pixels; a positive length is at least one pixel.
int32_t legendPx(double mm, double ppmm) {
  const double v = std::round(mm * ppmm);
  if (!std::isfinite(v)) return 0;
  const int32_t r = int32_t(std::clamp(v, -1e8, 1e8));
  return r == 0 && mm > 0 ? 1 : r;
}

void legendFont(Tcanvas& c, const std::string& name, const std::string& colour, bool bold,
                bool italic, bool underline, double mm, double ppmm) {
  c.Font.Name = name.empty() ? (osExists() ? osScreen().fontname() : std::string("Arial")) : name;
  c.Font.Color = TColor(std::max(styleman().colourFromName(colour), 0));
  c.Font.Style = (bold ? fsBold : 0) | (italic ? fsItalic : 0) | (underline ? fsUnderline : 0);
  c.Font.Orientation = 0;
  if (fontman) c.Font.Height = fontman->fontHeight(c, c.Font.Name, ppmm, std::min(mm, 500.0));
}

// Text whose capitals are centred on y: starting at x (right false) or
// ending at x (right true); answers the text's width.
int32_t legendText(Tcanvas& c, int32_t x, int32_t y, const std::string& s, bool right) {
  const int32_t w = c.TextWidth(s);
  if (fontman) fontman->VCentredText(c, right ? x - w : x, y, s);
  return w;
}

} // namespace

void TcolourRange::drawStyleBand(Tcanvas& canvas, int32_t index, TRect r, double ppmm) {
  TstyleMan& m = styleman();
  m.actualSizePointsInPatch = true;
  r = {r.left - 1, r.top, r.right + 1, r.bottom + 1};
  const Tbandrec* b = getItem(index);
  if (!b && index != -1) {
    m.actualSizePointsInPatch = false;
    return;
  }
  auto show = [&](const std::string& given, TRect box, double size, int32_t colour) {
    if (!ssr) return;
    const std::string name = given.empty() ? std::string("default") : given;
    if (!sd) sd = std::make_unique<Tstyledef>();
    const int32_t obtype = fType == "fill" ? 6 : fType == "line" ? 2 : 1;
    if (!m.getStyle(ssr, name, obtype, *sd)) return;
    canvas.Brush.Bitmap = nullptr;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clWhite;
    canvas.Pen.Color = TColor(0xC0C0C0);
    canvas.FillRect(box);
    canvas.Pen.Color = clBlack;
    sd->obType = obtype;
    if (obtype == 1) {
      if (size != 0) sd->setProperty("symbol.size", osNumbers().DoubleToStrUK(size, 6));
      if (colour != -1) sd->setProperty("symbol.colour", std::to_string(colour));
    }
    sd->rectangularPreview = true;
    m.setStyleDef(sd.get());
    if (obtype == 2) box.left += legendPx(2, ppmm);
    m.Patch(canvas, box, ppmm, false, true);
    if (obtype == 6) {
      canvas.Pen.Handle.reset();
      canvas.Pen.Style = psSolid;
      canvas.Pen.Color = clBlack;
      canvas.Pen.Width = std::max(1, legendPx(0.2, ppmm));
      canvas.Brush.Style = bsClear;
      canvas.Rectangle(box);
      canvas.Brush.Style = bsSolid;
    }
  };
  if (!b) {
    show(defaultstyle, r, 0, -1);
  } else {
    const int32_t minc = legendTinted(b->minColour, b->minIntensity);
    const int32_t maxc = legendTinted(b->maxColour, b->maxIntensity);
    if (fType == "point" && (b->minsize != b->maxsize || minc != maxc)) {
      const int32_t mid = (r.left + r.right) / 2;
      show(b->stylename, TRect{r.left, r.top, mid, r.bottom}, b->minsize, minc);
      show(b->stylename, TRect{mid, r.top, r.right, r.bottom}, b->maxsize, maxc);
      // The right arrow, drawn as a filled shape where the arrow font is missing.
      const int32_t s = std::max(3, legendPx(3, ppmm) / 2);
      const int32_t my = (r.top + r.bottom) / 2;
      const Tpoints arrow{{mid - s, my - s / 3}, {mid, my - s / 3},     {mid, my - s * 2 / 3},
                          {mid + s, my},         {mid, my + s * 2 / 3}, {mid, my + s / 3},
                          {mid - s, my + s / 3}};
      canvas.Pen.Style = psClear;
      canvas.Brush.Style = bsSolid;
      canvas.Brush.Color = clBlack;
      canvas.Polygon(arrow.data(), int32_t(arrow.size()));
      canvas.Pen.Style = psSolid;
    } else {
      show(b->stylename, r, b->minsize, minc);
    }
  }
  m.actualSizePointsInPatch = false;
}

std::string TcolourRange::legendValueCaption(double v) const {
  if (LegTerrain && !asStrings) {
    Tunits* u = korvane::units.get();
    const double inUnit = u ? u->FromMetric(v, u->altitudeUnits) : v;
    std::string s = osNumbers().DoubleToStr(inUnit, 0);
    if (s == "0" || s == "-0") return osText().wd("surface", "Sea level");
    if (u) s += " " + u->LongUnitsName(u->altitudeUnits);
    return s;
  }
  std::string s = osNumbers().DoubleToString(v, 4, ".");
  if (!legUserUnits.empty()) s += " " + legUserUnits;
  return s;
}

std::string TcolourRange::legendBandCaption(int32_t n) const {
  const Tbandrec* b = getItem(n);
  if (!b) return {};
  if (asStrings) return b->strValue;
  if (!b->caption.empty() || b->mode != 0) return b->caption;
  const int32_t c = getcount();
  bool whole = std::trunc(topvalue) == topvalue;
  for (const auto& band : bands) whole = whole && std::trunc(band->min) == band->min;
  std::string s;
  if (whole) {
    const double next = n + 1 < c ? bands[size_t(n + 1)]->min : topvalue;
    s = osNumbers().DoubleToStr(b->min, 0) + "..." + osNumbers().DoubleToStr(next - 1, 0);
  } else if (n == 0) {
    // The first band is told by the second's start; alone it has no caption.
    if (c < 2) return {};
    s = "< " + osNumbers().DoubleToString(bands[1]->min, 4, ".");
  } else {
    s = ">= " + osNumbers().DoubleToString(b->min, 4, ".");
  }
  if (!legUserUnits.empty()) s += " " + legUserUnits;
  return s;
}

void TcolourRange::DrawLegend(Tcanvas& canvas, int32_t left, int32_t top, double ppmm) {
  Tdc* dc = canvas.Handle();
  if (!dc || !(ppmm > 0) || !std::isfinite(ppmm)) return;
  auto p = [ppmm](double mm) { return legendPx(mm, ppmm); };
  const int32_t level = dc->SaveDC();
  const int32_t mode = dc->SetGraphicsMode(GM_ADVANCED);
  TxForm shift;
  shift.eDx = left, shift.eDy = top;
  dc->ModifyWorldTransform(shift, MWT_LEFTMULTIPLY);
  TstyleMan& m = styleman();
  if (Legbackcolour != "none") {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = TColor(std::max(m.colourFromName(Legbackcolour), 0));
    canvas.FillRect(TRect{0, 0, p(legWidth), p(legHeight)});
  }
  const int32_t x1 = p(legWidth - legMargin - legColWidth), x2 = p(legWidth - legMargin);
  dc->IntersectClipRect(0, 0, p(legWidth), p(legHeight));
  dc->SetBkMode(TRANSPARENT);
  double dy = legMargin;
  if (!legTitle.empty()) {
    legendFont(canvas, legTitleFont, legTitleFontColour, legTitleBold, legTitleItalic,
               legTitleUnderline, legTitleFontSize, ppmm);
    if (fontman) fontman->TopTextOut(canvas, p(legMargin), p(dy), legTitle);
    dy += 2.4 * legTitleFontSize;
  }
  double dh = legHeight - legMargin - dy;
  const bool numberColour = fType == "colour" && !asStrings;
  if (numberColour && !bands.empty()) {
    if (bands.front()->mode == 1 || bands.front()->mode == 2)
      dy += legFontSize / 2, dh -= legFontSize / 2;
    if (bands.back()->mode == 1 || bands.back()->mode == 2) dh -= legFontSize / 2;
  }
  drawBar(canvas, x1, p(dy), x2, p(dy + dh), ppmm);
  dc->RestoreDC(level);
  dc->SetGraphicsMode(mode);
}

void TcolourRange::drawBar(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           double ppmm) {
  Tdc* dc = canvas.Handle();
  auto p = [ppmm](double mm) { return legendPx(mm, ppmm); };
  const int32_t c = getcount();
  if (c == 0 || y2 <= y1) return;
  const double span = topvalue - getmin();
  const double ppu = span != 0 ? (y2 - y1) / span : 0;
  auto yOf = [&](double v) {
    const double r = y2 - std::round((v - getmin()) * ppu);
    return int32_t(std::clamp(r, -1e8, 1e8));
  };
  legendFont(canvas, legFont, legFontColour, legBold, legItalic, legUnderline, legFontSize, ppmm);
  canvas.Pen.Handle.reset();
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = std::max(1, p(0.2));
  const bool colourRange = fType == "colour";
  const bool terrain = LegTerrain && !asStrings;
  auto valueCaption = [&](int32_t y, double v) {
    const std::string s = legendValueCaption(v);
    const int32_t w = legendText(canvas, p(legMargin), y, s, false);
    // A dashed leader from 2 mm after the caption to the bar.
    const int32_t end = terrain && v > 0 ? x1 + int32_t(std::lround((x2 - x1) * 180.0 / 220)) : x1;
    const int32_t dash = std::max(1, p(0.5)), every = std::max(2, p(1.2));
    for (int32_t x = p(legMargin) + w + p(2); x < end; x += every) {
      canvas.MoveTo(x, y);
      canvas.LineTo(std::min(x + dash, end), y);
    }
  };
  auto bandCaption = [&](int32_t y, const std::string& s) {
    const int32_t right = x1 - p(3);
    const size_t ge = s.find(">=");
    if (ge == std::string::npos) {
      legendText(canvas, right, y, s, true);
    } else {
      int32_t x = right;
      x -= legendText(canvas, x, y, s.substr(ge + 2), true);
      const std::string font = canvas.Font.Name;
      canvas.Font.Name = "Arial";
      x -= legendText(canvas, x, y, "\xE2\x89\xA5", true);
      canvas.Font.Name = font;
      legendText(canvas, x, y, s.substr(0, ge), true);
    }
    if (colourRange || fType == "fill") {
      const int32_t zeroRow = yOf(0);
      const int32_t end =
          terrain && y < zeroRow ? x1 + int32_t(std::lround((x2 - x1) * 180.0 / 220)) : x1;
      canvas.MoveTo(x1 - p(2), y);
      canvas.LineTo(end, y);
    }
  };
  if (asStrings) {
    const int32_t rows = c + (allOtherStr.empty() ? 0 : 1);
    for (int32_t k = 0; k < rows; ++k) {
      const int32_t ra = int32_t(std::lround(y1 + double(k) / rows * (y2 - y1)));
      const int32_t rb = int32_t(std::lround(y1 + double(k + 1) / rows * (y2 - y1)));
      if (k < c) {
        const Tbandrec& b = *bands[size_t(k)];
        if (colourRange)
          DrawBand(canvas, k, TRect{x1, ra, x2, rb}, ppmm);
        else
          drawStyleBand(canvas, k, TRect{x1, ra, x2, rb}, ppmm);
        legendFont(canvas, legFont, legFontColour, legBold, legItalic, legUnderline, legFontSize,
                   ppmm);
        if (!b.strValue.empty()) bandCaption((ra + rb) / 2, b.strValue);
      } else {
        if (colourRange)
          DrawBand(canvas, -1, TRect{x1, ra, x2, rb}, ppmm);
        else
          drawStyleBand(canvas, -1, TRect{x1, ra, x2, rb}, ppmm);
        legendFont(canvas, legFont, legFontColour, legBold, legItalic, legUnderline, legFontSize,
                   ppmm);
        bandCaption((ra + rb) / 2, allOtherStr);
      }
    }
    if (colourRange) {
      canvas.Brush.Style = bsClear;
      canvas.Rectangle(x1, y1, x2, y2 + 1);
      canvas.Brush.Style = bsSolid;
    }
    return;
  }
  // The terrain outline, a path rising to the bar's top at 180 of 220 steps.
  Tpoints outline;
  if (terrain) {
    const int32_t a = bands.front()->min < 0 ? int32_t(std::lround(-getmin() * ppu)) : 0;
    outline = {{x2, y2 - a}, {x1, y2 - a}, {x1, y2}};
    for (int32_t i = 0; i <= 220; ++i)
      outline.push_back(
          {int32_t(std::lround(x1 + i * (x2 - x1) / 220.0)),
           int32_t(std::lround((y1 + y2) / 2.0 + std::cos(i * legendPi / 180) * (y2 - y1) / 2.0))});
    outline.push_back({x2, y2 - a});
  }
  // Swatches first, captions over them.
  {
    const int32_t level = dc->SaveDC();
    if (terrain) {
      dc->BeginPath();
      dc->Polygon(outline.data(), int32_t(outline.size()));
      dc->EndPath();
      dc->SelectClipPath(RGN_AND);
    }
    for (int32_t n = 0; n < c; ++n) {
      const int32_t top = n + 1 < c ? yOf(bands[size_t(n + 1)]->min) : y1;
      const TRect box{x1, top, x2, yOf(bands[size_t(n)]->min)};
      if (colourRange)
        DrawBand(canvas, n, box, ppmm);
      else
        drawStyleBand(canvas, n, box, ppmm);
    }
    dc->RestoreDC(level);
  }
  legendFont(canvas, legFont, legFontColour, legBold, legItalic, legUnderline, legFontSize, ppmm);
  canvas.Pen.Handle.reset();
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = std::max(1, p(0.2));
  for (int32_t n = 0; n < c; ++n) {
    const Tbandrec& b = *bands[size_t(n)];
    if (colourRange && (b.mode == 1 || b.mode == 2)) valueCaption(yOf(b.min), b.min);
    if (!b.caption.empty() || b.mode == 0 || !colourRange) {
      const int32_t ya = yOf(b.min), yb = n + 1 < c ? yOf(bands[size_t(n + 1)]->min) : y1;
      const std::string s = legendBandCaption(n);
      if (!s.empty()) bandCaption((ya + yb) / 2, s);
    }
  }
  if (colourRange && (bands.back()->mode == 1 || bands.back()->mode == 2))
    valueCaption(y1, topvalue);
  if (terrain) {
    canvas.Brush.Style = bsClear;
    canvas.Polyline(outline.data(), int32_t(outline.size()));
    canvas.Brush.Style = bsSolid;
  } else if (colourRange) {
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(x1, y1, x2, y2 + 1);
    canvas.Brush.Style = bsSolid;
  }
}

} // namespace korvane::r_style
