// Polygon fills of TpolyClip (r_polyRaster.h): plain and blended fills with
// edge bands, the callback fill, the pixel hatch, the two-hatch pen fill,
// landscape symbols, symbol fills, dot fills and vertex markers. Every fill
// paints the pixels the mask of the last Polygon marks inside (stamps of the
// spill and whole trims and outer bands excepted). Pixels are written as
// blue, green, red bytes through the bitmap's row addresses.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/region.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "styles/r_polyRaster.h"
#include "styles/r_styleData.h"

namespace korvane {

uint32_t fillRandSeed = 1;

int32_t fillRandom(int32_t n) {
  fillRandSeed = fillRandSeed * 134775813u + 1u;
  if (n <= 0) return 0;
  return int32_t((uint64_t(fillRandSeed) * uint64_t(n)) >> 32);
}

double fillRandom() {
  fillRandSeed = fillRandSeed * 134775813u + 1u;
  return fillRandSeed / 4294967296.0;
}

namespace {

int32_t pfRound(double v) {
  if (!(v > -1e9)) return -1000000000;
  if (!(v < 1e9)) return 1000000000;
  return int32_t(std::nearbyint(v));
}

uint8_t pfBlendByte(uint8_t p, int32_t c, double u) {
  return uint8_t(std::clamp(pfRound(p + (c - p) * u), 0, 255));
}

// The pixel's bytes (blue, green, red); the caller checks the range.
uint8_t* pfAt(TrawBitmap24& bm, int32_t x, int32_t y) {
  return bm.rowPt(y) + 3 * size_t(x);
}

void pfWrite(uint8_t* p, int32_t colour) {
  p[0] = uint8_t(colour >> 16);
  p[1] = uint8_t(colour >> 8);
  p[2] = uint8_t(colour);
}

void pfBlend(uint8_t* p, int32_t colour, double u) {
  p[0] = pfBlendByte(p[0], (colour >> 16) & 255, u);
  p[1] = pfBlendByte(p[1], (colour >> 8) & 255, u);
  p[2] = pfBlendByte(p[2], colour & 255, u);
}

bool pfInBitmap(const TrawBitmap24& bm, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < bm.width() && y < bm.height();
}

// A work bitmap of the given size, black.
Tbm24& pfWork(std::unique_ptr<Tbm24>& w, int32_t width, int32_t height) {
  if (!w) w = std::make_unique<Tbm24>();
  if (w->width() != width || w->height() != height) w->setsize(width, height);
  w->fillBlack();
  return *w;
}

// The dash test of the pixel hatch; period > 0 for every type but 20.
struct PfDash {
  int32_t type = 20;
  double period = 0, dash = 0, dot = 0, f1 = 0, f2 = 0, f3 = 0, f4 = 0, f5 = 0;
  bool on(int32_t n) const {
    if (type == 20) return true;
    const double q = (double(n) + 1000000.0) / period;
    const double ph = q - std::floor(q);
    switch (type) {
    case 21:
      return ph < dash / period;
    case 22:
      return ph < dot / period;
    case 23:
      return ph < f3 && (ph < f1 || ph > f2);
    case 24:
      return (ph < f3 && (ph < f1 || ph > f2)) || (ph > f4 && ph < f5);
    default:
      return false;
    }
  }
};

// The pen of one hatch; false for a line type that draws no line.
bool pfHatchPen(int32_t type, int32_t colour, int32_t width, int32_t dash, int32_t dot, int32_t gap,
                Tpen& pen) {
  Tos& o = createOs();
  switch (type) {
  case 20:
    pen = Tpen{PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, width, TColorRef(colour), {}};
    return true;
  case 21:
    pen = o.dashpen(colour, width, dash, gap);
    return true;
  case 22:
    pen = o.dashpen(colour, width, dot, gap);
    return true;
  case 23:
  case 24:
    pen = Tpen{PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT,
               width,
               TColorRef(colour),
               {uint32_t(std::max(dot, 1)), uint32_t(std::max(gap, 0)), uint32_t(std::max(dash, 1)),
                uint32_t(std::max(gap, 0))}};
    return true;
  default:
    return false;
  }
}

// Landscape jitter of a grid cell: frac(sqrt(round(i / 10.6))) - 0.5.
double pfJitter(int32_t i) {
  const double r = std::sqrt(std::fabs(std::nearbyint(i / 10.6)));
  return r - std::floor(r) - 0.5;
}

} // namespace

bool TpolyClip::clampBounds(const TrawBitmap24& bm) {
  if (!found || bm.height() <= 0 || bm.width() <= 0) return false;
  bounds.right = std::min(bounds.right, bm.width() - 1);
  bounds.bottom = std::min(bounds.bottom, bm.height() - 1);
  return true;
}

void TpolyClip::Fill(TrawBitmap24& bm, int32_t colour) {
  if (!clampBounds(bm)) return;
  // Row by row: the mask row and the pixel row are looked up once, and only
  // the columns inside the mask are visited.
  const int32_t x0 = std::max({bounds.left, 0, fbox.left}),
                x1 = std::min(bounds.right, fbox.left + width - 1);
  if (x0 > x1) return;
  // Polygons lie anywhere in a bitmap far larger than the cache: the rows
  // are asked for all at once, so that their loads overlap.
  for (int32_t y = std::max(bounds.top, 0); y <= bounds.bottom; ++y) {
    uint8_t* row = bm.rowPt(y);
    __builtin_prefetch(row + 3 * size_t(x0), 1);
    __builtin_prefetch(row + 3 * size_t(x1) + 2, 1);
  }
  for (int32_t y = std::max(bounds.top, 0); y <= bounds.bottom; ++y) {
    const int32_t my = y - fbox.top;
    if (my < 0 || my >= height || x0 > x1) continue;
    const uint8_t* mask = a.data() + size_t(my) * size_t(width);
    uint8_t* row = bm.rowPt(y);
    for (int32_t x = x0; x <= x1; ++x)
      if (mask[x - fbox.left]) pfWrite(row + 3 * size_t(x), colour);
  }
}

void TpolyClip::Fill(TrawBitmap24& bm, int32_t colour, int32_t percent, int32_t edgewidth,
                     int32_t edgecolour, int32_t edgeOpacity, bool edgeGraded, bool edgeOut) {
  if (!clampBounds(bm) || bounds.right <= bounds.left || bounds.bottom <= bounds.top) return;
  // A band wider than the bitmap paints what one as wide as the bitmap does;
  // the cap keeps a hostile width from stroking billions of rings.
  const int32_t w =
      int32_t(std::min<int64_t>(std::llabs(int64_t(edgewidth)), std::max(bm.width(), bm.height())));
  Tbm24* work = nullptr;
  if (w > 0) {
    work = &pfWork(bm8, bm.width(), bm.height());
    Tcanvas& cv = *work->getcv();
    Tos& o = createOs();
    auto stroke = [&](int32_t grey, int32_t penWidth) {
      cv.Pen.Handle = o.solidpen(grey | grey << 8 | grey << 16, penWidth);
      for (const Tpoints& piece : lines) cv.Polyline(piece.data(), int32_t(piece.size()));
    };
    if (edgeGraded) {
      for (int32_t k = w; k >= 1; --k) stroke(pfRound((1.0 - double(k) / (w + 1)) * 255), 2 * k);
    } else {
      stroke(255, 2 * w);
    }
    cv.Pen.Handle.reset();
  }
  const double u = percent / 100.0;
  if (work && edgeOut) {
    bounds.left = std::max(bounds.left - w, 0);
    bounds.top = std::max(bounds.top - w, 0);
    bounds.right = std::min(bounds.right + w, bm.width() - 1);
    bounds.bottom = std::min(bounds.bottom + w, bm.height() - 1);
  }
  for (int32_t y = std::max(bounds.top, 0); y <= bounds.bottom; ++y) {
    for (int32_t x = std::max(bounds.left, 0); x <= bounds.right; ++x) {
      uint8_t* p = pfAt(bm, x, y);
      const uint8_t b = work ? pfAt(*work, x, y)[2] : 0;
      const double band = b / 255.0 * edgeOpacity / 100.0;
      if (inPoly(x - fbox.left, y - fbox.top)) {
        pfBlend(p, colour, u);
        if (work && !edgeOut && b) pfBlend(p, edgecolour, band);
      } else if (work && edgeOut && b) {
        pfBlend(p, edgecolour, band);
      }
    }
  }
}

void TpolyClip::Fill(const std::function<void(TpolyClip&)>& onPixel) {
  if (!found || !onPixel) return;
  for (int32_t y = bounds.top; y <= bounds.bottom; ++y)
    for (int32_t x = bounds.left; x <= bounds.right; ++x)
      if (inPoly(x - fbox.left, y - fbox.top)) {
        pendingx = x;
        pendingy = y;
        onPixel(*this);
      }
}

void TpolyClip::FillWithHatch(TrawBitmap24& bm, int32_t style, int32_t linestyle, int32_t colour,
                              int32_t width, int32_t spacing, int32_t dash, int32_t dot,
                              int32_t gap) {
  PfDash d;
  d.type = linestyle;
  d.dash = dash;
  d.dot = dot;
  switch (linestyle) {
  case 22:
    d.period = dot + gap;
    break;
  case 23:
    d.period = dash + dot + 2.0 * gap;
    break;
  case 24:
    d.period = dash + 2.0 * dot + 3.0 * gap;
    break;
  default:
    d.period = dash + gap;
    break;
  }
  // A pattern of length 0 has no phase: such a hatch draws nothing.
  if (linestyle != 20 && !(d.period > 0)) return;
  if (linestyle == 23 || linestyle == 24) {
    d.f1 = dash / d.period;
    d.f2 = (dash + gap) / d.period;
    d.f3 = (dash + gap + dot) / d.period;
    d.f4 = (dash + 2.0 * gap + dot) / d.period;
    d.f5 = (dash + 2.0 * gap + 2.0 * dot) / d.period;
  }
  const int32_t s = (style >= 2 && style <= 4) ? pfRound(spacing * 1.414) : spacing;
  if (s <= 0) return;
  auto put = [&](int32_t x, int32_t y) {
    const int32_t bx = x + fbox.left, by = y + fbox.top;
    if (inPoly(x, y) && pfInBitmap(bm, bx, by)) pfWrite(pfAt(bm, bx, by), colour);
  };
  const TRect sc = scope;
  auto floorDiv = [](int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  if (style == 3 || style == 4 || style == 2) {
    for (int32_t y = sc.top; y <= sc.bottom; ++y)
      for (int32_t x = sc.left; x <= sc.right; ++x) {
        if ((style == 3 || style == 4) && (x + y) % s == 0 && d.on(x - y)) {
          put(x, y);
          for (int32_t i = 1; i < width; ++i) put(x - i / 2, y - (i + 1) / 2);
        }
        if ((style == 2 || style == 4) && (x - y) % s == 0 && d.on(x + y)) {
          put(x, y);
          for (int32_t i = 1; i < width; ++i) put(x + i / 2, y - (i + 1) / 2);
        }
      }
  }
  if (style == 5 || style == 7)
    for (int32_t y = sc.top; y <= sc.bottom; ++y) {
      if (!d.on(y)) continue;
      for (int32_t x = floorDiv(sc.left, s) * s; x <= sc.right; x += s) {
        put(x, y);
        for (int32_t i = 1; i < width; ++i) put(x - i, y);
      }
    }
  if (style == 6 || style == 7)
    for (int32_t y = floorDiv(sc.top, s) * s; y <= sc.bottom; y += s)
      for (int32_t x = sc.left; x <= sc.right; ++x) {
        if (!d.on(x)) continue;
        put(x, y);
        for (int32_t i = 1; i < width; ++i) put(x, y - i);
      }
  if (style == 10)
    for (int32_t k = floorDiv(sc.top, s), y = k * s; y <= sc.bottom; ++k, y += s)
      for (int32_t x = floorDiv(sc.left, s) * s + ((k & 1) ? s / 2 : 0); x <= sc.right; x += s)
        for (int32_t j = 0; j < width; ++j)
          for (int32_t i = 0; i < width; ++i) put(x + i, y + j);
}

void TpolyClip::FillWithHatch(TrawBitmap24& bm, int32_t style, int32_t ls1, int32_t colour1,
                              int32_t width1, int32_t spacing1, int32_t dash1, int32_t dot1,
                              int32_t gap1, int32_t opacity1, int32_t ls2, int32_t colour2,
                              int32_t width2, int32_t spacing2, int32_t dash2, int32_t dot2,
                              int32_t gap2, int32_t opacity2) {
  if (bm.width() <= 0 || bm.height() <= 0) return;
  Tbm24& work = pfWork(bm8, bm.width(), bm.height());
  Tcanvas& cv = *work.getcv();
  Tpen pen1, pen2;
  const bool has1 = pfHatchPen(ls1, 0xFFFFFF, width1, dash1, dot1, gap1, pen1);
  const bool has2 = pfHatchPen(ls2, 0x808080, width2, dash2, dot2, gap2, pen2);
  spacing1 = std::max(spacing1, width1 + 1);
  spacing2 = std::max(spacing2, width2 + 1);
  const int32_t period = has2 ? spacing1 + spacing2 : spacing1;
  if (period <= 0) return;
  auto fdiv = [](int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  const int32_t left = fdiv(bounds.left, period) * period, top = fdiv(bounds.top, period) * period;
  const int32_t right = fdiv(bounds.right, period) * period + (bounds.right % period ? period : 0);
  const int32_t bottom =
      fdiv(bounds.bottom, period) * period + (bounds.bottom % period ? period : 0);
  const int32_t h = bottom - top;
  // Line k of a family: hatch 2 on odd k when it has a pen; the advance
  // after it is its own spacing.
  auto family = [&](int32_t start, int32_t end, const std::function<void(int32_t, int32_t)>& line) {
    int32_t k = 0;
    for (int32_t c = start; c < end; ++k) {
      const bool second = has2 && (k & 1);
      if (second || has1) {
        cv.Pen.Handle = second ? pen2 : pen1;
        line(c, k);
      }
      c += second ? spacing2 : spacing1;
    }
  };
  if (found && (has1 || has2)) {
    if (style == 2 || style == 4)
      family(left, right + h, [&](int32_t c, int32_t) {
        cv.MoveTo(c - h, top);
        cv.LineTo(c, bottom);
      });
    if (style == 3 || style == 4)
      family(left - h, right, [&](int32_t c, int32_t) {
        cv.MoveTo(c, bottom);
        cv.LineTo(c + h, top);
      });
    if (style == 5 || style == 7)
      family(left, right, [&](int32_t x, int32_t) {
        cv.MoveTo(x, bottom);
        cv.LineTo(x, top);
      });
    if (style == 6 || style == 7)
      family(top, bottom, [&](int32_t y, int32_t) {
        cv.MoveTo(left, y);
        cv.LineTo(right, y);
      });
    if (style == 8) {
      // Offset horizontal hatch: every odd line starts half the first
      // hatch's dash repeat (or half the period for a solid first hatch)
      // further left, so the dashes of neighbouring lines stagger.
      int32_t repeat = 0;
      if (has1)
        for (const uint32_t n : pen1.userDash) repeat += int32_t(std::min<uint32_t>(n, 1u << 20));
      if (repeat <= 0) repeat = period;
      family(top, bottom, [&](int32_t y, int32_t k) {
        cv.MoveTo((k & 1) ? left - repeat / 2 : left, y);
        cv.LineTo(right, y);
      });
    }
  }
  cv.Pen.Handle.reset();
  if (!found) return;
  for (int32_t y = std::max(bounds.top, 0); y <= std::min(bounds.bottom, bm.height() - 1); ++y)
    for (int32_t x = std::max(bounds.left, 0); x <= std::min(bounds.right, bm.width() - 1); ++x) {
      if (!inPoly(x - fbox.left, y - fbox.top)) continue;
      const uint8_t b = pfAt(work, x, y)[2];
      if (b == 0) continue;
      const int32_t c = b == 255 ? colour1 : colour2;
      const int32_t op = b == 255 ? opacity1 : opacity2;
      uint8_t* p = pfAt(bm, x, y);
      if (op >= 100)
        pfWrite(p, c);
      else
        pfBlend(p, c, op / 100.0);
    }
}

// Writes the non-black pixels of a stamp in colour at (x1, y1) (screen
// coordinates, or mask coordinates when !screen); with f_trim_cut each
// pixel is cut by the mask, with f_trim_whole the stamp is drawn only when
// every pixel within the bitmap lands inside.
void TpolyClip::paintStamp(TrawBitmap24& bm, Tbm24& stamp, int32_t x1, int32_t y1, int32_t colour,
                           int32_t trim, bool screen) {
  const int32_t ox = screen ? 0 : fbox.left, oy = screen ? 0 : fbox.top;
  if (trim == f_trim_whole)
    for (int32_t r = 0; r < stamp.height(); ++r)
      for (int32_t c = 0; c < stamp.width(); ++c) {
        const uint8_t* s = pfAt(stamp, c, r);
        const int32_t bx = x1 + c + ox, by = y1 + r + oy;
        if ((s[0] | s[1] | s[2]) && pfInBitmap(bm, bx, by) &&
            !inPoly(bx - fbox.left, by - fbox.top))
          return;
      }
  for (int32_t r = 0; r < stamp.height(); ++r)
    for (int32_t c = 0; c < stamp.width(); ++c) {
      const uint8_t* s = pfAt(stamp, c, r);
      if (!(s[0] | s[1] | s[2])) continue;
      const int32_t bx = x1 + c + ox, by = y1 + r + oy;
      if (!pfInBitmap(bm, bx, by)) continue;
      if (trim == f_trim_cut && !inPoly(bx - fbox.left, by - fbox.top)) continue;
      pfWrite(pfAt(bm, bx, by), colour);
    }
}

void TpolyClip::FillWithSymbol(TrawBitmap24& bm, int32_t option, int32_t colour, int32_t height,
                               int32_t spacing, int32_t trim, TmicroStyle& engine) {
  if (!found || spacing <= 0 || height <= 0 || !engine.fsymbols) return;
  const int32_t sy = pfRound(spacing * 0.6);
  if (sy <= 0) return;
  int32_t codes[2] = {0, 0};
  switch (option) {
  case f_deciduous:
  case f_orchard:
    codes[0] = 100;
    break;
  case f_conifer:
    codes[0] = 102;
    break;
  case f_mixedwood:
    codes[0] = 100, codes[1] = 102;
    break;
  case f_pasture:
    codes[0] = 104;
    break;
  case f_rocks:
    codes[0] = 106;
    break;
  case f_marsh:
    codes[0] = 108;
    break;
  case f_sand:
    codes[0] = 4;
    break;
  default:
    return;
  }
  const int32_t nStamps = option == f_mixedwood ? 2 : 1;
  const int32_t sh = std::max(height, sy);
  std::vector<std::unique_ptr<Tbm24>> stamps;
  for (int32_t k = 0; k < nStamps; ++k) {
    auto st = std::make_unique<Tbm24>();
    st->setsize(spacing, sh);
    st->fillBlack();
    engine.fsymbols->DrawSymbol(*st->getcv(), spacing / 2, sh / 2, height, sh / 20, 0xFFFFFF,
                                0xFFFFFF, 0.0, engine.fsymbols->getSymbol(codes[k]));
    stamps.push_back(std::move(st));
  }
  const int32_t c0 = (scope.left + fbox.left) / spacing;
  for (int32_t r = (scope.top + fbox.top) / sy;; ++r) {
    const int32_t y = r * sy;
    if (y - fbox.top >= scope.bottom) break;
    for (int32_t c = c0;; ++c) {
      const int32_t x = c * spacing - ((r & 1) ? spacing / 2 : 0);
      if (x - fbox.left >= scope.right) break;
      int32_t x1 = x, y1 = y;
      if (option != f_orchard) {
        x1 = x + pfRound(pfJitter(c + r) * spacing * 0.6);
        y1 = y + pfRound(pfJitter(c + r + 1000) * sy * 0.4);
      }
      Tbm24& st = *stamps[size_t(((r + c) % nStamps + nStamps) % nStamps)];
      const int32_t cx = x1 + st.width() / 2, cy = y1 + st.height() / 2;
      if (trim != f_trim_cut && !inPoly(cx - fbox.left, cy - fbox.top)) continue;
      paintStamp(bm, st, x1, y1, colour, trim, true);
    }
  }
}

void TpolyClip::FillWithSymbol(TrawBitmap24& bm, const TFillData& fd) {
  if (!ms || !ms->fsymbols) return;
  const bool two = fd.symbol2.symboltype != 1000;
  const int32_t spacing = px(fd.symbol.spacing);
  const int32_t sy = fd.squarespacing ? spacing : px(fd.symbol.spacing * 0.7);
  if (spacing <= 0 || sy <= 0) return;
  const TSymbolData* syms[2] = {&fd.symbol, &fd.symbol2};
  std::vector<std::unique_ptr<Tbm24>> stamps;
  for (int32_t k = 0; k < (two ? 2 : 1); ++k) {
    const int32_t h = px(syms[k]->size);
    const int32_t side = h + (fd.squarespacing ? 0 : 2);
    if (side <= 0) return;
    auto st = std::make_unique<Tbm24>();
    st->setsize(side, side);
    st->fillBlack();
    ms->fsymbols->DrawSymbol(*st->getcv(), side / 2, side / 2, h, h / 20, 0xFFFFFF, 0xFFFFFF, 0.0,
                             ms->fsymbols->getSymbol(syms[k]->symboltype));
    stamps.push_back(std::move(st));
  }
  fillRandSeed = 1;
  const int32_t rnd = fd.symbol.randomness;
  int32_t row = 0;
  for (int32_t y = scope.top; y < scope.bottom + stamps[0]->height() / 2; y += sy, ++row) {
    int32_t col = 0;
    for (int32_t x = scope.left - ((row & 1) && !fd.squarespacing ? spacing / 2 : 0);
         x < scope.right + stamps[0]->width() / 2; x += spacing, ++col) {
      int32_t cx = x, cy = y;
      if (rnd > 0) {
        const int32_t d1 = fillRandom(spacing), d2 = fillRandom(sy);
        cx = x + pfRound((d1 - spacing / 2.0) * rnd / 100.0);
        cy = y + pfRound((d2 - sy / 2.0) * rnd / 100.0);
      }
      int32_t k = 0;
      if (two) k = fd.symbolmix == 50 ? (row + col) % 2 : (fd.symbolmix >= fillRandom(101) ? 1 : 0);
      Tbm24& st = *stamps[size_t(k)];
      if (fd.symboltrim != f_trim_cut && !inPoly(cx, cy)) continue;
      paintStamp(bm, st, cx - st.width() / 2, cy - st.height() / 2, syms[k]->colour, fd.symboltrim,
                 false);
    }
  }
}

void TpolyClip::FillWithDots(TrawBitmap24& bm, const TFillData& fd) {
  fillRandSeed = 1;
  const double D = std::max(pxd(fd.dotsize), 1.0);
  const double s = fd.dotsizerandomness * 2 / 100.0, q = fd.dotspacerandomness / 100.0;
  const int32_t P = std::max(px(fd.dotspacing), 3);
  const int32_t colour = fd.dotcolour;
  auto put = [&](int32_t x, int32_t y) {
    const int32_t bx = x + fbox.left, by = y + fbox.top;
    if (inPoly(x, y) && pfInBitmap(bm, bx, by)) pfWrite(pfAt(bm, bx, by), colour);
  };
  auto size = [&] { return s > 0 ? D + (fillRandom() - 0.5) * s * D : D; };
  // A polygon dot of radius r with its work area's top-left at (x, y);
  // false when two consecutive points coincide.
  auto polygonDot = [&](int32_t x, int32_t y, double r) {
    const int32_t i = pfRound(r) + 4, side = 2 * i + 1;
    if (side <= 0 || side > 4096) return false;
    Tbm24& w = pfWork(dotBm, side, side);
    w.fillWhite();
    const int32_t v = 4 + fillRandom(2);
    const double a0 = fillRandom(), step = 2 * M_PI / v;
    std::vector<TPoint> p(size_t(v) + 1);
    double r0 = 0;
    for (int32_t k = 0; k <= v; ++k) {
      const double ang = (k == 0 || k == v) ? a0 : a0 + k * step + (fillRandom() - 0.5) * step / 4;
      const double rad = k == v ? r0 : r * (1 - fillRandom() / 3);
      if (k == 0) r0 = rad;
      p[size_t(k)] =
          TPoint{pfRound(i + 1 + std::sin(ang) * rad), pfRound(i + 1 + std::cos(ang) * rad)};
      if (k > 0 && p[size_t(k)].x == p[size_t(k) - 1].x && p[size_t(k)].y == p[size_t(k) - 1].y)
        return false;
    }
    Tcanvas& cv = *w.getcv();
    Tos& o = createOs();
    if (fd.polygondots == 1) {
      cv.Pen.Handle = o.solidpen(0, std::max(pfRound(r / 5), 1));
      cv.Polyline(p.data(), int32_t(p.size()));
    } else {
      cv.Pen.Handle = o.solidpen(0);
      cv.Brush.Color = 0;
      cv.Brush.Style = bsSolid;
      cv.Polygon(p.data(), int32_t(p.size()));
    }
    cv.Pen.Handle.reset();
    for (int32_t b = 0; b < side; ++b)
      for (int32_t a = 0; a < side; ++a) {
        const uint8_t* q8 = pfAt(w, a, b);
        if (!(q8[0] | q8[1] | q8[2]) && !inPoly(x + a, y + b)) return true; // dropped
      }
    for (int32_t b = 0; b < side; ++b)
      for (int32_t a = 0; a < side; ++a) {
        const uint8_t* q8 = pfAt(w, a, b);
        if (!(q8[0] | q8[1] | q8[2])) put(x + a, y + b);
      }
    return true;
  };
  int32_t row = 0;
  for (int32_t y = scope.top; y < scope.bottom; y += P, ++row) {
    for (int32_t x = scope.left + ((row & 1) && !fd.squarespacing ? pfRound(P / 2.0) : 0);
         x < scope.right; x += P) {
      const double dx = (fillRandom() - 0.5) * q * P;
      const double dy = (fillRandom() - 0.5) * q * P;
      const int32_t X = x + pfRound(dx), Y = y + pfRound(dy);
      if (fd.polygondots > 0 && polygonDot(X, Y, size() / 2)) continue;
      const int32_t n = pfRound(size());
      for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) put(X + i, Y + j);
    }
  }
}

void TpolyClip::vertices(TrawBitmap24& bm) {
  const int32_t A = madeOs(osScreen).gp(6);
  auto square = [&](int32_t x, int32_t y, int32_t half, int32_t colour) {
    for (int32_t j = -half; j <= half; ++j)
      for (int32_t i = -half; i <= half; ++i) {
        const int32_t bx = x + i, by = y + j;
        if (pfInBitmap(bm, bx, by) && inPoly(bx - fbox.left, by - fbox.top))
          pfWrite(pfAt(bm, bx, by), colour);
      }
  };
  for (const Tpoints& piece : lines) {
    const size_t n = piece.size();
    if (n < 2) continue;
    for (size_t k = 0; k < n; ++k) {
      const TPoint& p = piece[k];
      const TPoint& prev = k == 0 ? piece[n - 2] : piece[k - 1];
      const TPoint& next = k == n - 1 ? piece[1] : piece[k + 1];
      const double lp = std::hypot(prev.x - p.x, prev.y - p.y);
      const double ln = std::hypot(next.x - p.x, next.y - p.y);
      // A neighbour on the vertex itself gives no direction: no marker.
      if (lp == 0 || ln == 0) continue;
      const double mx = p.x + (prev.x - p.x) / lp, my = p.y + (prev.y - p.y) / lp;
      const double vx = p.x + (next.x - p.x) / ln, vy = p.y + (next.y - p.y) / ln;
      double dx = vx - mx, dy = vy - my;
      const double len = std::hypot(dx, dy);
      // Both neighbours in one direction: the marker has no direction either.
      if (!(len > 1e-12)) continue;
      dx *= A / len;
      dy *= A / len;
      const int32_t ex = p.x - pfRound(dy), ey = p.y + pfRound(dx);
      const int32_t steps = std::max(std::abs(ex - p.x), std::abs(ey - p.y));
      for (int32_t pass = 0; pass < 2; ++pass)
        for (int32_t st = 0; st < steps; ++st) {
          const int32_t x = p.x + pfRound(double(st) * (ex - p.x) / steps);
          const int32_t y = p.y + pfRound(double(st) * (ey - p.y) / steps);
          if (pass == 0)
            square(x, y, st == 0 ? 2 : 1, 0xFFFFFF);
          else
            square(x, y, st == 0 ? 1 : 0, 0x0000FF);
        }
    }
  }
}

void TpolyClip::FillWithPattern(TrawBitmap24& bm, TrawBitmap24& pattern, int32_t leftx,
                                int32_t topy, int32_t transParentColour) {
  const int32_t pw = pattern.width(), ph = pattern.height();
  if (pw <= 0 || ph <= 0) return;
  auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  // The tile origin in (scope.left - pw, scope.left] and likewise for rows.
  leftx = int32_t(leftx + floorDiv(int64_t(scope.left) - leftx, pw) * pw);
  topy = int32_t(topy + floorDiv(int64_t(scope.top) - topy, ph) * ph);
  const int32_t cols = int32_t(floorDiv(int64_t(scope.right) - leftx + pw - 1, pw));
  const int32_t rows = int32_t(floorDiv(int64_t(scope.bottom) - topy + ph - 1, ph));
  for (int32_t y = 0; y < ph; ++y)
    for (int32_t x = 0; x < pw; ++x) {
      const uint8_t* q = pfAt(pattern, x, y);
      const int32_t c = q[2] | q[1] << 8 | q[0] << 16;
      if (c == transParentColour) continue;
      for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < cols; ++i) {
          const int32_t mx = leftx + x + i * pw, my = topy + y + j * ph;
          const int32_t bx = mx + fbox.left, by = my + fbox.top;
          if (inPoly(mx, my) && pfInBitmap(bm, bx, by)) pfWrite(pfAt(bm, bx, by), c);
        }
    }
}

std::unique_ptr<Trgn> TpolyClip::getAsRgn() const {
  std::vector<TRect> runs;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = a.data() + size_t(y) * size_t(width);
    int32_t start = -1;
    for (int32_t x = 0; x < width; ++x) {
      const bool on = row[x] != 0 && x < width - 1;
      if (on && start < 0) start = x;
      if (!on && start >= 0) {
        runs.push_back(TRect{start, y, x, y + 1});
        start = -1;
      }
    }
  }
  if (runs.empty()) return nullptr;
  return std::make_unique<Trgn>(Trgn::fromRects(runs));
}

} // namespace korvane
