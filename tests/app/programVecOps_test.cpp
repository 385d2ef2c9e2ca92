// Operations of the Utilities tab's Vector section in the program that
// scripts/run starts, driven by a user's input and judged by tools no one
// here wrote: "clip to box" with a corner of the box dragged on the preview,
// saved and compared per square with ogr2ogr -clipsrc at the four values the
// edit boxes show; "buffer zones from points and lines" of width 20, applied
// and saved, against GEOS's buffer; "shift labels" by 100 and 0, saved, every
// label offset by (100, 0).
#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

Txyvalues rectVO(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}

GEOSGeometry* ringsVO(GEOSContextHandle_t h, const TpolyXyValues& xy) {
  std::vector<GEOSGeometry*> rings;
  for (const Txyvalues& r : xy) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(r.size()), 2);
    for (size_t k = 0; k < r.size(); ++k) GEOSCoordSeq_setXY_r(h, s, unsigned(k), r[k].x, r[k].y);
    rings.push_back(GEOSGeom_createLinearRing_r(h, s));
  }
  if (rings.empty()) return nullptr;
  return GEOSGeom_createPolygon_r(h, rings[0], rings.size() > 1 ? &rings[1] : nullptr,
                                  unsigned(rings.size() - 1));
}

// Area of a drawing's polygons by GEOS, per value of column 0 (all under ""
// when `byId` is false).
std::map<std::string, double> areasVO(TgobArray& g, bool byId) {
  GEOSContextHandle_t h = GEOS_init_r();
  std::map<std::string, double> out;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->fobtype != o_polyGon) continue;
    if (GEOSGeometry* p = ringsVO(h, ob->xy)) {
      double a = 0;
      GEOSArea_r(h, p, &a);
      out[byId ? ob->getcol(0) : std::string()] += a;
      GEOSGeom_destroy_r(h, p);
    }
  }
  GEOS_finish_r(h);
  return out;
}

// Area of GEOS's buffer of distance w round the union of the points and lines.
double bufferAreaVO(TgobArray& g, double w) {
  GEOSContextHandle_t h = GEOS_init_r();
  std::vector<GEOSGeometry*> parts;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->xy.empty()) continue;
    const Txyvalues& r = ob->xy[0];
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(r.size()), 2);
    for (size_t k = 0; k < r.size(); ++k) GEOSCoordSeq_setXY_r(h, s, unsigned(k), r[k].x, r[k].y);
    parts.push_back(ob->fobtype == o_line ? GEOSGeom_createLineString_r(h, s)
                                          : GEOSGeom_createPoint_r(h, s));
  }
  GEOSGeometry* c =
      GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts.data(), unsigned(parts.size()));
  GEOSGeometry* u = GEOSUnaryUnion_r(h, c);
  GEOSGeometry* b = GEOSBuffer_r(h, u, w, 32);
  double a = 0;
  GEOSArea_r(h, b, &a);
  GEOSGeom_destroy_r(h, b);
  GEOSGeom_destroy_r(h, u);
  GEOSGeom_destroy_r(h, c);
  GEOS_finish_r(h);
  return a;
}

const char* const kVecOpsHelpersVO = R"SH(
export LC_ADDRESS=en_GB.UTF-8
# Row Y1 of the Vector section's menu: rest on it until its menu shows the
# entry at Y2, then click that entry; tried again while the menu has not
# opened. The pop-out of the command before is closed first (closepop), so
# that no text of it lies where the entry is looked for.
entry() {
  hovermenu 245 "$1" 290 $(($2-6)) 120 12
  click 340 "$2"
}
# The close cross of the pop-out opened from row Y ends the command.
closepop() {
  local n; n=$(grep -c "vector command closed" "$log" || true)
  click 588 "$1"
  waitfor "[ \$(grep -c 'vector command closed' \"\$log\") -gt $n ]"
}
# The clip box's red frame in the main window: "W H X Y" of its bounds.
redbox() {
  "$SHOT" "$wid" | convert - -crop 960x960+290+30 +repage -fuzz 15% \
    -fill black +opaque '#ff0000' -format '%@' info: | tr 'x+' '  '
}
# The save button at X Y offers the recent drawing files and "Browse" below
# them: waits for that menu, browses and names the file.
saveas() {
  click "$1" "$2"
  waitfor "[ \"\$(darkin 300 $(($2+12)) 60 12)\" -gt 5 ]"
  click 321 $(($2+18))
  name '^Select or name new' "$3"
}
# Types VALUE into the edit box at X Y over what it holds.
retype() { click "$1" "$2"; key ctrl+a; typetext "$3"; }
)SH";

} // namespace

TEST(XvfbProgramVecOps, ClipToBoxBuffersAndLabelShiftsFromTheVectorSection) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("programvecops");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  // The results are saved under names listed after the sources, which keep
  // their rows in the file picker.
  // 100 squares with ids and captions, as a drawing and as a shapefile.
  TgobArray squares;
  squares.addColumn("id", "", 0);
  std::string csv = "id,WKT\n";
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      const int x = 1000 + 200 * i, y = 1000 + 200 * j, id = i * 10 + j;
      const int32_t k = squares.add(o_polyGon, TpolyXyValues{rectVO(x, y, x + 190, y + 190)});
      squares.getItem(k)->setcol(0, std::to_string(id));
      squares.getItem(k)->fcaption = "c" + std::to_string(id);
      char b[200];
      std::snprintf(b, sizeof b, "%d,\"POLYGON ((%d %d,%d %d,%d %d,%d %d,%d %d))\"\n", id, x, y, x,
                    y + 190, x + 190, y + 190, x + 190, y, x, y);
      csv += b;
    }
  ASSERT_TRUE(writeDrawingFile(squares, work + "squares.dra"));
  ASSERT_TRUE(kvtest::writeFile(dir + "squares.csv", csv));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "squares.shp",
                             dir + "squares.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",
                             "KEEP_GEOM_COLUMNS=NO", "-nlt", "POLYGON"})
                .exitCode,
            0);
  TgobArray lines;
  lines.add(o_line, Txyvalues{{1000, 1000}, {1500, 1200}, {1800, 1000}});
  lines.add(o_line, Txyvalues{{1000, 1600}, {1900, 1700}});
  lines.addPoint(1200, 1400);
  lines.addPoint(1700, 1400);
  ASSERT_TRUE(writeDrawingFile(lines, work + "lines.dra"));

  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, std::string(kVecOpsHelpersVO) + R"SH(
step start
start
waitfor menuup
step the Utilities tab, Vector
click 458 13
waitfor 'grep -q "Utilities sections: Vector|" "$log"'
click 100 61
waitfor sidestill
step clip to box
entry 167 167
f=$(win '^Choose file of type')
pickfile "$f" 300 107
waitfor 'grep -q "preview shows 100 objects" "$log"'
waitfor '[ "$(redbox | cut -d" " -f1)" -gt 300 ]'
shot "$D/clip-opened.png"
edits() { "$SHOT" "$wid" | convert - -crop 80x70+412+228 +repage "$1"; }
edits "$D/edits-before.png"
set -- $(redbox)
cx=$((290+$3+$1-1)); cy=$((30+$4+$2-1))
step "drag the corner at $cx $cy"
xdotool mousemove --window "$wid" $((cx-2)) $((cy-2)) mousemove --window "$wid" $cx $cy
settle
xdotool mousedown 1
for d in 40 80 120 160 200 240 280; do xdotool mousemove --window "$wid" $((cx-d)) $((cy-d*4/5)); done
xdotool mouseup 1
waitfor 'grep -q "clip box" "$log"'
grep -o 'clip box .*' "$log" | tail -1 > "$D/box.txt"
# The edit boxes show the dragged box.
waitfor 'edits "$D/edits-after.png"; [ "$(compare -metric AE "$D/edits-before.png" "$D/edits-after.png" null: 2>&1)" -gt 40 ]'
shot "$D/clip-dragged.png"
saveas 357 331 xclip
waitfor '[ -s "$D/work/xclip.dra" ] && grep -q "saved .*xclip.dra" "$log"'
closepop 167
step buffer zones from points and lines, width 20
entry 221 221
f=$(win '^Choose file of type')
pickfile "$f" 300 89
waitfor 'grep -q "preview shows 4 objects" "$log"'
retype 452 289 20
waitfor 'click 357 401; grep -q "refreshed 901" "$log"'
shot "$D/buffer.png"
saveas 357 431 xbuffer
waitfor '[ -s "$D/work/xbuffer.dra" ] && grep -q "saved .*xbuffer.dra" "$log"'
closepop 221
step shift labels by 100 and 0
entry 239 276
f=$(win '^Choose file of type')
pickfile "$f" 300 107
waitfor 'grep -q "preview shows 100 objects" "$log"'
retype 452 309 100
waitfor 'grep -q "label shift 100.00 0.00" "$log"'
shot "$D/shift.png"
saveas 357 356 xshift
waitfor '[ -s "$D/work/xshift.dra" ] && grep -q "saved .*xshift.dra" "$log"'
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;

  // Clip: the saved squares against ogr2ogr's clip at the values shown.
  std::istringstream box(kvtest::readFile(dir + "box.txt"));
  std::string w1, w2;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(box >> w1 >> w2 >> x1 >> y1 >> x2 >> y2) << kvtest::readFile(dir + "box.txt");
  // The bottom right corner went up and left: the right and bottom edges moved.
  EXPECT_EQ(x1, 1000);
  EXPECT_NEAR(y2, 2990, 0.02);
  EXPECT_GT(x2, 1200);
  EXPECT_LT(x2, 2800);
  EXPECT_GT(y1, 1200);
  EXPECT_LT(y1, 2800);
  char v[4][32];
  std::snprintf(v[0], sizeof v[0], "%.2f", x1);
  std::snprintf(v[1], sizeof v[1], "%.2f", y1);
  std::snprintf(v[2], sizeof v[2], "%.2f", x2);
  std::snprintf(v[3], sizeof v[3], "%.2f", y2);
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-clipsrc", v[0], v[1], v[2], v[3],
                             dir + "clipped.shp", dir + "squares.shp"})
                .exitCode,
            0);
  const kvtest::ToolResult peer =
      kvtest::runTool({"ogrinfo", "-q", "-dialect", "sqlite", "-sql",
                       "SELECT id, ST_Area(geometry) AS a FROM clipped", dir + "clipped.shp"});
  std::map<std::string, double> want;
  {
    std::istringstream in(peer.out);
    std::string line, id;
    while (std::getline(in, line)) {
      if (line.find("id (") != std::string::npos) id = line.substr(line.find('=') + 2);
      if (line.find("a (") != std::string::npos && std::stod(line.substr(line.find('=') + 2)) > 0)
        want[id] = std::stod(line.substr(line.find('=') + 2));
    }
  }
  TgobArray clipped;
  ASSERT_TRUE(readDrawingFile(clipped, work + "xclip.dra"));
  const auto got = areasVO(clipped, true);
  ASSERT_GT(want.size(), 4u) << peer.out;
  ASSERT_LT(want.size(), 100u);
  EXPECT_EQ(got.size(), want.size());
  for (const auto& [id, a] : want) {
    SCOPED_TRACE("square " + id);
    ASSERT_TRUE(got.count(id));
    // The box's edges lie within 0.005 m of the values shown.
    EXPECT_NEAR(got.at(id), a, 190 * 0.01);
  }

  // Buffers: the area GEOS gives, within 0.5 per cent.
  TgobArray buffers;
  ASSERT_TRUE(readDrawingFile(buffers, work + "xbuffer.dra"));
  const double want2 = bufferAreaVO(lines, 20);
  const auto got2 = areasVO(buffers, false);
  ASSERT_EQ(got2.size(), 1u);
  EXPECT_NEAR(got2.begin()->second, want2, 0.005 * want2);

  // Label shifts: every label 100 east of its default place.
  TgobArray shifted;
  ASSERT_TRUE(readDrawingFile(shifted, work + "xshift.dra"));
  ASSERT_EQ(shifted.count(), 100);
  for (int32_t i = 0; i < shifted.count(); ++i) {
    EXPECT_DOUBLE_EQ(shifted.getItem(i)->labelx, 100) << i;
    EXPECT_DOUBLE_EQ(shifted.getItem(i)->labely, 0) << i;
  }
}
