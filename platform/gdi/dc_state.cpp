// Clip areas as banded rectangles: set operations, polygon areas, and the
// clip calls that need no region object (IntersectClipRect, ExcludeClipRect,
// GetClipBox).
#include <algorithm>
#include <cmath>

#include "platform/gdi/dc_impl.h"

namespace korvane {

namespace {

using Tspans = std::vector<std::pair<int32_t, int32_t>>;

int32_t regionTypeState(const TrectList& r) {
  return r.empty() ? NULLREGION : r.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The x-intervals of a banded list covering row y.
void rowSpans(const TrectList& rl, int32_t y, Tspans& out) {
  out.clear();
  for (const TRect& r : rl)
    if (r.top <= y && y < r.bottom) out.emplace_back(r.left, r.right);
  std::sort(out.begin(), out.end());
}

// One-dimensional set operation on sorted, non-overlapping interval lists.
void combineSpans(const Tspans& a, const Tspans& b, int32_t mode, Tspans& out) {
  out.clear();
  std::vector<int32_t> xs;
  for (const auto& s : a) xs.insert(xs.end(), {s.first, s.second});
  for (const auto& s : b) xs.insert(xs.end(), {s.first, s.second});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  auto inside = [](const Tspans& l, int32_t x) {
    for (const auto& s : l)
      if (s.first <= x && x < s.second) return true;
    return false;
  };
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    const bool ia = inside(a, xs[i]), ib = inside(b, xs[i]);
    bool in = false;
    switch (mode) {
    case RGN_AND:
      in = ia && ib;
      break;
    case RGN_OR:
      in = ia || ib;
      break;
    case RGN_XOR:
      in = ia != ib;
      break;
    case RGN_DIFF:
      in = ia && !ib;
      break;
    default:
      in = ia;
      break;
    }
    if (!in) continue;
    if (!out.empty() && out.back().second == xs[i])
      out.back().second = xs[i + 1];
    else
      out.emplace_back(xs[i], xs[i + 1]);
  }
}

// Appends one band of spans, extending the previous band when it is the same.
void addBand(TrectList& out, size_t& lastBand, int32_t y0, int32_t y1, const Tspans& spans) {
  if (spans.empty()) return;
  if (lastBand < out.size() && out[lastBand].bottom == y0 &&
      out.size() - lastBand == spans.size()) {
    bool same = true;
    for (size_t i = 0; i < spans.size() && same; ++i)
      same = out[lastBand + i].left == spans[i].first && out[lastBand + i].right == spans[i].second;
    if (same) {
      for (size_t i = lastBand; i < out.size(); ++i) out[i].bottom = y1;
      return;
    }
  }
  lastBand = out.size();
  for (const auto& s : spans) out.push_back({s.first, y0, s.second, y1});
}

class TrowCollector : public TspanSink {
public:
  void span(int32_t y, int32_t x0, int32_t x1) override {
    if (rows.empty()) top = y;
    while (top + int32_t(rows.size()) <= y) rows.emplace_back();
    rows[size_t(y - top)].emplace_back(x0, x1);
  }
  std::vector<Tspans> rows;
  int32_t top = 0;
};

} // namespace

TrectList rectsFromSpans(const std::vector<Tspans>& rows, int32_t top) {
  TrectList out;
  size_t lastBand = SIZE_MAX;
  for (size_t i = 0; i < rows.size(); ++i)
    addBand(out, lastBand, top + int32_t(i), top + int32_t(i) + 1, rows[i]);
  return out;
}

TrectList combineRects(const TrectList& a, const TrectList& b, int32_t mode) {
  std::vector<int32_t> ys;
  for (const TRect& r : a) ys.insert(ys.end(), {r.top, r.bottom});
  for (const TRect& r : b) ys.insert(ys.end(), {r.top, r.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  TrectList out;
  size_t lastBand = SIZE_MAX;
  Tspans sa, sb, sc;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    rowSpans(a, ys[i], sa);
    rowSpans(b, ys[i], sb);
    combineSpans(sa, sb, mode, sc);
    addBand(out, lastBand, ys[i], ys[i + 1], sc);
  }
  return out;
}

TrectList rectsFromPolygons(const TPointF* pts, const int32_t* counts, int32_t polyCount,
                            int32_t fillMode, const TRect& bounds) {
  // An axis-aligned rectangle needs no scan conversion.
  if (polyCount == 1 && counts[0] == 4) {
    const TPointF* p = pts;
    const bool alignedA =
        p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    const bool alignedB =
        p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    if (alignedA || alignedB) {
      auto column = [](double v, int32_t lo, int32_t hi) {
        const double c = std::ceil(v - 0.5);
        return c <= lo ? lo : c >= hi ? hi : int32_t(c);
      };
      const double xa = std::min(p[0].x, p[2].x), xb = std::max(p[0].x, p[2].x);
      const double ya = std::min(p[0].y, p[2].y), yb = std::max(p[0].y, p[2].y);
      if (!std::isfinite(xa) || !std::isfinite(xb) || !std::isfinite(ya) || !std::isfinite(yb))
        return {};
      const TRect r{column(xa, bounds.left, bounds.right), column(ya, bounds.top, bounds.bottom),
                    column(xb, bounds.left, bounds.right), column(yb, bounds.top, bounds.bottom)};
      if (r.isEmpty()) return {};
      return {r};
    }
  }
  TrowCollector rows;
  rasterizeAliased(pts, counts, polyCount, fillMode, bounds, rows);
  return rectsFromSpans(rows.rows, rows.top);
}

TRect boundsOf(const TrectList& rects) {
  if (rects.empty()) return {};
  TRect b = rects.front();
  for (const TRect& r : rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

namespace {

// The device pixels of a logical rectangle under the world transform.
TrectList logicalRect(const Tdc::Impl& d, int32_t l, int32_t t, int32_t r, int32_t b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const TPointF pts[4] = {d.toDevice(l, t), d.toDevice(r, t), d.toDevice(r, b), d.toDevice(l, b)};
  const int32_t n = 4;
  return rectsFromPolygons(pts, &n, 1, ALTERNATE, clipLimit);
}

} // namespace

int32_t Tdc::IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  TdcState& s = fimpl->st;
  const TrectList r = logicalRect(*fimpl, left, top, right, bottom);
  s.clip = s.hasClip ? combineRects(s.clip, r, RGN_AND) : r;
  s.hasClip = true;
  return regionTypeState(s.clip);
}

int32_t Tdc::ExcludeClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  TdcState& s = fimpl->st;
  const TrectList r = logicalRect(*fimpl, left, top, right, bottom);
  const TrectList all = {clipLimit};
  s.clip = combineRects(s.hasClip ? s.clip : all, r, RGN_DIFF);
  s.hasClip = true;
  return regionTypeState(s.clip);
}

int32_t Tdc::GetClipBox(TRect& out) const {
  const Impl& d = *fimpl;
  TrectList vis;
  if (d.bmp && d.bmp->ok()) {
    vis = {{0, 0, d.bmp->width(), d.bmp->height()}};
    if (d.st.hasClip) vis = combineRects(vis, d.st.clip, RGN_AND);
  }
  const TRect b = boundsOf(vis);
  // Back to logical coordinates through the inverse transform (bounding box).
  const TxForm& m = d.st.xf;
  const double det = m.eM11 * m.eM22 - m.eM12 * m.eM21;
  double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
  const double cx[4] = {double(b.left), double(b.right), double(b.right), double(b.left)};
  const double cy[4] = {double(b.top), double(b.top), double(b.bottom), double(b.bottom)};
  for (int i = 0; i < 4; ++i) {
    const double x = cx[i] - m.eDx, y = cy[i] - m.eDy;
    const double lx = (x * m.eM22 - y * m.eM21) / det, ly = (y * m.eM11 - x * m.eM12) / det;
    minx = std::min(minx, lx);
    maxx = std::max(maxx, lx);
    miny = std::min(miny, ly);
    maxy = std::max(maxy, ly);
  }
  out = vis.empty() ? TRect{}
                    : TRect{int32_t(std::floor(minx + 1e-9)), int32_t(std::floor(miny + 1e-9)),
                            int32_t(std::ceil(maxx - 1e-9)), int32_t(std::ceil(maxy - 1e-9))};
  return regionTypeState(vis);
}

} // namespace korvane
