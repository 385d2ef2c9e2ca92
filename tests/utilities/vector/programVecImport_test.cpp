// "Import vector file" and "Export vector file" of the Utilities tab's
// Vector section in the program that scripts/run starts, driven by a user's
// input: a GPX made by ogr2ogr typed into the file dialog, previewed and
// saved in British National Grid; a MasterMap file refused under "Ordnance
// Survey OpenMap"; a DXF file whose reader says what it left out or drew
// flat; the drawing exported to KML and to a GeoPackage in Irish
// Grid, judged by GDAL; and a folder of shapefiles imported after one
// question.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "formats/r_shp.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/uk/gml_fixture.h"
#include "tests/web/web_server.h"

using namespace korvane;

namespace {

const char* const kHelpersVS = R"SH(
export LC_ADDRESS=en_GB.UTF-8
# A visible window of the program other than the main one.
others() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$wid" | head -1; }
# A message window is up: another window of the program (its place and size
# follow its text, so no fixed pixel of the screen tells).
navy() { [ -n "$(others)" ]; }
# Rests on a row of the Vector section until its menu shows beside it, then
# clicks its entry K (from 0) of height 18.
entryk() {
  waitfor "xdotool mousemove --window \"\$wid\" 240 $1; sleep 0.3; xdotool mousemove --window \"\$wid\" 245 $1; sleep 0.7;
           [ \"\$(darkin 290 $(($1-6)) 120 12)\" -gt 10 ]"
  xdotool mousemove --window "$wid" 330 $(($1 + 18 * $2)); sleep 0.3
  click 340 $(($1 + 18 * $2))
}
)SH";

// The three-word row run on work/places.dra into places_words.dra up to its
// question for N objects ("wordsrun N"); asked counts the server's requests.
const char* const kWordsRunVS = R"SH(
asked() { cat "$SRVLOG" 2>/dev/null | grep -c convert-to-3wa; }
wordsrun() {
  step start
  start
  waitfor menuup
  step the Utilities tab, Vector
  click 458 13
  waitfor 'grep -q "Utilities sections: Vector|" "$log"'
  click 100 61
  waitfor sidestill
  step Amend labels, set labels to what3words values
  entryk 239 8
  f=$(win '^Choose file')
  pickfile "$f" 300 89
  name '^Select or name new' '_words'
  waitfor "grep -q \"question: Send the positions of $1 objects\" \"\$log\""
  waitfor '[ -n "$(others)" ]'
}
)SH";

// The OSTN15 shift files of the shared data, through which the program
// places the positions it sends; empty when absent.
std::string ostnFolderVS() {
  const auto has = [](const std::string& f) {
    return std::filesystem::exists(f + "ostn_east_shift_82140") &&
           std::filesystem::exists(f + "ostn_north_shift_-84180");
  };
  if (const char* env = std::getenv("KORVANE_SHARED_DATA"); env && *env) {
    const std::string f = std::string(env) + "/ostn15/";
    return has(f) ? f : "";
  }
  for (std::filesystem::path p = std::filesystem::path(KORVANE_SOURCE_DIR).parent_path();
       !p.empty(); p = p.parent_path()) {
    const std::string f = (p / "shared" / "data" / "ostn15").string() + "/";
    if (has(f)) return f;
    if (p == p.root_path()) break;
  }
  return "";
}

// The program's files for a three-word run: a drawing of `points` points
// captioned p0, p1, ... in work/places.dra, the key left in the settings
// file (which the program moves into the secret store at once) and the
// deployment naming the loopback server. False when a file cannot be written.
struct WordsRunVS {
  std::string dir, work, config, before;
};
bool wordsRunVS(const kvweb::TestServer& srv, const std::string& name, int points,
                const std::string& ostn, WordsRunVS& run) {
  run.dir = kvtest::freshDir(name);
  run.work = run.dir + "work/";
  run.config = run.dir + "home/Documents/Korvane/configuration/korvane5/";
  std::filesystem::create_directories(run.work);
  std::filesystem::create_directories(run.config);
  TgobArray g;
  for (int i = 0; i < points; ++i) {
    const int32_t k = g.add(o_point, Txyvalues{{400000.0 + 200 * i, 300000}});
    g.getItem(k)->fcaption = "p" + std::to_string(i);
  }
  if (!writeDrawingFile(g, run.work + "places.dra")) return false;
  run.before = kvtest::readFile(run.work + "places.dra");
  return kvtest::writeFile(run.config + "settings.ini",
                           "[settings]\nw3w key=K3Y-test\nostn15 folder=" + ostn + "\n") &&
         kvtest::writeFile(run.config + "deployment.ini",
                           "what3words = " + srv.base + "\nca file = " + srv.cert + "\n");
}

} // namespace

TEST(XvfbProgramVecImport, ImportsAndExportsFromTheVectorSection) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("vecimportsession");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  kvtest::writeFile(
      work + "w.geojson",
      R"({"type":"FeatureCollection","features":[)"
      R"({"type":"Feature","properties":{"name":"start"},"geometry":{"type":"Point","coordinates":[-1.2577,51.7520]}},)"
      R"({"type":"Feature","properties":{"name":"end"},"geometry":{"type":"Point","coordinates":[-1.2500,51.7560]}}]})");
  kvtest::writeFile(
      work + "t.geojson",
      R"({"type":"FeatureCollection","features":[)"
      R"({"type":"Feature","properties":{"name":"walk"},"geometry":{"type":"MultiLineString","coordinates":[[[-1.2577,51.7520],[-1.2540,51.7540],[-1.2500,51.7560]]]}}]})");
  for (const std::vector<std::string>& a :
       {std::vector<std::string>{"ogr2ogr", "-f", "GPKG", work + "x.gpkg", work + "w.geojson",
                                 "-nln", "waypoints"},
        std::vector<std::string>{"ogr2ogr", "-f", "GPKG", "-update", work + "x.gpkg",
                                 work + "t.geojson", "-nln", "tracks"},
        std::vector<std::string>{"ogr2ogr", "-f", "GPX", work + "walk.gpx", work + "x.gpkg"}}) {
    const kvtest::ToolResult r = kvtest::runTool(a);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  kvtest::writeFile(work + "mm.gml", kvgml::masterMapGml);
  // A DXF file of a line, a line whose height varies and a line in paper space.
  kvtest::writeFile(work + "notes.dxf",
                    "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nA\n10\n0\n20\n0\n11\n5\n21\n5\n"
                    "0\nLINE\n8\nA\n10\n0\n20\n0\n30\n1\n11\n5\n21\n0\n31\n4\n"
                    "0\nLINE\n8\nP\n67\n1\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n");
  // The folder import's shapefiles, a broken one and a drawing file that
  // is replaced.
  kvtest::writeFile(
      work + "l.geojson",
      R"({"type":"FeatureCollection","features":[)"
      R"({"type":"Feature","properties":{"id":1},"geometry":{"type":"LineString","coordinates":[[100,100],[200,250]]}}]})");
  for (const char* n : {"a", "b"}) {
    const kvtest::ToolResult o =
        kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", work + n + ".shp", work + "l.geojson"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
  }
  kvtest::writeFile(work + "c.shp", "not a shapefile");
  {
    TgobArray old;
    old.add(o_point, Txyvalues{{1, 1}});
    old.add(o_point, Txyvalues{{2, 2}});
    ASSERT_TRUE(writeDrawingFile(old, work + "a.dra"));
  }
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, std::string(kHelpersVS) + R"SH(
step start
start
waitfor menuup
step the Utilities tab, Vector
click 458 13
waitfor 'grep -q "Utilities sections: Vector|" "$log"'
click 100 61
waitfor sidestill
shot "$D/s1.png"
step Import directory of shape files, the work folder into itself
entryk 77 1
f=$(win '^Choose directory of "shp" files')
pickok "$f"
f=$(win '^Choose directory for new')
pickok "$f"
waitfor 'grep -q "question: 1 drawing file exists already in" "$log"'
waitfor '[ -n "$(others)" ]'
"$SHOT" root -o "$D/replace.png"
q=$(others); geom "$q"
clickin "$q" $((WIDTH-19)) $((HEIGHT-11))
waitfor 'grep -q "folder import wrote 2 files, 1 failed" "$log"'
waitfor 'grep -q "message: These shapefiles were not imported:" "$log"'
waitfor navy
"$SHOT" root -o "$D/notimported.png"
key Return
waitfor '! navy'
step Import vector file, GPX
entryk 77 6
shot "$D/s2.png"
f=$(win '^Choose file of type')
pickfile "$f" 300 89
waitfor 'grep -q "import read 3 objects" "$log"'
waitfor sidestill
shot "$D/s3.png"
step save result as
click 359 101
# The name offered is the source's.
name '^Select or name new' ''
waitfor '[ -s "$D/work/walk.dra" ] && grep -q "import saved 3 objects" "$log"'
step a MasterMap file under Ordnance Survey OpenMap
# The GML row's sub-menu, its OpenMap entry clicked; tried again while no
# file dialog has come up.
openmap() {
  xdotool search --onlyvisible --name '^Choose file of type' >/dev/null 2>&1 && return 0
  entryk 77 4
  xdotool mousemove --window "$wid" 480 151; sleep 0.5
  [ "$(darkin 500 145 100 12)" -gt 10 ] || return 1
  xdotool mousemove --window "$wid" 555 151; sleep 0.3
  click 560 151
  winmaybe '^Choose file of type' 10 >/dev/null
}
waitfor openmap
f=$(win '^Choose file of type')
pickfile "$f" 300 89
waitfor 'grep -q "message: This GML file is not an OpenMap file" "$log"'
waitfor navy
"$SHOT" root -o "$D/openmap.png"
key Return
waitfor 'grep -q "message: invalid file: .*mm.gml" "$log"'
waitfor navy
key Return
waitfor '! navy'
step Import vector file, a DXF file with entities it leaves out or draws flat
entryk 77 3
f=$(win '^Choose file of type')
pickfile "$f" 300 89
waitfor 'grep -q "message: .*notes.dxf: DXF: 1 entity in paper space was left out; DXF: 1 entity whose heights vary was flattened" "$log"'
waitfor navy
"$SHOT" root -o "$D/dxfnotes.png"
key Return
waitfor '! navy'
waitfor 'grep -q "import read 2 objects, 1 features from .*notes.dxf" "$log"'
step export KML
entryk 95 4
f=$(win '^Choose file of type')
# a.dra, b.dra, then walk.dra
pickfile "$f" 300 125
waitfor 'grep -q "export of 3 objects to kml" "$log"'
waitfor sidestill
shot "$D/s6.png"
click 345 120
name '^Select or name new' ''
waitfor '[ -s "$D/work/walk.kml" ] && grep -q "exported .*walk.kml" "$log"'
step export GeoPackage in Irish Grid
entryk 95 5
f=$(win '^Choose file of type')
pickfile "$f" 300 125
waitfor 'grep -q "export of 3 objects to gpkg" "$log"'
waitfor sidestill
click 440 179
# The list is drawn: its rows below the chosen one are light.
waitfor '[ "$(rootdark 300 208 250 50)" -lt 3000 ]'
click 440 214
waitfor 'grep -q "source projection Irish National Grid" "$log"'
shot "$D/irish.png"
click 345 120
name '^Select or name new' ''
waitfor '[ -s "$D/work/walk.gpkg" ] && grep -q "exported .*walk.gpkg" "$log"'
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // The GPX's waypoints and track in British National Grid, within 5 m of
  // PROJ's transformation (which has no OSTN15 grid here).
  TgobArray walk;
  ASSERT_TRUE(readDrawingFile(walk, work + "walk.dra"));
  ASSERT_EQ(walk.count(), 3);
  int32_t points = 0, lines = 0;
  for (int32_t i = 0; i < walk.count(); ++i) {
    points += walk.getItem(i)->fobtype == o_point;
    lines += walk.getItem(i)->fobtype == o_line;
  }
  EXPECT_EQ(points, 2);
  EXPECT_EQ(lines, 1);
  const kvtest::ToolResult bng =
      kvtest::runTool({"ogr2ogr", "-f", "CSV", "/vsistdout/", work + "walk.gpx", "waypoints",
                       "-t_srs", "EPSG:27700", "-lco", "GEOMETRY=AS_XY"});
  std::istringstream in(bng.out);
  std::string line;
  std::getline(in, line); // header
  int32_t k = 0;
  while (std::getline(in, line)) {
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf", &x, &y), 2) << line;
    double best = HUGE_VAL;
    for (int32_t i = 0; i < walk.count(); ++i)
      if (walk.getItem(i)->fobtype == o_point) {
        const xyrec p = walk.getItem(i)->xy[0][0];
        best = std::min(best, std::hypot(p.x - x, p.y - y));
      }
    EXPECT_LT(best, 5.0) << line;
    ++k;
  }
  EXPECT_EQ(k, 2);
  // The exports read in GDAL: the KML's three placemarks, the GeoPackage in
  // Irish Grid.
  const kvtest::ToolResult kml =
      kvtest::runTool({"ogrinfo", "-ro", "-al", "-so", work + "walk.kml"});
  ASSERT_EQ(kml.exitCode, 0) << kml.err;
  int32_t placemarks = 0;
  std::istringstream kin(kml.out);
  while (std::getline(kin, line))
    if (line.rfind("Feature Count: ", 0) == 0) placemarks += std::stoi(line.substr(15));
  EXPECT_EQ(placemarks, 3) << kml.out;
  const kvtest::ToolResult gp =
      kvtest::runTool({"ogrinfo", "-ro", "-al", "-so", work + "walk.gpkg"});
  ASSERT_EQ(gp.exitCode, 0) << gp.err;
  EXPECT_NE(gp.out.find("ID[\"EPSG\",29902]"), std::string::npos) << gp.out;
  // The folder import replaced a.dra after the question and wrote b.dra.
  for (const char* n : {"a.dra", "b.dra"}) {
    TgobArray d;
    ASSERT_TRUE(readDrawingFile(d, work + n)) << n;
    ASSERT_EQ(d.count(), 1) << n;
    EXPECT_EQ(d.getItem(0)->fobtype, o_line) << n;
  }
}

// "Amend labels" -> "set labels to "what3words" values" against the test's
// loopback what3words server named by the deployment file: nothing is sent
// before the question is answered yes, the captions go to the file the user
// names while the source keeps its bytes, and the key is in no log or
// settings file.
TEST(XvfbProgramVecImport, ThreeWordCaptionsGoToTheNamedFileAfterTheQuestion) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  const std::string ostn = ostnFolderVS();
  if (ostn.empty()) GTEST_SKIP() << "the OSTN15 shift files (shared/data/ostn15) are absent";
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  WordsRunVS run;
  ASSERT_TRUE(wordsRunVS(srv, "vecwordssession", 3, ostn, run));
  const std::string steps =
      "SRVLOG='" + srv.dir + "requests.log'\n" + std::string(kHelpersVS) + kWordsRunVS + R"SH(
wordsrun 3
"$SHOT" root -o "$D/question.png"
[ "$(asked)" = 0 ]
q=$(others); geom "$q"
clickin "$q" $((WIDTH-19)) $((HEIGHT-11))
waitfor 'grep -q "three-word captions 3, without an address 0" "$log"'
[ "$(asked)" = 3 ]
waitfor navy
key Return
waitfor '! navy'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(run.dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  TgobArray worded;
  ASSERT_TRUE(readDrawingFile(worded, run.work + "places_words.dra"));
  ASSERT_EQ(worded.count(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(worded.getItem(i)->caption(), "filled.count.soap");
  EXPECT_EQ(kvtest::readFile(run.work + "places.dra"), run.before);
  const std::string ini = kvtest::readFile(run.config + "settings.ini");
  EXPECT_EQ(ini.find("K3Y-test"), std::string::npos) << ini;
  EXPECT_EQ(r.report.find("K3Y-test"), std::string::npos) << "the key is in no log";
  EXPECT_EQ(srv.requestLog().find("K3Y-test"), std::string::npos) << "nor in a request line";
}

// Escape during a three-word run: the loopback server holds the third
// request until the program has seen Escape; then no further request goes
// out, the run ends with its message, no target file is written and the
// source keeps its bytes.
TEST(XvfbProgramVecImport, EscapeStopsAThreeWordRun) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  const std::string ostn = ostnFolderVS();
  if (ostn.empty()) GTEST_SKIP() << "the OSTN15 shift files (shared/data/ostn15) are absent";
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  ASSERT_TRUE(kvtest::writeFile(srv.root + "w3w.holdafter", "2"));
  WordsRunVS run;
  ASSERT_TRUE(wordsRunVS(srv, "vecwordsescape", 6, ostn, run));
  const std::string steps = "SRVLOG='" + srv.dir + "requests.log'\nSRVROOT='" + srv.root + "'\n" +
                            std::string(kHelpersVS) + kWordsRunVS + R"SH(
wordsrun 6
q=$(others); geom "$q"
clickin "$q" $((WIDTH-19)) $((HEIGHT-11))
step the third request is held: Escape
waitfor '[ "$(asked)" = 3 ]'
# Escape again only when the last one was not seen within 5 s: a press left
# in the queue would close the closing message.
n=0
esc() {
  n=$((n + 1)); [ $((n % 50)) = 1 ] && xdotool key Escape
  grep -q "Escape: three-word requests stop after 2 answers" "$log"
}
waitfor esc
touch "$SRVROOT/w3w.release"
waitfor 'grep -q "message: .*stopped by Escape after 3 of 6; nothing was written" "$log"'
waitfor navy
"$SHOT" root -o "$D/escape.png"
[ "$(asked)" = 3 ]
key Return
waitfor '! navy'
[ "$(asked)" = 3 ]
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(run.dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_FALSE(std::filesystem::exists(run.work + "places_words.dra"));
  EXPECT_EQ(kvtest::readFile(run.work + "places.dra"), run.before);
  EXPECT_EQ(srv.requests("/v3/convert-to-3wa"), 3);
  EXPECT_EQ(r.report.find("K3Y-test"), std::string::npos) << "the key is in no log";
  EXPECT_EQ(srv.requestLog().find("K3Y-test"), std::string::npos) << "nor in a request line";
}

// A GeoJSON null imported in the window stays NULL, apart from an empty
// text, in the drawing file the import saves and in the GeoPackage its
// export writes, as ogrinfo lists them.
TEST(XvfbProgramVecImport, ANullTextStaysNullThroughImportAndExport) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("vecnullsession");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  kvtest::writeFile(
      work + "n.geojson",
      R"({"type":"FeatureCollection","features":[)"
      R"({"type":"Feature","properties":{"note":null},"geometry":{"type":"Point","coordinates":[-1.2577,51.7520]}},)"
      R"({"type":"Feature","properties":{"note":""},"geometry":{"type":"Point","coordinates":[-1.2540,51.7540]}},)"
      R"({"type":"Feature","properties":{"note":"x"},"geometry":{"type":"Point","coordinates":[-1.2500,51.7560]}}]})");
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, std::string(kHelpersVS) + R"SH(
step start
start
waitfor menuup
step the Utilities tab, Vector
click 458 13
waitfor 'grep -q "Utilities sections: Vector|" "$log"'
click 100 61
waitfor sidestill
step Import vector file, GeoJSON
entryk 77 8
f=$(win '^Choose file of type')
pickfile "$f" 300 89
waitfor 'grep -q "import read 3 objects" "$log"'
waitfor sidestill
step save result as
click 359 101
name '^Select or name new' ''
waitfor '[ -s "$D/work/n.dra" ] && grep -q "import saved 3 objects" "$log"'
step export GeoPackage
entryk 95 5
f=$(win '^Choose file of type')
pickfile "$f" 300 89
waitfor 'grep -q "export of 3 objects to gpkg" "$log"'
waitfor sidestill
click 345 120
name '^Select or name new' ''
waitfor '[ -s "$D/work/n.gpkg" ] && grep -q "exported .*n.gpkg" "$log"'
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  TgobArray g;
  ASSERT_TRUE(readDrawingFile(g, work + "n.dra"));
  ASSERT_EQ(g.count(), 3);
  const int32_t note = g.getColumns().indexOf("note");
  ASSERT_GE(note, 0);
  EXPECT_TRUE(g.getItem(0)->isnull(note));
  EXPECT_FALSE(g.getItem(1)->isnull(note));
  EXPECT_EQ(g.getItem(2)->getcol(note), "x");
  const kvtest::ToolResult gp = kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", work + "n.gpkg"});
  ASSERT_EQ(gp.exitCode, 0) << gp.err;
  std::vector<std::string> values;
  std::istringstream in(gp.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  note (String) = ", 0) == 0) values.push_back(line.substr(18));
  EXPECT_EQ(values, (std::vector<std::string>{"(null)", "", "x"})) << gp.out;
}
