// The Utilities tab's Latitude and Longitude section in the program that
// scripts/run starts, driven by a user's input: the orthographic world map
// (sea circle, land, dotted graticule), centred on 0, 0 and saved; one
// point converted in the coordinate converter and copied; a GPX file changed
// to the Irish Grid and saved as a drawing. The program runs from a folder of
// its own whose resources hold a small world country file; a second run
// draws and saves the world country file the program ships.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "tests/geometry/geos_judge.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

Txyvalues boxPL(double x1, double y1, double x2, double y2) {
  Txyvalues r;
  for (double y = y1; y < y2; y += 1) r.push_back({x1, y});
  for (double x = x1; x < x2; x += 1) r.push_back({x, y2});
  for (double y = y2; y > y1; y -= 1) r.push_back({x2, y});
  for (double x = x2; x > x1; x -= 1) r.push_back({x, y1});
  r.push_back({x1, y1});
  return r;
}

// The program in a folder of its own (the executable hard-linked), whose
// resources hold a small world country file.
std::string programWithWorldPL(const std::string& dir) {
  namespace fs = std::filesystem;
  const fs::path exe(KORVANE5_EXE);
  const std::string prog = dir + "prog/";
  fs::create_directories(prog);
  std::error_code ec;
  fs::create_hard_link(exe, prog + "korvane5", ec);
  if (ec) fs::copy_file(exe, prog + "korvane5");
  // A hard link fails across file systems (a checkout and a temporary folder
  // on different disks): the database is copied then, as the program is.
  fs::create_hard_link(exe.parent_path() / "epsg.db", prog + "epsg.db", ec);
  if (ec) fs::copy_file(exe.parent_path() / "epsg.db", prog + "epsg.db");
  fs::copy(exe.parent_path() / "resources", prog + "resources", fs::copy_options::recursive);
  TgobArray g;
  g.columns().Add(ftString, "ISO3166");
  const struct {
    const char* name;
    const char* iso;
    Txyvalues ring;
  } countries[] = {{"Britain", "GB", boxPL(-8, 50, 2, 59)},
                   {"Iberia", "ES", boxPL(-9, 36, 3, 44)},
                   {"Africa", "ZA", boxPL(-15, -30, 40, 30)},
                   {"Farland", "FJ", boxPL(170, -20, 178, -10)}};
  for (const auto& c : countries) {
    Tgob* ob = g.getItem(g.add(o_polyGon, c.ring));
    ob->setcol(col_caption, c.name);
    ob->setdata("ISO3166", c.iso);
  }
  writeDrawingFile(g, prog + "resources/llworld_iso3166.dra");
  return prog + "korvane5";
}

const char* const kLatLongHelpersPL = R"SH(
export LC_ADDRESS=en_GB.UTF-8
# Utilities, then its Latitude and Longitude section.
latlong() {
  click 458 13
  waitfor 'grep -q "Utilities sections: Vector|" "$log"'
  click 100 126
  waitfor sidestill
}
# Empties the focused edit box.
clear() { key End; xdotool key --repeat 14 BackSpace; settle; }
# A world map row: rest on "Generate world map" until its menu shows, then
# click the row; tried again while the menu has not opened.
worldrow() {
  hovermenu 105 141 295 $(($1-6)) 100 12
  click 330 "$1"
}
)SH";

} // namespace

// Utilities -> Latitude and Longitude: "Generate world map" ->
// "Orthographic", "Convert coordinate" and "Change projection of file".
TEST(XvfbProgramLatLong, WorldMapConverterAndProjectionChange) {
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("xclip");
  KV_NEED_TOOL("cs2cs");
  KV_NEED_TOOL("xvfb-run");
  const std::string dir = kvtest::freshDir("programlatlong");
  std::filesystem::create_directories(dir + "work");
  const std::string exe = programWithWorldPL(dir);
  kvtest::writeFile(dir + "work/walk.gpx",
                    "<?xml version=\"1.0\"?>\n<gpx version=\"1.0\" creator=\"t\">\n"
                    "<wpt lat=\"53.35\" lon=\"-6.26\"><name>start</name></wpt>\n"
                    "<wpt lat=\"54.60\" lon=\"-5.93\"><name>end</name></wpt>\n</gpx>\n");
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, std::string(kLatLongHelpersPL) + "EXE='" + exe + "'\n" + R"SH(
step start
start
waitfor menuup
latlong
step the orthographic world map
worldrow 197
waitfor 'grep -q "world map 65: 3 countries" "$log"'
# The map has been drawn once two grabs of the globe, away from the options
# (whose edit boxes show a blinking caret), agree.
globe() { "$SHOT" "$wid" | convert - -crop 600x560+560+340 +repage "$1"; }
waitfor 'globe "$D/a.png"; sleep 0.5; globe "$D/b.png"; [ "$(compare -metric AE "$D/a.png" "$D/b.png" null: 2>&1)" = 0 ]'
shot "$D/ortho.png"
step centre 0, 0 and Refresh
click 425 220; clear; typetext 0
click 425 245; clear; typetext 0
click 420 287
waitfor 'grep -q "world map refreshed" "$log"'
shot "$D/ortho00.png"
step Save as
click 480 287
name '^Select or name new' ortho
waitfor '[ -s "$D/work/ortho.dra" ]'
step Convert coordinate
click 100 177
waitfor 'grep -q "coordinate 1 refused" "$log"'
click 332 237; clear; typetext 55.5
click 515 237; clear; typetext 3.25
click 492 310
waitfor 'grep -q "coordinate 1 converted: 55.5 -3.25" "$log"'
grep "coordinate 1 converted: 55.5 -3.25" "$log" | tail -1 > "$D/converted.txt"
shot "$D/converted.png"
click 566 335
waitfor '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "55.5 -3.25" ]'
step Change projection of a GPX file
click 100 159
f=$(win '^Choose file of type'); geom "$f"
clickin "$f" 348 69
key End
waitfor '[ "$(darkin 560 340 60 12)" -gt 5 ]'
clickin "$f" 300 196
clickin "$f" $((WIDTH-18)) $((HEIGHT-13))
waitfor 'grep -q "latlong file .*walk.gpx opened for mode 5" "$log"'
click 510 314
waitfor '[ "$(darkin 300 342 80 12)" -gt 5 ]'
click 320 348
waitfor 'grep -q "projection systems 101 66" "$log"'
click 700 416
name '^Select or name new' walk
waitfor '[ -s "$D/work/walk.dra" ] && grep -q "converted .*walk.gpx to .*walk.dra" "$log"'
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // The map as shown: the sea circle's blue, the pale yellow land and the
  // grey dots of the graticule.
  // Each channel within 2 of the sea's 222, 233, 247; red and green above
  // 249 with blue within 2 of 220; each channel within 7 of 128.
  const std::string shot = dir + "ortho.png", box = "900x900+300+40";
  EXPECT_GT(kvprog::countPixels(shot, box, {220, 231, 245}, {224, 235, 249}), 100000);
  EXPECT_GT(kvprog::countPixels(shot, box, {250, 250, 218}, {255, 255, 222}), 5000);
  EXPECT_GT(kvprog::countPixels(shot, box, {121, 121, 121}, {135, 135, 135}), 500);
  // The saved map, centred on 0, 0: the Greenwich meridian runs through the
  // circle's centre, and the countries keep their ISO codes.
  TgobArray saved;
  ASSERT_TRUE(readDrawingFile(saved, dir + "work/ortho.dra"));
  ASSERT_GE(saved.columns().count(), 1);
  EXPECT_EQ(saved.columns().a[0]->name, "ISO3166");
  bool greenwich = false;
  std::set<std::string> codes;
  for (int32_t i = 0; i < saved.count(); ++i) {
    Tgob* ob = saved.getItem(i);
    codes.insert(ob->getcol(0));
    if (ob->obType() != o_line || ob->xy[0].size() != 89) continue;
    bool onAxis = true;
    double lo = 1e300, hi = -1e300;
    for (const xyrec& p : ob->xy[0]) {
      onAxis &= std::fabs(p.x) < 1e-6;
      lo = std::min(lo, p.y);
      hi = std::max(hi, p.y);
    }
    greenwich |= onAxis && lo < 0 && hi > 0;
  }
  EXPECT_TRUE(greenwich);
  for (const char* c : {"GB", "ES", "ZA"}) EXPECT_EQ(codes.count(c), 1u) << c;
  // The converted point against cs2cs with the same operation.
  const std::string line = kvtest::readFile(dir + "converted.txt");
  const size_t slash = line.find(" / ");
  ASSERT_NE(slash, std::string::npos) << line;
  double X = 0, Y = 0;
  ASSERT_EQ(std::sscanf(line.c_str() + slash + 3, "%lf %lf", &X, &Y), 2) << line;
  const auto cs = kvtest::runTool(
      {"cs2cs", "-f", "%.4f", "+proj=lonlat +datum=WGS84 +no_defs", "+to",
       "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
       "+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 +units=m +no_defs"},
      "-3.25 55.5\n");
  double cx = 0, cy = 0;
  ASSERT_EQ(std::sscanf(cs.out.c_str(), "%lf %lf", &cx, &cy), 2) << cs.out;
  EXPECT_NEAR(X, cx, 1e-3);
  EXPECT_NEAR(Y, cy, 1e-3);
  // The GPX file in the Irish Grid against cs2cs EPSG:4326 EPSG:29902.
  TgobArray walk;
  ASSERT_TRUE(readDrawingFile(walk, dir + "work/walk.dra"));
  ASSERT_EQ(walk.count(), 2);
  const auto irish = kvtest::runTool({"cs2cs", "-f", "%.4f", "EPSG:4326", "EPSG:29902"},
                                     "53.35 -6.26\n54.60 -5.93\n");
  std::istringstream in(irish.out);
  for (int32_t i = 0; i < 2; ++i) {
    double ex = 0, ny = 0, z = 0;
    ASSERT_TRUE(in >> ex >> ny >> z) << irish.out;
    EXPECT_NEAR(walk.getItem(i)->xy[0][0].x, ex, 1e-3) << i;
    EXPECT_NEAR(walk.getItem(i)->xy[0][0].y, ny, 1e-3) << i;
  }
}

// The program as scripts/run starts it, with the world country file it
// ships: "Gall equal area (aka Peters)" draws the land, and the saved map's
// Great Britain, Ireland and France have their sizes (GEOS, on the equal-area
// map).
TEST(XvfbProgramLatLong, TheShippedWorldIsDrawnAndSavedWithItsCodes) {
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("xvfb-run");
  const std::string dir = kvtest::freshDir("programlatlongworld");
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, std::string(kLatLongHelpersPL) + R"SH(
step start
start
waitfor menuup
latlong
step the Gall-Peters world map
worldrow 215
waitfor 'grep -q "world map 3004: 177 countries" "$log"'
map() { "$SHOT" "$wid" | convert - -crop 900x700+300+100 +repage "$1"; }
waitfor 'map "$D/a.png"; sleep 0.5; map "$D/b.png"; [ "$(compare -metric AE "$D/a.png" "$D/b.png" null: 2>&1)" = 0 ]'
shot "$D/gall.png"
step Save as
click 480 237
name '^Select or name new' gall
waitfor '[ -s "$D/work/gall.dra" ]'
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // The land's pale yellow covers much of the map.
  EXPECT_GT(
      kvprog::countPixels(dir + "gall.png", "900x900+300+40", {250, 250, 218}, {255, 255, 222}),
      20000);
  TgobArray saved;
  ASSERT_TRUE(readDrawingFile(saved, dir + "work/gall.dra"));
  ASSERT_GE(saved.columns().count(), 1);
  EXPECT_EQ(saved.columns().a[0]->name, "ISO3166");
  kvgeos::Geos geos;
  const struct {
    const char* iso;
    double lo, hi; // km2
  } sizes[] = {{"GB", 220000, 270000}, {"IE", 50000, 80000}, {"FR", 600000, 680000}};
  for (const auto& s : sizes) {
    Tgob* ob = nullptr;
    for (int32_t i = 0; i < saved.count() && !ob; ++i)
      if (saved.getItem(i)->getcol(0) == s.iso) ob = saved.getItem(i);
    ASSERT_NE(ob, nullptr) << s.iso;
    ASSERT_EQ(ob->obType(), o_polyGon) << s.iso;
    // The parts joined by the even-odd rule, as the drawing fills them.
    GEOSGeometry* all = nullptr;
    for (const Txyvalues& part : ob->xy) {
      GEOSGeometry* p = geos.polygon({part});
      GEOSGeometry* x = all ? GEOSSymDifference_r(geos.h, all, p) : p;
      if (all) {
        geos.free(all);
        geos.free(p);
      }
      all = x;
      ASSERT_NE(all, nullptr) << s.iso;
    }
    const double km2 = geos.area(all) / 1e6;
    geos.free(all);
    EXPECT_GT(km2, s.lo) << s.iso;
    EXPECT_LT(km2, s.hi) << s.iso;
  }
}
