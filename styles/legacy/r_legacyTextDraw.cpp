// The legacy text drawer.
#include "styles/legacy/r_legacyTextDraw.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_osExists.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "geometry/r_Geom.h"
#include "graphics/r_Font.h"
#include "graphics/r_blend.h"
#include "graphics/r_blendOps.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"

namespace korvane::r_style {

namespace {

constexpr double legacyTextDrawPi = 3.14159265358979323846;
// Texts taller than this are drawn at this height.
constexpr double legacyTextDrawMaxHeight = 4096;

int32_t legacyTextDrawFade(int32_t colour, int32_t tint) {
  if (colour < 0 || tint >= 100) return colour;
  return osBlend().FadeColour(0xFFFFFF, colour, tint);
}

int32_t legacyTextDrawRound(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::lround(std::clamp(v, -1e8, 1e8)));
}

// The characters of a UTF-8 text, one text each.
std::vector<std::string> legacyTextDrawChars(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    size_t n = 1;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0xF0)
      n = 4;
    else if (c >= 0xE0)
      n = 3;
    else if (c >= 0xC0)
      n = 2;
    n = std::min(n, s.size() - i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

bool legacyTextDrawIntersect(const TRect& a, const TRect& b, TRect& out) {
  out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  return out.right > out.left && out.bottom > out.top;
}

} // namespace

TtextDraw::TtextDraw() : fblend(std::make_unique<Tblend>()), temp(std::make_unique<TdibSection>()) {
  if (osExists()) font = osScreen().fontname();
}

TtextDraw::~TtextDraw() = default;

void TtextDraw::clear() {
  const TstyleMan& m = styleman();
  font = m.defFontName;
  bold = italic = outline = underline = false;
  colour = 0;
  opacity = 100;
  outlinecolour = 0;
  outlinewidth = 3;
  height = m.defFontSize;
  percentsize = 100;
}

void TtextDraw::load(const TFontData* fd) {
  if (!fd) fd = styleman().defFont.get();
  font = fd->font;
  bold = fd->bold;
  italic = fd->italic;
  outline = fd->outline;
  underline = fd->underline;
  colour = legacyTextDrawFade(fd->colour, fd->tint);
  outlinecolour = legacyTextDrawFade(fd->outlinecolour, fd->outlinetint);
  opacity = fd->opacity;
  outlinewidth = fd->outlinewidth;
  height = fd->height * fd->percentSize / 100.0;
  percentsize = fd->percentSize;
  effect = fd->effect;
}

bool TtextDraw::Draw(Tcanvas& canvas, int32_t x, int32_t y, double TextHeight,
                     const std::string& value, const TRect* pbox) {
  return Draw(canvas, {TPoint{x, y}}, TextHeight, 0, 0, 0, value, nullptr, pbox, 0, false);
}

bool TtextDraw::Draw(Tcanvas& canvas, const std::vector<TPoint>& a, double TextHeight,
                     int32_t hjustify, int32_t vjustify, double rotation, const std::string& value,
                     const Tview* view, const TRect* pbox, double maxgap, bool justExtent) {
  (void)view;
  Tdc* dc = canvas.Handle();
  if (!dc || a.empty() || !fontman) return false;
  const TcanvasFont saved = canvas.Font;
  if (selected) {
    colour = 0x00FFFF;
    outlinecolour = 0;
    outlinePixelwidth = 1;
  }
  const double hd = TextHeight * percentsize / 100.0;
  fh =
      std::isfinite(hd) ? legacyTextDrawRound(std::min(std::fabs(hd), legacyTextDrawMaxHeight)) : 0;
  const bool result = fh >= 4;
  const std::vector<std::string> chars = legacyTextDrawChars(value);
  if (hjustify == 1000 && a.size() >= 2 && chars.size() > 1 && fh >= 4) {
    if (!isTextObject) opacity = 100;
    canvas.Font.Name = font.empty() ? std::string("Arial") : font;
    canvas.Font.Color = TColor(std::max(colour, 0));
    canvas.Font.Style =
        (bold ? fsBold : 0) | (italic ? fsItalic : 0) | (underline ? fsUnderline : 0);
    canvas.Font.Orientation = 0;
    canvas.Font.Height = fontman->fontHeight(canvas, fh);
    if (outline || outlinePixelwidth > 0) outline = true;
    fjustExtent = justExtent;
    fpbox = pbox;
    curved(canvas, a, vjustify, chars, maxgap);
    if (selected) outlinePixelwidth = 0;
    canvas.Font = saved;
    return result;
  }
  if (!beginStraight(canvas, a, rotation, hjustify, value)) return false;
  if (chars.size() == 1 && hjustify == 1000) hjustify = 1;
  if (hjustify >= 0 && hjustify <= 2 && maxgap != 0 && value.size() > 1)
    dc->SetTextCharacterExtra(legacyTextDrawRound(fh / 100.0 * maxgap));
  fjustExtent = justExtent;
  fpbox = pbox;
  const int32_t n = list && list->size() > 1 ? int32_t(list->size()) : 1;
  const double H = n == 1 ? fh : n * fh + std::lround(0.4 * fh * (n - 1));
  double B;
  if (vjustify >= 100 && vjustify < 500)
    B = std::round((vjustify - 100) / 100.0 * H);
  else if (vjustify >= 500 && vjustify < 900)
    B = std::round(((vjustify - 500) / 100.0 + 1) * H);
  else
    B = std::floor(H / 2);
  fblockOffset = 0;
  if (n == 1) {
    showLine(canvas, a[0].x, a[0].y, B, rotation, hjustify,
             list && list->size() == 1 ? list->front() : value);
  } else {
    for (const std::string& line : *list) {
      const int32_t w = canvas.TextWidth(line);
      int32_t o;
      if (multiLineJustify == 1)
        o = w / 2;
      else if (multiLineJustify == 2)
        o = -(w / 2);
      else
        o = hjustify == 0 ? w / 2 : hjustify == 2 ? w : 0;
      if (std::abs(o) > std::abs(fblockOffset)) fblockOffset = o;
    }
    TRect all{};
    bool first = true;
    for (int32_t k = 0; k < n; ++k) {
      showLine(canvas, a[0].x, a[0].y, B - (n - k - 1) * 1.4 * fh, rotation, hjustify,
               (*list)[size_t(k)]);
      if (first) {
        all = fextent;
        first = false;
      } else {
        all = {std::min(all.left, fextent.left), std::min(all.top, fextent.top),
               std::max(all.right, fextent.right), std::max(all.bottom, fextent.bottom)};
      }
    }
    fextent = all;
  }
  if (outline || selected) {
    canvas.Pen.Width = 1;
    outlinePixelwidth = 0;
    outline = false;
    canvas.Pen.Color = clBlack;
  }
  fblockOffset = 0;
  canvas.Font = saved;
  return result;
}

void TtextDraw::showLine(Tcanvas& canvas, int32_t x, int32_t y, double drop, double rotation,
                         int32_t hjustify, const std::string& s) {
  Tdc* dc = canvas.Handle();
  const int32_t w = canvas.TextWidth(s);
  int32_t xo;
  if (fblockOffset != 0)
    xo = fblockOffset + (multiLineJustify == 2 ? w : 0);
  else
    xo = hjustify == 0 ? w / 2 : hjustify == 2 ? w : 0;
  int32_t rx, ry;
  if (rotation == 0) {
    rx = x - xo;
    ry = y + legacyTextDrawRound(drop);
  } else {
    const double sr = std::sin(rotation), cr = std::cos(rotation);
    rx = x + legacyTextDrawRound(-drop * sr - xo * cr);
    ry = y - legacyTextDrawRound(-drop * cr + xo * sr);
    canvas.Font.Orientation = -legacyTextDrawRound(rotation * 1800 / legacyTextDrawPi);
  }
  const uint32_t oldAlign = dc->SetTextAlign(TA_BASELINE);
  dc->SetBkMode(TRANSPARENT);
  fextent = TRect{rx, ry, rx, ry};
  fontman->TextExtent(canvas, rx, ry, s, fextent, rotation);
  const bool special = (opacity > 0 && opacity < 100) || effect != 0;
  bool draw = !fjustExtent;
  TRect clip{};
  dc->GetClipBox(clip);
  if (special && draw) {
    TRect area = fextent;
    if (fpbox && !legacyTextDrawIntersect(area, *fpbox, area)) draw = false;
    if (draw) {
      const int32_t grow = effect != 0 ? std::abs(canvas.Font.Size()) / 2 : 0;
      area = {area.left - grow, area.top - grow, area.right + grow, area.bottom + grow};
      // The saved background covers only what the canvas shows.
      if (!legacyTextDrawIntersect(area, clip, t)) draw = false;
    }
    if (draw) {
      const int32_t tw = t.right - t.left, th = t.bottom - t.top;
      if (!temp->ok() || temp->width() < tw || temp->height() < th)
        temp->create(std::max(tw, temp->ok() ? temp->width() : 0),
                     std::max(th, temp->ok() ? temp->height() : 0), 24);
      Tdc tdc(temp.get());
      tdc.BitBlt(0, 0, tw, th, dc, t.left, t.top, SRCCOPY);
      if (effect != 0) {
        const int32_t fs = std::abs(canvas.Font.Size());
        const int32_t pen = effect == 1 || effect == 4   ? 0xFFFFFF
                            : effect == 2 || effect == 5 ? 0xC0C0C0
                                                         : 0;
        if (effect <= 3) {
          const int32_t b = legacyTextDrawRound(fs * 0.8);
          const int32_t nstrokes = std::clamp(b / 3, 3, 10);
          const double p = std::round(10 - (6.0 * nstrokes - 18) / 7);
          haloStrokes = nstrokes;
          for (int32_t i = 0; i < nstrokes; ++i) {
            strokeOutline(canvas, rx, ry, s,
                          std::max(1, legacyTextDrawRound(double(b) * (nstrokes - i) / nstrokes)),
                          pen);
            PercentBlend(*fblend, dc, t.left, t.top, tw, th, &tdc, 0, 0, tw, th, p);
          }
          PercentBlend(*fblend, dc, t.left, t.top, tw, th, &tdc, 0, 0, tw, th,
                       effect == 1   ? 15
                       : effect == 2 ? 50
                                     : 75);
        } else {
          const int32_t b = std::max(4, legacyTextDrawRound(fs * 0.25));
          strokeOutline(canvas, rx, ry, s, b + (b % 2), pen);
        }
      }
    }
  }
  if (draw) {
    // The text stands on what is under it: no background box.
    const TbrushStyle keepBrush = canvas.Brush.Style;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(rx, ry, s);
    canvas.Brush.Style = keepBrush;
    if (special && opacity < 100) {
      const int32_t tw = t.right - t.left, th = t.bottom - t.top;
      Tdc tdc(temp.get());
      PercentBlend(*fblend, dc, t.left, t.top, tw, th, &tdc, 0, 0, tw, th, 100 - opacity);
    }
    if (outline)
      strokeOutline(canvas, rx, ry, s,
                    outlinePixelwidth >= 1
                        ? outlinePixelwidth
                        : std::max(1, legacyTextDrawRound(outlinewidth * fh / 100)),
                    outlinecolour);
  }
  dc->SetTextAlign(oldAlign);
  canvas.Font.Orientation = 0;
}

void TtextDraw::curved(Tcanvas& canvas, const std::vector<TPoint>& a, int32_t vjustify,
                       const std::vector<std::string>& chars, double maxgap) {
  Tsinuous curve;
  curve.setXYi(a);
  const double T = curve.totalLength();
  if (!(T > 0) || !std::isfinite(T)) return;
  std::string all;
  for (const std::string& c : chars) all += c;
  const double w = canvas.TextWidth(all);
  const size_t n = chars.size();
  double g = n < 2 ? 0 : (T - w) / double(n - 1);
  if (maxgap > 0 && g / fh * 100 > maxgap) g = maxgap / 100 * fh;
  const int32_t i = fh / 2;
  const double yi = vjustify == 100 ? -i : vjustify == 500 ? i : 0;
  // The characters are placed centred on the curve; each is one line of
  // its own, turned with the curve, its halo over the background under it.
  fblockOffset = 0;
  placed.clear();
  TRect all_{};
  bool first = true;
  std::string before;
  for (size_t k = 0; k < n; ++k) {
    const std::string& ch = chars[k];
    const double dist = k == 0 ? 0 : canvas.TextWidth(before) + double(k) * g;
    before += ch;
    if (ch == " ") continue;
    const double cw = canvas.TextWidth(ch);
    const double u = std::min(1.0, (dist + cw / 2) / T);
    double x = 0, y = 0;
    curve.getXY(x, y, u);
    const double r = -curve.getDirection(u);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r)) continue;
    showLine(canvas, legacyTextDrawRound(x), legacyTextDrawRound(y), yi + fh / 2.0, r, 0, ch);
    placed.push_back(fextent);
    if (first) {
      all_ = fextent;
      first = false;
    } else {
      all_ = {std::min(all_.left, fextent.left), std::min(all_.top, fextent.top),
              std::max(all_.right, fextent.right), std::max(all_.bottom, fextent.bottom)};
    }
  }
  fextent = all_;
}

void TtextDraw::strokeOutline(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s,
                              int32_t width, int32_t colour) {
  Tdc* dc = canvas.Handle();
  canvas.Pen.Handle.reset();
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = std::min(width, 65536);
  canvas.Pen.Color = TColor(std::max(colour, 0));
  canvas.applyPen();
  canvas.applyFont();
  dc->BeginPath();
  dc->TextOut(x, y, s);
  dc->EndPath();
  dc->StrokePath();
}

void TtextDraw::shortLine(Tcanvas& canvas, const TPoint& p, double rotation, int32_t hjustify,
                          const std::string& s) {
  canvas.Pen.Handle.reset();
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = TColor(std::max(colour, 0));
  const double L = canvas.TextWidth(s) * double(std::max(fh, 0)) / 100;
  const double sr = std::sin(rotation), cr = std::cos(rotation);
  auto at = [&](double u) {
    return TPoint{p.x + legacyTextDrawRound(u * cr), p.y + legacyTextDrawRound(u * sr)};
  };
  TPoint from{}, to{};
  bool any = true;
  if (hjustify == 0)
    from = at(-std::round(L / 2)), to = at(std::round(L / 2));
  else if (hjustify == 1 || hjustify == 1000)
    from = at(0), to = at(std::round(L));
  else if (hjustify == 2)
    from = at(0), to = at(-std::round(L));
  else
    any = false;
  if (any) {
    canvas.MoveTo(from.x, from.y);
    canvas.LineTo(to.x, to.y);
  }
  const int32_t half = std::max(10, legacyTextDrawRound(L));
  fextent = {p.x - half, p.y - half, p.x + half, p.y + half};
}

bool TtextDraw::beginStraight(Tcanvas& canvas, const std::vector<TPoint>& a, double& rotation,
                              int32_t hjustify, const std::string& value) {
  if (a.size() >= 2) {
    const double dx = double(a[1].x) - a[0].x, dy = double(a[1].y) - a[0].y;
    // A repeated first point gives no direction: the rotation given stays.
    if (dx != 0 || dy != 0) rotation = std::atan2(dy, dx);
  }
  if (!std::isfinite(rotation)) rotation = 0;
  if (!isTextObject) opacity = 100;
  canvas.Font.Name = font.empty() ? std::string("Arial") : font;
  canvas.Font.Height = -100;
  canvas.Font.Orientation = 0;
  canvas.Font.Color = TColor(std::max(colour, 0));
  canvas.Font.Style = (bold ? fsBold : 0) | (italic ? fsItalic : 0) | (underline ? fsUnderline : 0);
  if (outline || outlinePixelwidth > 0) outline = true;
  if (fh < 4) {
    shortLine(canvas, a[0], rotation, hjustify, value);
    return false;
  }
  canvas.Font.Height = fontman->fontHeight(canvas, fh);
  canvas.Handle()->SetBkMode(TRANSPARENT);
  return true;
}

} // namespace korvane::r_style
