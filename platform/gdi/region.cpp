// Regions over pixman_region32 (y-x banded rectangles, as GDI keeps them).
// Defines: Trgn construction (rectangle, ellipse, round rectangle, polygons,
// rectangle lists), combine, offset, contains, intersects, equals, box, rects,
// isEmpty, type.
//
// Shapes are built row by row as runs of pixels and handed to pixman as bands:
// consecutive rows with the same runs become one band, so a polygon region has
// about as many rectangles as its outline has turning rows. Polygons go through
// the same aliased scan converter as the device context's fills.
#include "platform/gdi/region.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <pixman.h>

#include "platform/gdi/gdi_raster.h"

namespace korvane {

struct Trgn::Impl {
  pixman_region32_t r;
  Impl() { pixman_region32_init(&r); }
  Impl(const Impl& o) {
    pixman_region32_init(&r);
    pixman_region32_copy(&r, const_cast<pixman_region32_t*>(&o.r));
  }
  Impl& operator=(const Impl&) = delete;
  ~Impl() { pixman_region32_fini(&r); }
};

namespace {

// Coordinates beyond this are clamped so widths and offsets stay inside int32.
constexpr int32_t kCoordLimit = 1 << 30;

pixman_region32_t* reg(const Trgn& t) {
  return &t.impl()->r;
}

int32_t clampCoord(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, -kCoordLimit, kCoordLimit));
}

// Collects runs row by row (rows ascending, runs left to right) into banded
// boxes, extending the last band while rows repeat its runs.
class BandBuilder : public TspanSink {
public:
  void span(int32_t y, int32_t x0, int32_t x1) override {
    if (x1 <= x0) return;
    if (y != frowY) {
      flushRow();
      frowY = y;
    }
    if (!frow.empty() && x0 <= frow.back().second) {
      frow.back().second = std::max(frow.back().second, x1);
      return;
    }
    frow.emplace_back(x0, x1);
  }

  // Builds the region from the runs received; `out` must be initialised.
  void finish(pixman_region32_t* out) {
    flushRow();
    pixman_region32_fini(out);
    if (fboxes.empty())
      pixman_region32_init(out);
    else
      pixman_region32_init_rects(out, fboxes.data(), int(fboxes.size()));
  }

private:
  void flushRow() {
    if (frow.empty()) return;
    if (fbandOpen && frowY == fbandBottom && frow == fbandRuns) {
      ++fbandBottom;
      for (size_t i = fbandStart; i < fboxes.size(); ++i) fboxes[i].y2 = fbandBottom;
    } else {
      fbandStart = fboxes.size();
      for (const auto& run : frow) fboxes.push_back({run.first, frowY, run.second, frowY + 1});
      fbandRuns.swap(frow);
      fbandBottom = frowY + 1;
      fbandOpen = true;
    }
    frow.clear();
  }

  std::vector<pixman_box32_t> fboxes;
  std::vector<std::pair<int32_t, int32_t>> frow, fbandRuns; // runs [x0, x1)
  int32_t frowY = INT32_MIN;
  bool fbandOpen = false;
  int32_t fbandBottom = 0; // one past the last row of the open band
  size_t fbandStart = 0;   // first box of the open band
};

void normalise(int32_t& a, int32_t& b) {
  if (a > b) std::swap(a, b);
  a = clampCoord(a);
  b = clampCoord(b);
}

// Left inset of each row of the ellipse inscribed in a w x h box: row r covers
// columns [inset[r], w - inset[r]). A pixel is inside when its centre lies in
// the ellipse or on its edge. The rows of the lower half mirror the upper ones
// and each row is symmetric about the centre, so the shape is exactly
// symmetric. An inset of w or more leaves the row empty.
std::vector<int32_t> ellipseInsets(int32_t w, int32_t h) {
  std::vector<int32_t> inset(size_t(std::max(h, 0)), w);
  if (w <= 0 || h <= 0) return inset;
  double a = w / 2.0, b = h / 2.0;
  for (int32_t r = 0; r < (h + 1) / 2; ++r) {
    double dy = (r + 0.5 - b) / b;
    double q = 1 - dy * dy;
    int32_t in = w;
    if (q >= 0) {
      double half = a * std::sqrt(q);
      // First column whose centre x + 0.5 lies at or right of a - half.
      in = int32_t(std::ceil(a - half - 0.5 - 1e-9));
      in = std::max(in, 0);
      if (2 * in >= w) in = w;
    }
    inset[size_t(r)] = in;
    inset[size_t(h - 1 - r)] = in;
  }
  return inset;
}

int32_t typeOf(const pixman_region32_t* r) {
  int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(r));
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

Trgn::Trgn() : fimpl(std::make_unique<Impl>()) {}

Trgn::Trgn(const TRect& r) : fimpl(std::make_unique<Impl>()) {
  if (r.isEmpty()) return;
  int32_t l = clampCoord(r.left), t = clampCoord(r.top);
  int32_t rr = clampCoord(r.right), b = clampCoord(r.bottom);
  if (rr > l && b > t)
    pixman_region32_init_rect(&fimpl->r, l, t, uint32_t(rr - l), uint32_t(b - t));
}

Trgn::Trgn(const Trgn& other) : fimpl(std::make_unique<Impl>(*other.fimpl)) {}

// A moved-from region is left empty and usable.
Trgn::Trgn(Trgn&& other) noexcept : fimpl(std::make_unique<Impl>()) {
  fimpl.swap(other.fimpl);
}

Trgn& Trgn::operator=(const Trgn& other) {
  if (this != &other) pixman_region32_copy(&fimpl->r, &other.fimpl->r);
  return *this;
}

Trgn& Trgn::operator=(Trgn&& other) noexcept {
  if (this != &other) fimpl.swap(other.fimpl);
  return *this;
}

Trgn::~Trgn() = default;

Trgn Trgn::fromRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  normalise(left, right);
  normalise(top, bottom);
  return Trgn(TRect{left, top, right, bottom});
}

Trgn Trgn::fromEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  normalise(left, right);
  normalise(top, bottom);
  return fromRoundRect(left, top, right, bottom, right - left, bottom - top);
}

Trgn Trgn::fromRoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                         int32_t ellipseWidth, int32_t ellipseHeight) {
  normalise(left, right);
  normalise(top, bottom);
  int32_t w = right - left, h = bottom - top;
  int32_t ew = std::min(std::abs(ellipseWidth), w), eh = std::min(std::abs(ellipseHeight), h);
  Trgn out;
  if (w <= 0 || h <= 0) return out;
  if (ew < 2 || eh < 2) return Trgn(TRect{left, top, right, bottom});
  // The corners are the quarters of an ew x eh ellipse; its upper half shapes
  // the top rows and its lower half the bottom rows.
  std::vector<int32_t> inset = ellipseInsets(ew, eh);
  int32_t upper = (eh + 1) / 2, lower = eh / 2;
  BandBuilder bands;
  for (int32_t r = 0; r < h; ++r) {
    int32_t in = 0;
    if (r < upper)
      in = inset[size_t(r)];
    else if (r >= h - lower)
      in = inset[size_t(eh - (h - r))];
    if (2 * in < w) bands.span(top + r, left + in, right - in);
  }
  bands.finish(&out.fimpl->r);
  return out;
}

Trgn Trgn::fromPolygon(const TPoint* pts, int32_t count, int32_t fillMode) {
  return fromPolyPolygon(pts, &count, 1, fillMode);
}

Trgn Trgn::fromPolyPolygon(const TPoint* pts, const int32_t* counts, int32_t polyCount,
                           int32_t fillMode) {
  if (!pts || !counts || polyCount <= 0) return Trgn();
  int64_t total = 0;
  for (int32_t i = 0; i < polyCount; ++i) {
    if (counts[i] < 0) return Trgn();
    total += counts[i];
  }
  std::vector<TPointF> f(static_cast<size_t>(total));
  for (size_t i = 0; i < f.size(); ++i) f[i] = {double(pts[i].x), double(pts[i].y)};
  return fromPolyPolygonF(f.data(), counts, polyCount, fillMode);
}

Trgn Trgn::fromPolyPolygonF(const TPointF* pts, const int32_t* counts, int32_t polyCount,
                            int32_t fillMode) {
  Trgn out;
  if (!pts || !counts || polyCount <= 0 || (fillMode != ALTERNATE && fillMode != WINDING))
    return out;
  // The points go to the scan converter unchanged (it leaves out points that
  // are not finite and closes each outline over the rest, as the device
  // context's fills do); only the box it scans is taken from the finite points.
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  int64_t total = 0;
  for (int32_t i = 0; i < polyCount; ++i) {
    if (counts[i] < 0) return out;
    total += counts[i];
  }
  for (int64_t k = 0; k < total; ++k) {
    const TPointF& p = pts[k];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  if (!(minX <= maxX)) return out;
  TRect clip{clampCoord(int64_t(std::floor(std::max(minX, -double(kCoordLimit))))),
             clampCoord(int64_t(std::floor(std::max(minY, -double(kCoordLimit))))),
             clampCoord(int64_t(std::ceil(std::min(maxX, double(kCoordLimit)))) + 1),
             clampCoord(int64_t(std::ceil(std::min(maxY, double(kCoordLimit)))) + 1)};
  BandBuilder bands;
  rasterizeAliased(pts, counts, polyCount, fillMode, clip, bands);
  bands.finish(&out.fimpl->r);
  return out;
}

Trgn Trgn::fromRects(const std::vector<TRect>& rects) {
  Trgn out;
  std::vector<pixman_box32_t> boxes;
  boxes.reserve(rects.size());
  for (const TRect& r : rects) {
    int32_t l = clampCoord(r.left), t = clampCoord(r.top);
    int32_t rr = clampCoord(r.right), b = clampCoord(r.bottom);
    if (rr > l && b > t) boxes.push_back({l, t, rr, b});
  }
  if (boxes.empty()) return out;
  pixman_region32_fini(&out.fimpl->r);
  pixman_region32_init_rects(&out.fimpl->r, boxes.data(), int(boxes.size()));
  return out;
}

int32_t Trgn::combine(const Trgn& a, const Trgn& b, int32_t mode) {
  pixman_region32_t* d = &fimpl->r;
  switch (mode) {
  case RGN_AND:
    pixman_region32_intersect(d, reg(a), reg(b));
    break;
  case RGN_OR:
    pixman_region32_union(d, reg(a), reg(b));
    break;
  case RGN_DIFF:
    pixman_region32_subtract(d, reg(a), reg(b));
    break;
  case RGN_XOR: {
    pixman_region32_t ab, ba;
    pixman_region32_init(&ab);
    pixman_region32_init(&ba);
    pixman_region32_subtract(&ab, reg(a), reg(b));
    pixman_region32_subtract(&ba, reg(b), reg(a));
    pixman_region32_union(d, &ab, &ba);
    pixman_region32_fini(&ab);
    pixman_region32_fini(&ba);
    break;
  }
  case RGN_COPY:
    if (&a != this) pixman_region32_copy(d, reg(a));
    break;
  default:
    return RGN_ERROR;
  }
  return type();
}

// Coordinates are kept within +-2^30: a region moved past that is clipped to
// it (pixman's own translation would wrap around).
int32_t Trgn::offset(int32_t dx, int32_t dy) {
  if (isEmpty()) return NULLREGION;
  const pixman_box32_t* e = pixman_region32_extents(&fimpl->r);
  if (int64_t(e->x1) + dx >= -kCoordLimit && int64_t(e->x2) + dx <= kCoordLimit &&
      int64_t(e->y1) + dy >= -kCoordLimit && int64_t(e->y2) + dy <= kCoordLimit) {
    pixman_region32_translate(&fimpl->r, dx, dy);
    return type();
  }
  std::vector<pixman_box32_t> boxes;
  for (const TRect& r : rects()) {
    pixman_box32_t b{clampCoord(int64_t(r.left) + dx), clampCoord(int64_t(r.top) + dy),
                     clampCoord(int64_t(r.right) + dx), clampCoord(int64_t(r.bottom) + dy)};
    if (b.x2 > b.x1 && b.y2 > b.y1) boxes.push_back(b);
  }
  pixman_region32_fini(&fimpl->r);
  if (boxes.empty())
    pixman_region32_init(&fimpl->r);
  else
    pixman_region32_init_rects(&fimpl->r, boxes.data(), int(boxes.size()));
  return type();
}

bool Trgn::contains(int32_t x, int32_t y) const {
  return pixman_region32_contains_point(&fimpl->r, x, y, nullptr) != 0;
}

bool Trgn::intersects(const TRect& r) const {
  int32_t l = std::min(r.left, r.right), rr = std::max(r.left, r.right);
  int32_t t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
  if (rr == l || b == t) return false;
  pixman_box32_t box{l, t, rr, b};
  return pixman_region32_contains_rectangle(&fimpl->r, &box) != PIXMAN_REGION_OUT;
}

bool Trgn::equals(const Trgn& other) const {
  return pixman_region32_equal(&fimpl->r, &other.fimpl->r) != 0;
}

int32_t Trgn::box(TRect& out) const {
  if (isEmpty()) {
    out = TRect{};
    return NULLREGION;
  }
  const pixman_box32_t* e = pixman_region32_extents(&fimpl->r);
  out = TRect{e->x1, e->y1, e->x2, e->y2};
  return type();
}

std::vector<TRect> Trgn::rects() const {
  int n = 0;
  const pixman_box32_t* b = pixman_region32_rectangles(&fimpl->r, &n);
  std::vector<TRect> out;
  out.reserve(size_t(std::max(n, 0)));
  for (int i = 0; i < n; ++i) out.push_back({b[i].x1, b[i].y1, b[i].x2, b[i].y2});
  return out;
}

bool Trgn::isEmpty() const {
  return pixman_region32_not_empty(&fimpl->r) == 0;
}

int32_t Trgn::type() const {
  return typeOf(&fimpl->r);
}

} // namespace korvane
