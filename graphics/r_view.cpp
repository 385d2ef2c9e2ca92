// Tview: scale and resolution, world/pixel conversions of points, lines and
// multi-part objects, bounds, zooming and the view history; TviewOps entry points.
#include "graphics/r_view.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_date.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_units.h"

namespace korvane {

namespace {

constexpr double piView = 3.141592653589793;

double screenPpmm() {
  return osScreen().getppmm();
}

} // namespace

Tview::Tview() : TzqObject("") {
  fppmm = screenPpmm();
  fIsScreen = true;
  snapPixels = 3;
  units = korvane::units.get();
  setscale(10000);
}

Tview::~Tview() {
  clear();
}

void Tview::clear() {
  views.clear();
  xyValues.clear();
  extent = boxrec{};
  magnify = 1;
  fLongTime.reset();
}

void Tview::assign(const Tview& s) {
  canvas = s.canvas;
  fppmm = s.fppmm == 0 ? screenPpmm() : s.fppmm;
  fmp = s.fmp == 0 ? s.fscale / (fppmm * 1000) : s.fmp;
  fscale = s.fscale == 0 ? fmp * 1000 * fppmm : s.fscale;
  centrex = s.centrex;
  centrey = s.centrey;
  worldx = s.worldx;
  worldy = s.worldy;
  cursorx = s.cursorx;
  cursory = s.cursory;
  box = s.box;
  rotation = s.rotation;
  crop = s.crop;
  tag = s.tag;
  mpy = s.mpy;
  extent = s.extent;
  xyValues = s.xyValues;
  fpan = s.fpan;
  if (s.fLongTime) {
    if (!fLongTime) fLongTime = std::make_unique<TlongTime>();
    *fLongTime = *s.fLongTime;
  } else {
    fLongTime.reset();
  }
}

TlongTime& Tview::LongTime() {
  if (!fLongTime) fLongTime = std::make_unique<TlongTime>();
  return *fLongTime;
}

void Tview::setscale(double value) {
  fscale = value < 0.001 || std::isnan(value) ? 0.001 : value;
  if (neatScale && units) fscale = units->NeatScale(fscale);
  // without a resolution the view is only partly set: mp stays 0 rather than infinite
  fmp = fppmm > 0 ? fscale / (fppmm * 1000) : 0;
  mpy = 0;
  fsnap = snapPixels * fmp;
  if (onScale) {
    recordView();
    onScale(this);
  }
}

void Tview::setmp(double value) {
  fmp = value;
  setscale(value * 1000 * fppmm);
}

void Tview::setppmm(double value) {
  fppmm = value;
  fIsScreen = value == screenPpmm();
  setscale(fscale);
}

// ---------------------------------------------------------------- conversions

bool Tview::panInForce() const {
  return fpan.id != 0 && rotation == 0 && centrex == fpan.atx && centrey == fpan.aty &&
         fmp == fpan.mp && mpy == fpan.mpy && box == fpan.box;
}

namespace {
uint64_t panSeriesCount = 0;
} // namespace

void Tview::panPixels(int32_t dx, int32_t dy) {
  if (!panInForce()) {
    fpan = PanSeries{};
    if (rotation == 0) {
      fpan.id = ++panSeriesCount;
      fpan.centrex = centrex;
      fpan.centrey = centrey;
      fpan.mp = fmp;
      fpan.mpy = mpy;
      fpan.box = box;
    }
  }
  const double m = fmp;
  centrex -= dx * m;
  centrey += dy * m;
  if (fpan.id == 0) return;
  fpan.dx += dx;
  fpan.dy += dy;
  fpan.atx = centrex;
  fpan.aty = centrey;
}

bool Tview::pixelSeries(PixelSeries& out) const {
  out = PixelSeries{};
  if (!panInForce()) return false;
  out.id = fpan.id;
  out.dx = fpan.dx;
  out.dy = fpan.dy;
  out.startx = fpan.centrex;
  out.starty = fpan.centrey;
  return true;
}

void Tview::pixelTerms(double& lx, double& ty, int32_t& ox, int32_t& oy) const {
  if (panInForce()) {
    // The edges as leftx() and topy() gave them at the series' first view.
    lx = fpan.centrex - (box.right - box.left) / 2.0 * fmp;
    ty = fpan.centrey + (box.bottom - box.top) / 2.0 * my();
    ox = fpan.dx;
    oy = fpan.dy;
    return;
  }
  lx = leftx();
  ty = topy();
  ox = oy = 0;
}

void Tview::screenXYd(double x, double y, double& sx, double& sy) const {
  if (rotation != 0) {
    // the world turns clockwise about the centre by the rotation (y up)
    const double t = rotation * piView / 180, c = std::cos(t), s = std::sin(t);
    const double dx = x - centrex, dy = y - centrey;
    x = centrex + dx * c + dy * s;
    y = centrey - dx * s + dy * c;
    sx = box.left + (x - leftx()) / fmp;
    sy = box.top + (topy() - y) / my();
    return;
  }
  double lx, ty;
  int32_t ox, oy;
  pixelTerms(lx, ty, ox, oy);
  sx = box.left + (x - lx) / fmp;
  sy = box.top + (ty - y) / my();
  sx += ox;
  sy += oy;
}

namespace {

constexpr double kFarPixels =
    double(1 << 28); // pixel positions are kept this near the box's centre

// Pulls a fractional pixel position (relative to the box's centre) in along
// the line from the centre to within kFarPixels in x and y. Not-a-number
// parts become 0; infinite ones keep only their direction.
void pullIn(double& dx, double& dy) {
  if (std::isnan(dx)) dx = 0;
  if (std::isnan(dy)) dy = 0;
  if (std::isinf(dx) || std::isinf(dy)) {
    const double ix = std::isinf(dx) ? std::copysign(kFarPixels, dx) : 0;
    const double iy = std::isinf(dy) ? std::copysign(kFarPixels, dy) : 0;
    dx = ix, dy = iy;
  }
  const double m = std::max(std::fabs(dx), std::fabs(dy));
  if (m > kFarPixels) {
    dx *= kFarPixels / m;
    dy *= kFarPixels / m;
  }
}

bool far(double dx, double dy) {
  return !(std::fabs(dx) <= kFarPixels && std::fabs(dy) <= kFarPixels);
}

// Cuts the segment a-b (relative to the box's centre, finite) to the square
// of half-side kFarPixels (Liang and Barsky's parametric clipping); false
// when it misses the square. t0 and t1 are the kept part's parameters.
bool cutToFar(double ax, double ay, double bx, double by, double& t0, double& t1) {
  t0 = 0, t1 = 1;
  const double d[2] = {bx - ax, by - ay}, a[2] = {ax, ay};
  for (int k = 0; k < 2; ++k) {
    for (double sign : {-1.0, 1.0}) {
      const double p = sign * d[k], q = kFarPixels - sign * a[k];
      if (p == 0) {
        if (q < 0) return false;
        continue;
      }
      const double r = q / p;
      if (p < 0)
        t0 = std::max(t0, r);
      else
        t1 = std::min(t1, r);
    }
  }
  return t0 <= t1;
}

// std::nearbyint in the default rounding mode, inline: for a value below
// 2^51 in size, adding and taking away 1.5 x 2^52 leaves it rounded to the
// nearest whole number, ties to even. Pulled-in positions are far below.
double roundNear(double v) {
  constexpr double shift = 6755399441055744.0; // 1.5 x 2^52
  return (v + shift) - shift;
}

TPoint rounded(double cx, double cy, double dx, double dy) {
  return TPoint{int32_t(roundNear(cx + dx)), int32_t(roundNear(cy + dy))};
}

} // namespace

// A pixel position further than kFarPixels from the centre of the box, in x or
// y, is pulled in along the line from that centre: it then fits 32 bits with
// room for the drawing code's own arithmetic, and a line from any point of
// the box to it leaves the box in the true direction (the angle changes by at
// most the box's size over kFarPixels, a small fraction of a pixel on screen).
void Tview::screenXY(double x, double y, int32_t& px, int32_t& py) const {
  double sx, sy;
  int32_t ox = 0, oy = 0;
  if (rotation != 0) {
    screenXYd(x, y, sx, sy);
  } else {
    // Rounded before the whole-pixel moves are added, so that a point keeps
    // its pixel through them.
    double lx, ty;
    pixelTerms(lx, ty, ox, oy);
    sx = box.left + (x - lx) / fmp;
    sy = box.top + (ty - y) / my();
  }
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  double dx = sx - cx, dy = sy - cy;
  pullIn(dx, dy);
  px = int32_t(std::nearbyint(cx + dx)) + ox;
  py = int32_t(std::nearbyint(cy + dy)) + oy;
}

// The pixels of a run of world points. A far point is pulled in as by
// screenXY, and each segment to or from it is first cut where it crosses the
// far square, the cut ends given as points of their own: so a line between
// two far points still crosses the view exactly where it truly does, and a
// polygon round the view still surrounds it. Runs without far points give one
// pixel per point, as screenXY does.
template <class Emit> void Tview::eachPixel(const Txyvalues& pts, Emit&& emit) const {
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  double px = 0, py = 0;
  bool prevOk = false; // the previous point is finite
  // screenXYd's terms, taken once for the run.
  const bool turned = rotation != 0;
  double lx, ty;
  int32_t ox = 0, oy = 0;
  pixelTerms(lx, ty, ox, oy);
  const double left = box.left, top = box.top, mx = fmp, myv = my();
  // Pixels of the series' first view, moved by whole pixels.
  auto out = [&](TPoint q) {
    q.x += ox;
    q.y += oy;
    emit(q);
  };
  for (size_t i = 0; i < pts.size(); ++i) {
    double sx, sy;
    if (turned) {
      screenXYd(pts[i].x, pts[i].y, sx, sy);
    } else {
      sx = left + (pts[i].x - lx) / mx;
      sy = top + (ty - pts[i].y) / myv;
    }
    double dx = sx - cx, dy = sy - cy;
    // The common case, a point near the box after a near one: nothing to cut
    // or pull in.
    if (prevOk && !far(dx, dy) && !far(px, py)) {
      px = dx, py = dy;
      out(rounded(cx, cy, dx, dy));
      continue;
    }
    const bool ok = std::isfinite(dx) && std::isfinite(dy);
    if (i > 0 && ok && prevOk && (far(px, py) || far(dx, dy))) {
      double t0, t1;
      if (cutToFar(px, py, dx, dy, t0, t1)) {
        if (far(px, py)) out(rounded(cx, cy, px + t0 * (dx - px), py + t0 * (dy - py)));
        if (far(dx, dy)) out(rounded(cx, cy, px + t1 * (dx - px), py + t1 * (dy - py)));
      }
    }
    px = dx, py = dy, prevOk = ok;
    pullIn(dx, dy);
    out(rounded(cx, cy, dx, dy));
  }
}

void Tview::runToPixels(const Txyvalues& pts,
                        const std::function<void(const TPoint&)>& emit) const {
  eachPixel(pts, emit);
}

void Tview::rotateXY(double& x, double& y) const {
  if (rotation == 0) return;
  const double t = rotation * piView / 180, c = std::cos(t), s = std::sin(t);
  const double dx = x - centrex, dy = y - centrey;
  x = centrex + dx * c - dy * s;
  y = centrey + dx * s + dy * c;
}

void Tview::worldXY(double& x, double& y, double sx, double sy) const {
  if (rotation == 0) {
    double lx, ty;
    int32_t ox, oy;
    pixelTerms(lx, ty, ox, oy);
    x = (sx - ox - box.left) * fmp + lx;
    y = ty - (sy - oy - box.top) * my();
    return;
  }
  x = (sx - box.left) * fmp + leftx();
  y = topy() - (sy - box.top) * my();
  rotateXY(x, y);
}

void Tview::screenXYd(const Txyvalues& list, std::vector<TPointF>& out) const {
  out.resize(list.size());
  for (size_t i = 0; i < list.size(); ++i) screenXYd(list[i].x, list[i].y, out[i].x, out[i].y);
}

bool Tview::screenXY(const TpolyXyValues& parts, int32_t& px, int32_t& py) const {
  if (parts.empty() || parts[0].empty()) return false;
  screenXY(parts[0][0].x, parts[0][0].y, px, py);
  return true;
}

namespace {

// A box made by its first point or widened by a later one.
inline void widenBox(TRect& b, const TPoint& q, bool first) {
  if (first) {
    b = TRect{q.x, q.y, q.x, q.y};
    return;
  }
  b.left = std::min(b.left, q.x);
  b.top = std::min(b.top, q.y);
  b.right = std::max(b.right, q.x);
  b.bottom = std::max(b.bottom, q.y);
}

} // namespace

void Tview::widen(const TPoint& q, bool first) {
  widenBox(xyBox, q, first);
}

void Tview::clipXYbox() {
  rawXYbox = xyBox;
  xyBox.left = std::max(xyBox.left, box.left);
  xyBox.top = std::max(xyBox.top, box.top);
  xyBox.right = std::min(xyBox.right, box.right);
  xyBox.bottom = std::min(xyBox.bottom, box.bottom);
}

bool Tview::screenXY(const Txyvalues& list, Tpoints& points) {
  points.clear();
  points.reserve(list.size());
  // The bounds are gathered here and kept once the run is converted.
  TRect b = xyBox;
  eachPixel(list, [&](const TPoint& q) {
    if (!points.empty() && q == points.back()) return;
    widenBox(b, q, points.empty());
    points.push_back(q);
  });
  xyBox = b;
  clipXYbox();
  return points.size() >= 2;
}

bool Tview::partsToPixels(size_t nParts, const std::function<const Txyvalues&(size_t)>& part,
                          Tpoints& points, TiList& counts, int32_t& n, int32_t& m) {
  size_t total = 0;
  for (size_t p = 0; p < nParts; ++p) total += part(p).size();
  if (points.size() < total) points.resize(total);
  if (counts.size() < nParts) counts.resize(nParts);
  int32_t k = 0;
  n = 0;
  m = 0;
  bool any = false;
  TPoint last;
  for (size_t p = 0; p < nParts; ++p) {
    const Txyvalues& pts = part(p);
    if (p > 0 && pts.size() <= 3) continue;
    eachPixel(pts, [&](const TPoint& q) {
      if (!any || !(q == last)) {
        widen(q, !any);
        any = true;
        // Cut far segments add points: the array grows (never shrinks) then.
        if (size_t(n) >= points.size()) points.resize(points.size() * 2 + 8);
        points[size_t(n++)] = q;
        last = q;
      }
    });
    counts[size_t(m)] = n - k;
    if (p > 0 && counts[size_t(m)] <= 3)
      n = k;
    else
      ++m;
    k = n;
  }
  clipXYbox();
  return m > 0;
}

bool Tview::screenXY(const TpolyXyValues& parts, Tpoints& points, TiList& counts,
                     int32_t& pointCount, int32_t& partCount) {
  return partsToPixels(
      parts.size(), [&](size_t i) -> const Txyvalues& { return parts[i]; }, points, counts,
      pointCount, partCount);
}

bool Tview::screenXY(const TpolyXyValues& parts, Tpoints& points, TiList& counts) {
  points.clear();
  counts.clear();
  int32_t n, m;
  const bool ok = screenXY(parts, points, counts, n, m);
  points.resize(size_t(n));
  counts.resize(size_t(m));
  return ok;
}

bool Tview::screenXY(const TPpolyXYvalues& parts, Tpoints& points, TiList& counts) {
  static const Txyvalues none;
  points.clear();
  counts.clear();
  int32_t n, m;
  const bool ok = partsToPixels(
      parts.size(), [&](size_t i) -> const Txyvalues& { return parts[i] ? *parts[i] : none; },
      points, counts, n, m);
  points.resize(size_t(n));
  counts.resize(size_t(m));
  return ok;
}

// ---------------------------------------------------------------- tests and bounds

bool Tview::InView(double x, double y, int32_t marginPx) const {
  int32_t px, py;
  screenXY(x, y, px, py);
  return px >= box.left - marginPx && px < box.right + marginPx && py >= box.top - marginPx &&
         py < box.bottom + marginPx;
}

bool Tview::needsClip(double x1, double y1, double x2, double y2, int32_t marginPx) const {
  if (rotation != 0)
    return !(InView(x1, y1, marginPx) && InView(x1, y2, marginPx) && InView(x2, y2, marginPx) &&
             InView(x2, y1, marginPx));
  const double m = marginPx * fmp;
  return !(x1 >= leftx() - m && y1 >= bottomy() - m && x2 <= rightx() + m && y2 <= topy() + m);
}

void Tview::bounds(double& x1, double& y1, double& x2, double& y2) const {
  if (rotation == 0) {
    x1 = leftx();
    y1 = bottomy();
    x2 = rightx();
    y2 = topy();
    if (drawArea) {
      // The area's corners, within the whole box's bounds.
      double ax1, ay1, ax2, ay2;
      worldXY(ax1, ay2, drawArea->left, drawArea->top);
      worldXY(ax2, ay1, drawArea->right, drawArea->bottom);
      x1 = std::max(x1, ax1);
      y1 = std::max(y1, ay1);
      x2 = std::min(x2, ax2);
      y2 = std::min(y2, ay2);
    }
    return;
  }
  const double cx[4] = {double(box.left), double(box.right), double(box.left), double(box.right)};
  const double cy[4] = {double(box.top), double(box.top), double(box.bottom), double(box.bottom)};
  for (int i = 0; i < 4; ++i) {
    double x, y;
    worldXY(x, y, cx[i], cy[i]);
    x1 = i == 0 ? x : std::min(x1, x);
    y1 = i == 0 ? y : std::min(y1, y);
    x2 = i == 0 ? x : std::max(x2, x);
    y2 = i == 0 ? y : std::max(y2, y);
  }
}

void Tview::RotatedExtent(double& x1, double& y1, double& x2, double& y2) const {
  x1 = x2 = centrex;
  y1 = y2 = centrey;
  const double cx[4] = {leftx(), rightx(), rightx(), leftx()};
  const double cy[4] = {topy(), topy(), bottomy(), bottomy()};
  for (int i = 0; i < 4; ++i) {
    double x = cx[i], y = cy[i];
    rotateXY(x, y);
    x1 = std::min(x1, x);
    y1 = std::min(y1, y);
    x2 = std::max(x2, x);
    y2 = std::max(y2, y);
  }
}

bool Tview::reallyMoved() const {
  return std::abs(cursorx - downx) > 3 || std::abs(cursory - downy) > 3;
}

// ---------------------------------------------------------------- zooming and history

bool Tview::ZoomToExtent() {
  if (extent.left >= extent.right || extent.bottom >= extent.top) {
    seterr("no extent to zoom to");
    return false;
  }
  if (width() <= 0 || height() <= 0) {
    seterr("the view has no size");
    return false;
  }
  centrex = (extent.left + extent.right) / 2;
  centrey = (extent.bottom + extent.top) / 2;
  rotation = 0;
  setmp(std::max((extent.right - extent.left) / width(), (extent.top - extent.bottom) / height()));
  return true;
}

bool Tview::ZoomToExtentPlus(double marginFactor) {
  if (extent.left >= extent.right || extent.bottom >= extent.top) {
    seterr("no extent to zoom to");
    return false;
  }
  if (width() <= 0 || height() <= 0) {
    seterr("the view has no size");
    return false;
  }
  centrex = (extent.left + extent.right) / 2;
  centrey = (extent.bottom + extent.top) / 2;
  const double w = extent.right - extent.left, hgt = extent.top - extent.bottom;
  double d;
  if (rotation == 0) {
    d = std::max(w / width(), hgt / height());
  } else {
    const double h = std::hypot(w, hgt) / 2, a = std::atan2(w, hgt), r = rotation * piView / 180;
    const double bearings[4] = {a, piView - a, piView + a, -a};
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (int i = 0; i < 4; ++i) {
      const double x = h * std::sin(bearings[i] + r), y = h * std::cos(bearings[i] + r);
      x1 = i == 0 ? x : std::min(x1, x);
      y1 = i == 0 ? y : std::min(y1, y);
      x2 = i == 0 ? x : std::max(x2, x);
      y2 = i == 0 ? y : std::max(y2, y);
    }
    d = std::max((x2 - x1) / width(), (y2 - y1) / height());
  }
  const double s = d * fppmm * 1000 * marginFactor;
  setscale(units ? units->NeatScale(s) : s);
  return true;
}

void Tview::recordView() {
  if (!recordViews) return;
  const xyzrec v{centrex, centrey, fmp};
  if (!views.empty() && views.back() == v) return;
  views.push_back(v);
}

void Tview::GoToPriorView() {
  if (!recordViews || views.size() < 2) return;
  const xyzrec v = views[views.size() - 2];
  views.resize(views.size() - 2);
  centrex = v.x;
  centrey = v.y;
  setmp(v.z);
}

void Tview::saveView(ViewRec& rec) const {
  rec.centrex = centrex;
  rec.centrey = centrey;
  rec.rotation = rotation;
  rec.ppmm = fppmm;
  rec.box = box;
  rec.scale = fscale;
  rec.canvas = canvas;
}

void Tview::restoreView(const ViewRec& rec) {
  box = rec.box;
  setppmm(rec.ppmm);
  rotation = rec.rotation;
  centrex = rec.centrex;
  centrey = rec.centrey;
  setscale(rec.scale);
  canvas = rec.canvas;
}

bool Tview::equalView(const ViewRec& rec) const {
  return centrex == rec.centrex && centrey == rec.centrey && rotation == rec.rotation &&
         fscale == rec.scale && box == rec.box;
}

// ---------------------------------------------------------------- TviewOps

void TviewOps::doMouseDown1(TzqObject* sender) {
  fdragging = true;
  const TShiftState s = fview ? fview->shiftState : 0;
  leftDown = (s & ssLeft) != 0;
  rightdown = (s & ssRight) != 0;
  doMouseDown2(sender);
}

void TviewOps::doMouseUp1(TzqObject* sender) {
  doMouseUp2(sender);
  leftDown = false;
  rightdown = false;
  fdragging = false;
}

} // namespace korvane
