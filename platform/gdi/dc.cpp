// Tdc: construction, selected objects, colours and modes, the world transform,
// saved states, single pixels, and the span painting every fill goes through.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/pl_error.h"
#include "platform/gdi/dc_impl.h"

namespace korvane {

namespace {

bool finiteForm(const TxForm& m) {
  return std::isfinite(m.eM11) && std::isfinite(m.eM12) && std::isfinite(m.eM21) &&
         std::isfinite(m.eM22) && std::isfinite(m.eDx) && std::isfinite(m.eDy);
}

// The first rectangle of a banded list whose band may hold row y (bands are
// sorted, so their bottoms never decrease).
TrectList::const_iterator firstBandAt(const TrectList& rects, int32_t y) {
  return std::partition_point(rects.begin(), rects.end(),
                              [y](const TRect& r) { return r.bottom <= y; });
}

// Paints the spans of a scan conversion through the clip rectangles.
class TbrushSink : public TspanSink {
public:
  TbrushSink(const Tdc::Impl& dc, const TbrushSampler& brush, int32_t rop2)
      : fdc(dc), fbrush(brush), fw(*dc.bmp, rop2), fdirect(fw.copiesDirectly()) {}
  void span(int32_t y, int32_t x0, int32_t x1) override {
    if (!fdc.st.hasClip) {
      paint(y, x0, x1);
      return;
    }
    const TrectList& clip = fdc.st.clip;
    for (auto it = firstBandAt(clip, y); it != clip.end() && it->top <= y; ++it) {
      if (it->bottom <= y || it->right <= x0 || it->left >= x1) continue;
      paint(y, std::max(x0, it->left), std::min(x1, it->right));
    }
  }

private:
  void paint(int32_t y, int32_t x0, int32_t x1) {
    // A hatch's rows are mostly runs of one pixel: where pixels are copied
    // straight, a row is written whole rather than a call a run.
    if (fdirect) {
      TColorRef cycle[8];
      if (fbrush.opaqueCycle(y, x0, cycle)) {
        fw.fillCycle(y, x0, x1, cycle);
        return;
      }
      int32_t cell = 0;
      uint8_t columns = 0;
      if (fbrush.lineColumns(y, x0, cell, columns)) {
        uint8_t* row = fw.dib().scanLine(y);
        const int32_t bits = fw.dib().bitCount();
        const TColorRef c = fbrush.colour();
        for (int32_t i = 0; i < 8; ++i) {
          if (!(columns & (0x80u >> i))) continue;
          for (int32_t x = cell + i < x0 ? cell + i + 8 : cell + i; x < x1; x += 8)
            TpixelWriter::copyPixel(row, bits, x, c);
        }
        return;
      }
    }
    fbrush.runs(y, x0, x1, [this, y](int32_t a, int32_t b, TColorRef c) { fw.fill(y, a, b, c); });
  }
  const Tdc::Impl& fdc;
  const TbrushSampler& fbrush;
  TpixelWriter fw;
  bool fdirect;
};

} // namespace

Tdc::Tdc() : fimpl(std::make_unique<Impl>()) {}
Tdc::Tdc(TdibSection* bitmap) : Tdc() {
  fimpl->bmp = bitmap;
}
Tdc::~Tdc() = default;

TdibSection* Tdc::SelectBitmap(TdibSection* bitmap) {
  TdibSection* old = fimpl->bmp;
  fimpl->bmp = bitmap;
  return old;
}
TdibSection* Tdc::bitmap() const {
  return fimpl->bmp;
}

Tpen Tdc::SelectPen(const Tpen& pen) {
  Tpen old = fimpl->st.pen;
  fimpl->st.pen = pen;
  return old;
}
Tbrush Tdc::SelectBrush(const Tbrush& brush) {
  Tbrush old = fimpl->st.brush;
  fimpl->st.brush = brush;
  return old;
}
const Tpen& Tdc::pen() const {
  return fimpl->st.pen;
}
const Tbrush& Tdc::brush() const {
  return fimpl->st.brush;
}

TColorRef Tdc::SetTextColor(TColorRef c) {
  return std::exchange(fimpl->st.textColour, c);
}
TColorRef Tdc::GetTextColor() const {
  return fimpl->st.textColour;
}
TColorRef Tdc::SetBkColor(TColorRef c) {
  return std::exchange(fimpl->st.bkColour, c);
}
TColorRef Tdc::GetBkColor() const {
  return fimpl->st.bkColour;
}

int32_t Tdc::SetBkMode(int32_t mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return std::exchange(fimpl->st.bkMode, mode);
}
int32_t Tdc::GetBkMode() const {
  return fimpl->st.bkMode;
}
uint32_t Tdc::SetTextAlign(uint32_t flags) {
  return std::exchange(fimpl->st.textAlign, flags);
}
uint32_t Tdc::GetTextAlign() const {
  return fimpl->st.textAlign;
}
int32_t Tdc::SetTextCharacterExtra(int32_t extra) {
  return std::exchange(fimpl->st.charExtra, extra);
}
int32_t Tdc::GetTextCharacterExtra() const {
  return fimpl->st.charExtra;
}
int32_t Tdc::SetPolyFillMode(int32_t mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  return std::exchange(fimpl->st.fillMode, mode);
}
int32_t Tdc::GetPolyFillMode() const {
  return fimpl->st.fillMode;
}
int32_t Tdc::SetROP2(int32_t rop2) {
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  return std::exchange(fimpl->st.rop2, rop2);
}
int32_t Tdc::GetROP2() const {
  return fimpl->st.rop2;
}
int32_t Tdc::SetStretchBltMode(int32_t mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return std::exchange(fimpl->st.stretchMode, mode);
}
int32_t Tdc::GetStretchBltMode() const {
  return fimpl->st.stretchMode;
}
TPoint Tdc::SetBrushOrg(int32_t x, int32_t y) {
  return std::exchange(fimpl->st.brushOrg, TPoint{x, y});
}
TPoint Tdc::GetBrushOrg() const {
  return fimpl->st.brushOrg;
}
bool Tdc::SetAntiAlias(bool on) {
  return std::exchange(fimpl->st.antiAlias, on);
}
bool Tdc::GetAntiAlias() const {
  return fimpl->st.antiAlias;
}

int32_t Tdc::SetGraphicsMode(int32_t mode) {
  if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) return 0;
  // As in GDI, leaving the advanced mode needs the identity transform.
  if (mode == GM_COMPATIBLE && !fimpl->identity()) return 0;
  return std::exchange(fimpl->st.graphicsMode, mode);
}
int32_t Tdc::GetGraphicsMode() const {
  return fimpl->st.graphicsMode;
}

bool Tdc::SetWorldTransform(const TxForm& xf) {
  if (fimpl->st.graphicsMode != GM_ADVANCED)
    return platform::fail("SetWorldTransform needs the advanced graphics mode");
  if (!finiteForm(xf) || xf.eM11 * xf.eM22 - xf.eM12 * xf.eM21 == 0)
    return platform::fail("SetWorldTransform: the transform is not invertible");
  fimpl->st.xf = xf;
  return true;
}

bool Tdc::ModifyWorldTransform(const TxForm& xf, int32_t mode) {
  if (fimpl->st.graphicsMode != GM_ADVANCED)
    return platform::fail("ModifyWorldTransform needs the advanced graphics mode");
  TxForm r;
  switch (mode) {
  case MWT_IDENTITY:
    break;
  case MWT_LEFTMULTIPLY:
    r = combineTransform(xf, fimpl->st.xf);
    break;
  case MWT_RIGHTMULTIPLY:
    r = combineTransform(fimpl->st.xf, xf);
    break;
  default:
    return platform::fail("ModifyWorldTransform: unknown mode");
  }
  if (!finiteForm(r) || r.eM11 * r.eM22 - r.eM12 * r.eM21 == 0)
    return platform::fail("ModifyWorldTransform: the transform is not invertible");
  fimpl->st.xf = r;
  return true;
}
TxForm Tdc::GetWorldTransform() const {
  return fimpl->st.xf;
}

int32_t Tdc::SaveDC() {
  fimpl->saved.push_back(fimpl->st);
  return int32_t(fimpl->saved.size());
}

bool Tdc::RestoreDC(int32_t level) {
  const int32_t n = int32_t(fimpl->saved.size());
  const int32_t target = level < 0 ? n + 1 + level : level;
  if (level == 0 || target < 1 || target > n)
    return platform::fail("RestoreDC: no saved state at that level");
  fimpl->st = std::move(fimpl->saved[size_t(target - 1)]);
  fimpl->saved.resize(size_t(target - 1));
  return true;
}

TColorRef Tdc::SetPixel(int32_t x, int32_t y, TColorRef c) {
  const TPointF p = fimpl->toDevice(x, y);
  if (!fimpl->bmp || !std::isfinite(p.x) || !std::isfinite(p.y)) return CLR_INVALID;
  const double fx = std::floor(p.x + 0.5), fy = std::floor(p.y + 0.5);
  if (fx < INT32_MIN || fx > INT32_MAX || fy < INT32_MIN || fy > INT32_MAX) return CLR_INVALID;
  const int32_t dx = int32_t(fx), dy = int32_t(fy);
  if (!fimpl->visible(dx, dy)) return CLR_INVALID;
  fimpl->bmp->setPixel(dx, dy, c & 0xFFFFFF);
  return fimpl->bmp->pixel(dx, dy);
}

TColorRef Tdc::GetPixel(int32_t x, int32_t y) const {
  const TPointF p = fimpl->toDevice(x, y);
  if (!fimpl->bmp || !std::isfinite(p.x) || !std::isfinite(p.y)) return CLR_INVALID;
  const double fx = std::floor(p.x + 0.5), fy = std::floor(p.y + 0.5);
  if (fx < INT32_MIN || fx > INT32_MAX || fy < INT32_MIN || fy > INT32_MAX) return CLR_INVALID;
  const int32_t dx = int32_t(fx), dy = int32_t(fy);
  if (!fimpl->visible(dx, dy)) return CLR_INVALID;
  return fimpl->bmp->pixel(dx, dy);
}

TRect Tdc::Impl::clipBounds() const {
  if (!bmp || !bmp->ok()) return {};
  TRect r{0, 0, bmp->width(), bmp->height()};
  if (st.hasClip) {
    const TRect b = boundsOf(st.clip);
    r = {std::max(r.left, b.left), std::max(r.top, b.top), std::min(r.right, b.right),
         std::min(r.bottom, b.bottom)};
    if (r.isEmpty()) return {};
  }
  return r;
}

bool Tdc::Impl::visible(int32_t x, int32_t y) const {
  if (!bmp || !bmp->ok() || x < 0 || y < 0 || x >= bmp->width() || y >= bmp->height()) return false;
  if (!st.hasClip) return true;
  for (auto it = firstBandAt(st.clip, y); it != st.clip.end() && it->top <= y; ++it)
    if (it->contains(x, y)) return true;
  return false;
}

namespace {

// Spans of a scan conversion relative to a device pixel, moved back onto it.
class TmovedSink : public TspanSink {
public:
  TmovedSink(TspanSink& to, TPoint by) : fto(to), fby(by) {}
  void span(int32_t y, int32_t x0, int32_t x1) override {
    fto.span(y + fby.y, x0 + fby.x, x1 + fby.x);
  }

private:
  TspanSink& fto;
  TPoint fby;
};

// The most a transform's whole-pixel move may lie from the device's 0.
constexpr double kWholeShiftLimit = 1073741824.0; // 2^30

} // namespace

bool Tdc::Impl::wholeShift(TPoint& t) const {
  const TxForm& m = st.xf;
  if (m.eM11 != 1 || m.eM22 != 1 || m.eM12 != 0 || m.eM21 != 0 || m.eDx != std::floor(m.eDx) ||
      m.eDy != std::floor(m.eDy) || !(std::fabs(m.eDx) < kWholeShiftLimit) ||
      !(std::fabs(m.eDy) < kWholeShiftLimit))
    return false;
  t = {int32_t(m.eDx), int32_t(m.eDy)};
  return true;
}

TPoint Tdc::Impl::relativeFigure(const TPointF* pts, size_t n, std::vector<TPointF>& out) const {
  out.resize(n);
  TPoint t{0, 0};
  // The first point, unless it lies farther from the device's pixels than
  // any picture's.
  double ox = 0, oy = 0;
  if (n > 0 && wholeShift(t) && figureOriginOf(pts[0], t, ox, oy)) {
    for (size_t i = 0; i < n; ++i) out[i] = {pts[i].x - ox, pts[i].y - oy};
    return {t.x + int32_t(ox), t.y + int32_t(oy)};
  }
  for (size_t i = 0; i < n; ++i) out[i] = toDevice(pts[i].x, pts[i].y);
  return {0, 0};
}

void Tdc::Impl::fillPolygonsFrom(TPoint origin, const TPointF* pts, const int32_t* counts,
                                 int32_t polyCount, int32_t fillMode, const TbrushSampler& brush,
                                 bool antiAlias) {
  if (brush.isNull()) return;
  const TRect clip = clipBounds();
  if (clip.isEmpty()) return;
  if (antiAlias) {
    fillPolygonsAA(origin, pts, counts, polyCount, fillMode, brush);
    return;
  }
  TbrushSink sink(*this, brush, st.rop2);
  if (origin.x == 0 && origin.y == 0) {
    rasterizeAliased(pts, counts, polyCount, fillMode, clip, sink);
    return;
  }
  TmovedSink moved(sink, origin);
  rasterizeAliased(
      pts, counts, polyCount, fillMode,
      {clip.left - origin.x, clip.top - origin.y, clip.right - origin.x, clip.bottom - origin.y},
      moved);
}

namespace {

// Records the pixels of a scan conversion in a mask over a box.
class TdropoutMask : public TspanSink {
public:
  TdropoutMask(const TRect& box, std::vector<uint8_t>& on) : fbox(box), fon(on) {}
  void span(int32_t y, int32_t x0, int32_t x1) override {
    const size_t w = size_t(fbox.right - fbox.left);
    for (int32_t x = x0; x < x1; ++x) fon[size_t(y - fbox.top) * w + size_t(x - fbox.left)] = 1;
  }

private:
  TRect fbox;
  std::vector<uint8_t>& fon;
};

// A run of covered pixels thinner than this (out of 255 at its most covered
// pixel) is a speck at a curve's edge rather than a stroke, and stays out.
constexpr uint8_t kDropoutCover = 40;

// Along one line of the box (n pixels, `step` apart from `at`): every run of
// covered pixels holding no painted pixel gets its most covered one.
void dropoutLine(const std::vector<uint8_t>& cover, std::vector<uint8_t>& on, size_t at,
                 size_t step, int32_t n) {
  int32_t i = 0;
  while (i < n) {
    if (cover[at + size_t(i) * step] == 0) {
      ++i;
      continue;
    }
    const int32_t start = i;
    int32_t best = i, first = -1, last = -1;
    for (; i < n && cover[at + size_t(i) * step] != 0; ++i) {
      if (on[at + size_t(i) * step] != 0) {
        if (first < 0) first = i;
        last = i;
      }
      if (cover[at + size_t(best) * step] < cover[at + size_t(i) * step]) best = i;
    }
    if (first < 0) {
      if (cover[at + size_t(best) * step] >= kDropoutCover) on[at + size_t(best) * step] = 2;
      continue;
    }
    // A thin stroke crossing a painted one leaves a gap between its pixels.
    for (int32_t k = std::max(first, start); k < last; ++k)
      if (!on[at + size_t(k) * step] && cover[at + size_t(k) * step] >= kDropoutCover)
        on[at + size_t(k) * step] = 2;
  }
}

} // namespace

void Tdc::Impl::fillTextAliased(const TPointF* pts, const int32_t* counts, int32_t polyCount,
                                const TbrushSampler& brush) {
  if (brush.isNull()) return;
  const TRect clip = clipBounds();
  if (clip.isEmpty()) return;
  double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
  size_t total = 0;
  for (int32_t i = 0; i < polyCount; ++i) total += size_t(std::max(0, counts[i]));
  for (size_t k = 0; k < total; ++k) {
    if (!std::isfinite(pts[k].x) || !std::isfinite(pts[k].y)) continue;
    x1 = std::min(x1, pts[k].x);
    y1 = std::min(y1, pts[k].y);
    x2 = std::max(x2, pts[k].x);
    y2 = std::max(y2, pts[k].y);
  }
  if (x1 > x2) return;
  // Bounded on both sides: a shape wholly beyond the bitmap gives an empty box.
  const TRect box{std::max(clip.left, int32_t(std::clamp(std::floor(x1), -1e9, 1e9))),
                  std::max(clip.top, int32_t(std::clamp(std::floor(y1), -1e9, 1e9))),
                  std::min(clip.right, int32_t(std::clamp(std::ceil(x2) + 1, -1e9, 1e9))),
                  std::min(clip.bottom, int32_t(std::clamp(std::ceil(y2) + 1, -1e9, 1e9)))};
  TbrushSink sink(*this, brush, st.rop2);
  const int64_t w = box.right - box.left, h = box.bottom - box.top;
  if (w <= 0 || h <= 0) return;
  if (w * h > 4000000) { // a huge text: no thin strokes to keep
    rasterizeAliased(pts, counts, polyCount, WINDING, clip, sink);
    return;
  }
  std::vector<uint8_t> on(size_t(w * h), 0), cover;
  TdropoutMask mask(box, on);
  rasterizeAliased(pts, counts, polyCount, WINDING, box, mask);
  textCoverage(pts, counts, polyCount, box, cover);
  for (int64_t y = 0; y < h; ++y) dropoutLine(cover, on, size_t(y * w), 1, int32_t(w));
  for (int64_t x = 0; x < w; ++x) dropoutLine(cover, on, size_t(x), size_t(w), int32_t(h));
  // The rows again: a thin arm found by the columns may cross a stem.
  for (int64_t y = 0; y < h; ++y) dropoutLine(cover, on, size_t(y * w), 1, int32_t(w));
  for (int64_t y = 0; y < h; ++y) {
    int64_t x = 0;
    while (x < w) {
      if (!on[size_t(y * w + x)]) {
        ++x;
        continue;
      }
      const int64_t start = x;
      while (x < w && on[size_t(y * w + x)]) ++x;
      sink.span(box.top + int32_t(y), box.left + int32_t(start), box.left + int32_t(x));
    }
  }
}

void Tdc::Impl::fillSpans(const TrectList& rects, const TbrushSampler& brush, int32_t rop2) {
  if (brush.isNull()) return;
  const TRect clip = clipBounds();
  if (clip.isEmpty()) return;
  TbrushSink sink(*this, brush, rop2);
  for (const TRect& r : rects) {
    const int32_t x0 = std::max(r.left, clip.left), x1 = std::min(r.right, clip.right);
    if (x0 >= x1) continue;
    for (int32_t y = std::max(r.top, clip.top), y1 = std::min(r.bottom, clip.bottom); y < y1; ++y)
      sink.span(y, x0, x1);
  }
}

} // namespace korvane
