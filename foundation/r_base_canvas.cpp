// Canvas drawing routines of the environment object: hit tests and bits,
// check marks, close crosses, anchors, hatches, null fills, the page with its
// shadow, multi-line and bracketed text, multi-part point lists, polygons
// with opacity, fold arrows, the mini scale bar, text heights, single
// characters and partial-draw notices.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "foundation/r_base.h"
#include "foundation/r_log.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/font.h"
#include "platform/shell/sh_displays.h"
#include "foundation/r_units.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr int32_t kCanvasWhite = 16777215, kBlue = 16711680;
constexpr int32_t kShadow = 7890000;

void line(Tcanvas& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
}

// True when the part counts are not negative and fit into the point list.
bool partsFit(const std::vector<TPoint>& a, const std::vector<int32_t>& polys) {
  size_t total = 0;
  for (int32_t n : polys) {
    if (n < 0) return false;
    total += size_t(n);
  }
  return total <= a.size();
}

// Writes text with its baseline at y, keeping the horizontal alignment in
// force, on a transparent background; nothing for an empty text or a font
// whose visual height (ascent less internal leading) is 2 pixels or less.
// `middle`: y is the text's visual middle instead of its baseline.
void baseText(Tcanvas& c, int32_t x, int32_t y, const std::string& text, bool middle) {
  Tdc* dc = c.Handle();
  if (!dc || text.empty()) return;
  c.applyFont();
  TtextMetric tm;
  if (!dc->GetTextMetrics(tm)) return;
  const int32_t vh = tm.tmAscent - tm.tmInternalLeading;
  if (vh <= 2) return;
  const uint32_t old =
      dc->SetTextAlign((dc->GetTextAlign() & (TA_CENTER | TA_UPDATECP)) | TA_BASELINE);
  const int32_t oldBk = dc->SetBkMode(TRANSPARENT);
  dc->TextOut(x, middle ? y + int32_t(std::nearbyint(vh / 2.0)) : y, text);
  dc->SetBkMode(oldBk);
  dc->SetTextAlign(old);
}

std::string utf8Of(uint32_t code) {
  std::string s;
  appendUtf8(s, char32_t(code));
  return s;
}

// Largest area that the opacity routine blends through a scratch bitmap.
constexpr int64_t kMaxTintPixels = 25000000;

} // namespace

bool TosCanvas::PtInRect(const TRect& rect, int32_t x, int32_t y) const {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

int32_t TosCanvas::boxHit(const TRect& t, int32_t x, int32_t y, int32_t margin) const {
  const TRect grown{t.left - margin, t.top - margin, t.right + margin, t.bottom + margin};
  if (!PtInRect(grown, x, y)) return boxhit_none;
  int32_t r = PtInRect(t, x, y) ? boxhit_inside : 0;
  if (x < t.left + margin) r += boxhit_left;
  if (y < t.top + margin) r += boxhit_top;
  if (x > t.right - margin) r += boxhit_right;
  if (y > t.bottom - margin) r += boxhit_bottom;
  return r;
}

uint32_t TosCanvas::setBit(uint32_t v, int32_t bit, bool setOn) const {
  if (bit < 0 || bit > 31) return v;
  return setOn ? v | (1u << bit) : v & ~(1u << bit);
}

void TosCanvas::tick(Tcanvas& canvas, int32_t x, int32_t y) {
  for (int32_t dy : {0, -1, 1}) {
    const TPoint pts[3] = {{x, y + envOf(*this).gp(7) + dy},
                           {x + envOf(*this).gp(2), y + envOf(*this).gp(9) + dy},
                           {x + envOf(*this).gp(7), y + envOf(*this).gp(1) + dy}};
    canvas.Polyline(pts, 3);
  }
}

TRect TosCanvas::tick(Tcanvas& canvas, const TRect& box) {
  canvas.Pen.Color = canvas.Font.Color;
  canvas.Pen.Width = 2;
  const int32_t s = envOf(*this).gp(4);
  const int32_t cx = box.right - (box.bottom - box.top) / 2, cy = (box.top + box.bottom) / 2;
  const int32_t t = (2 * s) / 3;
  const TPoint pts[3] = {{cx - s, cy}, {cx - s + t, cy + s}, {cx + s, cy - s}};
  canvas.Polyline(pts, 3);
  canvas.Pen.Width = 1;
  return {cx - t, cy - s - 2, cx + s + 2, cy + s + 2};
}

void TosCanvas::anchor(Tcanvas& canvas, int32_t x, int32_t y) const {
  line(canvas, x, y - 8, x, y + 10);
  const TPoint arms[5] = {
      {x - 7, y + 5}, {x - 5, y + 7}, {x, y + 8}, {x + 5, y + 7}, {x + 8, y + 5}};
  canvas.Polyline(arms, 5);
  line(canvas, x - 6, y - 4, x + 6, y - 4);
  line(canvas, x - 1, y - 8, x + 2, y - 8);
}

TRect TosCanvas::drawCloseCross(Tcanvas& canvas, const TRect& box, int32_t semiwidth) {
  canvas.Pen.Color = canvas.Font.Color;
  canvas.Pen.Width = 2;
  const int32_t s = envOf(*this).gp(semiwidth);
  const int32_t cx = box.right - (box.bottom - box.top) / 2, cy = (box.top + box.bottom) / 2;
  line(canvas, cx - s, cy - s, cx + s, cy + s);
  line(canvas, cx - s, cy + s, cx + s, cy - s);
  canvas.Pen.Width = 1;
  return {cx - s - 2, cy - s - 2, cx + s + 2, cy + s + 2};
}

void TosCanvas::drawHatch(Tcanvas& canvas, const TRect& box, int32_t hatch, int32_t gap) const {
  const bool diagonal = hatch >= f_lefthatch && hatch <= f_DiagCrossHatch;
  const int32_t s = diagonal ? int32_t(std::nearbyint(gap * std::sqrt(2.0))) : gap;
  if (s <= 0) return;
  const int32_t H = box.bottom - box.top;
  if (diagonal) {
    for (int32_t d = s * ((box.left - H) / s + 1); d < box.right; d += s) {
      if (hatch == f_righthatch || hatch == f_DiagCrossHatch)
        line(canvas, d, box.bottom, d + H, box.top);
      if (hatch == f_lefthatch || hatch == f_DiagCrossHatch)
        line(canvas, d, box.top, d + H, box.bottom);
    }
    return;
  }
  if (hatch == f_verticalHatch || hatch == f_crosshatch)
    for (int32_t x = s * (box.left / s + 1); x < box.right; x += s)
      line(canvas, x, box.top, x, box.bottom);
  if (hatch == f_horizontalHatch || hatch == f_crosshatch)
    for (int32_t y = s * (box.top / s + 1); y < box.bottom; y += s)
      line(canvas, box.left, y, box.right, y);
}

void TosCanvas::NullFill(Tcanvas& canvas, const TRect& box, int32_t colour,
                         int32_t backColour) const {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = backColour;
  canvas.FillRect(box);
  canvas.Brush.Style = bsCross;
  canvas.Brush.Color = colour;
  if (Tdc* dc = canvas.Handle()) {
    const int32_t mode = dc->SetBkMode(TRANSPARENT);
    canvas.FillRect(box);
    dc->SetBkMode(mode);
  }
  canvas.Brush.Style = bsSolid;
}

void TosCanvas::NullFill(Tcanvas& canvas, const TRect& box) const {
  NullFill(canvas, box, 16773345, 16775920);
}

void TosCanvas::PaleFill(Tcanvas& canvas, const TRect& box) const {
  NullFill(canvas, box, 16119285, kCanvasWhite);
}

void TosCanvas::drawPage(Tcanvas& canvas, const TRect& viewbox, const TRect& page) const {
  NullFill(canvas, viewbox, envOf(*this).FadeColour(kShadow, kCanvasWhite, 75),
           envOf(*this).FadeColour(kShadow, kCanvasWhite, 80));
  TRect t{page.left + 16, page.top + 16, page.right + 16, page.bottom + 16};
  for (int32_t i = 0; i <= 7; ++i) {
    NullFill(canvas, t, envOf(*this).FadeColour(kShadow, kCanvasWhite, 70 - 2 * i),
             envOf(*this).FadeColour(kShadow, kCanvasWhite, 76 - 2 * i));
    t.right -= 2;
    t.bottom -= 2;
  }
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = kCanvasWhite;
  canvas.FillRect(page);
}

void TosCanvas::textOutMultiline(Tcanvas& canvas, int32_t x, int32_t y,
                                 const std::string& s) const {
  const int32_t step = std::abs(canvas.Font.Height);
  std::string lineText;
  for (char c : s) {
    if (c == '\r' || c == '|') {
      if (!lineText.empty()) textOut(canvas, x, y, lineText);
      lineText.clear();
      y += step;
    } else {
      lineText += c;
    }
  }
  if (!lineText.empty()) textOut(canvas, x, y, lineText);
}

int32_t TosCanvas::TextWidthBracket(Tcanvas& canvas, const std::string& value,
                                    const std::string& bracketvalue) const {
  int32_t w = canvas.TextWidth(value);
  if (!bracketvalue.empty()) w += canvas.TextWidth("  [" + bracketvalue + "]");
  return w;
}

void TosCanvas::TextOutBracket(Tcanvas& canvas, int32_t x, int32_t y, const std::string& value,
                               const std::string& bracketvalue) const {
  if (bracketvalue.empty()) {
    canvas.TextOut(x, y, value);
    return;
  }
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  const uint32_t previous = dc->SetTextAlign((dc->GetTextAlign() & ~uint32_t(TA_CENTER)) | TA_LEFT);
  const TColor colour = canvas.Font.Color;
  const int32_t w1 = canvas.TextWidth(value + "  ["), w2 = canvas.TextWidth(bracketvalue),
                w3 = canvas.TextWidth("]");
  if ((previous & TA_CENTER) == TA_CENTER) x -= int32_t(std::nearbyint((w1 + w2 + w3) / 2.0));
  canvas.TextOut(x, y, value + "  [");
  canvas.Font.Color = kBlue;
  canvas.TextOut(x + w1, y, bracketvalue);
  canvas.Font.Color = colour;
  canvas.TextOut(x + w1 + w2, y, "]");
  dc->SetTextAlign(previous);
}

void TosCanvas::polyline(Tdc& dc, const std::vector<TPoint>& a,
                         const std::vector<int32_t>& polys) const {
  if (a.empty()) return;
  if (polys.size() > 1) {
    std::vector<uint32_t> counts;
    if (!partsFit(a, polys)) return;
    for (int32_t n : polys) counts.push_back(uint32_t(n));
    dc.PolyPolyline(a.data(), counts.data(), int32_t(counts.size()));
    return;
  }
  dc.Polyline(a.data(), int32_t(a.size()));
}

void TosCanvas::polygon(Tdc& dc, const std::vector<TPoint>& a,
                        const std::vector<int32_t>& polys) const {
  if (a.empty()) return;
  if (polys.size() > 1) {
    if (partsFit(a, polys)) dc.PolyPolygon(a.data(), polys.data(), int32_t(polys.size()));
    return;
  }
  dc.Polygon(a.data(), int32_t(a.size()));
}

void TosCanvas::polyline(Tcanvas& canvas, const std::vector<TPoint>& a,
                         const std::vector<int32_t>& polys) const {
  canvas.applyPen();
  if (Tdc* dc = canvas.Handle()) polyline(*dc, a, polys);
}

void TosCanvas::polygon(Tcanvas& canvas, const std::vector<TPoint>& a,
                        const std::vector<int32_t>& polys) const {
  canvas.applyPen();
  canvas.applyBrush();
  if (Tdc* dc = canvas.Handle()) polygon(*dc, a, polys);
}

Tpen TosCanvas::dottedpen(int32_t colour) const {
  return Tpen{PS_COSMETIC | PS_ALTERNATE, 1, TColorRef(colour), {}};
}

Tpen TosCanvas::dottedpen(int32_t colour, int32_t width, int32_t gap) const {
  return dashpen(colour, width, width, gap);
}

Tpen TosCanvas::dottedpensparse(int32_t colour, int32_t gap) const {
  return dottedpen(colour, 1, gap);
}

Tpen TosCanvas::dashpen(int32_t colour, int32_t width, int32_t dash, int32_t gap) const {
  return Tpen{PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT,
              width,
              TColorRef(colour),
              {uint32_t(std::max(dash, 1)), uint32_t(std::max(gap, 0))}};
}

Tpen TosCanvas::dashDotPen(int32_t colour, int32_t width, int32_t dash, int32_t dot,
                           int32_t gap) const {
  const uint32_t g = uint32_t(std::max(gap, 0));
  return Tpen{PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT,
              width,
              TColorRef(colour),
              {uint32_t(std::max(dash, 1)), g, uint32_t(std::max(dot, 1)), g}};
}

Tpen TosCanvas::solidpen(int32_t colour) const {
  return Tpen{PS_COSMETIC | PS_SOLID, 1, TColorRef(colour), {}};
}

Tpen TosCanvas::solidpen(int32_t colour, int32_t width) const {
  return Tpen{
      PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, width, TColorRef(colour), {}};
}

Tpen TosCanvas::solidpenSquare(int32_t colour, int32_t width) const {
  return Tpen{PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, width, TColorRef(colour), {}};
}

void TosCanvas::dotBox(Tcanvas& canvas, int32_t colour, const TRect& box) const {
  const std::optional<Tpen> previous = canvas.Pen.Handle;
  canvas.Pen.Handle = dottedpen(colour);
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(box);
  canvas.Pen.Handle = previous;
  canvas.Brush.Style = bsSolid;
}

void TosCanvas::Ellipse(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int32_t b = std::max(canvas.Pen.Width, 1), i = b / 2;
  const int32_t w = x2 + b - x1 + 1, h = y2 + b - y1 + 1;
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  if (!envOf(*this).ebm) envOf(*this).ebm = std::make_unique<TdibSection>();
  if (!envOf(*this).ebm->create(2 * w, 2 * h, 24)) return;
  Tcanvas e(envOf(*this).ebm.get());
  e.Handle()->SetStretchBltMode(COLORONCOLOR);
  e.Handle()->StretchBlt(0, 0, 2 * w, 2 * h, dc, x1 - i, y1 - i, x2 + i + 1 - (x1 - i),
                         y2 + i + 1 - (y1 - i), SRCCOPY);
  e.Brush = canvas.Brush;
  e.Pen = canvas.Pen;
  e.Pen.Width = 2 * b;
  if (e.Pen.Handle) e.Pen.Handle->width = 2 * b;
  e.Ellipse(b, b, 2 * w - b, 2 * h - b);
  const int32_t mode = dc->SetStretchBltMode(HALFTONE);
  dc->StretchBlt(x1 - i, y1 - i, w, h, e.Handle(), 0, 0, 2 * w, 2 * h, SRCCOPY);
  dc->SetStretchBltMode(mode);
}

// The country comes from the first of LC_ALL, LC_ADDRESS, LC_CTYPE and LANG
// that is set. The C and POSIX locales (and none set at all) state no
// preference and count as the program's home market, the United Kingdom.
bool TosCanvas::isUK() const {
  const char* names[] = {"LC_ALL", "LC_ADDRESS", "LC_CTYPE", "LANG"};
  std::string id;
  for (const char* n : names) {
    const char* v = getenv(n);
    if (v && *v) {
      id = v;
      break;
    }
  }
  id = id.substr(0, id.find_first_of(".@"));
  if (id.empty() || id == "C" || id == "POSIX") return true;
  icu::UnicodeString country;
  icu::Locale(id.c_str()).getDisplayCountry(icu::Locale::getEnglish(), country);
  std::string name;
  country.toUTF8String(name);
  if (name.size() > 128) name.resize(128);
  asciiLowerInPlace(name);
  return name == "united kingdom";
}

// ---------------------------------------------------------------------------
// Polygons with opacity, fold arrows, the mini scale bar, text and partial draws.

void TosCanvas::polygon(Tcanvas& canvas, const std::vector<TPoint>& a,
                        const std::vector<int32_t>& polys, int32_t opacity) const {
  const TRect screen = platform::primaryDisplay().BoundsRect;
  polygon(canvas, TRect{0, 0, screen.width(), screen.height()}, a, polys, opacity);
}

void TosCanvas::polygon(Tcanvas& canvas, const TRect& cliprect, const std::vector<TPoint>& a,
                        const std::vector<int32_t>& polys, int32_t opacity) const {
  if (opacity >= 100) {
    polygon(canvas, a, polys);
    return;
  }
  Tdc* dc = canvas.Handle();
  if (!dc || a.empty() || (polys.size() > 1 && !partsFit(a, polys))) return;
  TRect bb{a[0].x, a[0].y, a[0].x + 1, a[0].y + 1};
  for (const TPoint& p : a) {
    bb.left = std::min(bb.left, p.x);
    bb.top = std::min(bb.top, p.y);
    bb.right = std::max(bb.right, p.x + 1);
    bb.bottom = std::max(bb.bottom, p.y + 1);
  }
  bb = {std::max(bb.left, cliprect.left), std::max(bb.top, cliprect.top),
        std::min(bb.right, cliprect.right), std::min(bb.bottom, cliprect.bottom)};
  if (opacity > 0 && !bb.isEmpty() && int64_t(bb.width()) * bb.height() <= kMaxTintPixels) {
    // The area is copied, the polygon filled on the copy and the copy blended
    // back at the opacity: pixels outside the polygon blend with themselves.
    const int32_t w = bb.width(), h = bb.height();
    TdibSection scratch(w, h, 32);
    if (scratch.ok()) {
      Tcanvas tc(&scratch);
      Tdc& sdc = *tc.Handle();
      sdc.BitBlt(0, 0, w, h, dc, bb.left, bb.top, SRCCOPY);
      std::vector<TPoint> shifted(a);
      for (TPoint& p : shifted) p = {p.x - bb.left, p.y - bb.top};
      tc.Pen.Style = psClear;
      tc.Brush.Color = canvas.Brush.Color;
      tc.Brush.Style = bsSolid;
      tc.applyPen();
      tc.applyBrush();
      sdc.SetPolyFillMode(dc->GetPolyFillMode());
      polygon(sdc, shifted, polys);
      TblendFunction bf;
      bf.SourceConstantAlpha = uint8_t(std::nearbyint(opacity * 255.0 / 100.0));
      dc->AlphaBlend(bb.left, bb.top, w, h, &sdc, 0, 0, w, h, bf);
    }
  }
  canvas.applyPen();
  polyline(*dc, a, polys.size() > 1 ? polys : std::vector<int32_t>{});
}

namespace {
TRect foldArrow(Tos& o, Tcanvas& canvas, const TRect& box, uint32_t code) {
  const std::string keepName = canvas.Font.Name;
  canvas.Font.Name = "Arial";
  Tdc* dc = canvas.Handle();
  const uint32_t keepAlign = dc ? dc->SetTextAlign(TA_CENTER) : 0;
  canvas.Font.SetSize(o.fontsize(7.0));
  baseText(canvas, box.right - o.gp(8), (box.top + box.bottom) / 2, utf8Of(code), true);
  canvas.Font.Name = keepName;
  if (dc) dc->SetTextAlign(keepAlign);
  TRect r = box;
  r.left = box.right - o.gp(16);
  return r;
}
} // namespace

TRect TosCanvas::drawRightArrow(Tcanvas& canvas, const TRect& box, bool open) {
  return foldArrow(envOf(*this), canvas, box, open ? 0x25C4 : 0x25BA);
}

TRect TosCanvas::drawDownArrow(Tcanvas& canvas, const TRect& box, bool open) {
  return foldArrow(envOf(*this), canvas, box, open ? 0x25B2 : 0x25BC);
}

std::string TosCanvas::miniScaleText(double grid, bool isLL) const {
  if (isLL) return envOf(*this).DoubleToString(grid, grid < 0.01 ? 6 : 3) + "\u00B0";
  if (grid >= 2000) return envOf(*this).DoubleToString(grid / 1000, 2) + "km";
  return envOf(*this).DoubleToString(grid, 2) + "m";
}

int32_t TosCanvas::DrawMiniScaleBar(Tcanvas& canvas, int32_t x, int32_t y, int32_t maxwidth,
                                    double scale, bool isLL) {
  const double p = envOf(*this).getppmm();
  if (!(p > 0) || !(scale > 0) || maxwidth <= 0 || !units) return 0;
  int32_t n = 0;
  const double grid = units->appropriateGrid(scale, maxwidth / p, n);
  if (!(grid > 0)) return 0;
  const double w64 = std::nearbyint(grid / (scale / (p * 1000)));
  if (!(w64 >= 0 && w64 < 1e6)) return 0;
  const int32_t w = int32_t(w64);
  canvas.Pen.Width = 1;
  const TPoint bar[4] = {{x, y - 7}, {x, y}, {x + w, y}, {x + w, y - 7}};
  canvas.Polyline(bar, 4);
  for (int32_t i = 1; i < n; ++i) {
    const int32_t xi = x + int32_t(std::nearbyint(double(w) / n * i));
    line(canvas, xi, y, xi, n == 10 && i == 5 ? y - 6 : y - 4);
  }
  canvas.Font.Name = envOf(*this).fontname();
  canvas.Font.SetSize(envOf(*this).fontsize(8.0));
  canvas.Font.Style = 0;
  canvas.Font.Color = canvas.Pen.Color;
  if (Tdc* dc = canvas.Handle()) dc->SetTextAlign(TA_CENTER);
  baseText(canvas, x, y - 9, "0", false);
  baseText(canvas, x + w, y - 9, miniScaleText(grid, isLL), false);
  return w;
}

void TosCanvas::setTextHeight(Tcanvas& canvas, int32_t h) const {
  const std::string& n = canvas.Font.Name;
  double f = 1.0;
  if (n == "Arial")
    f = 1.1;
  else if (n == "Times New Roman")
    f = 1.18;
  else if (n == "Webdings" || n == "Wingdings" || n == "Webdings Regular" ||
           n == "Wingdings Regular")
    f = 1.06;
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  canvas.Font.Height = -1000;
  canvas.applyFont();
  TtextMetric tm;
  if (!dc->GetTextMetrics(tm)) return;
  const int32_t k = tm.tmAscent - tm.tmInternalLeading;
  if (k <= 0) return;
  canvas.Font.Height = -int32_t(std::nearbyint(h * 1000.0 / k * f));
}

void TosCanvas::textOut(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s) const {
  Tdc* dc = canvas.Handle();
  if (!dc || s.empty()) return;
  canvas.applyFont();
  dc->TextOut(x, y, s);
}

void TosCanvas::CharOut(Tcanvas& canvas, int32_t x, int32_t y, uint32_t code) const {
  CharOut(canvas, "Arial", x, y, code);
}

void TosCanvas::CharOut(Tcanvas& canvas, const std::string& fontname, int32_t x, int32_t y,
                        uint32_t code) const {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  const std::string keep = canvas.Font.Name;
  canvas.Font.Name = fontname;
  canvas.applyFont();
  dc->SetBkMode(TRANSPARENT);
  dc->TextOut(x, y, utf8Of(code));
  canvas.Font.Name = keep;
}

void TosCanvas::partialDraw(Tbitmap* bm) {
  if (!onPartialDraw || !bm) return;
  if (r_log::tickCount() - envOf(*this).drawCnt > 500) {
    onPartialDraw(bm);
    envOf(*this).drawCnt = r_log::tickCount();
  }
}

} // namespace korvane
