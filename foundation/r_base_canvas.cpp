// Canvas drawing routines of the environment object: hit tests and bits,
// check marks, close crosses, anchors, hatches, null fills, the page with its
// shadow, multi-line and bracketed text and multi-part point lists.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "foundation/r_base.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"

namespace korvane {

namespace {

constexpr int32_t kWhite = 16777215, kBlue = 16711680;
constexpr int32_t kShadow = 7890000;

void line(Tcanvas& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
}

} // namespace

bool Tos::PtInRect(const TRect& rect, int32_t x, int32_t y) const {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

int32_t Tos::boxHit(const TRect& t, int32_t x, int32_t y, int32_t margin) const {
  const TRect grown{t.left - margin, t.top - margin, t.right + margin, t.bottom + margin};
  if (!PtInRect(grown, x, y)) return boxhit_none;
  int32_t r = PtInRect(t, x, y) ? boxhit_inside : 0;
  if (x < t.left + margin) r += boxhit_left;
  if (y < t.top + margin) r += boxhit_top;
  if (x > t.right - margin) r += boxhit_right;
  if (y > t.bottom - margin) r += boxhit_bottom;
  return r;
}

uint32_t Tos::setBit(uint32_t v, int32_t bit, bool setOn) const {
  if (bit < 0 || bit > 31) return v;
  return setOn ? v | (1u << bit) : v & ~(1u << bit);
}

void Tos::tick(Tcanvas& canvas, int32_t x, int32_t y) {
  for (int32_t dy : {0, -1, 1}) {
    const TPoint pts[3] = {
        {x, y + gp(7) + dy}, {x + gp(2), y + gp(9) + dy}, {x + gp(7), y + gp(1) + dy}};
    canvas.Polyline(pts, 3);
  }
}

TRect Tos::tick(Tcanvas& canvas, const TRect& box) {
  canvas.Pen.Color = canvas.Font.Color;
  canvas.Pen.Width = 2;
  const int32_t s = gp(4);
  const int32_t cx = box.right - (box.bottom - box.top) / 2, cy = (box.top + box.bottom) / 2;
  const int32_t t = (2 * s) / 3;
  const TPoint pts[3] = {{cx - s, cy}, {cx - s + t, cy + s}, {cx + s, cy - s}};
  canvas.Polyline(pts, 3);
  canvas.Pen.Width = 1;
  return {cx - t, cy - s - 2, cx + s + 2, cy + s + 2};
}

void Tos::anchor(Tcanvas& canvas, int32_t x, int32_t y) const {
  line(canvas, x, y - 8, x, y + 10);
  const TPoint arms[5] = {
      {x - 7, y + 5}, {x - 5, y + 7}, {x, y + 8}, {x + 5, y + 7}, {x + 8, y + 5}};
  canvas.Polyline(arms, 5);
  line(canvas, x - 6, y - 4, x + 6, y - 4);
  line(canvas, x - 1, y - 8, x + 2, y - 8);
}

TRect Tos::drawCloseCross(Tcanvas& canvas, const TRect& box, int32_t semiwidth) {
  canvas.Pen.Color = canvas.Font.Color;
  canvas.Pen.Width = 2;
  const int32_t s = gp(semiwidth);
  const int32_t cx = box.right - (box.bottom - box.top) / 2, cy = (box.top + box.bottom) / 2;
  line(canvas, cx - s, cy - s, cx + s, cy + s);
  line(canvas, cx - s, cy + s, cx + s, cy - s);
  canvas.Pen.Width = 1;
  return {cx - s - 2, cy - s - 2, cx + s + 2, cy + s + 2};
}

void Tos::drawHatch(Tcanvas& canvas, const TRect& box, int32_t hatch, int32_t gap) const {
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

void Tos::NullFill(Tcanvas& canvas, const TRect& box, int32_t colour, int32_t backColour) const {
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

void Tos::NullFill(Tcanvas& canvas, const TRect& box) const {
  NullFill(canvas, box, 16773345, 16775920);
}

void Tos::PaleFill(Tcanvas& canvas, const TRect& box) const {
  NullFill(canvas, box, 16119285, kWhite);
}

void Tos::drawPage(Tcanvas& canvas, const TRect& viewbox, const TRect& page) const {
  NullFill(canvas, viewbox, FadeColour(kShadow, kWhite, 75), FadeColour(kShadow, kWhite, 80));
  TRect t{page.left + 16, page.top + 16, page.right + 16, page.bottom + 16};
  for (int32_t i = 0; i <= 7; ++i) {
    NullFill(canvas, t, FadeColour(kShadow, kWhite, 70 - 2 * i),
             FadeColour(kShadow, kWhite, 76 - 2 * i));
    t.right -= 2;
    t.bottom -= 2;
  }
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = kWhite;
  canvas.FillRect(page);
}

void Tos::textOutMultiline(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s) const {
  const int32_t step = std::abs(canvas.Font.Height);
  std::string lineText;
  for (char c : s) {
    if (c == '\r' || c == '|') {
      if (!lineText.empty()) canvas.TextOut(x, y, lineText);
      lineText.clear();
      y += step;
    } else {
      lineText += c;
    }
  }
  if (!lineText.empty()) canvas.TextOut(x, y, lineText);
}

int32_t Tos::TextWidthBracket(Tcanvas& canvas, const std::string& value,
                              const std::string& bracketvalue) const {
  int32_t w = canvas.TextWidth(value);
  if (!bracketvalue.empty()) w += canvas.TextWidth("  [" + bracketvalue + "]");
  return w;
}

void Tos::TextOutBracket(Tcanvas& canvas, int32_t x, int32_t y, const std::string& value,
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

void Tos::polyline(Tcanvas& canvas, const std::vector<TPoint>& a,
                   const std::vector<int32_t>& polys) const {
  if (a.empty()) return;
  if (polys.size() > 1) {
    std::vector<uint32_t> counts;
    size_t total = 0;
    for (int32_t n : polys) {
      if (n < 0) return;
      counts.push_back(uint32_t(n));
      total += size_t(n);
    }
    if (total > a.size()) return;
    canvas.applyPen();
    if (Tdc* dc = canvas.Handle())
      dc->PolyPolyline(a.data(), counts.data(), int32_t(counts.size()));
    return;
  }
  canvas.Polyline(a.data(), int32_t(a.size()));
}

void Tos::polygon(Tcanvas& canvas, const std::vector<TPoint>& a,
                  const std::vector<int32_t>& polys) const {
  if (a.empty()) return;
  if (polys.size() > 1) {
    size_t total = 0;
    for (int32_t n : polys) {
      if (n < 0) return;
      total += size_t(n);
    }
    if (total > a.size()) return;
    canvas.applyPen();
    canvas.applyBrush();
    if (Tdc* dc = canvas.Handle()) dc->PolyPolygon(a.data(), polys.data(), int32_t(polys.size()));
    return;
  }
  canvas.Polygon(a.data(), int32_t(a.size()));
}

Tpen Tos::dottedpen(int32_t colour) const {
  return Tpen{PS_COSMETIC | PS_ALTERNATE, 1, TColorRef(colour), {}};
}

Tpen Tos::dottedpen(int32_t colour, int32_t width, int32_t gap) const {
  return dashpen(colour, width, width, gap);
}

Tpen Tos::dottedpensparse(int32_t colour, int32_t gap) const {
  return dottedpen(colour, 1, gap);
}

Tpen Tos::dashpen(int32_t colour, int32_t width, int32_t dash, int32_t gap) const {
  return Tpen{PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT,
              width,
              TColorRef(colour),
              {uint32_t(std::max(dash, 1)), uint32_t(std::max(gap, 0))}};
}

Tpen Tos::dashDotPen(int32_t colour, int32_t width, int32_t dash, int32_t dot, int32_t gap) const {
  const uint32_t g = uint32_t(std::max(gap, 0));
  return Tpen{PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT,
              width,
              TColorRef(colour),
              {uint32_t(std::max(dash, 1)), g, uint32_t(std::max(dot, 1)), g}};
}

Tpen Tos::solidpen(int32_t colour) const {
  return Tpen{PS_COSMETIC | PS_SOLID, 1, TColorRef(colour), {}};
}

Tpen Tos::solidpen(int32_t colour, int32_t width) const {
  return Tpen{
      PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, width, TColorRef(colour), {}};
}

Tpen Tos::solidpenSquare(int32_t colour, int32_t width) const {
  return Tpen{PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, width, TColorRef(colour), {}};
}

void Tos::dotBox(Tcanvas& canvas, int32_t colour, const TRect& box) const {
  const std::optional<Tpen> previous = canvas.Pen.Handle;
  canvas.Pen.Handle = dottedpen(colour);
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(box);
  canvas.Pen.Handle = previous;
  canvas.Brush.Style = bsSolid;
}

void Tos::Ellipse(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int32_t b = std::max(canvas.Pen.Width, 1), i = b / 2;
  const int32_t w = x2 + b - x1 + 1, h = y2 + b - y1 + 1;
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  if (!ebm) ebm = std::make_unique<TdibSection>();
  if (!ebm->create(2 * w, 2 * h, 24)) return;
  Tcanvas e(ebm.get());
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

bool Tos::isUK() const {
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
  if (id.empty() || id == "C" || id == "POSIX") return false;
  icu::UnicodeString country;
  icu::Locale(id.c_str()).getDisplayCountry(icu::Locale::getEnglish(), country);
  std::string name;
  country.toUTF8String(name);
  if (name.size() > 128) name.resize(128);
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name == "united kingdom";
}

} // namespace korvane
