// The "Actions" section of the select side page in the assembled program,
// driven as a user drives it: a project with three rough live rectangles
// and a passive shapefile layer of two squares made by ogr2ogr. A box over
// the live rectangles, "transform", "make polygons square": the live layer
// saved as a GeoPackage has right-angled corners and is valid by GEOS (the
// SQLite dialect of ogrinfo); "export attributes" through the file dialog,
// read by ogrinfo; "permanently delete selection" undone with the palette's
// undo; a passive square selected, "crop live layer with selected
// polygons": the live layer's area is the GEOS intersection's; "restore
// previous live layer" brings the rectangles back. A second session gives
// three rectangles three-word captions from the "amend labels" menu against
// a loopback what3words server.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"

namespace fs = std::filesystem;

TEST(ProgramSelectActions, TransformExportDeleteCropAndRestoreFromTheActionsSection) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("tesseract");
  const std::string dir = kvtest::freshDir("programselectactions");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  // Rough rectangles about 100 m by 60 m, 200 m apart, a little off square.
  std::string live = "fidx,WKT,label\n";
  for (int i = 0; i < 3; ++i) {
    const int x = 400000 + i * 200, y = 300000;
    char row[256];
    snprintf(row, sizeof row,
             "%d,\"POLYGON ((%d %d,%d.5 %d,%d %d.5,%d %d,%d %d))\",\"live %d, \"\"r\"\"\"\n", i, x,
             y, x + 1, y + 60, x + 100, y + 61, x + 101, y - 1, x, y, i);
    live += row;
  }
  // The zones: one square over half of the first rectangle, one far away.
  const std::string zones = "fidx,WKT,zone\n"
                            "0,\"POLYGON ((399950 299950,399950 300100,400050 300100,"
                            "400050 299950,399950 299950))\",north\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "live.csv", live));
  ASSERT_TRUE(kvtest::writeFile(dir + "zones.csv", zones));
  for (const char* name : {"zones", "live"})
    ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                               work + name + ".shp", dir + name + ".csv", "-oo",
                               "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"})
                  .exitCode,
              0);
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=add layer\nfilename=" + work +
                                                         "zones.shp\ncommand=load live layer\n"
                                                         "filename=" +
                                                         work +
                                                         "live.shp\ncommand=save project\n"
                                                         "filename=" +
                                                         work + "act.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  // The view shows every polygon: 1:6,000 (1.5875 m a pixel) centred between
  // them, so the map's centre (787, 522) is (400250, 300030).
  std::string geo = kvtest::readFile(work + "act.geo");
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"centre x=", "400250"},
                                   {"centre y=", "300030"},
                                   {"scale=", "6000"}}) {
    const size_t at = geo.find("\n" + key);
    ASSERT_NE(at, std::string::npos) << key;
    const size_t end = geo.find_first_of("\r\n", at + 1);
    geo.replace(at + 1, end - at - 1, key + value);
  }
  ASSERT_TRUE(kvtest::writeFile(work + "act.geo", geo));

  const std::string steps = R"SH(
export LC_ADDRESS=en_GB.UTF-8
ocr() {
  "$SHOT" "$wid" | convert - -crop "$3x$4+$1+$2" +repage -resize 300% png:- |
    tesseract - - 2>/dev/null | tr '\n' ' '
}
# The title, its blanks dropped: "SELECTION:" is drawn with its letters
# spaced, which tesseract reads unreliably, so what it reads before the colon
# is taken as that word; the layer's name after it is what tells.
title() { ocrline 0 36 290 18 | tr -d ' _|' | sed 's/^[^:]*:/SELECTION:/'; }
mark() { marked=$(wc -l < "$log"); }
since() { tail -n +$((marked + 1)) "$log" | grep -q "update $1"; }
step start on the project
start "$D/work/act.geo"
waitfor 'grep -q "layers end" "$log"'
shot "$D/p0.png"
click 267 760
waitfor 'title | grep -q "SELECTION:livelayer"'
shot "$D/p1.png"
mark
xdotool mousemove --window "$wid" 615 495 mousedown 1 mousemove --window "$wid" 800 520 \
  mousemove --window "$wid" 960 552 mouseup 1
waitfor "since '3 objects selected'"
shot "$D/p2.png"
# The live layer saved by a script sent to the running program.
savelive() {
  printf 'command=save live layer\nfilename=%s\n' "$D/$1.gpkg" > "$D/$1.script"
  "$EXE" "$D/$1.script"
  waitfor "ogrinfo -ro -q '$D/$1.gpkg' >/dev/null 2>&1"
}
actions() {
  click 100 "$1"
  waitfor '[ "$(darkin 150 250 120 12)" -gt 10 ] && sidestill'
}
step transform, make polygons square
actions 319
shot "$D/actions.png"
# The transform row's menu opens when the pointer rests on it.
hovermenu 210 252 295 428 130 12 20
shot "$D/transform-menu.png"
mark
xdotool mousemove --window "$wid" 360 506 click 1
waitfor "since '3 objects selected'"
savelive square
# GEOS (the SQLite dialect's spatial functions) finds the squares valid;
# their corners are right angles.
q() { ogrinfo -ro -q "$D/$1.gpkg" -dialect SQLite -sql "$2" 2>/dev/null; }
[ "$(q square "SELECT ST_IsValid(geom) AS v FROM Polygon_1" | grep -c "v (Integer) = 1")" = 3 ]
q square "SELECT ST_AsText(geom) AS w FROM Polygon_1" | python3 -c '
import sys, re, math
rings = [re.findall(r"([-\d.]+) ([-\d.]+)", l) for l in sys.stdin if "POLYGON" in l]
assert len(rings) == 3, rings
for r in rings:
    p = [(float(x), float(y)) for x, y in r]
    for k in range(1, len(p) - 1):
        ax, ay = p[k-1][0]-p[k][0], p[k-1][1]-p[k][1]
        bx, by = p[k+1][0]-p[k][0], p[k+1][1]-p[k][1]
        c = (ax*bx + ay*by) / math.hypot(ax, ay) / math.hypot(bx, by)
        assert abs(c) < 1e-6, (k, c, p)
'
shot "$D/square.png"
step export attributes through the file dialog
click 240 180
name '^Select or name new' attrs
waitfor '[ -n "$(find "$HOME" "$D/work" -name "attrs.dbf")" ]'
f=$(find "$HOME" "$D/work" -name "attrs.dbf" | head -1)
step "exported $f"
waitfor '[ "$(ogrinfo -ro -q -al "$f" 2>/dev/null | grep -c "OBTYPE (String) = polygon")" = 3 ]'
ogrinfo -ro -q -al "$f" | grep -q 'LABEL (String) = live 1, "r"'
[ "$(ogrinfo -ro -q -al "$f" | grep -c "AREA (Real) = 6109.69")" = 3 ]
step delete the selection, then undo in the palette
mark
click 240 126
waitfor "since 'no objects selected'"
savelive deleted
# No layer of objects is left, only the program's own table.
[ "$(ogrinfo -ro -q "$D/deleted.gpkg" | grep -vc Korvane_metadata)" = 0 ]
click 242 777
savelive undone
count() { q "$1" "SELECT COUNT(*) AS n FROM Polygon_1" | sed -n 's/.*n (Integer) = //p'; }
[ "$(count undone)" = 3 ]
step a zone selected, crop the live layer with it
click 112 812
waitfor 'title | grep -q "SELECTION:zones"'
mark
click 610 560
waitfor "since '1 object selected'"
# "Actions" is opened unless it is open already (its caption then heads
# the sections); the crop row is enabled for a passive polygon.
waitfor sidestill
ocr 0 84 290 16 | grep -q ACTIONS || click 100 319
waitfor '[ "$(darkin 120 318 150 12)" -gt 10 ] && sidestill'
shot "$D/zone-actions.png"
click 240 324
waitfor 'grep -q "doClick clip" "$log"'
savelive cropped
area() { q "$1" "SELECT SUM(ST_Area(geom)) AS a FROM Polygon_1" | sed -n 's/.*a (Real) = //p'; }
want=$(q undone "SELECT SUM(ST_Area(ST_Intersection(geom, ST_GeomFromText('POLYGON((399950 299950,
  399950 300100,400050 300100,400050 299950,399950 299950))', ST_SRID(geom))))) AS a FROM Polygon_1" |
  sed -n 's/.*a (Real) = //p')
got=$(area cropped)
step "cropped area $got, GEOS intersection $want"
python3 -c "import sys; g, w = float('$got'), float('$want'); assert w > 0 and abs(g - w) <= 0.005 * w"
step restore previous live layer
# the section is made again after the crop: its rows answer once it is still
waitfor sidestill
mark
click 240 342
waitfor 'tail -n +$((marked + 1)) "$log" | grep -q "doClick restore 3"'
savelive restored
[ "$(count restored)" = 3 ]
python3 -c "assert abs(float('$(area restored)') - float('$(area undone)')) < 1e-6"
shot "$D/restored.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}

// The OSTN15 shift files: KORVANE_SHARED_DATA, else "shared/data" beside the
// checkout or a folder above it; empty when absent.
std::string programSelectActionsOstn() {
  const auto has = [](const std::string& f) {
    return fs::exists(f + "ostn_east_shift_82140") && fs::exists(f + "ostn_north_shift_-84180");
  };
  if (const char* env = std::getenv("KORVANE_SHARED_DATA"); env && *env) {
    const std::string f = std::string(env) + "/ostn15/";
    return has(f) ? f : "";
  }
  for (fs::path p = fs::path(KORVANE_SOURCE_DIR).parent_path(); !p.empty(); p = p.parent_path()) {
    const std::string f = (p / "shared" / "data" / "ostn15").string() + "/";
    if (has(f)) return f;
    if (p == p.root_path()) break;
  }
  return "";
}

// "amend labels" -> "set labels to "what3words" values" on three selected
// live rectangles, against the test's loopback what3words server named by
// the deployment file: nothing is sent before the question is answered yes,
// then one request per rectangle; the live layer saved as a GeoPackage
// holds the served words as captions, the palette's undo takes them back,
// and the key is in no log or settings file.
TEST(ProgramSelectActions, ThreeWordCaptionsFromTheAmendLabelsMenu) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  KV_NEED_TOOL("tesseract");
  const std::string ostn = programSelectActionsOstn();
  if (ostn.empty()) GTEST_SKIP() << "the OSTN15 shift files (shared/data/ostn15) are absent";
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programselectwords");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  std::string live = "fidx,WKT,label\n";
  for (int i = 0; i < 3; ++i) {
    const int x = 400000 + i * 200, y = 300000;
    char row[256];
    snprintf(row, sizeof row, "%d,\"POLYGON ((%d %d,%d %d,%d %d,%d %d,%d %d))\",field %d\n", i, x,
             y, x, y + 60, x + 100, y + 60, x + 100, y, x, y, i);
    live += row;
  }
  ASSERT_TRUE(kvtest::writeFile(dir + "live.csv", live));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                             work + "live.shp", dir + "live.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT",
                             "-oo", "KEEP_GEOM_COLUMNS=NO"})
                .exitCode,
            0);
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=load live layer\nfilename=" + work +
                                                         "live.shp\ncommand=save project\n"
                                                         "filename=" +
                                                         work + "words.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  std::string geo = kvtest::readFile(work + "words.geo");
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"centre x=", "400250"},
                                   {"centre y=", "300030"},
                                   {"scale=", "6000"}}) {
    const size_t at = geo.find("\n" + key);
    ASSERT_NE(at, std::string::npos) << key;
    const size_t end = geo.find_first_of("\r\n", at + 1);
    geo.replace(at + 1, end - at - 1, key + value);
  }
  ASSERT_TRUE(kvtest::writeFile(work + "words.geo", geo));
  // The key is left in the settings file, which the program moves into the
  // secret store at once; the deployment names the loopback server.
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  ASSERT_TRUE(kvtest::writeFile(config + "settings.ini",
                                "[settings]\nw3w key=K3Y-test\nostn15 folder=" + ostn + "\n"));
  ASSERT_TRUE(kvtest::writeFile(config + "deployment.ini",
                                "what3words = " + srv.base + "\nca file = " + srv.cert + "\n"));

  const std::string steps = "SRVLOG='" + srv.dir + "requests.log'\n" + R"SH(
export LC_ADDRESS=en_GB.UTF-8
ocr() {
  "$SHOT" "$wid" | convert - -crop "$3x$4+$1+$2" +repage -resize 300% png:- |
    tesseract - - 2>/dev/null | tr '\n' ' '
}
# The title, its blanks dropped: "SELECTION:" is drawn with its letters
# spaced, which tesseract reads unreliably, so what it reads before the colon
# is taken as that word; the layer's name after it is what tells.
title() { ocrline 0 36 290 18 | tr -d ' _|' | sed 's/^[^:]*:/SELECTION:/'; }
mark() { marked=$(wc -l < "$log"); }
since() { tail -n +$((marked + 1)) "$log" | grep -q "update $1"; }
asked() { cat "$SRVLOG" 2>/dev/null | grep -c convert-to-3wa; }
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
savelive() {
  printf 'command=save live layer\nfilename=%s\n' "$D/$1.gpkg" > "$D/$1.script"
  "$EXE" "$D/$1.script"
  waitfor "ogrinfo -ro -q '$D/$1.gpkg' >/dev/null 2>&1"
}
captions() { ogrinfo -ro -q -al "$D/$1.gpkg" | grep -c "zq_caption (String) = filled.count.soap"; }
step start on the project
start "$D/work/words.geo"
waitfor 'grep -q "layers end" "$log"'
click 267 760
waitfor 'title | grep -q "SELECTION:livelayer"'
mark
xdotool mousemove --window "$wid" 615 495 mousedown 1 mousemove --window "$wid" 800 520 \
  mousemove --window "$wid" 960 552 mouseup 1
waitfor "since '3 objects selected'"
click 100 319
waitfor '[ "$(darkin 150 250 120 12)" -gt 10 ] && sidestill'
shot "$D/actions.png"
step the amend labels menu opens when the pointer rests on its row
hovermenu 210 270 295 280 130 12 20
shot "$D/labels-menu.png"
step the three-word entry asks before anything is sent
before=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)
newwin() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vxF "$before" | tail -1; }
xdotool mousemove --window "$wid" 360 397 click 1
waitfor '[ -n "$(newwin)" ]'
"$SHOT" root -o "$D/question.png"
[ "$(asked)" = 0 ]
ask=$(newwin)
geom "$ask"
clickin "$ask" $((WIDTH - 16)) $((HEIGHT - 13))
waitfor 'grep -q "doClick three words 3 asked, 3 captions" "$log"'
grep -q "confirm (yes): Send the positions of 3 objects to the what3words service" "$log"
[ "$(asked)" = 3 ]
savelive words
[ "$(captions words)" = 3 ]
shot "$D/words.png"
step the palette undo takes the captions back
click 242 777
savelive undone
[ "$(captions undone)" = 0 ]
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // Each rectangle's label point went out in longitude and latitude; the key
  // went in a header (the server answers only requests that carry it), never
  // in the request line a server or proxy logs.
  const std::string sent = srv.requestLog();
  EXPECT_NE(sent.find("convert-to-3wa?coordinates=52."), std::string::npos) << sent;
  EXPECT_EQ(sent.find("K3Y-test"), std::string::npos) << sent;
  const std::string ini = kvtest::readFile(config + "settings.ini");
  EXPECT_EQ(ini.find("K3Y-test"), std::string::npos) << ini;
  EXPECT_EQ(r.report.find("K3Y-test"), std::string::npos) << "the key is in no log";
}
