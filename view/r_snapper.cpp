// Tsnapper: creation, the overlay and grid, the snap forms (five, four, two
// and no arguments), snapMarkers, the drawing hit test with its id and
// caption hits, XYcut and closureCut.
#include "view/r_snapper.h"

#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_units.h"
#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"
#include "graphics/r_view.h"
#include "view/r_markers.h"
#include "raster/r_bufLine.h"
#include "view/r_snapIndex.h"

namespace korvane {

namespace {

constexpr int32_t snpNoId = 0xFFFFFF;

bool snpInRect(const TRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Distance in pixels from (x, y) to the closed outline of five points.
double snpOutlineDistance(const TPoint* pt, int32_t x, int32_t y) {
  double best = -1;
  for (int i = 0; i < 4; ++i) {
    const double ax = pt[i].x, ay = pt[i].y, bx = pt[i + 1].x, by = pt[i + 1].y;
    const double dx = bx - ax, dy = by - ay, den = dx * dx + dy * dy;
    double u = den > 0 ? ((x - ax) * dx + (y - ay) * dy) / den : 0;
    u = std::clamp(u, 0.0, 1.0);
    const double d = std::hypot(x - (ax + u * dx), y - (ay + u * dy));
    if (best < 0 || d < best) best = d;
  }
  return best;
}

} // namespace

Tsnapper::Tsnapper() : TzqObject("snapper"), others(std::make_unique<TgobArray>()) {
  // `others` lends its objects: they stay their drawings'.
  others->owned = false;
  properCross = [](double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                   double y4, double& u) {
    TlineMan& lm = getLineman();
    int32_t status = 0;
    if (!lm.linesCross(x1, y1, x2, y2, x3, y3, x4, y4, status)) return false;
    // Strictly inside both segments: 64 along the first, 128 along the second.
    if ((status & 64) == 0 || (status & 128) == 0) return false;
    u = lm.u1;
    return true;
  };
}

Tsnapper::~Tsnapper() {
  if (markers && markers->others == others.get()) markers->others = nullptr;
  prox.clear();
  intersections.clear();
}

namespace {

// The live overlay seen through the snapper's interface.
class SnpLiveManView : public TsnapOverlay {
public:
  explicit SnpLiveManView(TliveMan& lm) : flm(lm) {}
  Tmarkers* snapMarkers() override { return flm.markers.get(); }
  int32_t getId(int32_t x, int32_t y) override { return flm.getId(x, y); }
  int32_t visibleCount() override {
    return std::min<int32_t>(flm.VisibleCount(), int32_t(flm.captionBoxes.size()));
  }
  bool captionBox(int32_t i, captionBoxRec& out) override {
    if (i < 0 || i >= visibleCount()) return false;
    out = flm.captionBoxes[size_t(i)];
    return true;
  }

private:
  TliveMan& flm;
};

} // namespace

void Tsnapper::setOverlay(TsnapOverlay* overlay) {
  fliveMan = overlay;
  if (markers && markers->others == others.get()) markers->others = nullptr;
  markers = overlay ? overlay->snapMarkers() : nullptr;
  if (markers) markers->others = others.get();
}

void Tsnapper::setLiveMan(TliveMan* liveMan) {
  fliveManObj = liveMan;
  fliveManView = liveMan ? std::make_unique<SnpLiveManView>(*liveMan) : nullptr;
  setOverlay(fliveManView.get());
}

void Tsnapper::setGrid(double v) {
  rawgrid = gridstep = v;
  if (v < 0) {
    Tunits* u = view && view->units ? view->units : units.get();
    fgrid = (u && view) ? u->appropriateGrid(view->scale(), 10) : 0;
    gridstep = fgrid;
  } else {
    fgrid = v;
  }
  // The drawn step grows by tens until it spans more than 3 pixels; a step
  // or a scale that is not a positive number leaves it as it is.
  const double mp = view ? view->mp() : 0;
  if (rawgrid != 0 && gridstep > 0 && mp > 0 && std::isfinite(gridstep))
    for (int i = 0; i < 400 && gridstep / mp <= 3; ++i) gridstep *= 10;
}

void Tsnapper::setCursor() {
  view->screenXY(view->worldx, view->worldy, view->cursorx, view->cursory);
}

TsnapIndex& Tsnapper::indexOf(TgobArray& L) {
  for (auto& ix : findexes)
    if (ix->drawing() == &L) return *ix;
  // The live drawing, `others` and a few snap layers: forget the oldest
  // beyond a handful so that closed layers do not pile up.
  if (findexes.size() >= 16) findexes.erase(findexes.begin() + 2);
  findexes.push_back(std::make_unique<TsnapIndex>(&L));
  return *findexes.back();
}

// ---------------------------------------------------------------------------
bool Tsnapper::snap(double& x, double& y, double refx, double refy, double snapDistance) {
  if (!(getTrig().getdistance(x, y, refx, refy) <= snapDistance)) return false;
  x = refx;
  y = refy;
  if (view) view->screenXY(x, y, snapXi, snapYi);
  return true;
}

bool Tsnapper::snap(double& x, double& y, double refx, double refy) {
  return view && snap(x, y, refx, refy, view->snap());
}

bool Tsnapper::snapMarkers() {
  snapType = snap_none;
  snapMarker = (markers && view) ? markers->hit(view->worldx, view->worldy) : -1;
  if (snapMarker < 0) return false;
  snapType = snap_marker;
  const Tgob* m = markers->getitem(snapMarker);
  if (m && !m->xy.empty() && !m->xy[0].empty())
    view->screenXY(m->xy[0][0].x, m->xy[0][0].y, snapXi, snapYi);
  return true;
}

bool Tsnapper::XYcut() {
  if (!pxy || !view) return false;
  const int32_t k = int32_t(pxy->size()) - 1;
  if (k < 2) return false;
  TlineMan& lm = getLineman();
  const xyrec& last = (*pxy)[size_t(k)];
  if (lm.linescross(last.x, last.y, view->worldx, view->worldy, *pxy, 0, k - 1)) {
    view->screenXY(lm.xc(), lm.yc(), snapXi, snapYi);
    snapType = snap_selfcut;
  }
  return false;
}

bool Tsnapper::closureCut() {
  if (!pxy || !view) return false;
  const int32_t k = int32_t(pxy->size()) - 1;
  if (k <= 0) return false;
  const xyrec& first = (*pxy)[0];
  return getLineman().linescross(view->worldx, view->worldy, first.x, first.y, *pxy, 0, k);
}

// ---------------------------------------------------------------------------
bool Tsnapper::snap() {
  if (!view) return false;
  Tview& v = *view;
  snapType = snap_none;
  snapG = nullptr;
  snappedToLive = false;
  rawCursorx = v.cursorx;
  rawCursory = v.cursory;
  prox.clear();
  intersections.clear();
  guideVertices.clear();
  proxIndex = -1;
  const double fsnap = v.snap();

  // Closing the figure.
  if (pxy && pxy->size() > 2) {
    if (snap(v.worldx, v.worldy, (*pxy)[0].x, (*pxy)[0].y, 1.6 * fsnap)) {
      setCursor();
      snapType = snap_start;
    } else {
      XYcut();
    }
  }

  // Closing a line while dragging one of its ends onto the other.
  if (v.tool == tool_edit && exclude && exclude->count() > 0 && g) {
    for (int32_t i = 0; i < exclude->count(); ++i) {
      const Thitrec* h = exclude->getitem(i);
      if (!h || (h->hittype & hittest_vertex) == 0) continue;
      TgobArray* L = h->tag ? reinterpret_cast<TgobArray*>(h->tag) : g;
      Tgob* ob = L->getItem(h->index);
      if (!ob || ob->fobtype != o_line || h->loop < 0 || size_t(h->loop) >= ob->xy.size()) continue;
      const Txyvalues& part = ob->xy[size_t(h->loop)];
      if (part.size() < 2) continue;
      const int32_t last = int32_t(part.size()) - 1;
      const xyrec* target = nullptr;
      if (h->vertex == last)
        target = &part.front();
      else if (h->vertex == 0)
        target = &part.back();
      if (target && snap(v.worldx, v.worldy, target->x, target->y, fsnap)) {
        setCursor();
        snapType = snap_start;
      }
    }
  }

  if (v.tool == tool_select) return snapType != snap_none;

  // Objects.
  if (snapType == snap_none || (v.tool == tool_cutter && withGuides)) {
    if (snap(v.worldx, v.worldy)) setCursor();
  }

  // Guides and grid.
  if (snapType == snap_none || snapType == snap_polygon) {
    if (withGuides) {
      guideStep();
    } else if (fgrid > 0) {
      // Rounding to nearest, halves to even (the default rounding mode).
      v.worldx = std::nearbyint(v.worldx / fgrid) * fgrid;
      v.worldy = std::nearbyint(v.worldy / fgrid) * fgrid;
      setCursor();
    }
  }

  if (withProximity && proximityPixels > 0) proximityStep();
  return snapType > snap_none;
}

// ---------------------------------------------------------------------------
// Guides and proximity.

void Tsnapper::segmentGuides() {
  if (!pxy || pxy->size() < 2 || !view) return;
  const xyrec& L = pxy->back();
  const xyrec& P = (*pxy)[pxy->size() - 2];
  const double dx = L.x - P.x, dy = L.y - P.y;
  const double len = std::hypot(dx, dy);
  if (!(len > 0)) return;
  const double f = 700 * view->mp() / len;
  px0 = L.x, py0 = L.y;
  px1 = L.x + f * dy, py1 = L.y - f * dx;
  px2 = L.x - f * dy, py2 = L.y + f * dx;
  px3 = L.x + f * dx, py3 = L.y + f * dy;
}

void Tsnapper::cursorGuides() {
  const Tview& v = *view;
  const xyrec& L = pxy->back();
  const double dx = v.worldx - L.x, dy = v.worldy - L.y;
  px10 = v.worldx, py10 = v.worldy;
  px11 = v.worldx + dx, py11 = v.worldy + dy;
  px12 = v.worldx + dy, py12 = v.worldy - dx;
  px13 = v.worldx - dy, py13 = v.worldy + dx;
}

void Tsnapper::guideStep() {
  Tview& v = *view;
  const size_t n = pxy ? pxy->size() : 0;
  if (n == 0) return;
  const double fsnap = v.snap();
  TlineMan& lm = getLineman();
  const xyrec P = pxy->back();
  const xyrec F = pxy->front();

  // The band's length in whole grid steps, its direction following the cursor.
  if (fgrid > 0) {
    const double d = std::hypot(v.worldx - P.x, v.worldy - P.y);
    if (d > 0) {
      const double nd = std::nearbyint(d / fgrid) * fgrid;
      v.worldx = P.x + (v.worldx - P.x) * nd / d;
      v.worldy = P.y + (v.worldy - P.y) * nd / d;
      setCursor();
    }
  }
  if (n < 2) return;

  bool atStart = false;
  if (n > 2 && snap(v.worldx, v.worldy, F.x, F.y)) {
    setCursor();
    if (v.tool != tool_cutter) {
      snapType = snap_start;
      atStart = true;
    }
  }
  if (!atStart) {
    const double ends[3][2] = {{px1, py1}, {px2, py2}, {px3, py3}};
    for (const auto& e : ends) {
      double u = 0;
      if (!lm.PointOnLine(v.worldx, v.worldy, px0, py0, e[0], e[1], fsnap, u)) continue;
      v.worldx = lm.xc();
      v.worldy = lm.yc();
      v.screenXY(v.worldx, v.worldy, snapXi, snapYi);
      v.cursorx = snapXi;
      v.cursory = snapYi;
      cursorGuides();
      snapType = snap_guide;
      break;
    }
  }
  if (snapType == snap_start) return;

  // A cursor guide through the first point.
  cursorGuides();
  const double lines[3][2] = {{px11, py11}, {px12, py12}, {px13, py13}};
  bool onStart = false;
  double fx = 0, fy = 0;
  for (const auto& e : lines) {
    double u = 0;
    if (!lm.PointOnInfiniteLine(F.x, F.y, px10, py10, e[0], e[1], fsnap, u)) continue;
    onStart = true;
    fx = lm.xc(), fy = lm.yc();
    break;
  }
  if (onStart) snapType = snap_guide_start;
  if (v.tool == tool_cutter) return;
  auto shift = [&](double dx, double dy) {
    v.worldx += dx;
    v.worldy += dy;
    v.screenXY(v.worldx, v.worldy, snapXi, snapYi);
    v.cursorx = snapXi;
    v.cursory = snapYi;
  };
  if (onStart) {
    shift(F.x - fx, F.y - fy);
    return;
  }

  // A cursor guide through an earlier drawn vertex.
  for (size_t i = n - 2; i >= 1; --i) {
    const xyrec V = (*pxy)[i];
    bool found = false;
    double u = 0;
    if (snapType != snap_guide)
      found = lm.PointOnInfiniteLine(V.x, V.y, px10, py10, px11, py11, fsnap, u);
    if (!found) found = lm.PointOnInfiniteLine(V.x, V.y, px10, py10, px12, py12, fsnap, u);
    if (!found) found = lm.PointOnInfiniteLine(V.x, V.y, px10, py10, px13, py13, fsnap, u);
    if (!found) continue;
    TPoint vp;
    v.screenXY(V.x, V.y, vp.x, vp.y);
    guideVertices.push_back(vp);
    shift(V.x - lm.xc(), V.y - lm.yc());
    cursorGuides();
    snapType = snap_guide_vertex;
    break;
  }
}

void Tsnapper::proximitySearch(TgobArray& L, bool live, double d, std::vector<double>& links) {
  const Tview& v = *view;
  const double cx = v.worldx, cy = v.worldy, fmp = v.mp();
  const double bx1 = cx - d, by1 = cy - d, bx2 = cx + d, by2 = cy + d;
  Ttrig& T = getTrig();
  const bool segs = snapType != snap_start && snapType != snap_vertex;
  links.clear();
  std::vector<TsegRef> found;
  auto objectMeets = [&](const Tgob* ob) {
    return ob && (ob->fobtype == o_line || ob->fobtype == o_polyGon) && ob->x1 <= bx2 &&
           ob->x2 >= bx1 && ob->y1 <= by2 && ob->y2 >= by1;
  };
  auto addLink = [&](const Txyvalues& part, int32_t k) {
    const xyrec& a = part[size_t(k)];
    const xyrec& b = part[size_t(k) + 1];
    if (T.DistanceLessThan(cx, cy, a.x, a.y, b.x, b.y, d))
      links.insert(links.end(), {a.x, a.y, b.x, b.y});
  };
  indexOf(L).segmentsIn(bx1, by1, bx2, by2, found);
  for (const TsegRef& s : found) {
    const Tgob* ob = L.a[size_t(s.slot)];
    if (!objectMeets(ob)) continue;
    const Txyvalues& part = ob->xy[size_t(s.part)];
    if (live && segs) addLink(part, s.vertex);
    // Each segment's first vertex: every vertex of the part but its last.
    const xyrec& p = part[size_t(s.vertex)];
    if (p.x < bx1 || p.x > bx2 || p.y < by1 || p.y > by2) continue;
    const double r = std::hypot(p.x - cx, p.y - cy);
    if (!(r < d) || !(r > 2 * fmp)) continue;
    if (&L == g && s.slot == dragIndex && s.part == dragLoop && s.vertex == dragV) continue;
    prox.push_back({p.x, p.y, r / d});
  }
  proxIntersect = int32_t(prox.size());
  if (live && segs && snapToExisting && snapLayers)
    for (int32_t i = 0; i < snapLayers->count(); ++i) {
      TgobArray* S = snapLayers->getitem(i);
      if (!S) continue;
      indexOf(*S).segmentsIn(bx1, by1, bx2, by2, found);
      for (const TsegRef& s : found) {
        const Tgob* ob = S->a[size_t(s.slot)];
        if (objectMeets(ob)) addLink(ob->xy[size_t(s.part)], s.vertex);
      }
    }
  const size_t nl = links.size() / 4;
  for (size_t i = 0; i + 1 < nl; ++i) {
    const double* a = &links[i * 4];
    for (size_t j = i + 1; j < nl; ++j) {
      const double* b = &links[j * 4];
      if (std::max(a[0], a[2]) < std::min(b[0], b[2]) ||
          std::min(a[0], a[2]) > std::max(b[0], b[2]) ||
          std::max(a[1], a[3]) < std::min(b[1], b[3]) ||
          std::min(a[1], a[3]) > std::max(b[1], b[3]))
        continue;
      double u = 0;
      if (!properCross || !properCross(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3], u)) continue;
      const double px = a[0] + u * (a[2] - a[0]), py = a[1] + u * (a[3] - a[1]);
      const double r = std::hypot(px - cx, py - cy);
      prox.push_back({px, py, r / d});
      intersections.push_back({px, py});
      if (r < fmp) proxIndex = int32_t(prox.size()) - 1;
    }
  }
}

void Tsnapper::proximityStep() {
  Tview& v = *view;
  intersections.clear();
  const double d = proximityPixels * v.mp();
  std::vector<double> links;
  if (g) proximitySearch(*g, true, d, links);
  if (others && others->count() > 0) proximitySearch(*others, false, d, links);
  if (snapType != snap_start && snapType != snap_vertex) {
    const double fsnap = v.snap();
    for (const xyrec& p : intersections) {
      if (!(std::hypot(p.x - v.worldx, p.y - v.worldy) < fsnap)) continue;
      v.worldx = p.x;
      v.worldy = p.y;
      v.screenXY(p.x, p.y, snapXi, snapYi);
      snapType = snap_intersection;
      break;
    }
  }
  intersections.clear();
}

// ---------------------------------------------------------------------------
bool Tsnapper::snap(double& x, double& y) {
  setproc("snap(x,y)");
  ProcGuard guard(*this);
  snappedToLive = false;
  snapType = snap_none;
  if (fgrid != 0 || !view) return false;
  snapMarker = markers ? markers->hit(x, y) : -1;
  if (snapMarker >= 0) {
    const Tgob* m = markers->getitem(snapMarker);
    if (m && !m->xy.empty() && !m->xy[0].empty()) {
      snapType = snap_marker;
      x = m->xy[0][0].x;
      y = m->xy[0][0].y;
      view->screenXY(x, y, snapXi, snapYi);
      return true;
    }
  }
  bool ok = false;
  if (g) {
    ok = hitDrawing(*g, x, y);
    snappedToLive = ok;
  }
  if (!ok && others && others->count() > 0) ok = hitDrawing(*others, x, y);
  if (!ok && snapToExisting && snapLayers) {
    for (int32_t i = 0; i < snapLayers->count() && !ok; ++i)
      if (TgobArray* L = snapLayers->getitem(i)) ok = hitDrawing(*L, x, y);
  }
  return ok;
}

bool Tsnapper::idHit(TgobArray& L) {
  if (!fliveMan) return false;
  const int32_t id = fliveMan->getId(view->cursorx, view->cursory);
  if (id == snpNoId || id < 0 || id >= L.count()) return false;
  Tgob* ob = L.getItem(id);
  ThitList& list = L.hits();
  Thitrec* h = list.getitem(list.add());
  h->index = id;
  h->tag = reinterpret_cast<intptr_t>(&L);
  if (!ob) return true;
  h->obType = ob->fobtype;
  h->uid = int32_t(ob->uid);
  const bool hasPoint = !ob->xy.empty() && !ob->xy[0].empty();
  switch (ob->fobtype) {
  case o_point:
  case o_text:
    if (hasPoint) {
      h->x = ob->xy[0][0].x;
      h->y = ob->xy[0][0].y;
    }
    h->hittype = ob->fobtype == o_point ? hittest_vertex : hittest_text;
    break;
  case o_line:
    h->x = view->worldx;
    h->y = view->worldy;
    h->hittype = hittest_vertex;
    break;
  case o_polyGon:
    h->hittype = hittest_inside;
    break;
  default:
    break; // no hit type and no point: the snap keeps the cursor where it is
  }
  return true;
}

bool Tsnapper::captionHit(TgobArray& L, int32_t xi, int32_t yi) {
  captionTip = captionRim = false;
  if (!fliveMan) return false;
  const double fmp = view->mp();
  const int32_t n = fliveMan->visibleCount();
  captionBoxRec cb;
  for (int32_t i = 0; i < n; ++i) {
    if (!fliveMan->captionBox(i, cb) || !cb.gob) continue;
    const Tgob& ob = *cb.gob;
    const bool isText = ob.fobtype == o_text;
    bool hitBox = false, tip = false;
    if ((!cb.empty && !isText) || cb.circle) {
      hitBox = ob.labelRotation == 0 ? snpInRect(cb.box, xi, yi)
                                     : getLineman().inLoop(xi, yi, Tpoints(cb.pt, cb.pt + 5));
      if (!hitBox && (ob.tipx != 0 || ob.tipy != 0) && ob.fobtype != o_point &&
          cb.linelabelmode <= 0 && fmp > 0) {
        const int32_t ax = cb.inx + int32_t(std::nearbyint(ob.tipx / fmp));
        const int32_t ay = cb.iny - int32_t(std::nearbyint(ob.tipy / fmp));
        if (std::abs(xi - ax) <= 3 && std::abs(yi - ay) <= 3) {
          tip = hitBox = true;
          view->cursorx = ax;
          view->cursory = ay;
        }
      }
    } else {
      hitBox = std::abs(xi - cb.inx) <= 3 && std::abs(yi - cb.iny) <= 3;
    }
    if (!hitBox) continue;
    ThitList& list = L.hits();
    Thitrec* h = list.getitem(list.add());
    h->index = L.IndexOf(cb.gob);
    h->obType = ob.fobtype;
    h->uid = int32_t(ob.uid);
    h->hittype = hittest_caption;
    h->closest = i;
    h->tag = reinterpret_cast<intptr_t>(&L);
    snapBox = cb;
    captionTip = tip;
    if (!isText && !cb.circle && !ob.caption().empty() && cb.linelabelmode <= 0 && !tip) {
      TRect inner = cb.box;
      inner.left += 2, inner.top += 2, inner.right -= 2, inner.bottom -= 2;
      captionRim = ob.labelRotation == 0 ? !snpInRect(inner, xi, yi)
                                         : snpOutlineDistance(cb.pt, xi, yi) <= 2;
    }
    if (ob.fobtype == o_point && ob.isNoSymbol && !captionRim && !ob.xy.empty() &&
        !ob.xy[0].empty()) {
      h->hittype = hittest_vertex;
      h->loop = h->vertex = 0;
      h->x = ob.xy[0][0].x;
      h->y = ob.xy[0][0].y;
    }
    return true;
  }
  return false;
}

bool Tsnapper::hitDrawing(TgobArray& L, double& x, double& y) {
  Tview& v = *view;
  const double fsnap = v.snap();
  snapIndex = -1;
  if (L.count() == 0) return false;
  TsnapIndex& ix = indexOf(L);
  ThitList& list = L.hits();
  const int32_t tool = v.tool;
  bool ok = false;
  const bool drawingTool = tool == tool_polygon || tool == tool_line || tool == tool_point ||
                           tool == tool_text || tool == tool_edit || tool == tool_snap;
  if (drawingTool && &L == g) {
    if (tool == tool_polygon || tool == tool_line) {
      ok = ix.doHit(list, x, y, fsnap, false, true, typeSet({o_line, o_polyGon}));
      if (!ok) ok = (list.clear(), idHit(L));
    } else if (tool == tool_point || tool == tool_text) {
      list.clear();
      ok = idHit(L);
    } else if (tool == tool_snap) {
      ok = ix.hit(x, y, fsnap);
    } else {
      if (inEditModePlus) {
        ok = ix.doHit(list, x, y, fsnap, false, false, typeSet({o_line, o_polyGon, o_text}));
      } else {
        list.clear();
        ok = captionHit(L, v.cursorx, v.cursory);
        if (ok) {
          // A caption of a bare point over the point itself picks the point.
          Thitrec* h = list.getitem(0);
          Tgob* ob = L.getItem(h->index);
          if (ob && ob->fobtype == o_point && (ob->caption().empty() || ob->isNoSymbol) &&
              fliveMan && fliveMan->getId(v.cursorx, v.cursory) == h->index && !ob->xy.empty() &&
              !ob->xy[0].empty()) {
            h->hittype = hittest_vertex;
            h->loop = h->vertex = 0;
            h->x = ob->xy[0][0].x;
            h->y = ob->xy[0][0].y;
          }
        } else {
          ok = ix.doHit(list, x, y, fsnap, false, false, typeSet({o_line, o_polyGon}));
        }
      }
      if (!ok) ok = (list.clear(), idHit(L));
    }
    // The object being edited and the dragged vertices never attract.
    if (ok && (excludeIndex >= 0 || exclude)) {
      for (int32_t i = list.count() - 1; i >= 0; --i) {
        const Thitrec* h = list.getitem(i);
        bool drop = false;
        if (tool == tool_edit) {
          drop = h->index == excludeIndex;
          if (!drop && exclude && (h->hittype & hittest_vertex) != 0)
            for (int32_t j = 0; j < exclude->count() && !drop; ++j) {
              const Thitrec* e = exclude->getitem(j);
              drop = e->index == h->index && e->loop == h->loop && e->vertex == h->vertex;
            }
        } else if (tool == tool_snap) {
          drop = h->index == excludeIndex;
          if (!drop && exclude)
            for (int32_t j = 0; j < exclude->count() && !drop; ++j)
              drop = exclude->getitem(j)->index == h->index;
        }
        if (drop) list.delete_(i);
      }
      ok = list.count() > 0;
    }
    if (!ok && !exclude) ok = ix.hitPoly(x, y) >= 0;
  } else {
    ok = ix.doHit(list, x, y, fsnap, false, true, typeSet({o_line, o_polyGon}));
  }

  if (ok && list.count() > 0) {
    const Thitrec* h = list.getitem(0);
    snapG = &L;
    snapIndex = h->index;
    snapLoop = h->loop;
    snapV = h->vertex;
    const Tgob* ob = L.getItem(h->index);
    const bool isPoint = ob && ob->fobtype == o_point;
    // An id hit on an object of another type carries no hit type and no
    // point: it counts as found but does not move the cursor.
    if (h->hittype == 0 || (h->hittype & (hittest_inside | hittest_text | hittest_caption)) != 0) {
      if ((h->hittype & hittest_caption) != 0) {
        snapType = captionTip ? snap_labelarrow : captionRim ? snap_labelrotate : snap_label;
        if (isPoint && inEditMode && ob->caption().empty()) snapType = snap_point;
      } else {
        snapType = ob && ob->fobtype == o_polyGon ? snap_polygon : snap_text;
      }
      snapXi = v.cursorx;
      snapYi = v.cursory;
      x = v.worldx;
      y = v.worldy;
    } else {
      x = h->x;
      y = h->y;
      v.screenXY(x, y, snapXi, snapYi);
      if ((h->hittype & hittest_vertex) != 0)
        snapType = isPoint ? snap_point : snap_vertex;
      else
        snapType = snap_line;
    }
    return true;
  }
  if (tool != tool_polygon && tool != tool_line && tool != tool_point && tool != tool_tape &&
      tool != tool_cutter) {
    snapIndex = ix.hitPoly(x, y);
    if (snapIndex >= 0) {
      snapType = snap_polygon;
      snapG = &L;
      snapXi = v.cursorx;
      snapYi = v.cursory;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Vertex infill.

namespace {

constexpr double snpVertexTol = 0.0001;

bool snpSameVertex(const xyrec& a, const xyrec& b) {
  return std::fabs(a.x - b.x) <= snpVertexTol && std::fabs(a.y - b.y) <= snpVertexTol;
}

bool snpInBox(const Tgob& ob, const xyrec& p) {
  return ob.x1 <= p.x && p.x <= ob.x2 && ob.y1 <= p.y && p.y <= ob.y2;
}

// Appends, dropping a first point equal to the current last one.
void snpAppend(Txyvalues& to, const Txyvalues& from) {
  for (size_t i = 0; i < from.size(); ++i) {
    if (i == 0 && !to.empty() && to.back() == from[0]) continue;
    to.push_back(from[i]);
  }
}

double snpLength(const Txyvalues& xy) {
  double s = 0;
  for (size_t i = 1; i < xy.size(); ++i)
    s += std::hypot(xy[i].x - xy[i - 1].x, xy[i].y - xy[i - 1].y);
  return s;
}

struct SnpVertexRef {
  int32_t slot, part, vertex;
  bool operator<(const SnpVertexRef& o) const {
    if (slot != o.slot) return slot < o.slot;
    if (part != o.part) return part < o.part;
    return vertex < o.vertex;
  }
  bool operator==(const SnpVertexRef& o) const {
    return slot == o.slot && part == o.part && vertex == o.vertex;
  }
};

} // namespace

void Tsnapper::InfillLast(Txyvalues& points) {
  if (points.size() < 2) return;
  const xyrec Q = points.back();
  const xyrec P = points[points.size() - 2];

  auto confirm = [&](TgobArray& L, SnpVertexRef& hitQ, int32_t& vP) {
    std::vector<TsegRef> segs;
    indexOf(L).segmentsIn(Q.x - snpVertexTol, Q.y - snpVertexTol, Q.x + snpVertexTol,
                          Q.y + snpVertexTol, segs);
    // Candidate vertices equal to Q, in object, part and vertex order.
    std::vector<SnpVertexRef> cand;
    for (const TsegRef& s : segs) {
      const Tgob* ob = L.a[size_t(s.slot)];
      if (!ob || !snpInBox(*ob, Q)) continue;
      const Txyvalues& part = ob->xy[size_t(s.part)];
      const int32_t usable = int32_t(part.size()) - (ob->fobtype == o_polyGon ? 1 : 0);
      for (int32_t v : {s.vertex, s.vertex + 1})
        if (v < usable && snpSameVertex(part[size_t(v)], Q)) cand.push_back({s.slot, s.part, v});
    }
    std::sort(cand.begin(), cand.end());
    cand.erase(std::unique(cand.begin(), cand.end()), cand.end());
    for (const SnpVertexRef& c : cand) {
      const Tgob* ob = L.a[size_t(c.slot)];
      if (!snpInBox(*ob, P)) continue;
      const Txyvalues& part = ob->xy[size_t(c.part)];
      for (size_t v = 0; v < part.size(); ++v)
        if (snpSameVertex(part[v], P)) {
          hitQ = c;
          vP = int32_t(v);
          return true;
        }
    }
    return false;
  };

  TgobArray* L = nullptr;
  SnpVertexRef hitQ{};
  int32_t vP = -1;
  if (g && confirm(*g, hitQ, vP)) L = g;
  if (!L && snapLayers)
    for (int32_t i = 0; i < snapLayers->count() && !L; ++i)
      if (TgobArray* S = snapLayers->getitem(i); S && confirm(*S, hitQ, vP)) L = S;
  if (!L) return;

  const Tgob* ob = L->a[size_t(hitQ.slot)];
  const Txyvalues& ring = ob->xy[size_t(hitQ.part)];
  const int32_t lo = std::min(vP, hitQ.vertex), hi = std::max(vP, hitQ.vertex);
  Txyvalues path(ring.begin() + lo, ring.begin() + hi + 1);
  bool forward = vP == lo; // the path runs from P's vertex
  if (ob->fobtype == o_polyGon) {
    Txyvalues other(ring.begin() + hi, ring.end());
    snpAppend(other, Txyvalues(ring.begin(), ring.begin() + lo + 1));
    if (!(snpLength(other) > snpLength(path))) {
      path = std::move(other);
      forward = vP == hi;
    }
  }
  if (!forward) std::reverse(path.begin(), path.end());
  points.pop_back();
  snpAppend(points, path);
}

} // namespace korvane
