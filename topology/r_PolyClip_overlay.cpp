// TTwoPolys: the loads (whole, near a box, against a drawing), the relevant
// runs of B near a box, face classes and relation flags, the face selections
// Aonly / AorAandBonly / intersection, the outline assembly Union / AorGaps /
// SnapAtoLine, PostCheckVertices and loadForBox.
#include <memory>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_messages.h"
#include "geometry/r_Geom.h"
#include "topology/r_PolyClip.h"
#include "topology/r_VecTidy.h"
#include "topology/r_nodesLinks.h"
#include "topology/r_noding.h"
#include "topology/r_topology_internal.h"
#include "topology/r_zoneFaces.h"

namespace korvane {

namespace {

constexpr int32_t asUnionTP = 0, asGapsTP = 1, asSnapTP = 2;

// A polygon: more than one part, or one closed part.
bool isPolygonTP(const TpolyXyValues& parts) {
  if (parts.size() > 1) return true;
  return !parts.empty() && getLineman().closed(parts[0]);
}

double signedAreaTP(const TpolyXyValues& parts) {
  double a = 0;
  for (const Txyvalues& r : parts) a += getLineman().area(r);
  return a;
}

} // namespace

TTwoPolys::TTwoPolys()
    : source(std::make_unique<TgobArray>()), vt(std::make_unique<TvertexTidy>()),
      lil(std::make_unique<TlinksLite>()) {}

TTwoPolys::~TTwoPolys() = default;

bool TTwoPolys::load(const Tgob& a, const Tgob& b) {
  return doLoad(a.xy, b.xy, nullptr, false, 0, 0, 0, 0);
}

bool TTwoPolys::load(const TpolyXyValues& a, const TpolyXyValues& b) {
  return doLoad(a, b, nullptr, false, 0, 0, 0, 0);
}

bool TTwoPolys::loadForA(const Tgob& a, const Tgob& b) {
  return loadForA(a.xy, b.xy);
}

bool TTwoPolys::loadForA(const TpolyXyValues& a, const TpolyXyValues& b) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  getLineman().bounds(x1, y1, x2, y2, a);
  return doLoad(a, b, nullptr, true, x1, y1, x2, y2);
}

bool TTwoPolys::loadForA(const TpolyXyValues& a, const TpolyXyValues& b, double x1, double y1,
                         double x2, double y2) {
  return doLoad(a, b, nullptr, true, x1, y1, x2, y2);
}

bool TTwoPolys::loadForA(const TpolyXyValues& a, TgobArray& b, double x1, double y1, double x2,
                         double y2) {
  return doLoad(a, a, &b, true, x1, y1, x2, y2);
}

// Adds to source, as line objects, the runs of consecutive segments of the
// parts whose boxes meet the box widened by one unit. True when any did.
bool TTwoPolys::addRuns(const TpolyXyValues& parts, double x1, double y1, double x2, double y2) {
  Ttrig& tr = getTrig();
  bool any = false;
  fpartial = false;
  for (const Txyvalues& part : parts) {
    Txyvalues run;
    for (size_t i = 0; i + 1 < part.size(); i++) {
      double sx1 = part[i].x, sx2 = part[i + 1].x, sy1 = part[i].y, sy2 = part[i + 1].y;
      tr.order(sx1, sx2);
      tr.order(sy1, sy2);
      if (tr.BoxesIntersect(sx1, sy1, sx2, sy2, x1 - 1, y1 - 1, x2 + 1, y2 + 1)) {
        any = true;
        if (run.empty()) run.push_back(part[i]);
        if (!(run.back() == part[i + 1])) run.push_back(part[i + 1]);
      } else {
        fpartial = true;
        if (!run.empty()) {
          source->add(o_line, run);
          run.clear();
        }
      }
    }
    if (!run.empty()) source->add(o_line, run);
  }
  return any;
}

bool TTwoPolys::inB(double x, double y) const {
  if (fbg) return fbg->hitPoly(x, y) >= 0;
  return getLineman().inPolygon(x, y, fb);
}

// The one internal load behind every form: A's rings, B's rings (A's again
// in the background form), the background drawing or nil, and whether only
// B's runs near the box (x1, y1)-(x2, y2) take part.
bool TTwoPolys::doLoad(const TpolyXyValues& a, const TpolyXyValues& b, TgobArray* bg, bool useBox,
                       double x1, double y1, double x2, double y2) {
  setproc("load");
  ProcGuard guard(*this);
  fintersects = fcuts = ftouch = false;
  fAinB = fBinA = true;
  fgiven.reset();
  fnoded.reset();
  g1 = nullptr;
  floaded = fearly = false;
  if (a.empty()) {
    fAinB = fBinA = false;
    seterr("A has no parts");
    return guard.fail();
  }
  if (!bg && b.empty()) {
    fAinB = fBinA = false;
    seterr("B has no parts");
    return guard.fail();
  }
  bool ok = topo::guarded(*this, "load", [&] {
    TlineMan& lm = getLineman();
    fa = a;
    fb = b;
    fbg = bg;
    fApoly = isPolygonTP(fa);
    fBpoly = bg ? true : isPolygonTP(fb);
    const double areaA = fApoly ? signedAreaTP(fa) : 0;
    const double areaB = fBpoly && !bg ? signedAreaTP(fb) : 0;
    source->clear();
    source->add(fApoly ? o_polyGon : o_line, fa);
    if (useBox) {
      bool any = false;
      bool partial = false;
      if (bg) {
        for (int32_t i = 0; i < bg->getcount(); i++) {
          Tgob* ob = bg->getItem(i);
          if (!ob || ob->fobtype != o_polyGon || (ob->state & gob_deleted)) continue;
          if (!getTrig().BoxesIntersect(ob->x1, ob->y1, ob->x2, ob->y2, x1, y1, x2, y2)) continue;
          any = addRuns(ob->xy, x1, y1, x2, y2) || any;
          partial = partial || fpartial;
        }
      } else {
        any = addRuns(fb, x1, y1, x2, y2);
        partial = fpartial;
      }
      // A stretch of B left out lies outside the box round A, so B reaches
      // beyond A: no face of the load can show it, but B is not in A.
      if (partial) fBinA = false;
      if (!any) {
        fearly = true;
        fBinA = false;
        fAinB = inB((x1 + x2) / 2, (y1 + y2) / 2);
        fintersects = fAinB;
        originalXY = fa;
        vt->lcnt = 0;
        vt->cnt = 0;
        vt->xyi.clear();
        vt->lnk.clear();
        return;
      }
    } else {
      source->add(fBpoly ? o_polyGon : o_line, fb);
    }
    TpolyXyValues given;
    for (const Tgob* ob : source->a)
      if (ob) given.insert(given.end(), ob->xy.begin(), ob->xy.end());
    vt->setg(source.get());
    TpolyXyValues lines;
    vt->SaveAsLines(lines);
    fnoded = std::make_unique<zone::TexactVertices>(lines);
    fgiven = std::make_unique<zone::TexactVertices>();
    fgiven->build(given, fnoded.get());
    lil->clear();
    lil->MakeFromLines(std::move(lines));
    fcuts = int32_t(fa.size() + fb.size()) != int32_t(lil->links.size());
    lil->DeleteDangles();
    g1 = &lil->allPolys();
    floaded = true;
    // A face is judged by a point inside it that is not on (or within the
    // noding tolerance of) an edge of A or B as given: a spike or slit of
    // no width through the face must not decide it.
    double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
    lm.bounds(bx1, by1, bx2, by2, fa);
    const double away = 100 * topo::nodingTolerance(bx1, by1, bx2, by2);
    topo::TringIndexNO ia(fApoly ? fa : TpolyXyValues{});
    topo::TringIndexNO ib(fBpoly && !bg ? fb : TpolyXyValues{});
    auto clear = [&](double x, double y) {
      return (!fApoly || !ia.near(x, y, away)) && (!fBpoly || bg || !ib.near(x, y, away));
    };
    bool sawAonly = false;
    std::unique_ptr<topo::TringIndexNO> outerA, outerB;
    for (int32_t i = 0; i < g1->getcount(); i++) {
      Tgob& f = *g1->a[size_t(i)];
      f.styleNumber = 0;
      // The label point strictly inside the face: on its boundary it could
      // read as inside a neighbour.
      if (!topo::interiorPoint(f.xy, f.seedx, f.seedy, clear)) {
        f.seedx = seed_unset;
        g1->getseed(f);
      }
      int32_t c = 0;
      if (fApoly && ia.inside(f.seedx, f.seedy)) c = tp_Aonly;
      if (fBpoly && (bg ? inB(f.seedx, f.seedy) : ib.inside(f.seedx, f.seedy))) c += tp_Bonly;
      switch (c) {
      case tp_Aonly:
        fAinB = false;
        if (!fBpoly) fintersects = true;
        break;
      case tp_Bonly:
        fBinA = false;
        break;
      case tp_both:
        if (areaA >= areaB) fAinB = false;
        if (bg || areaA < areaB) fBinA = false;
        fintersects = true;
        break;
      default: {
        // In neither: a gap when outside both outer rings too (a hole of A
        // or B is no gap). The outer rings are indexed at the first such
        // face, so that many faces outside both cost no scan of a ring each.
        if (!outerA) {
          outerA = std::make_unique<topo::TringIndexNO>(fa.empty() ? TpolyXyValues{}
                                                                   : TpolyXyValues{fa[0]});
          outerB = std::make_unique<topo::TringIndexNO>(
              fBpoly && !bg && !fb.empty() ? TpolyXyValues{fb[0]} : TpolyXyValues{});
        }
        const bool outA = fa.empty() || !outerA->inside(f.seedx, f.seedy);
        bool outB;
        if (!fBpoly)
          outB = true;
        else if (bg)
          outB = bg->hitPolyOuterLoop(f.seedx, f.seedy) < 0;
        else
          outB = fb.empty() || !outerB->inside(f.seedx, f.seedy);
        if (outA && outB) c = tp_gap;
      }
      }
      f.styleNumber = c;
      sawAonly = sawAonly || c == tp_Aonly;
    }
    // No piece of A outside B: A lies in B, also when B is A's very outline.
    if (fApoly && fBpoly && fintersects && !sawAonly) fAinB = true;
    if (!fintersects && fApoly && fBpoly)
      for (const auto& l : lil->links)
        if (l->leftIndex >= 0 && l->rightIndex >= 0) {
          ftouch = true;
          break;
        }
  });
  if (!ok) {
    g1 = nullptr;
    floaded = false;
  }
  return guard.result(ok);
}

// ---------------------------------------------------------------------------
bool TTwoPolys::selectFaces(TpolyPolyXYvalues& polys, int32_t c1, int32_t c2, bool logRejects) {
  polys.clear();
  if (!floaded || !g1) return false;
  // One line for the faces left out, not one for each: an overlay of two
  // large polygons leaves out thousands.
  int64_t rejected = 0;
  for (int32_t i = 0; i < g1->getcount(); i++) {
    const Tgob& f = *g1->a[size_t(i)];
    if (f.styleNumber == c1 || f.styleNumber == c2)
      polys.push_back(f.xy);
    else
      ++rejected;
  }
  if (logRejects && rejected > 0) log("rejected " + std::to_string(rejected) + " faces");
  exactVertices(polys);
  return !polys.empty();
}

void TTwoPolys::exactVertices(TpolyPolyXYvalues& polys) const {
  if (!fnoded || polys.empty()) return;
  fnoded->apply(polys);
  fgiven->apply(polys);
}

bool TTwoPolys::Aonly(TpolyPolyXYvalues& polys) {
  if (fearly) {
    polys.clear();
    if (!fAinB) polys.push_back(originalXY);
    return false;
  }
  return selectFaces(polys, tp_Aonly, tp_Aonly, false);
}

bool TTwoPolys::AorAandBonly(TpolyPolyXYvalues& polys) {
  return selectFaces(polys, tp_Aonly, tp_both, false);
}

bool TTwoPolys::intersection(TpolyPolyXYvalues& polys) {
  return selectFaces(polys, tp_both, tp_both, true);
}

// The polygons bounded by the links between a wanted face and an unwanted
// one; the one given is the one holding the seed in the snap mode, else the
// largest.
bool TTwoPolys::assemble(TpolyXyValues& xy, int32_t mode, double seedx, double seedy) {
  if (!floaded || !g1) return false;
  TlineMan& lm = getLineman();
  auto classOf = [&](int32_t face) {
    return face >= 0 && face < g1->getcount() ? g1->a[size_t(face)]->styleNumber : -99;
  };
  auto wanted = [&](int32_t face) {
    const int32_t c = classOf(face);
    return mode == asUnionTP ? (c == tp_Aonly || c == tp_Bonly || c == tp_both)
                             : (c == tp_Aonly || c == tp_gap);
  };
  xy.clear();
  const size_t nl = lil->links.size();
  // Per link: 1 walked forward (wanted on its right), -1 backward, 0 not a boundary.
  std::vector<int8_t> way(nl, 0);
  for (size_t i = 0; i < nl; i++) {
    const TlinkLite& l = *lil->links[i];
    const bool r = wanted(l.rightIndex), lf = wanted(l.leftIndex);
    if (r != lf) way[i] = r ? 1 : -1;
  }
  TpolyPolyXYvalues polys = topo::boundaryPolygons(*lil, way);
  if (polys.empty()) return false;
  exactVertices(polys);
  std::vector<double> areas;
  for (const TpolyXyValues& p : polys) areas.push_back(lm.area(p[0]));
  size_t pick = 0;
  bool found = false;
  if (mode == asSnapTP)
    for (size_t p = 0; p < polys.size() && !found; p++)
      if (lm.inPolygon(seedx, seedy, polys[p])) {
        pick = p;
        found = true;
      }
  if (!found)
    for (size_t p = 1; p < polys.size(); p++)
      if (areas[p] > areas[pick]) pick = p;
  xy = std::move(polys[pick]);
  return !xy.empty();
}

bool TTwoPolys::Union(TpolyXyValues& xy) {
  return assemble(xy, asUnionTP, 0, 0);
}

bool TTwoPolys::AorGaps(TpolyXyValues& xy) {
  return assemble(xy, asGapsTP, 0, 0);
}

// Gaps whose label point lies inside a polygon of the drawing become class 0.
void TTwoPolys::openCoveredGaps(TgobArray& covering) {
  for (int32_t i = 0; i < g1->getcount(); i++) {
    Tgob& f = *g1->a[size_t(i)];
    if (f.styleNumber == tp_gap && covering.hitPoly(f.seedx, f.seedy) >= 0)
      f.styleNumber = tp_neither;
  }
}

bool TTwoPolys::AorGaps(TpolyXyValues& xy, TgobArray& covering) {
  if (!floaded || !g1) return false;
  openCoveredGaps(covering);
  return assemble(xy, asGapsTP, 0, 0);
}

bool TTwoPolys::SnapAtoLine(TpolyXyValues& xy, double seedx, double seedy, TgobArray* covering) {
  if (!floaded || !g1) return false;
  TlineMan& lm = getLineman();
  for (int32_t i = 0; i < g1->getcount(); i++) {
    Tgob& f = *g1->a[size_t(i)];
    if (f.styleNumber == tp_Aonly && !lm.inPolygon(seedx, seedy, f.xy)) f.styleNumber = tp_dropped;
  }
  if (covering) openCoveredGaps(*covering);
  return assemble(xy, asSnapTP, seedx, seedy);
}

void TTwoPolys::PostCheckVertices(TpolyXyValues& xy) {
  TlineMan& lm = getLineman();
  const double tol = getTrig().equality;
  // The nodes where the loaded lines and the noding had them, as the faces handed out.
  TpolyPolyXYvalues at(1, TpolyXyValues(1));
  for (const auto& n : lil->nodes) at[0][0].push_back({n->x, n->y});
  exactVertices(at);
  for (const xyrec& n : at[0][0])
    for (Txyvalues& part : xy) {
      int32_t vertex = 0;
      double u = 0;
      if (lm.PointOnLine(n.x, n.y, tol, part, vertex, u) && u > 0)
        getUtil().insert(part, vertex, n.x, n.y);
    }
}

void TTwoPolys::PostCheckVertices(Tgob& ob) {
  PostCheckVertices(ob.xy);
  ob.fmeasure = 0;
}

TlinksLite& TTwoPolys::loadForBox(TgobArray& b, double x1, double y1, double x2, double y2,
                                  bool withBox) {
  topo::guarded(*this, "loadForBox", [&] {
    source->clear();
    for (int32_t i = 0; i < b.getcount(); i++) {
      Tgob* ob = b.getItem(i);
      if (!ob || (ob->state & gob_deleted)) continue;
      if (ob->fobtype != o_line && ob->fobtype != o_polyGon) continue;
      if (!getTrig().BoxesIntersect(ob->x1, ob->y1, ob->x2, ob->y2, x1, y1, x2, y2)) continue;
      addRuns(ob->xy, x1, y1, x2, y2);
    }
    if (withBox) source->add(o_line, Txyvalues{{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}});
    vt->setg(source.get());
    TpolyXyValues lines;
    vt->SaveAsLines(lines);
    lil->clear();
    lil->MakeFromLines(lines);
  });
  return *lil;
}

} // namespace korvane
