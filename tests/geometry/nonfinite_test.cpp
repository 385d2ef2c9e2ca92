// Non-finite and huge input (NaN, infinities, +-1e308) through every operation
// of the geometry: each refuses it cleanly, giving its failure value or
// nothing, with no crash, hang or undefined arithmetic (the sanitizer build
// runs this too). An alarm names the row that does not come back.
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "geometry/r_Geom.h"
#include "geometry/r_Geom_buffer.h"
#include "geometry/r_Geom_map.h"
#include "geometry/r_Geom_step.h"
#include "geometry/r_Geom_tin.h"

using namespace korvane;

namespace {

char current[160];

void onAlarm(int) {
  static const char msg[] = "geometry operation did not come back: ";
  (void)!write(2, msg, sizeof msg - 1);
  (void)!write(2, current, strlen(current));
  (void)!write(2, "\n", 1);
  _exit(3);
}

const Txyvalues good{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
// The square with its third point made bad, and a three-point line through b.
Txyvalues sq(double b) {
  return {{0, 0}, {0, 10}, {b, 10}, {10, 0}, {0, 0}};
}
Txyvalues ln(double b) {
  return {{0, 0}, {5, b}, {10, 0}};
}
const Txyvalues across{{-1, 5}, {11, 5}};

struct Row {
  const char* id;
  // Runs the operation with the bad value b; true when it refused: the
  // failure value, or no output.
  std::function<bool(double b)> run;
};

} // namespace

TEST(NonFinite, EveryOperationRefusesBadNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  const double bads[] = {std::nan(""), inf, -inf, 1e308, -1e308};
  TlineMan& lm = getLineman();
  const Row rows[] = {
      {"bezier-1 setXY and GetXY",
       [](double b) {
         Tsinuous s;
         s.setXY(ln(b));
         Txyvalues c;
         s.GetXY(c, 1);
         double x = 0, y = 0;
         s.getXY(x, y, 0.5);
         s.getDirection(0.3);
         return c.empty();
       }},
      {"bezier-2 step",
       [](double b) {
         Tsinuous s;
         s.setXY(good);
         Txyvalues c;
         s.GetXY(c, b);
         return std::isnan(b) ? c.empty() : c.size() == 2; // a step beyond the curve: its ends
       }},
      {"symbols-1 line",
       [](double b) {
         TbufferLite t;
         t.symbolLine(ln(b), 1);
         return t.pendingcnt == 0;
       }},
      {"symbols-2 step",
       [](double b) {
         TbufferLite t;
         t.symbolLine(good, b);
         return t.pendingcnt == 0 || b > 1e300;
       }},
      {"symbols-4 step far too small for the line",
       [](double b) {
         TbufferLite t;
         t.symbolLine(Txyvalues{{0, 0}, {1e6, 0}}, std::isnan(b) ? b : 1e-300);
         return t.pendingcnt == 0;
       }},
      {"symbols-3 doLine",
       [](double b) {
         TbufferLite t;
         t.doLine(0, 0, b, 0, 1, 0);
         t.doLine(0, 0, 10, 0, b, 0);
         t.doLine(0, 0, 10, 0, 1, b);
         return t.pendingcnt == 0;
       }},
      {"buffer-1 line",
       [](double b) {
         TbufferLite t;
         t.execute(ln(b), 1, false);
         return t.results.empty();
       }},
      {"buffer-2 ring",
       [](double b) {
         TbufferLite t;
         t.executeClosed(sq(b), 1);
         return t.results.empty();
       }},
      {"buffer-3 distance",
       [](double b) {
         TbufferLite t;
         t.executeClosed(good, b);
         return t.results.empty();
       }},
      {"buffer-4 two-sided and rings",
       [](double b) {
         TbufferLite t;
         t.executeTorus(sq(b), 1);
         bool r = t.results.empty();
         t.execute(TpolyXyValues{sq(b)}, 1);
         return r && t.results.empty();
       }},
      {"buffer-5 point",
       [](double b) {
         TbufferLite t;
         t.execute(b, 0, 1);
         bool r = t.results.empty();
         t.execute(0, 0, b);
         return r && t.results.empty();
       }},
      {"buffer-6 round-ended",
       [](double b) {
         TbufferLite t;
         t.ExecuteRoundEnded(ln(b), 1);
         bool r = t.results.empty();
         t.ExecuteRoundEnded(ln(1), b);
         return r && t.results.empty();
       }},
      {"buffer-7 one-sided",
       [](double b) {
         TbufferLite t;
         t.ExecuteRightArea(ln(b), 1);
         bool r = t.results.empty();
         t.ExecuteRightArea(ln(1), b);
         r = r && t.results.empty();
         t.ExecuteLeftLine(ln(b), 1);
         r = r && t.results.empty();
         t.ExecuteLeftLine(ln(1), b);
         return r && t.results.empty();
       }},
      {"buffer-8 simple offsets",
       [](double b) {
         TbufferLite t;
         t.executeSimpleRightLine(ln(b), 1);
         bool r = t.results.empty() || t.results[0].empty();
         t.executeSimpleRightArea(ln(b), 1);
         r = r && (t.results.empty() || t.results[0].empty());
         t.executeSimpleRightArea(ln(1), b);
         return r && (t.results.empty() || t.results[0].empty());
       }},
      {"clip-1 box",
       [](double b) {
         Tclipper c;
         int32_t r1 = c.clipToBox(2, 2, 8, 8, {sq(b)}, Tclipper::ob_polyGon);
         int32_t r2 = c.clipToBox(2, 2, b, 8, {good}, Tclipper::ob_polyGon);
         int32_t r3 = c.clipToBox(2, 2, 8, 8, {ln(b)}, Tclipper::ob_line);
         return r1 == 2 && r2 == 2 && r3 == 2 && c.results.empty();
       }},
      {"clip-2 ring",
       [](double b) {
         Tclipper c;
         int32_t r1 = c.clipToLoop(sq(b), {good}, Tclipper::ob_polyGon);
         int32_t r2 = c.clipToLoop(good, {sq(b)}, Tclipper::ob_polyGon);
         return r1 == 2 && r2 == 2 && c.results.empty();
       }},
      {"clip-3 polygon",
       [](double b) {
         Tclipper c;
         const Txyvalues h{{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}};
         int32_t r1 = c.clipToPolygon({good, h}, {sq(b)}, Tclipper::ob_polyGon);
         int32_t r2 = c.clipToPolygon({sq(b), h}, {good}, Tclipper::ob_polyGon);
         int32_t r3 = c.clipToPolygon({good, h}, {ln(b)}, Tclipper::ob_line);
         return r1 == 2 && r2 == 2 && r3 == 2;
       }},
      {"clip-4 cuts",
       [](double b) {
         Tclipper c;
         int32_t r1 = c.cutPolygon({good}, ln(b));
         int32_t r2 = c.cutPolygon({sq(b)}, across);
         int32_t r3 = c.cutLine(ln(b), good);
         return r1 == 2 && r2 == 2 && r3 == 2;
       }},
      {"manifold-1 ring, box, ellipse, polygon",
       [&](double b) {
         TpolyPolyXYvalues r;
         lm.MakeManifold(sq(b), {across}, r);
         bool ok = r.empty();
         lm.MakeManifold(good, {ln(b)}, r);
         ok = ok && r.empty();
         lm.MakeManifold(TpolyXyValues{good}, {ln(b)}, r);
         ok = ok && r.empty();
         lm.MakeManifold(0, 0, b, 10, {ln(1)}, r);
         ok = ok && r.empty();
         lm.MakeManifold(0, 0, b, 10, 16, {ln(1)}, r);
         return ok && r.empty();
       }},
      {"stitch-1",
       [&](double b) {
         TpolyXyValues l{ln(b), ln(1)};
         lm.StitchLines(l);
         TpolyXyValues m{ln(1), ln(2)};
         lm.StitchLines(m, b);
         return l.size() == 2 && m.size() == 2;
       }},
      {"rings-1 polygon assembly",
       [&](double b) {
         TpolyXyValues p{sq(b), good};
         lm.CheckPolygon(p);
         TpolyPolyXYvalues r;
         TpolyXyValues p2{sq(b), good};
         lm.ParentPolys(p2, r);
         return r.empty();
       }},
      {"contain-1 rings and polygons",
       [&](double b) {
         return !lm.inLoop(5, 5, sq(b)) && !lm.inLoop(b, 5, good) &&
                !lm.inOrOnLoop(5, 5, 1, sq(b)) && !lm.inOrOnLoop(b, 5, 1, good) &&
                !lm.inPolygon(5, 5, TpolyXyValues{sq(b)}) &&
                !lm.inOrOnPolygon(5, 5, b, TpolyXyValues{good});
       }},
      {"measure-1",
       [&](double b) {
         double x = 0, y = 0, r = 0;
         lm.area(sq(b));
         lm.linelength(ln(b));
         const bool seed = lm.seedPoint(x, y, TpolyXyValues{sq(b)});
         lm.Centroid(sq(b), x, y);
         lm.psuedoWidth(sq(b));
         lm.aspectRatio(sq(b));
         lm.boundingCircle(sq(b), x, y, r);
         lm.plumpness(sq(b));
         lm.LinePercentPoint(x, y, ln(b), 50);
         lm.LinePercentPoint(x, y, good, b);
         lm.LineMidPoint(x, y, ln(b));
         return !seed;
       }},
      {"distance-1",
       [&](double b) {
         double u = 0, x = 0, y = 0;
         int32_t v = 0;
         lm.DistanceTo(b, 0, good, u, x, y);
         lm.DistanceTo(1, 1, ln(b), u, x, y);
         const bool on1 = lm.PointOnLine(1, 1, 1, ln(b), v, u);
         const bool on2 = lm.PointOnLine(b, 1, 1, good, v, u);
         TpolyXyValues p{good};
         const bool ins1 = lm.insertVertex(b, 1, 1, p);
         TpolyXyValues p2{ln(b)};
         const bool ins2 = lm.insertVertex(5, 0, 1, p2);
         lm.DistanceTo(ln(b), good, u, x, y, u, x, y);
         return !on1 && !on2 && !ins1 && !ins2;
       }},
      {"cross-1",
       [&](double b) {
         Tdlist a, c;
         return !lm.linesCross(0, 0, b, 1, 0, 1, 1, 0) && !lm.linescross(ln(b), good) &&
                !lm.linescross(ln(b), good, a, c) && !lm.linesCross(0, 0, b, 1, good, a);
       }},
      {"loops-1",
       [&](double b) {
         Tdlist u;
         TpolyXyValues p;
         Txyvalues l = ln(b);
         Tdlist uu{0.5};
         lm.applySelfCuts(l, uu);
         return !lm.selfCuts(ln(b)) && !lm.selfcuts(sq(b), u) && !lm.splitIntoLoops(sq(b), p);
       }},
      {"pieces-1",
       [&](double b) {
         Txyvalues a = ln(1), bb, x, t = ln(1);
         TpolyXyValues p;
         Tdlist u{b};
         lm.truncate(t, b);
         return !lm.splitChain(a, bb, 0, b) && !lm.splitchain(ln(1), p, u) &&
                !lm.extract(x, ln(1), b, 1.5) && !lm.extract(x, ln(1), 0.5, b);
       }},
      {"transform-1",
       [&](double b) {
         TpolyXyValues p{good};
         lm.shift(p, b, 0);
         lm.stretch(p, 0, 0, b, 1);
         lm.rotate(p, 0, 0, b);
         lm.stretch(p, 0, 0, 2, 2, b);
         Txyvalues l = ln(b), g2 = good, g3 = ln(b), g4 = good;
         lm.eliminateDuplicates(l);
         const bool r1 = lm.resample(l, 1, 0);
         const bool r2 = lm.resample(g2, b, 0);
         lm.resampleWithoutloss(g2, b);
         lm.resampleWithoutloss(g3, 1);
         lm.removeShortSegments(l, b);
         lm.eliminateSpikes(l);
         lm.eliminateSpikes(g2, b);
         lm.resample(g4, 1e-300, 0);
         return !r1 && !r2;
       }},
      {"sliver-1",
       [&](double b) {
         Txyvalues l = ln(b), g = good;
         TpolyXyValues p{sq(b)};
         lm.straighten(l, 5);
         lm.findPolyAxis(sq(b));
         lm.findLongPolyAxis(sq(b));
         lm.MakeSquare(p);
         lm.straighten(g, b);
         return !lm.isSliver(sq(b));
       }},
      {"join-1",
       [&](double b) {
         Txyvalues a = sq(b);
         TiList li;
         TpolyXyValues x;
         return lm.Overlap(sq(b), good) == overlap_none && !lm.identical(sq(b), good) &&
                !lm.Join(a, good, true) && !lm.SelfAdjacent(a, li) && !lm.SelfJoin(a, x) &&
                !lm.Adjacent(sq(b), good);
       }},
      {"hit-1 object hits",
       [&](double b) {
         TpolyXyValues p{sq(b)};
         return !lm.PointHit(p, 6, 0, 0, 0, 0, 5, 5, 1) &&
                !lm.BoxHit(p, 6, 0, 0, 0, 0, 1, 1, 3, 3) &&
                !lm.CircleHit(TpolyXyValues{good}, 6, 0, 0, 0, 0, 5, 5, b) &&
                !lm.PolyHit(p, 6, 0, 0, 0, 0, TpolyXyValues{good}) &&
                !lm.LineHit(p, 2, 0, 0, 0, 0, ln(1), 1);
       }},
      {"cutloop-1",
       [](double b) {
         TCutLoop c;
         TCutPoly cp;
         return !c.cut(good, Txyvalues{{0, 5}, {b, 5}, {10, 5}}) &&
                !c.cut(sq(b), Txyvalues{{0, 5}, {10, 5}}) &&
                !cp.cut(TpolyXyValues{sq(b)}, Txyvalues{{0, 5}, {10, 5}});
       }},
      {"polyint-1",
       [](double b) {
         TpolyIntersect pi;
         TpolyXyValues x{ln(b), good}, o;
         pi.spaghetti(x, true);
         return !pi.intersects(ln(b), good) && !pi.selfCuts(sq(b), o) &&
                !pi.polysIntersect({ln(b)}, {good}, o);
       }},
      {"segments-1 TlinesIntersect",
       [](double b) {
         TlinesIntersect li;
         li.set(0, 0, b, 1, 0, 1, 1, 0);
         const bool r = li.intersects();
         li.Distance();
         li.TeeJunction();
         li.angle1();
         return !r;
       }},
      {"box-1 Tbox",
       [](double b) {
         Tbox bx;
         bx.maxx = 10;
         bx.maxy = 10;
         Tdlist u;
         TpolyXyValues p{sq(b)};
         double x = b, y = 1;
         bx.radialIntersects(b, 1, x, y);
         const bool r = !bx.lineintersects(ln(b)) && !bx.lineintersects(ln(b), u, 8) &&
                        !bx.clipPolygon(p, -1, -1, b, 11) && !bx.PolygonIntersects(p, false);
         Tbox b2;
         b2.maxx = b;
         b2.maxy = 10;
         return r && !b2.lineintersects(good, u, 16);
       }},
      {"step-1 TstepLine",
       [](double b) {
         TstepLine s;
         s.setXy(ln(b));
         s.start();
         double x = 0, y = 0;
         int got = 0;
         for (int i = 0; i < 100 && s.getNext(x, y); i++) got++;
         TstepLine s2;
         s2.setSpacing(b);
         s2.setXy(good);
         s2.start();
         for (int i = 0; i < 100 && s2.getNext(x, y); i++) {
         }
         s2.start();
         for (int i = 0; i < 100 && s2.getNextLossless(x, y); i++) {
         }
         return got == 0;
       }},
      {"tin-1 bad node",
       [](double b) {
         Ttriangles t;
         t.setXY({{0, 0}, {10, 0}, {b, 10}, {5, 5}, {3, 7}});
         uint32_t a = 0, bb = 0, c = 0;
         double wa = 0, wb = 0, wc = 0, x = 0, y = 0;
         t.getWeights(b, 1, a, bb, c, wa, wb, wc);
         t.closestEdge(b, 1, x, y);
         t.closestNode(b, 1);
         return t.count() == 0 && t.InTriangle(b, 1) < 0;
       }},
      {"tin-2 bad query and settings",
       [](double b) {
         Ttriangles t;
         const Txyvalues pts{{0, 0}, {10, 0}, {0, 10}, {5, 5}, {3, 7}};
         t.setXY(pts);
         uint32_t a = 0, bb = 0, c = 0;
         double wa = 0, wb = 0, wc = 0, x = 0, y = 0;
         const int32_t in = t.InTriangle(b, 1);
         t.getWeights(b, 1, a, bb, c, wa, wb, wc);
         t.closestEdge(b, 1, x, y);
         t.minProximity = b;
         t.setXY(pts);
         t.userectangle = true;
         t.rectangularBounds(0, 0, b, 10);
         t.setXY(pts);
         t.LoadGrid(pts, 2, 2);
         return in < 0;
       }},
      {"map-1 triangle maps",
       [](double b) {
         TtriangleTrans t;
         t.initSource(0, 0, b, 0, 0, 10);
         double x = 0, y = 0;
         const bool r1 = t.transform(1, 1, x, y, 0, 0, 1, 0, 0, 1);
         t.getV(1, 1, 1, 2, 3);
         TtriangleTrans t2;
         t2.initSource(0, 0, 10, 0, 0, 10);
         const bool r2 = t2.transform(b, 1, x, y, 0, 0, 1, 0, 0, 1);
         Ttriangle tr;
         tr.xb = b;
         tr.findcircumcircle();
         tr.weightedValue(1, 1);
         tr.TriangleTranslate(x, y, 1, 1, 0, 0, 1, 0, 0, 1);
         tr.PointInTriangle(1, 1);
         TfourCorners f;
         f.setTopRight(b, 1, 1, 1);
         const bool r3 = f.AtoB(1, 1, x, y);
         f.BtoA(x, y, b, 1);
         f.getZ(b, 0.5);
         return !r1 && !r2 && !r3;
       }},
  };
  signal(SIGALRM, onAlarm);
  for (const Row& r : rows)
    for (const double b : bads) {
      snprintf(current, sizeof current, "%s with %g", r.id, b);
      SCOPED_TRACE(current);
      alarm(20);
      bool refused = false;
      try {
        refused = r.run(b);
      } catch (...) {
        ADD_FAILURE() << "exception escaped";
      }
      alarm(0);
      EXPECT_TRUE(refused);
    }
  signal(SIGALRM, SIG_DFL);
}
