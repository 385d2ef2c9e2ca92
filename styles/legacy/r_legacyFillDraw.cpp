// The fill drawer: base colour, hatches, dot lattices, second fills and the
// outside edge band, each limited to the canvas's clip box.
#include "styles/legacy/r_legacyFillDraw.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_messages.h"
#include "foundation/r_os_blend.h"
#include "graphics/r_blend.h"
#include "graphics/r_blendTint.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/region.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacySymbolDraw.h"

namespace korvane::r_style {

namespace {

constexpr int32_t kFillWhite = 0xFFFFFF;
constexpr int32_t kFillMaxDepth = 4;    // second fills under second fills
constexpr int32_t kFillMaxDot = 256;    // pixels; a dot fill of larger dots is solid all the same
constexpr double kFillMaxJitter = 1000; // per cent of the pitch
constexpr int32_t kFillMaxPen = 1 << 16;

int32_t fillRound(double v) {
  const double r = std::nearbyint(v);
  if (!(r > -2147483648.0 && r < 2147483647.0)) return r > 0 ? INT32_MAX : INT32_MIN;
  return int32_t(r);
}

// The generator of the lattices: the linear rule x' = 134775813 x + 1 modulo
// 2^32, a number in [0, 1) being x' / 2^32. `skip` jumps ahead, so every
// lattice point draws the numbers it would draw in a walk of the whole box.
constexpr int64_t kFillMaxSymbols = 250000;

struct TfillRandom {
  uint32_t s = 1;
  double next() {
    s = s * 134775813u + 1u;
    return s / 4294967296.0;
  }
  void skip(uint64_t k) {
    uint32_t a = 134775813u, c = 1u, A = 1u, C = 0u;
    while (k) {
      if (k & 1) A = A * a, C = C * a + c;
      c = c * a + c;
      a = a * a;
      k >>= 1;
    }
    s = A * s + C;
  }
};

// The part of the segment inside the box, its start moved back to a whole
// number of `repeat`s from a; false when nothing of it is inside.
bool fillClipSegment(const TfillBox& box, double repeat, double& ax, double& ay, double& bx,
                     double& by) {
  const double dx = bx - ax, dy = by - ay;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - box.left, box.right - ax, ay - box.top, box.bottom - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
  }
  if (!(t0 <= t1)) return false;
  const double len = std::hypot(dx, dy);
  if (repeat > 0 && len > 0 && t0 > 0) t0 = std::floor(t0 * len / repeat) * repeat / len;
  const double nax = ax + t0 * dx, nay = ay + t0 * dy;
  bx = ax + t1 * dx, by = ay + t1 * dy;
  ax = nax, ay = nay;
  return true;
}

} // namespace

void fillClipRings(const Tpoints& points, const TiList& parts, const TfillBox& box, Tpoints& out,
                   TiList& counts) {
  out.clear();
  counts.clear();
  std::vector<TPointF> ring, next;
  size_t used = 0;
  for (int32_t c : parts) {
    if (c <= 0) continue;
    const size_t n = std::min(size_t(c), points.size() - used);
    if (n == 0) break;
    ring.clear();
    for (size_t i = 0; i < n; ++i)
      ring.push_back({double(points[used + i].x), double(points[used + i].y)});
    used += n;
    for (int side = 0; side < 4 && !ring.empty(); ++side) {
      auto inside = [&](const TPointF& p) {
        switch (side) {
        case 0:
          return p.x >= box.left;
        case 1:
          return p.x <= box.right;
        case 2:
          return p.y >= box.top;
        default:
          return p.y <= box.bottom;
        }
      };
      auto cut = [&](const TPointF& a, const TPointF& b) {
        const double edge = side == 0   ? box.left
                            : side == 1 ? box.right
                            : side == 2 ? box.top
                                        : box.bottom;
        const double t = side < 2 ? (edge - a.x) / (b.x - a.x) : (edge - a.y) / (b.y - a.y);
        return side < 2 ? TPointF{edge, a.y + t * (b.y - a.y)}
                        : TPointF{a.x + t * (b.x - a.x), edge};
      };
      next.clear();
      for (size_t i = 0; i < ring.size(); ++i) {
        const TPointF& a = ring[i];
        const TPointF& b = ring[(i + 1) % ring.size()];
        const bool ia = inside(a), ib = inside(b);
        if (ia) next.push_back(a);
        if (ia != ib) next.push_back(cut(a, b));
      }
      ring.swap(next);
    }
    if (ring.size() < 3) continue;
    for (const TPointF& p : ring) out.push_back({fillRound(p.x), fillRound(p.y)});
    out.push_back(out[out.size() - ring.size()]); // closed
    counts.push_back(int32_t(ring.size() + 1));
  }
}

TfillDraw::TfillDraw()
    : symbol1(std::make_unique<TsymbolDraw>()), symbol2(std::make_unique<TsymbolDraw>()),
      fblend(std::make_unique<Tblend>()), graybm(std::make_unique<TdibSection>()) {
  clear();
}

TfillDraw::~TfillDraw() = default;

void TfillDraw::clear() {
  TstyleMan& m = styleman();
  opacity = m.defOpacity;
  colour = m.defaultColour;
  if (filltype != 0 && filltype != 1 && filltype != 10) {
    hatch1.clear();
    hatch2.clear();
  }
  filltype = 1;
  secondSD = nullptr;
  secondFd.reset();
}

void TfillDraw::load(const Tstyledef* sd) {
  loadDepth(sd, 0);
}

void TfillDraw::loadDepth(const Tstyledef* sd, int32_t depth) {
  TstyleMan& m = styleman();
  fdepth = depth;
  const TFillData* fd = sd && sd->Fill ? sd->Fill.get() : m.defFill.get();
  secondSD = nullptr;
  secondFd.reset();
  if (!fd) {
    clear();
    return;
  }
  filltype = fd->filltype;
  opacity = fd->opacity;
  colour = fd->colour < 0 ? -1 : osBlend().FadeColour(kFillWhite, fd->colour, fd->tint);
  edgecolour =
      fd->edgecolour < 0 ? -1 : osBlend().FadeColour(kFillWhite, fd->edgecolour, fd->edgetint);
  edgewidth = m.PixelWidth(fd->edgewidth);
  edgeopacity = fd->edgeopacity;
  edgegraded = fd->edgegraded;
  edgeOut = fd->edgeout;
  hassecondhatch = fd->hassecondhatch;
  hassecondsymbol = false;
  symbolsspillout = false;
  randomness = 0;
  if (filltype >= 2 && filltype <= 8) {
    const auto loadHatch = [&](TSimplelineDraw& h, const TLineData* ld) {
      h.load(ld ? ld : m.defLine.get());
      if (h.autocolour > 0)
        h.colour = osBlend().FadeColour(colour < 0 ? 0 : colour, 0, h.autocolour);
    };
    loadHatch(hatch1, fd->hatch.get());
    if (hassecondhatch) loadHatch(hatch2, fd->hatch2.get());
  } else if (filltype == 9) {
    randomness = fd->randomness;
    hassecondsymbol = fd->hassecondsymbol;
    symbolsspillout = fd->symbolsspillout;
    symbol1->load(fd->symbol ? fd->symbol.get() : m.defSymbol.get());
    if (hassecondsymbol) symbol2->load(fd->symbol2 ? fd->symbol2.get() : m.defSymbol.get());
  } else if (filltype == 10) {
    dotsize = m.PixelWidthD(fd->dotsize);
    dotsizerandomness = fd->dotsizerandomness;
    randomness = fd->dotspacerandomness;
    dotspacing = m.PixelWidthD(fd->dotspacing);
    dotcolour = fd->dotcolour;
    dottint = fd->dottint;
  }
  if (fd->secondSD && fd->secondSD.get() != sd && depth < kFillMaxDepth) {
    secondSD = fd->secondSD.get();
    secondFd = std::make_unique<TfillDraw>();
    secondFd->loadDepth(secondSD, depth + 1);
  }
}

void TfillDraw::pitches(double& pitch1, double& pitch2, double& pitch) const {
  if (filltype == 9)
    pitch1 = symbol1->spacing;
  else if (filltype == 10)
    pitch1 = dotspacing;
  else
    pitch1 = hatch1.spacing;
  if (!(pitch1 > 1) || !std::isfinite(pitch1)) pitch1 = std::isfinite(pitch1) ? 1 : 1e12;
  if (filltype >= 2 && filltype <= 8 && hassecondhatch) {
    pitch2 = hatch2.spacing;
    if (!(pitch2 > 1) || !std::isfinite(pitch2)) pitch2 = std::isfinite(pitch2) ? 1 : 1e12;
    pitch = pitch1 + pitch2;
  } else {
    pitch2 = pitch = pitch1;
  }
  if (filltype == 9) pitch = std::max(pitch, 6.0);
  if (filltype == 10) pitch = std::max(pitch, 3.0);
  if (filltype == 9 || filltype == 10) pitch1 = pitch, pitch2 = std::sqrt(3.0) / 2 * pitch;
}

void TfillDraw::drawHatchLine(Tcanvas& canvas, const TfillBox& clip, int64_t k, double ax,
                              double ay, double bx, double by) {
  TSimplelineDraw& h = hassecondhatch && (k & 1) ? hatch2 : hatch1;
  ax = std::nearbyint(ax), ay = std::nearbyint(ay), bx = std::nearbyint(bx),
  by = std::nearbyint(by);
  const double m = std::min(double(std::max({h.width, h.backwidth, 0})), double(kFillMaxPen)) + 4 +
                   std::min(std::fabs(h.offset), 1e6);
  const TfillBox grown{clip.left - m, clip.top - m, clip.right + m, clip.bottom + m};
  const double repeat = h.steps > 0 && h.patternRepeat >= 0.5 ? h.patternRepeat : 0;
  if (!fillClipSegment(grown, repeat, ax, ay, bx, by)) return;
  const std::vector<TPoint> xy{{fillRound(ax), fillRound(ay)}, {fillRound(bx), fillRound(by)}};
  h.Draw(canvas, xy);
}

void TfillDraw::hatchVertical(Tcanvas& canvas, const TfillBox& box, const TfillBox& clip, double p1,
                              double p2, double pitch) {
  const double rep = p1 + p2;
  double x = std::trunc(box.left / pitch) * pitch;
  const double y0 = std::trunc(box.top / pitch) * pitch;
  int64_t k = 0;
  const double lo = clip.left - rep;
  if (x < lo) {
    const double n = std::floor((lo - x) / rep);
    x += n * rep, k += 2 * int64_t(n);
  }
  const double right = std::min(box.right, clip.right + rep);
  for (; x <= right; ++k) {
    drawHatchLine(canvas, clip, k, x, y0, x, box.bottom);
    x += (k & 1) ? p2 : p1;
  }
}

void TfillDraw::hatchHorizontal(Tcanvas& canvas, const TfillBox& box, const TfillBox& clip,
                                double p1, double p2, double pitch, bool offsets) {
  const double rep = p1 + p2;
  double y = std::trunc(box.top / pitch) * pitch;
  const double x0 = std::trunc(box.left / pitch) * pitch;
  const double shift = (hatch1.patternRepeat > 0 ? hatch1.patternRepeat : pitch) / 2;
  int64_t k = 0;
  const double lo = clip.top - rep;
  if (y < lo) {
    const double n = std::floor((lo - y) / rep);
    y += n * rep, k += 2 * int64_t(n);
  }
  const double bottom = std::min(box.bottom, clip.bottom + rep);
  for (; y <= bottom; ++k) {
    drawHatchLine(canvas, clip, k, offsets && (k & 1) ? x0 - shift : x0, y, box.right, y);
    y += (k & 1) ? p2 : p1;
  }
}

// Lines of slope 1 (left) or -1 (right) from the box's left middle towards
// its top or bottom middle; each step moves the start across and up (left)
// or down (right), so x - y (left) or x + y (right) grows by twice the step.
void TfillDraw::hatchDiagonal(Tcanvas& canvas, const TfillBox& box, const TfillBox& clip, double p1,
                              double p2, double pitch, bool right) {
  const double rep = p1 + p2;
  const double d = std::hypot(box.right - box.left, box.bottom - box.top);
  double x = box.left, y = (box.top + box.bottom) / 2;
  const double x3 = (box.left + box.right) / 2;
  const double reach = pitch + 4;
  const double cmin = right ? clip.left + clip.top - reach : clip.left - clip.bottom - reach;
  const double cmax = right ? clip.right + clip.bottom + reach : clip.right - clip.top + reach;
  auto cOf = [&] { return right ? x + y : x - y; };
  int64_t k = 0;
  // Each line keeps its c along its length: lines before the clip box are
  // stepped over by whole repeats.
  if (cOf() < cmin) {
    const double n = std::floor((cmin - cOf()) / (2 * rep));
    if (n > 0) {
      x += n * rep, y += right ? n * rep : -n * rep;
      k += 2 * int64_t(n);
    }
  }
  for (; x < x3 && cOf() <= cmax; ++k) {
    if (right)
      drawHatchLine(canvas, clip, k, x - pitch, y + pitch, x + d + pitch, y - d - pitch);
    else
      drawHatchLine(canvas, clip, k, x - pitch, y - pitch, x + d + pitch, y + d + pitch);
    const double s = (k & 1) ? p2 : p1;
    x += s;
    y += right ? s : -s;
  }
}

void TfillDraw::dots(Tcanvas& canvas, const TfillBox& boxIn, const TfillBox& clip, double pitch,
                     double pitch2) {
  Tdc* dc = canvas.Handle();
  const int32_t brushColour = osBlend().FadeColour(kFillWhite, dotcolour, dottint);
  const double g = std::nearbyint(pitch);
  const TfillBox box{boxIn.left - g, boxIn.top - g, boxIn.right + g, boxIn.bottom + g};
  const double jitter = std::clamp(randomness, 0.0, kFillMaxJitter);
  const double jmax = pitch * jitter / 200 + 1;
  const double sizeFactor = std::clamp(dotsizerandomness * 4 / 100, 0.0, 1e6) + 1;
  const double cmax = std::min(std::max(dotsize, 0.0) * sizeFactor, double(kFillMaxDot)) + 1;
  const double x0 = std::trunc(box.left / pitch) * pitch;
  const double y00 = std::trunc(box.top / pitch2) * pitch2;
  // Points per even and per odd row.
  const double ce = std::max(0.0, std::ceil((box.right - x0) / pitch));
  const double co = std::max(0.0, std::ceil((box.right - x0 + pitch / 2) / pitch));
  const uint64_t perPoint = (randomness != 0 ? 2 : 0) + 1;
  // Rows and columns whose dots can reach the clip box.
  const double ylo = std::max(y00, clip.top - jmax - cmax),
               yhi = std::min(box.bottom, clip.bottom + jmax);
  if (!(ylo <= yhi)) return;
  const double n0 = std::max(0.0, std::ceil((ylo - y00) / pitch2));
  Tbrush br;
  br.colour = TColorRef(brushColour);
  const Tpen keepPen = dc->SelectPen(Tpen{PS_NULL, 1, 0, {}});
  const Tbrush keepBrush = dc->SelectBrush(br);
  for (double n = n0;; ++n) {
    const double y = y00 + n * pitch2;
    if (y > yhi) break;
    const bool odd = std::fmod(n, 2) != 0;
    const double xs = odd ? x0 - pitch / 2 : x0;
    const double count = odd ? co : ce;
    const double jlo = std::max(0.0, std::ceil((clip.left - jmax - cmax - xs) / pitch));
    const double jhi = std::min(count - 1, std::floor((clip.right + jmax - xs) / pitch));
    const double rowStart = std::floor(n / 2) * (ce + co) + (odd ? ce : 0);
    for (double j = jlo; j <= jhi; ++j) {
      TfillRandom r;
      r.skip(uint64_t(rowStart + j) * perPoint);
      double px = xs + j * pitch, py = y;
      if (randomness != 0) {
        px += pitch * jitter / 100 * (r.next() - 0.5);
        py += pitch * jitter / 100 * (r.next() - 0.5);
      }
      const int32_t ix = fillRound(px), iy = fillRound(py);
      const int32_t c = std::clamp(
          fillRound(dotsize * (std::clamp(dotsizerandomness, 0.0, 1e6) * 4 / 100 * r.next() + 1)),
          1, kFillMaxDot);
      if (c == 1)
        dc->SetPixel(ix, iy, br.colour);
      else
        dc->FillRect(TRect{ix, iy, int32_t(std::min<int64_t>(int64_t(ix) + c, INT32_MAX)),
                           int32_t(std::min<int64_t>(int64_t(iy) + c, INT32_MAX))},
                     &br);
    }
  }
  dc->SelectBrush(keepBrush);
  dc->SelectPen(keepPen);
}

void TfillDraw::symbols(Tcanvas& canvas, const TfillBox& boxIn, const TfillBox& clip, double pitch,
                        double pitch2) {
  Tdc* dc = canvas.Handle();
  const double g = std::nearbyint(pitch);
  const TfillBox box{boxIn.left - g, boxIn.top - g, boxIn.right + g, boxIn.bottom + g};
  const double jitter = std::clamp(randomness, 0.0, kFillMaxJitter);
  const double jmax = pitch * jitter / 200 + 1;
  const bool two = hassecondsymbol;
  // Symbols reaching into the clip box from outside it count too.
  const double reach = std::max(symbol1->size, two ? symbol2->size : 0.0) / 2 + jmax + 1;
  const double x0 = std::trunc(box.left / pitch) * pitch;
  const double y00 = std::trunc(box.top / pitch2) * pitch2;
  const double ce = std::max(0.0, std::ceil((box.right - x0) / pitch));
  const double co = std::max(0.0, std::ceil((box.right - x0 + pitch / 2) / pitch));
  const uint64_t perPoint = randomness != 0 ? 2 : 0;
  const double ylo = std::max(y00, clip.top - reach),
               yhi = std::min(box.bottom, clip.bottom + reach);
  if (!(ylo <= yhi)) return;
  const double n0 = std::max(0.0, std::ceil((ylo - y00) / pitch2));
  // With spilling symbols only those whose centre lies inside the clip are
  // kept, and drawn whole once the clip is lifted.
  Trgn inside;
  if (symbolsspillout) inside = dc->visibleRegion();
  std::vector<std::pair<TPoint, bool>> kept;
  // Symbols far larger than their pitch overlap by the thousand: past this
  // many in one fill the rest is left out (logged).
  int64_t budget = kFillMaxSymbols;
  for (double n = n0;; ++n) {
    const double y = y00 + n * pitch2;
    if (y > yhi) break;
    if (budget <= 0) {
      korvane::log("legacy symbol fill: too many symbols overlap the canvas, the rest left out");
      break;
    }
    const bool odd = std::fmod(n, 2) != 0;
    const double xs = odd ? x0 - pitch / 2 : x0;
    const double count = odd ? co : ce;
    const double jlo = std::max(0.0, std::ceil((clip.left - reach - xs) / pitch));
    const double jhi = std::min(count - 1, std::floor((clip.right + reach - xs) / pitch));
    const double rowStart = std::floor(n / 2) * (ce + co) + (odd ? ce : 0);
    for (double j = jlo; j <= jhi && budget > 0; ++j, --budget) {
      double px = xs + j * pitch, py = y;
      if (randomness != 0) {
        TfillRandom r;
        r.skip(uint64_t(rowStart + j) * perPoint);
        px += pitch * jitter / 100 * (r.next() - 0.5);
        py += pitch * jitter / 100 * (r.next() - 0.5);
      }
      const TPoint at{fillRound(px), fillRound(py)};
      // The counter starts at the row's parity and grows by one a point.
      const bool second = two && std::fmod(std::fmod(n, 2) + j, 2) != 0;
      if (symbolsspillout) {
        if (inside.contains(at.x, at.y)) kept.push_back({at, second});
      } else {
        (second ? *symbol2 : *symbol1).Draw(canvas, at.x, at.y);
      }
    }
  }
  if (!symbolsspillout) return;
  const int32_t level = dc->SaveDC();
  dc->SelectClipRgn(nullptr);
  for (const auto& [at, second] : kept) (second ? *symbol2 : *symbol1).Draw(canvas, at.x, at.y);
  dc->RestoreDC(level);
}

void TfillDraw::Draw(Tcanvas& canvas, TRect boxIn) {
  Tdc* dc = canvas.Handle();
  const Tpoints* perimeter = pa;
  const TiList* parts = pp;
  pa = nullptr, pp = nullptr;
  if (!dc) return;
  TRect clipI;
  dc->GetClipBox(clipI);
  const TfillBox clip{double(clipI.left), double(clipI.top), double(clipI.right),
                      double(clipI.bottom)};
  double p1 = 1, p2 = 1, pitch = 1;
  if (filltype >= 2 && filltype <= 10) pitches(p1, p2, pitch);
  TfillBox box{double(boxIn.left), double(boxIn.top), double(boxIn.right), double(boxIn.bottom)};
  const bool diagonal = filltype >= 2 && filltype <= 4;
  if (diagonal) {
    const double r = std::sqrt(2.0) * std::hypot(box.right - box.left, box.bottom - box.top) / 2;
    p1 /= std::sqrt(2.0), p2 /= std::sqrt(2.0), pitch /= std::sqrt(2.0);
    const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    box = {std::nearbyint(cx - r), std::nearbyint(cy - r), std::nearbyint(cx + r),
           std::nearbyint(cy + r)};
  }
  const bool lattice = filltype == 9 || filltype == 10;
  if (view && filltype >= 2 && filltype <= 10 && view->mp() > 0 && std::isfinite(view->mp())) {
    double gx = 0, gy = 0, cx = 0, cy = 0;
    view->worldXY(gx, gy, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
    const double bx = 2 * pitch * view->mp(), by = 2 * (lattice ? p2 : pitch) * view->mp();
    if (bx > 0 && by > 0 && std::isfinite(gx) && std::isfinite(gy)) {
      gx = std::nearbyint(gx / bx) * bx, gy = std::nearbyint(gy / by) * by;
      view->screenXYd(gx, gy, cx, cy);
      const double py = lattice ? p2 : pitch;
      const double ex = std::trunc((box.right - box.left) / 2 / (2 * pitch));
      const double ey = std::trunc((box.bottom - box.top) / 2 / (2 * py));
      if (std::isfinite(cx) && std::isfinite(cy))
        box = {std::nearbyint(cx - (2 * ex + 4) * pitch), std::nearbyint(cy - (2 * ey + 4) * py),
               std::nearbyint(cx + (2 * ex + 4) * pitch), std::nearbyint(cy + (2 * ey + 4) * py)};
    }
  }

  if (filltype != 0 && colour >= 0 && opacity > 0) {
    // Only what the canvas shows is tinted.
    const TRect visible{std::max(boxIn.left, clipI.left), std::max(boxIn.top, clipI.top),
                        std::min(boxIn.right, clipI.right), std::min(boxIn.bottom, clipI.bottom)};
    const int32_t op = std::min(opacity, 100);
    if (!visible.isEmpty()) {
      if (perimeter && parts && !perimeter->empty()) {
        const TRect onCanvas{std::max(visible.left, 0), std::max(visible.top, 0), visible.right,
                             visible.bottom};
        // An inside band deeper than the tinted box reaches across it from
        // any outline near it: it is drawn that deep.
        const int32_t band = int32_t(std::clamp<int64_t>(
            edgewidth, 0, 2 * (int64_t(onCanvas.width()) + onCanvas.height()) + 16));
        const double m = band + 4.0;
        Tpoints ring;
        TiList counts;
        fillClipRings(
            *perimeter, *parts,
            {onCanvas.left - m, onCanvas.top - m, onCanvas.right + m, onCanvas.bottom + m}, ring,
            counts);
        if (!onCanvas.isEmpty() && !counts.empty())
          Tint(*fblend, canvas, onCanvas, ring, counts, colour,
               edgecolour < 0 ? colour : osBlend().FadeColour(colour, edgecolour, edgeopacity),
               band, edgegraded, op);
      } else {
        Tint(*fblend, canvas, visible, colour, op);
      }
    }
  }

  switch (filltype) {
  case 2:
    hatchDiagonal(canvas, box, clip, p1, p2, pitch, false);
    break;
  case 3:
    hatchDiagonal(canvas, box, clip, p1, p2, pitch, true);
    break;
  case 4:
    hatchDiagonal(canvas, box, clip, p1, p2, pitch, false);
    hatchDiagonal(canvas, box, clip, p1, p2, pitch, true);
    break;
  case 5:
    hatchVertical(canvas, box, clip, p1, p2, pitch);
    break;
  case 6:
    hatchHorizontal(canvas, box, clip, p1, p2, pitch, false);
    break;
  case 7:
    hatchVertical(canvas, box, clip, p1, p2, pitch);
    hatchHorizontal(canvas, box, clip, p1, p2, pitch, false);
    break;
  case 8:
    hatchHorizontal(canvas, box, clip, p1, p2, pitch, true);
    break;
  case 9:
    symbols(canvas, box, clip, pitch, p2);
    break;
  case 10:
    dots(canvas, box, clip, pitch, p2);
    break;
  default:
    break;
  }
  if (secondFd)
    secondFd->Draw(canvas, TRect{fillRound(box.left), fillRound(box.top), fillRound(box.right),
                                 fillRound(box.bottom)});
}

void TfillDraw::DrawPerimeter(Tcanvas& canvas, const Tpoints& points, const TiList& parts,
                              const TRect& xybox) {
  Tdc* dc = canvas.Handle();
  if (edgewidth <= 0 || !dc || points.size() < 2 || parts.empty()) return;
  TRect clipI;
  dc->GetClipBox(clipI);
  const int64_t e = edgewidth;
  // The mask covers the grown box only where the canvas shows it.
  const int64_t l = std::max<int64_t>(int64_t(xybox.left) - e, clipI.left);
  const int64_t t = std::max<int64_t>(int64_t(xybox.top) - e, clipI.top);
  const int64_t r = std::min<int64_t>(int64_t(xybox.right) + e, clipI.right);
  const int64_t b = std::min<int64_t>(int64_t(xybox.bottom) + e, clipI.bottom);
  if (r <= l || b <= t) return;
  const int32_t w = int32_t(r - l), h = int32_t(b - t);
  if (graybm->width() < w || graybm->height() < h || graybm->bitCount() != 24)
    if (!graybm->create(std::max(w, graybm->width()), std::max(h, graybm->height()), 24)) return;
  graybm->fill(clBlack);
  // The outline near the mask only; the cut ring's own edges lie beyond
  // the widest stroke.
  // A pen wider than twice the mask's half perimeter covers the mask from
  // any outline near it: wider strokes are drawn at that width.
  const int32_t maxPen = int32_t(std::min<int64_t>(kFillMaxPen, 2 * (int64_t(w) + h) + 16));
  const double m = std::min<double>(edgewidth, maxPen) / 2 + 4;
  Tpoints ring;
  TiList ringCounts;
  fillClipRings(points, parts, {double(l) - m, double(t) - m, double(r) + m, double(b) + m}, ring,
                ringCounts);
  if (ringCounts.empty()) {
    // The box lies wholly inside or outside the outline: no stroke reaches it.
    return;
  }
  std::vector<uint32_t> counts(ringCounts.begin(), ringCounts.end());
  {
    Tdc md(graybm.get());
    md.SetGraphicsMode(GM_ADVANCED);
    TxForm xf;
    xf.eDx = -double(l), xf.eDy = -double(t);
    md.SetWorldTransform(xf);
    const int32_t saved = md.SaveDC();
    if (!edgeOut) {
      md.BeginPath();
      md.PolyPolyline(ring.data(), counts.data(), int32_t(counts.size()));
      md.CloseFigure();
      md.EndPath();
      md.SelectClipPath(RGN_AND);
    }
    const auto stroke = [&](int32_t width, int32_t grey) {
      Tpen p;
      p.style = PS_SOLID | PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND;
      p.width = std::clamp(width, 1, maxPen);
      p.colour = TColorRef(grey);
      md.SelectPen(p);
      md.PolyPolyline(ring.data(), counts.data(), int32_t(counts.size()));
    };
    if (edgegraded) {
      // Strokes of one grey repeat the widest of them: one stroke per grey.
      // Strokes wider than the widest pen are drawn at that pen and then
      // covered by the stroke at that pen's own width: they start there.
      int32_t last = -1;
      for (int32_t n = std::min(edgewidth, maxPen); n >= 1; --n) {
        const int32_t grey = osBlend().FadeColour(kFillWhite, 0, double(n) / edgewidth * 100);
        if (grey == last) continue;
        last = grey;
        stroke(n, grey);
      }
    } else {
      stroke(edgewidth, kFillWhite);
    }
    md.RestoreDC(saved);
  }
  if (edgecolour >= 0)
    Texture(*fblend, canvas, *graybm, edgecolour, edgeopacity, int32_t(l), int32_t(t), w, h);
}

void TfillDraw::DrawPerimeter(Tcanvas& canvas, const Tpoints& points, const TRect& xybox) {
  DrawPerimeter(canvas, points, TiList{int32_t(std::min<size_t>(points.size(), INT32_MAX))}, xybox);
}

void TfillDraw::DrawPerimeter(Tcanvas& canvas, const TRect& xybox) {
  const Tpoints ring{{xybox.left, xybox.top},
                     {xybox.left, xybox.bottom},
                     {xybox.right, xybox.bottom},
                     {xybox.right, xybox.top},
                     {xybox.left, xybox.top}};
  DrawPerimeter(canvas, ring, TiList{5}, xybox);
}

} // namespace korvane::r_style
