// TbrushFlood: setTop, DrawBase, DrawBrush, Flood, snapToLines and the
// redundant-vertex pass. The raster steps work on the one-bit bitmaps pixel by
// pixel: lines are 8-connected runs (Bresenham), the flood is 4-connected.
#include "topology/r_BrushFlood.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/r_Data.h"
#include "geometry/r_Geom.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_pixelRuns.h"
#include "graphics/r_rgnMake.h"
#include "graphics/r_view.h"
#include "platform/gdi/dib.h"

namespace korvane {

namespace {

// An 8-connected run of white pixels from a to b, clipped to the bitmap.
void lineBF(TbitmapMono& m, TPoint a, TPoint b) {
  forEachRunPixel(a.x, a.y, b.x, b.y, m.width(), m.height(),
                  [&m](int32_t x, int32_t y) { m.setPixel(x, y, true); });
}

TRect intersectBF(const TRect& a, const TRect& b) {
  TRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

bool touchBF(const Tgob& ob, double x1, double y1, double x2, double y2) {
  return getTrig().BoxesIntersect(ob.x1, ob.y1, ob.x2, ob.y2, x1, y1, x2, y2);
}

// Deletes middle points of straight runs unless they are protected.
void redundantBF(Txyvalues& ring, const Txyvalues& keep) {
  if (ring.size() < 3) return;
  for (int64_t i = int64_t(ring.size()) - 3; i >= 0; i--) {
    const xyrec& p0 = ring[size_t(i)];
    const xyrec& p1 = ring[size_t(i + 1)];
    const xyrec& p2 = ring[size_t(i + 2)];
    if (std::find(keep.begin(), keep.end(), p1) != keep.end()) continue;
    const double dy1 = p1.y - p0.y, dx1 = p1.x - p0.x, dy2 = p2.y - p0.y, dx2 = p2.x - p0.x;
    bool drop = false;
    if (dy1 == 0 && dy2 == 0)
      drop = true;
    else if (dy1 != 0 && dy2 != 0 && std::fabs(dx1 / dy1 - dx2 / dy2) < 0.001)
      drop = true;
    if (drop) ring.erase(ring.begin() + (i + 1));
  }
}

// Removes the spikes of a ring: a vertex where the ring turns straight back
// along itself (an out-and-back run along a line that ends inside the
// flooded face, whose two sides snapped onto that line). Repeated until none
// is left, so a whole run along a dangling line goes; a ring left with fewer
// than three corners is emptied.
void removeSpikesBF(Txyvalues& ring) {
  const bool closed = ring.size() > 1 && ring.front() == ring.back();
  if (closed) ring.pop_back();
  auto spike = [](const xyrec& a, const xyrec& b, const xyrec& c) {
    if (a == c) return true;
    const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    const double cross = ux * vy - uy * vx, dot = ux * vx + uy * vy;
    return dot < 0 && std::fabs(cross) <= 1e-9 * std::hypot(ux, uy) * std::hypot(vx, vy);
  };
  bool changed = true;
  while (changed && ring.size() >= 3) {
    changed = false;
    for (size_t i = 0; i < ring.size() && ring.size() >= 3;) {
      const size_t n = ring.size();
      const xyrec& a = ring[(i + n - 1) % n];
      const xyrec& c = ring[(i + 1) % n];
      if (ring[i] == a) {
        ring.erase(ring.begin() + std::ptrdiff_t(i));
        changed = true;
      } else if (spike(a, ring[i], c)) {
        ring.erase(ring.begin() + std::ptrdiff_t(i));
        changed = true;
        if (i > 0) i--;
      } else {
        i++;
      }
    }
  }
  if (ring.size() < 3) {
    ring.clear();
    return;
  }
  if (closed) ring.push_back(ring.front());
}

// v takes view's metres per pixel divided by k. A view without an output
// resolution takes the screen's usual 96 dpi, so that mp survives setmp.
void workingScaleBF(Tview& v, const Tview& view, int32_t k) {
  v.setppmm(view.ppmm() > 0 ? view.ppmm() : 96 / 25.4);
  v.setmp(view.mp() / k);
}

} // namespace

TbrushFlood::TbrushFlood()
    : mono1(std::make_unique<TbitmapMono>()), mono2(std::make_unique<TbitmapMono>()),
      mono3(std::make_unique<TbitmapMono>()), vw(std::make_unique<Tview>()) {}

TbrushFlood::~TbrushFlood() = default;

void TbrushFlood::setTop(TdibSection& bm) {
  pt0 = bm.bits();
  rowL = bm.width() * 3;
  while (rowL % 4) rowL++;
  height = bm.height();
  fwidthTop = bm.width();
}

void TbrushFlood::DrawBase(Tview& view, TgobArray* all, TgobArray* live) {
  allLines = all;
  liveLines = live;
  vw->centrex = view.centrex;
  vw->centrey = view.centrey;
  workingScaleBF(*vw, view, k);
  vw->box = TRect{0, 0, view.width() * k, view.height() * k};
  mono1->setSize(std::max(1, vw->width()), std::max(1, vw->height()));
  mono1->fillBlack();
  Tpoints pts;
  for (TgobArray* g : {allLines, liveLines}) {
    if (!g) continue;
    for (int32_t i = 0; i < g->getcount(); i++) {
      Tgob* ob = g->getItem(i);
      if (!ob) continue;
      for (const Txyvalues& part : ob->xy) {
        if (!vw->screenXY(part, pts)) continue;
        for (size_t p = 0; p + 1 < pts.size(); p++) lineBF(*mono1, pts[p], pts[p + 1]);
      }
    }
  }
}

void TbrushFlood::DrawBrush(Tview& view, int32_t radius) {
  fview = &view;
  const int32_t cx = view.cursorx, cy = view.cursory;
  traw = TRect{cx - radius, cy - radius, cx + radius, cy + radius};
  const TRect R = intersectBF(traw, view.box);
  view.worldXY(xd, yd, (R.left + R.right) / 2.0, (R.top + R.bottom) / 2.0);
  const int32_t wcx = (cx - view.box.left) * k, wcy = (cy - view.box.top) * k;
  const int32_t wr = radius * k;
  t = TRect{wcx - wr, wcy - wr, wcx + wr, wcy + wr};
  const TRect T = intersectBF(t, vw->box);
  const double ccx = wr + t.left - T.left, ccy = wr + t.top - T.top;
  const int32_t W = std::max(1, T.width()), H = std::max(1, T.height());
  mono2->setSize(W, H);
  mono3->setSize(W, H);
  mono3->fillBlack();
  // The base under the square, white outside the circle.
  for (int32_t r = 0; r < H; r++)
    for (int32_t c = 0; c < W; c++) {
      const int32_t bc = T.left + c, br = T.top + r;
      bool white = bc < mono1->width() && br < mono1->height() && T.width() > 0 && T.height() > 0 &&
                   mono1->isWhite(bc, br);
      const double ex = c + 0.5 - ccx, ey = r + 0.5 - ccy;
      if (ex * ex + ey * ey > double(wr) * wr) white = true;
      mono2->setPixel(c, r, white);
    }
  // The flood from the circle's centre through black pixels, 4-connected.
  const int32_t sc = int32_t(std::floor(ccx)), sr = int32_t(std::floor(ccy));
  if (T.width() > 0 && T.height() > 0 && sc >= 0 && sr >= 0 && sc < W && sr < H &&
      !mono2->isWhite(sc, sr)) {
    spanFill(
        W, H, sc, sr,
        [this](int32_t x, int32_t y) { return !mono2->isWhite(x, y) && !mono3->isWhite(x, y); },
        [this](int32_t y, int32_t l, int32_t r) {
          for (int32_t x = l; x <= r; x++) mono3->setPixel(x, y, true);
        });
  }
  // The preview tint: 35% of the way towards blue 0, green 200, red 255.
  if (!pt0) return;
  for (int32_t row = traw.top; row < traw.bottom; row++)
    for (int32_t col = traw.left; col < traw.right; col++) {
      if (!view.box.contains(col, row) || row < 0 || row >= height || col < 0 || col >= fwidthTop)
        continue;
      const int32_t mc = (col - R.left) * k, mr = (row - R.top) * k;
      if (mc < 0 || mr < 0 || mc >= W || mr >= H || !mono3->isWhite(mc, mr)) continue;
      uint8_t* px = pt0 + size_t(height - row - 1) * size_t(rowL) + size_t(3) * size_t(col);
      const int target[3] = {0, 200, 255};
      for (int ch = 0; ch < 3; ch++)
        px[ch] = uint8_t(std::lround(px[ch] + 0.35 * (target[ch] - px[ch])));
    }
}

bool TbrushFlood::Flood(TpolyXyValues& area) {
  if (!fview) return false;
  TrgnMake* maker = rm;
  if (!maker) {
    if (!fownRm) fownRm = std::make_unique<TrgnMake>();
    maker = fownRm.get();
  }
  Trgn* rgn = maker->MonoToRgn(*mono3->getBitmap());
  if (!rgn) return false;
  Tview tv;
  tv.centrex = xd;
  tv.centrey = yd;
  workingScaleBF(tv, *fview, k);
  tv.box = TRect{0, 0, mono3->width(), mono3->height()};
  TpolyPolyXYvalues polys;
  if (!maker->RgnToXY(tv, *rgn, polys) || polys.empty()) return false;
  TpolyXyValues found;
  if (polys.size() == 1) {
    found = polys[0];
  } else {
    for (const TpolyXyValues& p : polys)
      if (getLineman().inPolygon(fview->worldx, fview->worldy, p)) {
        found = p;
        break;
      }
    if (found.empty()) return false;
  }
  if (!withIslands && found.size() > 1) found.resize(1);
  snapToLines(found);
  // Snapping may leave the outer ring with nothing (lines near the area, but
  // none near any of its vertices): refused, so no empty polygon is added.
  if (found.empty() || found[0].size() < 4) return false;
  area = std::move(found);
  return true;
}

void TbrushFlood::snapToLines(TpolyXyValues& area) {
  const bool anyAll = allLines && allLines->getcount() > 0;
  const bool anyLive = liveLines && liveLines->getcount() > 0;
  if ((!anyAll && !anyLive) || !fview) return;
  TlineMan& lm = getLineman();
  const double snap = fview->mp() * 1.5;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  lm.bounds(x1, y1, x2, y2, area);
  x1 -= snap;
  y1 -= snap;
  x2 += snap;
  y2 += snap;
  std::vector<Tgob*> cands;
  for (TgobArray* g : {allLines, liveLines}) {
    if (!g) continue;
    for (int32_t i = 0; i < g->getcount(); i++) {
      Tgob* ob = g->getItem(i);
      if (ob && !ob->xy.empty() && touchBF(*ob, x1, y1, x2, y2)) cands.push_back(ob);
    }
  }
  Txyvalues keep;
  for (Txyvalues& ring : area) {
    std::vector<char> snapped(ring.size(), 0);
    for (size_t v = 0; v < ring.size(); v++) {
      const double x = ring[v].x, y = ring[v].y;
      double best = snap;
      Tgob* bestOb = nullptr;
      int32_t bestLoop = 0;
      double bestU = 0, bx = 0, by = 0;
      for (Tgob* ob : cands) {
        if (!getTrig().inBox(x, y, ob->x1 - snap, ob->y1 - snap, ob->x2 + snap, ob->y2 + snap))
          continue;
        int32_t loop = 0;
        double u = 0, xc = 0, yc = 0, d = best;
        if (lm.DistanceLessThan(x, y, ob->xy, loop, u, xc, yc, d) && d < best) {
          best = d;
          bestOb = ob;
          bestLoop = loop;
          bestU = u;
          bx = xc;
          by = yc;
        }
      }
      if (!bestOb) continue;
      snapped[v] = 1;
      const Txyvalues& part = bestOb->xy[size_t(bestLoop)];
      size_t lv = size_t(std::max(0.0, std::floor(bestU)));
      if (bestU - std::floor(bestU) > 0.5) lv++;
      lv = std::min(lv, part.size() - 1);
      double d = snap;
      if (getTrig().DistanceLessThan(x, y, part[lv].x, part[lv].y, d)) {
        ring[v] = part[lv];
        keep.push_back(part[lv]);
      } else {
        ring[v] = {bx, by};
      }
    }
    for (size_t v = ring.size(); v-- > 0;)
      if (!snapped[v]) ring.erase(ring.begin() + std::ptrdiff_t(v));
    lm.eliminateDuplicates(ring);
    redundantBF(ring, keep);
    removeSpikesBF(ring);
  }
  for (size_t r = area.size(); r-- > 1;)
    if (area[r].size() < 4) area.erase(area.begin() + std::ptrdiff_t(r));
}

} // namespace korvane
