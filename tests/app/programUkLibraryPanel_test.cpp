// The Resources tab's UK basemap library in the program that scripts/run
// starts, driven by a user's input: the section's eleven rows; the terrain
// page converting a folder of grids written by GDAL, chosen in the program's
// folder dialog, into terrain tiles whose outlines it draws; the Northern
// Ireland terrain row showing the same page without the picture; the
// ZoomStack row's file picker, cancelled and then answered; a MasterMap file
// imported on its page drawn by a MasterMap layer, and a Land Registry
// folder chosen on its page drawn by the Land Registry layer at once; the
// legacy features page unpacking a folder of archives, the water page
// without an archive button, and the VectorMap Local page's "Use GML files"
// kept in the settings; the terrain page's download installing the
// deployment's database from a loopback https server.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "foundation/r_messages.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"
#include "tests/uk/gml_fixture.h"
#include "tests/uk/zsFixture.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"

namespace fs = std::filesystem;

namespace {

const char* const kUkConfig = "home/Documents/Korvane/configuration/korvane5/";

// One key of a settings file as Python's configparser reads it; "<none>"
// when absent.
std::string ukPanelSetting(const std::string& file, const std::string& section,
                           const std::string& key) {
  const kvtest::ToolResult r = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=False)\n"
       "c.read(sys.argv[1])\nprint(c.get(sys.argv[2],sys.argv[3],fallback='<none>'))",
       file, section, key});
  std::string s = r.out;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// A fresh folder for a session with the UK features on (and a "work"
// folder beside the program's home); empty when it cannot be made.
std::string ukPanelHome(const std::string& name) {
  const std::string dir = kvtest::freshDir(name);
  fs::create_directories(dir + kUkConfig);
  fs::create_directories(dir + "work");
  return kvtest::writeFile(dir + kUkConfig + "settings.ini", "[settings]\nis uk=yes\n") ? dir : "";
}

// An ESRI ASCII grid written by gdal_translate: 9 x 9 nodes of 2,500 m from
// (x, y), 20 km a side, so that its outline shows on the page's picture.
bool ukPanelGrid(const std::string& path, double x, double y) {
  std::ostringstream s;
  s << "ncols 9\nnrows 9\nxllcorner " << x << "\nyllcorner " << y << "\ncellsize 2500\n";
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) s << (r * 3 + c) << ' ';
    s << '\n';
  }
  const std::string src = path + ".src.asc";
  if (!kvtest::writeFile(src, s.str())) return false;
  const auto t = kvtest::runTool({"gdal_translate", "-q", "-of", "AAIGrid", src, path});
  fs::remove(src);
  fs::remove(path + ".aux.xml");
  fs::remove(fs::path(path).replace_extension(".prj"));
  return t.exitCode == 0;
}

// The helpers of these sessions: the Resources tab, the UK section, a row of
// its panel, the pop-out's page by its log line.
const char* const kUkPanelHelpers = R"SH(
export LANG=C LC_ALL=C
resources() {
  click 405 13
  waitfor '[ "$(pixel_at 150 25)" = "238 232 236" ]'
}
# The UK basemap library section (band 11 of the side bar) opened: its last
# row drawn.
uksection() {
  click 150 237
  waitfor '[ "$(darkin 80 427 190 12)" -gt 20 ] && sidestill'
}
# Row I (0 the ZoomStack row) of the panel.
ukrow() { click 200 $((253 + 18 * $1)); }
# Ends the program through its window's close box, answering its question
# (when it asks) with "discard and exit", so that it writes its settings.
closeprogram() {
  click 1268 10
  waitfor '! kill -0 "$pid" 2>/dev/null || { dlg=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$wid" | head -1); [ -n "$dlg" ] && clickin "$dlg" 174 81; false; }'
  wait "$pid" || true
}
# The screen position of the page last shown: $PX $PY.
pageat() {
  local at; at=$(grep -F "uk library page shown: $1 at " "$log" | tail -1 | tr -d '\r' | sed 's/.* at //')
  PX=${at%,*}; PY=${at#*,}
}
# A click at X Y of the page last shown.
clickpage() { click $((PX + $1)) $((PY + $2)); }
# Clicks X Y of the page, again while no window titled NAME shows.
opendialog() {
  waitfor "xdotool search --onlyvisible --name '$1' >/dev/null || { clickpage $2 $3; sleep 1; false; }"
}
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
# The Passive layers section's UK basemap menu, and its row at Y.
addlibrary() {
  click 303 13
  waitfor 'sidestill'
  ukmenu 300 $(($1 - 6)) 200 14 20
  local n; n=$(drawn)
  xdotool mousemove --window "$wid" 320 $1; click 330 $(($1 + 6))
  waitfor "[ \$(drawn) -gt $n ]"
}
shown() { grep -c "uk library page shown: $1" "$log" 2>/dev/null || echo 0; }
# The red pixels of the page's picture (the tiles' outlines).
picturered() { colourcount root 820x640+290+340 205 255 0 50 0 50; }
# The map grabbed to FILE once it has stopped changing.
mapgrab() { steadygrab "$1" 990x999+290+22; }
)SH";

} // namespace

TEST(ProgramUkLibraryPanel, TheTerrainPageImportsAFolderChosenInTheProgramsDialog) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("tesseract");
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("python3");
  const std::string dir = ukPanelHome("programuklibterrain");
  ASSERT_FALSE(dir.empty());
  // three tiles around the Scottish borders: NT at (300 km, 600 km)
  ASSERT_TRUE(ukPanelGrid(dir + "work/NT00.asc", 300000, 600000));
  ASSERT_TRUE(ukPanelGrid(dir + "work/NT20.asc", 320000, 600000));
  ASSERT_TRUE(ukPanelGrid(dir + "work/NT02.asc", 300000, 620000));
  const std::string steps = std::string(kUkPanelHelpers) + R"SH(
start
waitfor menuup
key Escape
resources
step the UK basemap library section
uksection
shot "$D/rows.png"
convert "$D/rows.png" -crop 280x200+0+243 +repage -resize 300% "$D/rows-big.png"
tesseract "$D/rows-big.png" stdout 2>/dev/null > "$D/rows.txt"
step the terrain row
ukrow 5
waitfor '[ "$(shown "Ordnance Survey 50m gridded terrain model")" = 1 ]'
waitfor sidestill
step import the folder of grids
click 395 577
waitfor 'xdotool search --onlyvisible --name "Choose directory" >/dev/null'
d=$(win 'Choose directory'); pickok "$d"
waitfor 'grep -q "uk terrain import: 3 grids converted" "$log"'
waitfor 'grep -q "uk library page: " "$log" || sidestill'
# The tiles' outlines drawn on the page's picture, then the picture grabbed
# once it has stopped changing.
waitfor '[ "$(picturered)" -gt 40 ]'
steadygrab "$D/terrain.png" 820x640+290+340
convert "$D/terrain.png" -crop 450x120+290+455 +repage -resize 300% "$D/found.png"
tesseract "$D/found.png" stdout 2>/dev/null > "$D/found.txt"
step the Northern Ireland terrain row
ukrow 10
waitfor '[ "$(shown "Ordnance Survey of Northern Ireland 50m gridded terrain model")" = 1 ]'
waitfor sidestill
waitfor '[ "$(picturered)" = 0 ]'
steadygrab "$D/ni.png" 820x640+290+340
closeprogram
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // eleven rows, in their order
  const std::string rows = kvtest::readFile(dir + "rows.txt");
  std::istringstream lines(rows);
  int n = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.find_first_not_of(" \t\f") != std::string::npos) ++n;
  EXPECT_EQ(n, 11) << rows;
  size_t at = 0;
  for (const char* row :
       {"ZoomStack", "MasterMap", "Water bodies", "National Forest", "Ireland 50m"}) {
    const size_t p = rows.find(row, at);
    EXPECT_NE(p, std::string::npos) << row << " in\n" << rows;
    if (p != std::string::npos) at = p;
  }
  // three tiles of the grids' names in the library folder, which the
  // settings name
  const std::string lib = dir + "home/Documents/Korvane/UK tiles/terrain50/";
  for (const char* n : {"NT00.ter", "NT20.ter", "NT02.ter"}) EXPECT_TRUE(fs::exists(lib + n)) << n;
  EXPECT_EQ(ukPanelSetting(dir + kUkConfig + "settings.ini", "libraries", "terrain50"), lib);
  const std::string log = kvtest::readFile(dir + kUkConfig + "instance 1/log.txt");
  EXPECT_NE(log.find("uk terrain page: dataset 13, 3 tiles"), std::string::npos);
  const std::string found = kvtest::readFile(dir + "found.txt");
  EXPECT_NE(found.find("found"), std::string::npos) << found;
  EXPECT_NE(found.find("300000.00"), std::string::npos) << found;
  // The tiles' outlines in red on the picture: three boxes of 8 pixels.
  EXPECT_GT(kvprog::countPixels(dir + "terrain.png", "820x640+290+340", {205, 0, 0}, {255, 50, 50}),
            40);
  // the Northern Ireland page: no picture, and none of the outlines
  EXPECT_EQ(kvprog::countPixels(dir + "ni.png", "820x640+290+340", {205, 0, 0}, {255, 50, 50}), 0);
  EXPECT_EQ(log.find("uk library page: no ASC"), std::string::npos);
}

TEST(ProgramUkLibraryPanel, TheZoomStackRowsPickerCancelledChangesNothingAndAnsweredStoresTheFile) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("python3");
  const std::string dir = ukPanelHome("programuklibzoomstack");
  ASSERT_FALSE(dir.empty());
  std::string why;
  ASSERT_TRUE(zsfix::makeZoomStack(dir + "work/", "id", "geom", false, why)) << why;
  const std::string steps = std::string(kUkPanelHelpers) + R"SH(
start
waitfor menuup
key Escape
resources
uksection
step the ZoomStack row, cancelled
ukrow 0
waitfor 'xdotool search --onlyvisible --name "gpkg" >/dev/null'
w=$(win gpkg)
geom "$w"
clickin "$w" $((WIDTH-52)) $((HEIGHT-13))
waitfor "! xdotool search --onlyvisible --name gpkg 2>/dev/null | grep -qx $w"
waitfor 'grep -q "uk library: no ZoomStack file chosen" "$log"'
step the ZoomStack row, answered
ukrow 0
waitfor 'xdotool search --onlyvisible --name "gpkg" >/dev/null'
w=$(win gpkg)
pickfile "$w" 300 90
waitfor 'grep -q "uk library: the ZoomStack file is" "$log"'
step the row and the section say so
waitfor sidestill
shot "$D/zoomstack-set.png"
ocrline 0 245 280 18 > "$D/zsrow.txt"
ocrline 0 262 280 18 > "$D/openmaprow.txt"
closeprogram
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_EQ(ukPanelSetting(dir + kUkConfig + "settings.ini", "libraries", "zoomstack"),
            dir + "work/zoomstack.gpkg");
  // The ZoomStack row now reads "set up" at its left; a library not set up
  // does not (the rows read with their blanks dropped).
  const auto squeezed = [](std::string t) {
    std::erase(t, ' ');
    return t;
  };
  const std::string zsRow = kvtest::readFile(dir + "zsrow.txt");
  EXPECT_NE(squeezed(zsRow).find("setupOSZoomStack"), std::string::npos) << zsRow;
  const std::string omRow = kvtest::readFile(dir + "openmaprow.txt");
  EXPECT_EQ(squeezed(omRow).find("setup"), std::string::npos) << omRow;
  EXPECT_NE(omRow.find("Open Map"), std::string::npos) << omRow;
}

// The MasterMap page imports a GML file chosen in the program's file picker
// and a MasterMap layer added in the Map tab draws it; the Land Registry page
// re-pointed at another folder in the folder dialog makes the Land Registry
// layer draw that folder at once.
TEST(ProgramUkLibraryPanel, ImportedMasterMapAndARepointedLandRegistryDrawAtOnce) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = ukPanelHome("programuklibfiles");
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(kvtest::writeFile(dir + "work/mm.gml", kvgml::masterMapGml));
  {
    // a parcel drawing in the folder the Land Registry page is pointed at
    korvane::TgobArray g;
    // beside the MasterMap fixture's square, inside the box of its features
    // (0-210 x 0-100), which the first layer's view frames
    g.add(korvane::o_polyGon,
          korvane::TpolyXyValues{{{120, 20}, {190, 20}, {190, 90}, {120, 90}, {120, 20}}});
    g.updateBounds();
    ASSERT_TRUE(korvane::SaveDraFile(g, dir + "work/parcels.dra"));
  }
  const std::string steps = std::string(kUkPanelHelpers) + R"SH(
start
waitfor menuup
key Escape
resources
uksection
step the Land Registry row
ukrow 7
waitfor '[ "$(shown "Land Registry")" = 1 ]'
waitfor sidestill
pageat 'Land Registry "Inspire"'
opendialog "Choose directory" 60 12
d=$(win 'Choose directory'); pickok "$d"
waitfor 'grep -q "uk library folder 20: " "$log"'
step the MasterMap row
ukrow 4
waitfor '[ "$(shown "Ordnance Survey MasterMap Topography")" = 1 ]'
waitfor sidestill
pageat "Ordnance Survey MasterMap Topography"
shot "$D/mmpage.png"
step import the GML file
opendialog gml 60 76
w=$(win gml)
pickfile "$w" 300 90
waitfor 'grep -q "uk library import 12: 1 files imported" "$log"'
step the page says what the import did
pageat "Ordnance Survey MasterMap Topography"
shot "$D/mmimported.png"
"$SHOT" root "420x200+$PX+$((PY + 60))" | convert ppm:- -resize 300% png:- |
  tesseract - - --psm 6 2>/dev/null | tr '\n' ' ' > "$D/mmsaid.txt"
step the MasterMap layer
click 303 13
waitfor sidestill
mapgrab "$D/empty.png"
addlibrary 193
waitfor sidestill
mapgrab "$D/mastermap.png"
step the Land Registry layer
addlibrary 247
waitfor sidestill
mapgrab "$D/landregistry.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_TRUE(fs::exists(dir + "home/Documents/Korvane/UK tiles/MasterMap/mm.dra"));
  // The page says what the import did.
  const std::string said = kvtest::readFile(dir + "mmsaid.txt");
  EXPECT_NE(said.find("1 file imported into the library folder"), std::string::npos) << said;
  const std::string log = kvtest::readFile(dir + kUkConfig + "instance 1/log.txt");
  EXPECT_NE(log.find("uk library folder 20: " + dir + "work/"), std::string::npos);
  // the map area changed by each layer: the MasterMap square, then the parcel
  auto changed = [&](const char* a, const char* b) {
    for (const char* f : {a, b})
      kvtest::runTool(
          {"convert", dir + f, "-crop", "990x999+290+22", "+repage", dir + "area-" + f});
    return kvtest::differingPixels(dir + "area-" + a, dir + "area-" + b, 2);
  };
  EXPECT_GT(changed("empty.png", "mastermap.png"), 2000);
  EXPECT_GT(changed("mastermap.png", "landregistry.png"), 200);
}

// The legacy features page unpacks a folder of archives chosen in the
// program's folder dialog into the library and draws the tiles' outlines;
// the water page has the folder button only; ticking "Use GML files" on the
// VectorMap Local page is in the settings the program writes at exit, and a
// GML file then imported on that page is drawn by a VectorMap Local layer.
TEST(ProgramUkLibraryPanel, ExtrasArchivesWaterPageAndTheGmlChoiceOfVectorMapLocal) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("zip");
  KV_NEED_TOOL("python3");
  const std::string dir = ukPanelHome("programuklibextras");
  ASSERT_FALSE(dir.empty());
  fs::create_directories(dir + "make");
  ASSERT_TRUE(kvtest::writeFile(dir + "work/vml.gml", kvgml::vectorMapLocalGml));
  auto tile = [&](const char* name, double x1, double y1) {
    korvane::TgobArray g;
    g.add(korvane::o_polyGon, korvane::TpolyXyValues{{{x1, y1},
                                                      {x1 + 100000, y1},
                                                      {x1 + 100000, y1 + 100000},
                                                      {x1, y1 + 100000},
                                                      {x1, y1}}});
    g.updateBounds();
    ASSERT_TRUE(korvane::SaveDraFile(g, dir + "make/" + name));
  };
  tile("TQ_Ornament.dra", 500000, 100000);
  tile("SU_Settlement_Area.dra", 400000, 100000);
  ASSERT_EQ(kvtest::runTool({"zip", "-q", "-j", dir + "work/a.zip", dir + "make/TQ_Ornament.dra"})
                    .exitCode +
                kvtest::runTool(
                    {"zip", "-q", "-j", dir + "work/b.zip", dir + "make/SU_Settlement_Area.dra"})
                    .exitCode,
            0);
  const std::string steps = std::string(kUkPanelHelpers) + R"SH(
start
waitfor menuup
key Escape
resources
uksection
step the legacy features row
ukrow 2
waitfor '[ "$(shown "Ordnance Survey Open Map legacy features")" = 1 ]'
waitfor sidestill
pageat "Ordnance Survey Open Map legacy features"
shot "$D/extras-empty.png"
picturered > "$D/red-before.txt"
step import the folder of archives
opendialog "Choose directory" 60 60
d=$(win 'Choose directory'); pickok "$d"
waitfor 'grep -q "uk library import 14: 2 archives unpacked" "$log"'
waitfor '[ "$(picturered)" -gt 40 ]'
shot "$D/extras.png"
step the water row
ukrow 6
waitfor '[ "$(shown "Ordnance Survey Open Map water bodies")" = 1 ]'
waitfor sidestill
pageat "Ordnance Survey Open Map water bodies"
shot "$D/water.png"
echo "$PX $PY" > "$D/water-at.txt"
step the VectorMap Local row
ukrow 3
waitfor '[ "$(shown "Ordnance Survey Vector Local")" = 1 ]'
waitfor sidestill
shot "$D/vml.png"
pageat "Ordnance Survey Vector Local"
echo "$PX $PY" > "$D/vml-at.txt"
step tick Use GML files
pagepart() { "$SHOT" "$wid" | convert - -crop 400x100+$PX+$PY +repage "$1"; }
pagepart "$D/vml-a.png"
clickpage 10 58
waitfor 'pagepart "$D/vml-b.png"; [ "$(compare -metric AE "$D/vml-a.png" "$D/vml-b.png" null: 2>&1)" -gt 100 ] 2>/dev/null'
shot "$D/vml-gml.png"
step import a VectorMap Local GML file
opendialog gml 60 95
w=$(win gml)
pickfile "$w" 300 90
waitfor 'grep -q "uk library import 11: 1 files imported" "$log"'
step the VectorMap Local layer
click 303 13
waitfor sidestill
mapgrab "$D/empty.png"
addlibrary 175
waitfor sidestill
mapgrab "$D/vmllayer.png"
closeprogram
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string lib = dir + "home/Documents/Korvane/UK tiles/OpenMap extras/";
  for (const char* n : {"TQ_Ornament.dra", "SU_Settlement_Area.dra"})
    EXPECT_TRUE(fs::exists(lib + n)) << n;
  EXPECT_EQ(kvtest::readFile(dir + "red-before.txt"), "0") << "no outlines before the import";
  // The water page: the folder button, and nothing where the legacy page has
  // its archive button.
  int px = 0, py = 0;
  ASSERT_EQ(std::sscanf(kvtest::readFile(dir + "water-at.txt").c_str(), "%d %d", &px, &py), 2);
  auto inkAt = [&](const std::string& png, int x, int y) {
    const auto t = kvtest::runTool({"convert", dir + png, "-crop",
                                    "250x20+" + std::to_string(x) + "+" + std::to_string(y),
                                    "+repage", "-colorspace", "Gray", "-threshold", "50%",
                                    "-negate", "-format", "%[fx:round(mean*w*h)]", "info:"});
    return std::atoi(t.out.c_str());
  };
  EXPECT_GT(inkAt("water.png", px + 4, py + 4), 20) << "the folder button";
  EXPECT_GT(inkAt("extras.png", px + 4, py + 48), 20) << "the legacy page's archive button";
  EXPECT_EQ(inkAt("water.png", px + 4, py + 48), 0) << "no archive button on the water page";
  EXPECT_EQ(ukPanelSetting(dir + kUkConfig + "settings.ini", "settings", "vectormap local as gml"),
            "yes");
  // The GML file converted into the library's drawing, which the VectorMap
  // Local layer draws.
  EXPECT_TRUE(fs::exists(dir + "home/Documents/Korvane/UK tiles/VectorMap Local/vml.dra"));
  for (const char* f : {"empty.png", "vmllayer.png"})
    kvtest::runTool({"convert", dir + f, "-crop", "990x999+290+22", "+repage", dir + "area-" + f});
  EXPECT_GT(kvtest::differingPixels(dir + "area-empty.png", dir + "area-vmllayer.png", 2), 800)
      << "the 100 m square and its lines at 1:10,000";
}

// "Download and install single file" on the terrain page fetches the
// deployment's archive from a loopback https server, checks its length and
// SHA-256, installs "GBterrain.db" into the library and opens the GB set on it.
TEST(ProgramUkLibraryPanel, TheTerrainDownloadInstallsTheDatabaseFromTheDeploymentsSite) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  KV_NEED_TOOL("sha256sum");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = ukPanelHome("programuklibdownload");
  ASSERT_FALSE(dir.empty());
  const std::string zip = srv.root + "dl/GBterrain.zip";
  fs::create_directories(srv.root + "dl");
  ASSERT_EQ(kvtest::runTool({"python3", "-c",
                             "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                             "z.writestr('GBterrain.db', 'a terrain database')\nz.close()\n",
                             zip})
                .exitCode,
            0);
  const std::string sum = kvtest::runTool({"sha256sum", zip}).out.substr(0, 64);
  ASSERT_TRUE(kvtest::writeFile(dir + kUkConfig + "deployment.ini",
                                "[web]\nca file = " + srv.cert + "\nvendor site = " + srv.base +
                                    "\nterrain archive = /dl/GBterrain.zip\nterrain length = " +
                                    std::to_string(fs::file_size(zip)) +
                                    "\nterrain unpacked = 100000\nterrain sha256 = " + sum + "\n"));
  const std::string steps = std::string(kUkPanelHelpers) + R"SH(
start
waitfor menuup
key Escape
resources
uksection
step the terrain row
ukrow 5
waitfor '[ "$(shown "Ordnance Survey 50m gridded terrain model")" = 1 ]'
waitfor sidestill
pageat "Ordnance Survey 50m gridded terrain model"
shot "$D/before.png"
step download
clickpage 40 12
waitfor 'grep -q "uk terrain: the terrain database is installed" "$log"'
waitfor sidestill
shot "$D/after.png"
closeprogram
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_EQ(kvtest::readFile(dir + "home/Documents/Korvane/UK tiles/GBterrain.db"),
            "a terrain database");
  const std::string log = kvtest::readFile(dir + kUkConfig + "instance 1/log.txt");
  EXPECT_NE(log.find("uk terrain: the terrain database is installed and open"), std::string::npos);
  EXPECT_EQ(srv.requests("/dl/GBterrain.zip"), 1);
  // the page shows the set on the database: its folder captions greyed
  EXPECT_GT(kvtest::differingPixels(dir + "before.png", dir + "after.png"), 100);
}
