// The Utilities tab's Vector section in the program that scripts/run starts,
// driven by a user's input: "Generate cells" saved as a shapefile (ogrinfo
// counts it), a file of lines refused for a topology operation with its
// reason, and "eliminate overlaps and slivers" on a drawing whose overlap the
// preview tints red, refreshed and saved (GEOS finds no overlap left).
#include <geos_c.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

Txyvalues rectPV(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}

// Total area of the pairwise intersections of the drawing's polygons, by GEOS.
double overlapAreaPV(TgobArray& g) {
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSWKTReader* rd = GEOSWKTReader_create_r(h);
  std::vector<GEOSGeometry*> polys;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->fobtype != o_polyGon) continue;
    std::string wkt = "POLYGON (";
    for (size_t r = 0; r < ob->xy.size(); ++r) {
      wkt += r ? ",(" : "(";
      for (size_t k = 0; k < ob->xy[r].size(); ++k) {
        char b[80];
        std::snprintf(b, sizeof b, "%s%.17g %.17g", k ? "," : "", ob->xy[r][k].x, ob->xy[r][k].y);
        wkt += b;
      }
      wkt += ")";
    }
    wkt += ")";
    if (GEOSGeometry* p = GEOSWKTReader_read_r(h, rd, wkt.c_str())) polys.push_back(p);
  }
  double total = 0;
  for (size_t i = 0; i < polys.size(); ++i)
    for (size_t j = i + 1; j < polys.size(); ++j)
      if (GEOSGeometry* x = GEOSIntersection_r(h, polys[i], polys[j])) {
        double a = 0;
        GEOSArea_r(h, x, &a);
        total += a;
        GEOSGeom_destroy_r(h, x);
      }
  for (GEOSGeometry* p : polys) GEOSGeom_destroy_r(h, p);
  GEOSWKTReader_destroy_r(h, rd);
  GEOS_finish_r(h);
  return total;
}

const char* const kVectorHelpersPV = R"SH(
export LC_ADDRESS=en_GB.UTF-8
# A row of the Vector section's menu: rest on it until its menu shows, then
# click the entry beside it; tried again while the menu has not opened.
entry() {
  hovermenu 245 "$1" 290 $(($1-6)) 120 12
  click 340 "$1"
}
# The message window's navy background.
navy() {
  set -- $("$SHOT" root | convert - -format '%[fx:round(255*p{700,538}.r)] %[fx:round(255*p{700,538}.b)]' info:)
  [ "$1" -lt 30 ] && [ "$2" -gt 100 ]
}
# Pixels of the preview strip that are plainly red (the overlap tint).
redcount() { colourcount "$wid" 900x900+300+30 205 255 0 191 0 191; }
)SH";

} // namespace

// Utilities -> Vector in the running program: the cells of "Generate cells"
// saved as a shapefile; "Polygon topology" -> "eliminate overlaps and
// slivers" refuses a file of lines with its reason, then on a drawing of two
// overlapping squares tints the overlap red, and "Refresh preview" and "Save
// results as" write a drawing whose polygons no longer overlap.
TEST(XvfbProgramVector, CellsAndTheTidyFromTheUtilitiesTab) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("programvector");
  std::filesystem::create_directories(dir + "work");
  TgobArray g;
  g.add(o_polyGon, TpolyXyValues{rectPV(1000, 1000, 1600, 1600)});
  g.add(o_polyGon, TpolyXyValues{rectPV(1400, 1200, 2000, 1800)});
  g.add(o_polyGon, TpolyXyValues{rectPV(2100, 1000, 2500, 1400)});
  ASSERT_TRUE(writeDrawingFile(g, dir + "work/overlap.dra"));
  ASSERT_GT(overlapAreaPV(g), 1000);
  TgobArray lines;
  lines.add(o_line, Txyvalues{{0, 0}, {100, 100}});
  ASSERT_TRUE(writeDrawingFile(lines, dir + "work/lines.dra"));
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, std::string(kVectorHelpersPV) + R"SH(
step start
start
waitfor menuup
step the Utilities tab, Vector
click 458 13
waitfor 'grep -q "Utilities sections: Vector|" "$log"'
click 100 61
waitfor sidestill
step Generate cells, saved as a shapefile
click 240 329
waitfor 'grep -q "cells 30" "$log"'
click 352 290
f=$(win '^Select or name new')
clickin "$f" 309 87
name '^Select or name' cells
waitfor '[ -s "$D/work/cells.shp" ]'
step a file of lines refused for the topology
entry 131
f=$(win '^Choose file of type')
pickfile "$f" 300 89
waitfor 'grep -q "message: .*lines.dra: this file does not contain any polygons" "$log"'
waitfor navy
"$SHOT" root -o "$D/refused.png"
key Return
waitfor '! navy'
step the overlaps tinted
entry 131
f=$(win '^Choose file of type')
pickfile "$f" 300 107
waitfor 'grep -q "preview shows 3 objects" "$log"'
waitfor '[ "$(redcount)" -gt 100 ]'
shot "$D/tinted.png"
step refresh and save
click 357 301
waitfor 'grep -q "refreshed 501" "$log"'
# The save button offers the recent drawing files and "Browse".
click 357 331
waitfor '[ "$(darkin 300 343 60 12)" -gt 5 ]'
click 321 349
name '^Select or name new' tidy
waitfor '[ -s "$D/work/tidy.dra" ] && grep -q "saved .*tidy.dra" "$log"'
waitfor '[ "$(redcount)" -lt 20 ]'
shot "$D/tidied.png"
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  const kvtest::ToolResult info =
      kvtest::runTool({"ogrinfo", "-so", "-al", dir + "work/cells.shp"});
  EXPECT_NE(info.out.find("Feature Count: 30"), std::string::npos) << info.out;
  TgobArray tidy;
  ASSERT_TRUE(readDrawingFile(tidy, dir + "work/tidy.dra"));
  int32_t polys = 0;
  for (int32_t i = 0; i < tidy.count(); ++i) polys += tidy.getItem(i)->fobtype == o_polyGon;
  EXPECT_GE(polys, 3);
  EXPECT_LT(overlapAreaPV(tidy), 1e-6);
}
