// The live-layer tools (add, erase and modify brushes, the add brush under a
// mask, the cutter, join and flood) driven through the view panel as the user
// drives them, on drawings with shared and touching edges, collinear
// overlaps and slivers, near the origin and at national-grid coordinates.
// GEOS gives the answer each result is held to: every polygon GEOS-valid and
// the symmetric difference at most 1e-6 of the larger input. The painted
// region of a stroke is what the same stroke of the add brush leaves in an
// empty drawing; the tools' results are judged against it.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <geos_c.h>
#include <gtest/gtest.h>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "tests/common/kvtest.h"
#include "tests/geometry/geos_judge.h"
#include "tests/view/toolMan_fixture.h"
#include "topology/r_PolyClip.h"
#include "view/r_brushTool.h"
#include "view/r_floodTool.h"
#include "view/r_metaClip.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

TpolyXyValues rectTG(double x1, double y1, double x2, double y2) {
  return {{{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}}};
}

// GEOS over the judge's context: collections of drawings, the measures.
struct GeosTG : kvgeos::Geos {
  ~GeosTG() {
    for (GEOSGeometry* g : owned) GEOSGeom_destroy_r(h, g);
  }
  GEOSGeometry* keep(GEOSGeometry* g) {
    owned.push_back(g);
    return g;
  }
  GEOSGeometry* poly(const TpolyXyValues& rings) { return keep(polygon(rings)); }
  // The polygons as one geometry (their union: our drawings never overlap
  // where it matters, and a sum would hide an overlap).
  GEOSGeometry* all(const std::vector<TpolyXyValues>& polys) {
    std::vector<GEOSGeometry*> parts;
    for (const TpolyXyValues& p : polys) parts.push_back(polygon(p));
    GEOSGeometry* c = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                  unsigned(parts.size()));
    GEOSGeometry* u = GEOSUnaryUnion_r(h, c);
    GEOSGeom_destroy_r(h, c);
    return keep(u);
  }
  GEOSGeometry* op(char o, const GEOSGeometry* a, const GEOSGeometry* b) {
    return keep(o == 'i'   ? GEOSIntersection_r(h, a, b)
                : o == 'd' ? GEOSDifference_r(h, a, b)
                : o == 'u' ? GEOSUnion_r(h, a, b)
                           : GEOSSymDifference_r(h, a, b));
  }
  double symDiff(const GEOSGeometry* a, const GEOSGeometry* b) { return area(op('x', a, b)); }
  std::vector<GEOSGeometry*> owned;
};

// A 400 x 300 panel at one metre a pixel centred on (ox + 500, oy + 500).
// The tool manager makes the tools; a mask file may be loaded.
struct RigTG {
  RigTG(double ox, double oy)
      : ox(ox), oy(oy), dir(kvtest::freshDir("toolsgeos")), bul(dir + "live.db"),
        man(&bul, &g, dir) {
    bul.setG(&g);
    man.tickSource = [] { return uint32_t(1000000); };
    man.onStartRedrawTimer = [](uint32_t) {};
    man.setpanel(&panel);
    panel.SetBounds(0, 0, 400, 300);
    panel.doResize();
    Tview& v = panel.view();
    v.setppmm(4);
    v.setmp(1);
    v.centrex = ox + 500;
    v.centrey = oy + 500;
    for (const char* key : {"add brush diameter", "erase brush diameter", "modify brush diameter"})
      man.toolsini().writestring("options", key, "40");
  }
  void choose(int32_t tool) { man.settool(tool); }
  // Local (x, y) is world (ox + x, oy + y).
  TPoint px(double x, double y) {
    int32_t sx = 0, sy = 0;
    panel.view().screenXY(ox + x, oy + y, sx, sy);
    return {sx, sy};
  }
  void stroke(const Txyvalues& path) {
    TPoint p = px(path[0].x, path[0].y);
    panel.doMouseMove(0, p.x, p.y);
    panel.doMouseDown(TMouseButton::mbLeft, ssLeft, p.x, p.y);
    for (size_t i = 1; i < path.size(); ++i) {
      p = px(path[i].x, path[i].y);
      panel.doMouseMove(ssLeft, p.x, p.y);
    }
    panel.doMouseUp(TMouseButton::mbLeft, 0, p.x, p.y);
  }
  void click(double x, double y, TMouseButton b = TMouseButton::mbLeft) {
    const TPoint p = px(x, y);
    panel.doMouseMove(0, p.x, p.y);
    panel.doMouseDown(b, b == TMouseButton::mbLeft ? ssLeft : ssRight, p.x, p.y);
    panel.doMouseUp(b, 0, p.x, p.y);
  }
  TpolyXyValues at(const TpolyXyValues& local) const {
    TpolyXyValues w = local;
    for (Txyvalues& r : w)
      for (xyrec& p : r) p = {p.x + ox, p.y + oy};
    return w;
  }
  void addPolys(const std::vector<TpolyXyValues>& polys) {
    for (const TpolyXyValues& p : polys) g.add(o_polyGon, at(p));
  }
  // The outline drawing as the mask, in force.
  void mask(const TpolyXyValues& outline) {
    TgobArray m;
    m.add(o_polyGon, at(outline));
    const std::string file = dir + "mask.dra";
    ASSERT_TRUE(SaveDraFile(m, file));
    man.mask()->loadFromFile(file);
    man.mask()->refreshClip(&panel.view());
    ASSERT_TRUE(man.mask()->isActive());
  }
  std::vector<TpolyXyValues> polys(int32_t from = 0) {
    std::vector<TpolyXyValues> out;
    for (int32_t i = from; i < g.count(); ++i)
      if (Tgob* ob = g.getItem(i); ob && ob->obType() == o_polyGon) out.push_back(ob->xy);
    return out;
  }

  kvtm::UnitsGuard unitsGuard;
  double ox, oy;
  std::string dir;
  TgobArray g;
  TbackUpLive bul;
  TviewPanel panel; // outlives the manager, which unbinds it
  TtoolMan man;
};

// One drawing of the table: its polygons in local coordinates, a stroke
// starting in the first polygon and crossing the others, and a mask outline.
struct CaseTG {
  const char* id;
  std::vector<TpolyXyValues> polys;
};

const CaseTG kCasesTG[] = {
    {"shared edge", {rectTG(400, 400, 500, 600), rectTG(500, 400, 600, 600)}},
    {"touching corner", {rectTG(400, 400, 500, 500), rectTG(500, 500, 600, 600)}},
    {"collinear overlap", {rectTG(400, 400, 500, 600), rectTG(500, 450, 600, 550)}},
    {"sliver gap", {rectTG(400, 400, 500, 600), rectTG(500.005, 400, 600, 600)}},
    {"sliver between",
     {rectTG(400, 400, 500, 600), rectTG(500, 400, 500.002, 600), rectTG(500.002, 400, 600, 600)}},
};
const xyrec kOriginsTG[] = {{0, 0}, {451200, 262300}};
const Txyvalues kStrokeTG = {{450, 480}, {480, 500}, {520, 510}, {560, 500}, {650, 520}};

struct JudgeTG {
  GeosTG gs;
  double size = 0; // the larger input's area
  // Every polygon valid; the union of got matches want.
  void same(const std::vector<TpolyXyValues>& got, const GEOSGeometry* want, const char* what) {
    for (const TpolyXyValues& p : got) EXPECT_TRUE(gs.valid(p)) << what << ": an invalid polygon";
    GEOSGeometry* mine = gs.all(got);
    const double d = gs.symDiff(mine, want);
    EXPECT_LE(d, 1e-6 * size) << what << ": symmetric difference " << d << " of " << size
                              << " (area " << gs.area(mine) << ", GEOS " << gs.area(want) << ")";
  }
  // Whether a point inside the polygon lies in the area.
  bool inside(const TpolyXyValues& p, const GEOSGeometry* area) {
    GEOSGeometry* pt = gs.keep(GEOSPointOnSurface_r(gs.h, gs.poly(p)));
    return GEOSContains_r(gs.h, area, pt) == 1;
  }
  // No two polygons overlap.
  void apart(const std::vector<TpolyXyValues>& got) {
    for (size_t i = 0; i < got.size(); ++i)
      for (size_t j = i + 1; j < got.size(); ++j)
        EXPECT_LE(gs.intersectionArea(got[i], got[j]), 1e-6 * size)
            << "polygons " << i << ", " << j;
  }
};

// The region a stroke of the add brush paints, as the tool leaves it in an
// empty drawing at the same place.
TpolyXyValues paintedTG(double ox, double oy, const Txyvalues& path) {
  RigTG r(ox, oy);
  r.choose(tool_paintadd);
  r.stroke(path);
  EXPECT_EQ(r.g.count(), 1);
  return r.g.count() ? r.g.getItem(0)->xy : TpolyXyValues{};
}

} // namespace

TEST(ToolsAgreeWithGeos, BrushesAndMaskClip) {
  for (const xyrec& o : kOriginsTG) {
    const TpolyXyValues painted = paintedTG(o.x, o.y, kStrokeTG);
    ASSERT_FALSE(painted.empty());
    for (const CaseTG& c : kCasesTG) {
      SCOPED_TRACE(std::string(c.id) + (o.x ? " at national-grid offsets" : ""));
      {
        SCOPED_TRACE("add brush");
        RigTG r(o.x, o.y);
        r.addPolys(c.polys);
        JudgeTG j;
        j.size = j.gs.area(j.gs.all(r.polys()));
        GEOSGeometry* before = j.gs.all(r.polys());
        GEOSGeometry* p = j.gs.poly(painted);
        r.choose(tool_paintadd);
        r.stroke(kStrokeTG);
        ASSERT_GT(r.g.count(), int32_t(c.polys.size()));
        // The stroke is the last polygon; the others lost it.
        std::vector<TpolyXyValues> all = r.polys();
        const TpolyXyValues added = all.back();
        all.pop_back();
        j.same({added}, p, "the new polygon");
        j.same(all, j.gs.op('d', before, p), "the polygons under it");
        j.apart(r.polys());
      }
      {
        SCOPED_TRACE("erase brush");
        RigTG r(o.x, o.y);
        r.addPolys(c.polys);
        JudgeTG j;
        GEOSGeometry* before = j.gs.all(r.polys());
        j.size = j.gs.area(before);
        r.choose(tool_painterase);
        r.stroke(kStrokeTG);
        j.same(r.polys(), j.gs.op('d', before, j.gs.poly(painted)), "what is left");
        j.apart(r.polys());
      }
      {
        SCOPED_TRACE("modify brush");
        RigTG r(o.x, o.y);
        r.addPolys(c.polys);
        JudgeTG j;
        GEOSGeometry* first = j.gs.poly(r.g.getItem(0)->xy);
        std::vector<TpolyXyValues> rest = r.polys(1);
        GEOSGeometry* others = j.gs.all(rest);
        j.size = j.gs.area(j.gs.all(r.polys()));
        GEOSGeometry* p = j.gs.poly(painted);
        r.choose(tool_paintmodify);
        r.stroke(kStrokeTG);
        ASSERT_GE(r.g.count(), 1);
        j.same({r.g.getItem(0)->xy}, j.gs.op('u', first, p), "the grown polygon");
        j.same(r.polys(1), j.gs.op('d', others, p), "the others");
        j.apart(r.polys());
      }
      {
        SCOPED_TRACE("add brush under a mask");
        RigTG r(o.x, o.y);
        r.addPolys(c.polys);
        const TpolyXyValues outline = rectTG(470, 400, 600, 600); // edges along the polygons'
        r.mask(outline);
        JudgeTG j;
        GEOSGeometry* before = j.gs.all(r.polys());
        j.size = j.gs.area(before);
        GEOSGeometry* clipped = j.gs.op('i', j.gs.poly(painted), j.gs.poly(r.at(outline)));
        const size_t n = r.polys().size();
        r.choose(tool_paintadd);
        r.stroke(kStrokeTG);
        // The new polygons are those inside the clipped stroke.
        std::vector<TpolyXyValues> all = r.polys(), in, out;
        ASSERT_GT(all.size(), n);
        for (const TpolyXyValues& p : all) (j.inside(p, clipped) ? in : out).push_back(p);
        j.same(in, clipped, "the new polygons");
        j.same(out, j.gs.op('d', before, clipped), "the polygons under them");
        j.apart(all);
      }
    }
  }
}

// The cutter's pieces are GEOS's: the faces of each polygon split by the
// line; join gives the union of the two polygons; flood the face of the live
// lines and polygons holding the click.
TEST(ToolsAgreeWithGeos, CutterJoinAndFlood) {
  for (const xyrec& o : kOriginsTG) {
    for (const CaseTG& c : kCasesTG) {
      SCOPED_TRACE(std::string(c.id) + (o.x ? " at national-grid offsets" : ""));
      {
        SCOPED_TRACE("cutter");
        RigTG r(o.x, o.y);
        r.addPolys(c.polys);
        JudgeTG j;
        GEOSGeometry* before = j.gs.all(r.polys());
        j.size = j.gs.area(before);
        r.man.toolsini().writestring("options", "cutter width", "0");
        // GEOS: the polygons' boundaries and the line noded and polygonized,
        // the faces inside a polygon kept.
        const Txyvalues cut = {{350, 430}, {560, 480}, {650, 590}};
        GEOSGeometry* lines = j.gs.keep(j.gs.line(r.at({cut})[0]));
        for (const TpolyXyValues& p : r.polys())
          lines = j.gs.op('u', lines, j.gs.keep(GEOSBoundary_r(j.gs.h, j.gs.poly(p))));
        r.choose(tool_cutter);
        for (const xyrec& p : cut) r.click(p.x, p.y);
        r.click(cut.back().x, cut.back().y, TMouseButton::mbRight);
        const GEOSGeometry* in[] = {lines};
        GEOSGeometry* faces = j.gs.keep(GEOSPolygonize_r(j.gs.h, in, 1));
        int32_t inside = 0;
        for (int i = 0; i < GEOSGetNumGeometries_r(j.gs.h, faces); i++) {
          const GEOSGeometry* f = GEOSGetGeometryN_r(j.gs.h, faces, i);
          GEOSGeometry* pt = j.gs.keep(GEOSPointOnSurface_r(j.gs.h, f));
          if (GEOSContains_r(j.gs.h, before, pt) == 1) inside++;
        }
        const std::vector<TpolyXyValues> got = r.polys();
        EXPECT_EQ(int32_t(got.size()), inside);
        j.same(got, before, "the pieces together");
        j.apart(got);
        // Each piece is one face.
        for (const TpolyXyValues& p : got) {
          double best = 1e300;
          for (int i = 0; i < GEOSGetNumGeometries_r(j.gs.h, faces); i++)
            best = std::min(best, j.gs.symDiff(j.gs.poly(p), GEOSGetGeometryN_r(j.gs.h, faces, i)));
          EXPECT_LE(best, 1e-6 * j.size) << "a piece that is no face";
        }
      }
      {
        SCOPED_TRACE("join");
        RigTG r(o.x, o.y);
        r.addPolys(c.polys);
        JudgeTG j;
        GEOSGeometry* a = j.gs.poly(r.g.getItem(0)->xy);
        GEOSGeometry* b = j.gs.poly(r.g.getItem(int32_t(c.polys.size()) - 1)->xy);
        j.size = std::max(j.gs.area(a), j.gs.area(b));
        std::vector<TpolyXyValues> middle = r.polys(1);
        middle.pop_back();
        GEOSGeometry* before = j.gs.all(r.polys());
        r.choose(tool_join);
        const xyrec to = c.polys.back()[0][0];
        r.stroke({{450, 450}, {500, 470}, {to.x + 30, to.y + 30}});
        // Polygons sharing an edge become their union; apart or touching
        // at a corner they stay two, as GEOS's union has two parts.
        const std::vector<TpolyXyValues> got = r.polys();
        const bool edge = GEOSRelatePattern_r(j.gs.h, a, b, "****1****") == 1;
        ASSERT_EQ(got.size(), c.polys.size() - (edge ? 1 : 0));
        if (edge) {
          j.same({got[0]}, j.gs.op('u', a, b), "the joined polygon");
          if (!middle.empty()) j.same(r.polys(1), j.gs.all(middle), "the polygon between");
        } else {
          j.same(got, before, "the polygons");
        }
      }
      {
        SCOPED_TRACE("flood");
        RigTG r(o.x, o.y);
        r.addPolys(c.polys);
        const Txyvalues ring = {{380, 380}, {380, 620}, {620, 620}, {620, 380}, {380, 380}};
        r.g.add(o_line, r.at({ring})[0]);
        JudgeTG j;
        GEOSGeometry* polys = j.gs.all(r.polys());
        GEOSGeometry* inRing = j.gs.poly(r.at({ring}));
        j.size = j.gs.area(inRing);
        r.man.toolsini().writestring("options", "flood to edge", "no");
        r.choose(tool_flood);
        r.click(390, 390);
        const std::vector<TpolyXyValues> got = r.polys(int32_t(c.polys.size()));
        ASSERT_EQ(got.size(), 1u);
        j.same(got, j.gs.op('d', inRing, polys), "the flooded polygon");
      }
    }
  }
}

// The cutter with a width, merging what it covers, drawn as a loop round a
// polygon: the pieces inside the loop's band become one polygon with the
// hole the untouched middle polygon fills, so the drawing keeps its area
// and no two polygons overlap.
TEST(ToolsAgreeWithGeos, CutterLoopMergeLeavesTheMiddleUncovered) {
  for (const xyrec& o : kOriginsTG) {
    SCOPED_TRACE(o.x ? "at national-grid offsets" : "near the origin");
    RigTG r(o.x, o.y);
    std::vector<TpolyXyValues> squares;
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 3; x++)
        squares.push_back(rectTG(400 + 40 * x, 400 + 40 * y, 440 + 40 * x, 440 + 40 * y));
    r.addPolys(squares);
    JudgeTG j;
    GEOSGeometry* before = j.gs.all(r.polys());
    j.size = j.gs.area(before);
    r.man.toolsini().writestring("options", "cutter width", "10");
    r.man.toolsini().writestring("options", "cutter mode", std::to_string(buffer_merge));
    r.choose(tool_cutter);
    const Txyvalues loop = {{420, 420}, {420, 500}, {500, 500}, {500, 420}, {420, 420}};
    for (const xyrec& p : loop) r.click(p.x, p.y);
    r.click(loop.back().x, loop.back().y, TMouseButton::mbRight);
    const std::vector<TpolyXyValues> got = r.polys();
    ASSERT_GT(got.size(), 9u); // each square lost the band's part, one merged polygon more
    j.same(got, before, "the pieces together");
    j.apart(got);
    // The middle square is still there as it was.
    const TpolyXyValues middle = r.at(rectTG(440, 440, 480, 480));
    double best = 1e300;
    for (const TpolyXyValues& p : got)
      best = std::min(best, j.gs.symDiff(j.gs.poly(p), j.gs.poly(middle)));
    EXPECT_LE(best, 1e-6 * j.size);
  }
}
