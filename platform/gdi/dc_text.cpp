// Tdc text: the selected font, TextOut and ExtTextOut (alignment flags,
// escapement about the reference point, opaque text cells, clipping to a
// rectangle, per-character advances, TA_UPDATECP), extents and metrics.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/pl_error.h"
#include "platform/gdi/dc_impl.h"

namespace korvane {

namespace {

constexpr double piText = 3.14159265358979323846;
constexpr int32_t kDropoutTextHeight = 20; // pixels of cell height

// The UTF-8 sequences of a text, one per code point (a bad byte stands alone).
std::vector<std::string> codePoints(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = uint8_t(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) n = 1;
    for (size_t k = 1; k < n; ++k)
      if ((uint8_t(s[i + k]) & 0xC0) != 0x80) n = 1;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// The hinted glyphs of small aliased text and its advance; false when the
// text is turned or the device scaled, or a glyph cannot be hinted.
bool hintedText(const Tdc::Impl& d, const std::string& utf8, const int32_t* dx,
                std::vector<ThintedGlyph>& glyphs, int64_t& advance) {
  const Tfont& f = d.font();
  const TxForm& m = d.st.xf;
  if (f.logFont().escapement != 0 || m.eM11 != 1 || m.eM22 != 1 || m.eM12 != 0 || m.eM21 != 0)
    return false;
  glyphs.clear();
  advance = 0;
  if (!dx) return f.hintedGlyphs(utf8, glyphs, d.st.charExtra, advance);
  std::vector<ThintedGlyph> one;
  int64_t unused = 0;
  for (const std::string& cp : codePoints(utf8)) {
    if (!f.hintedGlyphs(cp, one, 0, unused)) return false;
    for (ThintedGlyph& g : one) {
      g.pen = int32_t(std::clamp<int64_t>(g.pen + advance, INT32_MIN, INT32_MAX));
      glyphs.push_back(std::move(g));
    }
    advance += *dx++;
  }
  return true;
}

// Paints hinted glyphs in the text colour, the text's start at device point
// `start` on its baseline, with underline and strike-out across `advance`
// as the outlines place them.
void paintHinted(Tdc::Impl& d, const std::vector<ThintedGlyph>& glyphs, int64_t advance,
                 TPointF start) {
  if (!std::isfinite(start.x) || !std::isfinite(start.y) || std::fabs(start.x) > 1e9 ||
      std::fabs(start.y) > 1e9)
    return; // nowhere near the bitmap
  const int64_t x0 = int64_t(std::floor(start.x + 0.5)), y0 = int64_t(std::floor(start.y + 0.5));
  const TRect clip = d.clipBounds();
  TrectList runs;
  auto add = [&](int64_t left, int64_t top, int64_t right, int64_t bottom) {
    left = std::max<int64_t>(left, clip.left);
    right = std::min<int64_t>(right, clip.right);
    top = std::max<int64_t>(top, clip.top);
    bottom = std::min<int64_t>(bottom, clip.bottom);
    if (left < right && top < bottom)
      runs.push_back({int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)});
  };
  for (const ThintedGlyph& g : glyphs) {
    const int64_t gx = x0 + g.pen + g.left, gy = y0 - g.top;
    if (gy >= clip.bottom || gy + g.height <= clip.top || gx >= clip.right ||
        gx + g.width <= clip.left)
      continue;
    for (int32_t r = 0; r < g.height; ++r) {
      const uint8_t* row = g.bits.data() + size_t(r) * size_t(g.width);
      for (int32_t c = 0; c < g.width;) {
        if (!row[c]) {
          ++c;
          continue;
        }
        const int32_t first = c;
        while (c < g.width && row[c]) ++c;
        add(gx + first, gy + r, gx + c, gy + r + 1);
      }
    }
  }
  const Tfont& f = d.font();
  const TtextMetric tm = f.metrics();
  if (advance > 0 && f.logFont().underline)
    add(x0, y0 + tm.underlinePosition, x0 + advance,
        y0 + tm.underlinePosition + tm.underlineThickness);
  if (advance > 0 && f.logFont().strikeOut)
    add(x0, y0 - tm.strikeoutPosition, x0 + advance,
        y0 - tm.strikeoutPosition + tm.strikeoutThickness);
  d.fillSpans(runs, d.solid(d.st.textColour & 0xFFFFFF), R2_COPYPEN);
}

} // namespace

const Tfont& Tdc::Impl::font() const {
  static const Tfont defaultFont;
  return st.font ? *st.font : defaultFont;
}

Tfont Tdc::SelectFont(const Tfont& font) {
  Tfont old = fimpl->font();
  fimpl->st.font = std::make_shared<const Tfont>(font);
  return old;
}

const Tfont& Tdc::font() const {
  return fimpl->font();
}

bool Tdc::TextOut(int32_t x, int32_t y, const std::string& utf8) {
  return ExtTextOut(x, y, 0, nullptr, utf8, nullptr);
}

bool Tdc::ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect,
                     const std::string& utf8, const int32_t* dx) {
  Impl& d = *fimpl;
  if (!d.recording && (!d.bmp || !d.bmp->ok())) return platform::fail("ExtTextOut: no bitmap");
  const Tfont& f = d.font();
  const TtextMetric tm = f.metrics();
  const uint32_t align = d.st.textAlign;
  const bool updateCp = (align & TA_UPDATECP) != 0;
  const TPoint ref = updateCp ? d.st.current : TPoint{x, y};

  const uint8_t q = f.logFont().quality;
  const bool aa = q == ANTIALIASED_QUALITY || (d.st.antiAlias && q != NONANTIALIASED_QUALITY);
  // Strokes thinner than a pixel only occur in small text. Upright small
  // aliased text on an unscaled device is drawn from the font's hinted
  // glyphs, and needs no outlines.
  std::vector<ThintedGlyph> hinted;
  int64_t hintedAdvance = 0;
  const bool useHinted = !d.recording && !aa && tm.tmHeight <= kDropoutTextHeight &&
                         !utf8.empty() && hintedText(d, utf8, dx, hinted, hintedAdvance);

  // Glyph contours in text units: origin at the baseline's left end, y down.
  TglyphOutline glyphs;
  if (!utf8.empty() && !useHinted) {
    if (!dx) {
      if (!f.outline(utf8, glyphs, d.st.charExtra)) return platform::fail("ExtTextOut: no font");
    } else {
      double pen = 0;
      const std::vector<std::string> cps = codePoints(utf8);
      for (size_t i = 0; i < cps.size(); ++i) {
        TglyphOutline one;
        if (!f.outline(cps[i], one, 0)) return platform::fail("ExtTextOut: no font");
        for (auto& c : one.contours) {
          for (TPointF& p : c) p.x += pen;
          glyphs.contours.push_back(std::move(c));
        }
        pen += dx[i];
      }
      glyphs.advance = pen;
    }
  }
  const double adv = useHinted ? double(hintedAdvance) : glyphs.advance;
  double ox = 0, oy = 0;
  if ((align & TA_CENTER) == TA_CENTER)
    ox = -adv / 2;
  else if (align & TA_RIGHT)
    ox = -adv;
  if ((align & TA_BASELINE) == TA_BASELINE)
    oy = 0;
  else if (align & TA_BOTTOM)
    oy = -tm.tmDescent;
  else
    oy = tm.tmAscent;
  const double a = f.logFont().escapement / 10.0 * piText / 180.0;
  const double ca = std::cos(a), sa = std::sin(a);
  auto place = [&](double tx, double ty) {
    const double lx = tx + ox, ly = ty + oy;
    return d.toDevice(ref.x + lx * ca + ly * sa, ref.y - lx * sa + ly * ca);
  };

  if (updateCp) {
    const double move = (align & TA_CENTER) == TA_CENTER ? 0 : (align & TA_RIGHT) ? -adv : adv;
    d.st.current = {int32_t(std::lround(ref.x + move * ca)),
                    int32_t(std::lround(ref.y - move * sa))};
  }

  std::vector<TPointF> pts;
  std::vector<int32_t> counts;
  for (const auto& c : glyphs.contours) {
    if (c.size() < 3) continue;
    for (const TPointF& p : c) pts.push_back(place(p.x, p.y));
    counts.push_back(int32_t(c.size()));
  }
  if (d.recording) {
    size_t at = 0;
    for (int32_t n : counts) {
      TpathFigure fig;
      fig.pts.assign(pts.begin() + at, pts.begin() + at + n);
      fig.bezier.assign(size_t(n), 0);
      fig.closed = true;
      d.addFigure(std::move(fig));
      at += size_t(n);
    }
    return true;
  }

  // Text ignores ROP2; ETO_CLIPPED narrows the clip for this call only.
  const int32_t savedRop = d.st.rop2;
  const bool savedHasClip = d.st.hasClip;
  const TrectList savedClip = d.st.clip;
  d.st.rop2 = R2_COPYPEN;
  const int32_t one = 4;
  auto logicalRectPts = [&](const TRect& r, TPointF* q) {
    q[0] = d.toDevice(r.left, r.top);
    q[1] = d.toDevice(r.right, r.top);
    q[2] = d.toDevice(r.right, r.bottom);
    q[3] = d.toDevice(r.left, r.bottom);
  };
  if (rect && (options & ETO_OPAQUE)) {
    TPointF q[4];
    logicalRectPts(*rect, q);
    d.fillSpans(rectsFromPolygons(q, &one, 1, ALTERNATE, d.clipBounds()), d.solid(d.st.bkColour),
                R2_COPYPEN);
  }
  if (rect && (options & ETO_CLIPPED)) {
    TPointF q[4];
    logicalRectPts(*rect, q);
    const TrectList r = rectsFromPolygons(q, &one, 1, ALTERNATE, clipLimit);
    d.st.clip = d.st.hasClip ? combineRects(d.st.clip, r, RGN_AND) : r;
    d.st.hasClip = true;
  }
  if (d.st.bkMode == OPAQUE && adv > 0) {
    const TPointF cell[4] = {place(0, -tm.tmAscent), place(adv, -tm.tmAscent),
                             place(adv, tm.tmDescent), place(0, tm.tmDescent)};
    d.fillPolygons(cell, &one, 1, ALTERNATE, d.solid(d.st.bkColour), false);
  }
  if (useHinted) {
    paintHinted(d, hinted, hintedAdvance, place(0, 0));
  } else if (!counts.empty()) {
    if (aa || tm.tmHeight > kDropoutTextHeight)
      d.fillPolygons(pts.data(), counts.data(), int32_t(counts.size()), WINDING,
                     d.solid(d.st.textColour & 0xFFFFFF), aa);
    else
      d.fillTextAliased(pts.data(), counts.data(), int32_t(counts.size()),
                        d.solid(d.st.textColour & 0xFFFFFF));
  }
  d.st.rop2 = savedRop;
  d.st.hasClip = savedHasClip;
  d.st.clip = savedClip;
  return true;
}

TSize Tdc::GetTextExtentPoint32(const std::string& utf8) const {
  TSize s = fimpl->font().textExtent(utf8);
  if (fimpl->st.charExtra != 0) {
    // Held within 32 bits whatever the spacing and length.
    const int64_t cx =
        int64_t(s.cx) + int64_t(fimpl->st.charExtra) * int64_t(codePoints(utf8).size());
    s.cx = int32_t(std::clamp<int64_t>(cx, INT32_MIN, INT32_MAX));
  }
  return s;
}

bool Tdc::GetTextMetrics(TtextMetric& tm) const {
  tm = fimpl->font().metrics();
  return true;
}

} // namespace korvane
