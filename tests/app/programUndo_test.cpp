// Undo in the assembled program right after a project is opened: a saved
// project whose live layer holds three polygons (made by ogr2ogr and the
// program's own script), a line drawn with the palette's line tool, the
// palette's undo pressed once: the live layer saved as a GeoPackage holds
// the three opened polygons, unchanged by ogrinfo, and no line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

TEST(ProgramUndo, firstUndoAfterOpeningKeepsTheOpenedLiveLayer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("programundo");
  const std::string work = dir + "work/";
  std::string live = "fidx,WKT,label\n";
  for (int i = 0; i < 3; ++i) {
    const int x = 400000 + i * 200, y = 300000;
    char row[200];
    snprintf(row, sizeof row, "%d,\"POLYGON ((%d %d,%d %d,%d %d,%d %d,%d %d))\",opened %d\n", i, x,
             y, x, y + 60, x + 100, y + 60, x + 100, y, x, y, i);
    live += row;
  }
  ASSERT_TRUE(kvtest::writeFile(dir + "live.csv", live));
  std::filesystem::create_directories(work);
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                             work + "live.shp", dir + "live.csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT",
                             "-oo", "KEEP_GEOM_COLUMNS=NO"})
                .exitCode,
            0);
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=load live layer\nfilename=" + work +
                                                         "live.shp\ncommand=save project\n"
                                                         "filename=" +
                                                         work + "undo.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;

  const std::string steps = R"SH(
step open the saved project
start "$D/work/undo.geo"
waitfor 'grep -q "layers end" "$log"'
shot "$D/opened.png"
# The live layer saved by a script sent to the running program.
savelive() {
  printf 'command=save live layer\nfilename=%s\n' "$D/$1.gpkg" > "$D/$1.script"
  "$EXE" "$D/$1.script"
  waitfor "ogrinfo -ro -q '$D/$1.gpkg' >/dev/null 2>&1"
}
q() { ogrinfo -ro -q "$D/$1.gpkg" -dialect SQLite -sql "$2" 2>/dev/null; }
tables() { ogrinfo -ro -q "$D/$1.gpkg" | grep -v Korvane_metadata | sed 's/^[0-9]*: //'; }
step draw a line with the palette
drawline
savelive drawn
tables drawn | grep -qi line
step undo in the palette
click 242 777
savelive undone
step "tables after undo: $(tables undone | tr '\n' ' ')"
[ "$(tables undone | wc -l)" = 1 ]
! tables undone | grep -qi line
[ "$(q undone "SELECT COUNT(*) AS n FROM Polygon_1" | sed -n 's/.*n (Integer) = //p')" = 3 ]
[ "$(q undone "SELECT COUNT(*) AS n FROM Polygon_1 WHERE ST_Area(geom) = 6000" |
     sed -n 's/.*n (Integer) = //p')" = 3 ]
shot "$D/undone.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}
