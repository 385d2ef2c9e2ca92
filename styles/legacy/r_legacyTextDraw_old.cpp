// The legacy text drawer's earlier routine, Draw_old: the text in passes,
// each outlined in red, the blended area in yellow.
#include <algorithm>
#include <cmath>

#include "geometry/r_Geom.h"
#include "graphics/r_Font.h"
#include "graphics/r_blend.h"
#include "graphics/r_blendOps.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/font.h"
#include "styles/legacy/r_legacyTextDraw.h"

namespace korvane::r_style {

namespace {

constexpr double legacyTextOldPi = 3.14159265358979323846;
// Texts taller than this are drawn at this height.
constexpr double legacyTextOldMaxHeight = 4096;
constexpr int32_t legacyTextOldRed = 0x0000FF, legacyTextOldYellow = 0x00FFFF;

int32_t legacyTextOldRound(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::lround(std::clamp(v, -1e8, 1e8)));
}

// The number of UTF-8 characters of a text.
size_t legacyTextOldLength(const std::string& s) {
  size_t n = 0;
  for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// A 1-pixel rectangle outline in a colour; the brush is left clear.
void legacyTextOldFrame(Tcanvas& canvas, const TRect& r, int32_t colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  canvas.Pen.Handle.reset();
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 1;
  canvas.Pen.Color = TColor(colour);
  const TbrushStyle keep = canvas.Brush.Style;
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(r);
  canvas.Brush.Style = keep;
}

bool legacyTextOldIntersect(const TRect& a, const TRect& b, TRect& out) {
  out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  return out.right > out.left && out.bottom > out.top;
}

} // namespace

bool TtextDraw::Draw_old(Tcanvas& canvas, const std::vector<TPoint>& a, double TextHeight,
                         int32_t hjustify, int32_t vjustify, double rotation,
                         const std::string& value, const Tview* view, const TRect* pbox,
                         double maxgap, bool justExtent) {
  Tdc* dc = canvas.Handle();
  if (!dc || a.empty() || !fontman) return false;
  pass = 0;
  strWidth = 0;
  if (selected) {
    colour = 0x00FFFF;
    outlinecolour = 0;
    outlinePixelwidth = 1;
  }
  fh = std::isfinite(TextHeight)
           ? legacyTextOldRound(std::min(std::fabs(TextHeight), legacyTextOldMaxHeight))
           : 0;
  const bool result = fh >= 4;
  const size_t nchars = legacyTextOldLength(value);
  if (hjustify == 1000 && a.size() >= 2 && nchars > 1 && result) {
    oldCurved(canvas, a, TextHeight, vjustify, value, view, pbox, justExtent);
    return result;
  }
  const TcanvasFont saved = canvas.Font;
  if (!beginStraight(canvas, a, rotation, hjustify, value)) return false;
  if (nchars == 1 && hjustify == 1000) hjustify = 1;
  if (hjustify >= 0 && hjustify <= 2 && maxgap != 0 && nchars > 1)
    dc->SetTextCharacterExtra(legacyTextOldRound(fh / 100.0 * maxgap));

  // The lines, each with its reference point, from the block's layout.
  std::vector<std::string> lines;
  if (list && list->size() > 1)
    lines = *list;
  else
    lines.push_back(list && list->size() == 1 ? list->front() : value);
  const int32_t n = int32_t(lines.size());
  const double H = n == 1 ? fh : n * fh + std::lround(0.4 * fh * (n - 1));
  double B;
  if (vjustify >= 100 && vjustify < 500)
    B = std::round((vjustify - 100) / 100.0 * H);
  else if (vjustify >= 500 && vjustify < 900)
    B = std::round(((vjustify - 500) / 100.0 + 1) * H);
  else
    B = std::floor(H / 2);
  std::vector<int32_t> widths;
  int32_t blockOffset = 0;
  for (const std::string& line : lines) {
    const int32_t w = canvas.TextWidth(line);
    widths.push_back(w);
    strWidth = std::max(strWidth, w);
    if (n == 1) continue;
    int32_t o;
    if (multiLineJustify == 1)
      o = w / 2;
    else if (multiLineJustify == 2)
      o = -(w / 2);
    else
      o = hjustify == 0 ? w / 2 : hjustify == 2 ? w : 0;
    if (std::abs(o) > std::abs(blockOffset)) blockOffset = o;
  }
  const double sr = rotation == 0 ? 0 : std::sin(rotation);
  const double cr = rotation == 0 ? 1 : std::cos(rotation);
  if (rotation != 0)
    canvas.Font.Orientation = -legacyTextOldRound(rotation * 1800 / legacyTextOldPi);
  canvas.applyFont();
  TtextMetric tm;
  if (!dc->GetTextMetrics(tm)) tm.tmAscent = fh, tm.tmDescent = 0;
  std::vector<TPoint> ref(static_cast<size_t>(n));
  double umin = 0, umax = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t w = widths[size_t(k)];
    int32_t xo;
    if (blockOffset != 0)
      xo = blockOffset + (multiLineJustify == 2 ? w : 0);
    else
      xo = hjustify == 0 ? w / 2 : hjustify == 2 ? w : 0;
    const double D = B - (n - k - 1) * 1.4 * fh;
    ref[size_t(k)] = {a[0].x + legacyTextOldRound(-D * sr - xo * cr),
                      a[0].y - legacyTextOldRound(-D * cr + xo * sr)};
    umin = k == 0 ? -xo : std::min(umin, double(-xo));
    umax = k == 0 ? w - xo : std::max(umax, double(w - xo));
  }
  // The extent: the four corners of the block, turned with the text.
  const double vtop = B - (n - 1) * 1.4 * fh - tm.tmAscent, vbottom = B + tm.tmDescent;
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  for (const double u : {umin, umax})
    for (const double v : {vtop, vbottom}) {
      const double x = a[0].x + u * cr - v * sr, y = a[0].y + u * sr + v * cr;
      xmin = std::min(xmin, x), xmax = std::max(xmax, x);
      ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
  fextent = {legacyTextOldRound(std::floor(xmin)), legacyTextOldRound(std::floor(ymin)),
             legacyTextOldRound(std::ceil(xmax)), legacyTextOldRound(std::ceil(ymax))};

  const uint32_t oldAlign = dc->SetTextAlign(TA_BASELINE);
  const int32_t outlineWidth = outlinePixelwidth >= 1
                                   ? outlinePixelwidth
                                   : std::max(1, legacyTextOldRound(outlinewidth * fh / 100));
  auto drawText = [&] {
    const TbrushStyle keep = canvas.Brush.Style;
    canvas.Brush.Style = bsClear;
    canvas.applyFont();
    for (int32_t k = 0; k < n; ++k)
      canvas.TextOut(ref[size_t(k)].x, ref[size_t(k)].y, lines[size_t(k)]);
    canvas.Brush.Style = keep;
  };
  auto strokeText = [&](int32_t width, int32_t pen) {
    for (int32_t k = 0; k < n; ++k)
      strokeOutline(canvas, ref[size_t(k)].x, ref[size_t(k)].y, lines[size_t(k)], width, pen);
  };
  const bool translucent = opacity > 0 && opacity < 100;
  const bool blended = (translucent && pbox) || effect != 0;

  // Pass 1: measures, or draws the text that needs no background.
  pass = 1;
  if (!justExtent) {
    if (!blended) {
      drawText();
      if (outline) strokeText(outlineWidth, outlinecolour);
    }
    legacyTextOldFrame(canvas, fextent, legacyTextOldRed);
  }
  // Pass 2: the background saved, the effect and the text drawn, the
  // background blended back.
  bool drawn2 = false;
  if (!justExtent && blended) {
    pass = 2;
    TRect area = fextent;
    bool draw = !pbox || legacyTextOldIntersect(area, *pbox, area);
    if (draw) {
      const int32_t grow = effect != 0 ? std::abs(canvas.Font.Size()) / 2 : 0;
      area = {area.left - grow, area.top - grow, area.right + grow, area.bottom + grow};
      TRect clip{};
      dc->GetClipBox(clip);
      // The saved background covers only what the canvas shows.
      draw = legacyTextOldIntersect(area, clip, t);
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
          const int32_t b = legacyTextOldRound(fs * 0.8);
          const int32_t nstrokes = std::clamp(b / 3, 3, 10);
          const double p = std::round(40 - (15.0 * nstrokes - 45) / 7);
          haloStrokes = nstrokes;
          for (int32_t i = 0; i < nstrokes; ++i) {
            strokeText(std::max(1, legacyTextOldRound(double(b) * (nstrokes - i) / nstrokes)), pen);
            PercentBlend(*fblend, dc, t.left, t.top, tw, th, &tdc, 0, 0, tw, th, p);
          }
          PercentBlend(*fblend, dc, t.left, t.top, tw, th, &tdc, 0, 0, tw, th,
                       effect == 1   ? 20
                       : effect == 2 ? 50
                                     : 35);
        } else {
          const int32_t b = std::max(4, legacyTextOldRound(fs * 0.25));
          strokeText(b + (b % 2), pen);
        }
        canvas.Pen.Width = 1;
      }
      drawText();
      if (translucent)
        PercentBlend(*fblend, dc, t.left, t.top, tw, th, &tdc, 0, 0, tw, th, 100 - opacity);
      if (outline && !translucent) strokeText(outlineWidth, outlinecolour);
      drawn2 = true;
    }
    legacyTextOldFrame(canvas, fextent, legacyTextOldRed);
    if (drawn2) legacyTextOldFrame(canvas, t, legacyTextOldYellow);
  }
  // Pass 3: the outline of translucent text, over the blend.
  if (drawn2 && translucent && outline) {
    pass = 3;
    strokeText(outlineWidth, outlinecolour);
    legacyTextOldFrame(canvas, fextent, legacyTextOldRed);
  }
  dc->SetTextAlign(oldAlign);
  if (outline || selected) {
    canvas.Pen.Width = 1;
    outlinePixelwidth = 0;
    outline = false;
    canvas.Pen.Color = clBlack;
  }
  canvas.Font = saved;
  return result;
}

void TtextDraw::oldCurved(Tcanvas& canvas, const std::vector<TPoint>& a, double TextHeight,
                          int32_t vjustify, const std::string& value, const Tview* view,
                          const TRect* pbox, bool justExtent) {
  Tsinuous curve;
  curve.setXYi(a);
  const double T = curve.totalLength();
  if (!(T > 0) || !std::isfinite(T)) return;
  const TcanvasFont saved = canvas.Font;
  canvas.Font.Name = font.empty() ? std::string("Arial") : font;
  canvas.Font.Style = (bold ? fsBold : 0) | (italic ? fsItalic : 0) | (underline ? fsUnderline : 0);
  canvas.Font.Orientation = 0;
  canvas.Font.Height = fontman->fontHeight(canvas, fh);
  std::vector<std::string> chars;
  for (size_t i = 0; i < value.size();) {
    size_t len = 1;
    const unsigned char c = static_cast<unsigned char>(value[i]);
    len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    len = std::min(len, value.size() - i);
    chars.push_back(value.substr(i, len));
    i += len;
  }
  const double w = canvas.TextWidth(value);
  strWidth = int32_t(w);
  const double g = (T - w) / double(chars.size() - 1);
  std::vector<std::pair<TPoint, double>> places;
  std::string before;
  for (size_t k = 0; k < chars.size(); ++k) {
    const double dist = k == 0 ? 0 : canvas.TextWidth(before) + double(k) * g;
    before += chars[k];
    if (chars[k] == " ") {
      places.push_back({{}, std::nan("")});
      continue;
    }
    const double u = std::min(1.0, (dist + canvas.TextWidth(chars[k]) / 2.0) / T);
    double x = 0, y = 0;
    curve.getXY(x, y, u);
    const double r = -curve.getDirection(u);
    places.push_back({{legacyTextOldRound(x), legacyTextOldRound(y)}, r});
  }
  canvas.Font = saved;
  // Each character is one call of Draw at the drawer's own height.
  const int32_t keepPercent = percentsize;
  percentsize = 100;
  TRect all{};
  bool first = true;
  for (size_t k = 0; k < chars.size(); ++k) {
    const auto& [p, r] = places[k];
    if (!std::isfinite(r)) continue;
    Draw(canvas, {p}, TextHeight, 0, vjustify, r, chars[k], view, pbox, 0, justExtent);
    if (first)
      all = fextent, first = false;
    else
      all = {std::min(all.left, fextent.left), std::min(all.top, fextent.top),
             std::max(all.right, fextent.right), std::max(all.bottom, fextent.bottom)};
  }
  percentsize = keepPercent;
  fextent = all;
}

} // namespace korvane::r_style
