// The UK libraries in the running program, driven by a user's input: a
// Northern Ireland tiles folder of GeoTIFFs, added from the Passive layers
// section's "Add a UK basemap library layer", draws where GDAL puts the
// tiles; the program closed through its window frees the libraries before
// it writes the settings file, so the key they take away on the way out is
// gone from it. A drawing extract of the view holds the ZoomStack features
// in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/uk/zsFixture.h"

namespace fs = std::filesystem;

namespace {

// One key of a settings file as Python's configparser reads it; "<none>"
// when absent.
std::string ukLibSetting(const std::string& file, const std::string& section,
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

// The normalised RMSE ImageMagick's compare gives two pictures; 1 when it
// gives none.
double ukLibRmse(const std::string& a, const std::string& b) {
  const kvtest::ToolResult c = kvtest::runTool({"compare", "-metric", "RMSE", a, b, "null:"});
  const size_t open = c.err.find('(');
  return open == std::string::npos ? 1 : std::atof(c.err.c_str() + open + 1);
}

} // namespace

TEST(ProgramUkLibraries, NorthernIrelandTilesDrawWhereGdalPutsThemAndTheExitFreesTheLibraries) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("gdalbuildvrt");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programuklibraries");
  const std::string ni = dir + "home/Documents/Korvane/UK tiles/Northern Ireland/";
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(ni);
  fs::create_directories(config);
  // Two tiles of 5 m pixels side by side: a smooth random pattern and a
  // gradient, 1 km by 750 m each, west of the view's centre and east of it.
  ASSERT_EQ(kvtest::runTool({"convert", "-size", "200x150", "-seed", "3", "plasma:fractal", "-blur",
                             "0x3", "-type", "TrueColor", "-depth", "8", "png24:" + dir + "a.png"})
                .exitCode,
            0);
  ASSERT_EQ(kvtest::runTool({"convert", "-size", "200x150", "gradient:yellow-blue", "-type",
                             "TrueColor", "-depth", "8", "png24:" + dir + "b.png"})
                .exitCode,
            0);
  struct Tile {
    const char* name;
    const char* x1;
    const char* x2;
  } const tiles[] = {{"a", "300000", "301000"}, {"b", "301000", "302000"}};
  for (const Tile& t : tiles)
    ASSERT_EQ(kvtest::runTool({"gdal_translate", "-q", "-of", "GTiff", "-a_srs", "EPSG:27700",
                               "-a_ullr", t.x1, "400750", t.x2, "400000", dir + t.name + ".png",
                               ni + t.name + ".tif"})
                  .exitCode,
              0);
  // The terrain set's folder key, which the libraries take away as they are
  // freed (no terrain set is ever open without its subsystem).
  fs::create_directories(dir + "home/t50");
  ASSERT_TRUE(kvtest::writeFile(config + "settings.ini", "[settings]\nis uk=yes\n[libraries]\n"
                                                         "terrain50=" +
                                                             dir + "home/t50/\n"));
  // GDAL's picture of the tiles in a box of the map, the view on the first
  // tile's centre at 1:10,000: the map's centre is at (785, 521.5) of the
  // window, 96 pixels to the inch.
  const double mp = 10000 / (96 / 25.4 * 1000);
  const int x0 = 600, y0 = 385, w = 670, h = 273;
  const double ulx = 300500 + (x0 - 785) * mp, uly = 400375 + (521.5 - y0) * mp;
  ASSERT_EQ(
      kvtest::runTool({"gdalbuildvrt", "-q", dir + "ni.vrt", ni + "a.tif", ni + "b.tif"}).exitCode,
      0);
  const std::vector<std::string> args = {"gdal_translate",
                                         "-q",
                                         "-of",
                                         "PNG",
                                         "-projwin",
                                         std::to_string(ulx),
                                         std::to_string(uly),
                                         std::to_string(ulx + w * mp),
                                         std::to_string(uly - h * mp),
                                         "-outsize",
                                         std::to_string(w),
                                         std::to_string(h),
                                         dir + "ni.vrt",
                                         dir + "gdal.png"};
  ASSERT_EQ(kvtest::runTool(args).exitCode, 0);
  const std::string box = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x0) +
                          "+" + std::to_string(y0);
  const std::string steps = "box=" + box + "\n" + R"SH(
export LC_ADDRESS=en_GB.UTF-8
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
# Whether the box of the map shows what GDAL puts there, near enough to tell
# the view the goto asks for from the one before it. The screen holds still
# while a draw runs: a still map alone can be the view from before.
ontiles() {
  shot "$D/now.png"
  convert "$D/now.png" -crop "$box" +repage "$D/nowbox.png" || return 1
  local e
  e=$(compare -metric RMSE "$D/nowbox.png" "$D/gdal.png" null: 2>&1)
  e=${e#*(}
  awk -v e="${e%%)*}" 'BEGIN { exit !(e != "" && e + 0 < 0.05) }'
}
step start with the UK features on
start
waitfor menuup
step the UK basemap menu
# The Northern Ireland tiles row, enabled: black text.
ukmenu 295 283 200 12 60
step add the Northern Ireland tiles
n=$(drawn)
xdotool mousemove --window "$wid" 320 283; click 330 289
waitfor "[ \$(drawn) -gt $n ]"
step the view at 1:10,000 on the first tile centre
n=$(drawn)
printf 'command=goto\nx=300500\ny=400375\nscale=10000\n' > "$D/goto.script"
"$EXE" "$D/goto.script"
# The start hands the script over and ends; the running program goes there
# when it takes the script, and a draw may come before that one.
waitfor "[ \$(drawn) -gt $n ] && ontiles"
mapshot "$D/ni.png"
step close the program through its window, discarding the project
click 1268 10
waitfor 'dlg=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$wid" | head -1); [ -n "$dlg" ]'
# The exit question's second choice: discard the changes and exit.
clickin "$dlg" 174 81
waitfor '! kill -0 "$pid" 2>/dev/null'
wait "$pid" || true
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programUkLibraries/";
  fs::create_directories(keep);
  if (fs::exists(dir + "ni.png"))
    fs::copy_file(dir + "ni.png", keep + "ni.png", fs::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;

  kvtest::runTool({"convert", dir + "ni.png", "-crop", box, "+repage", dir + "ours.png"});
  EXPECT_LT(ukLibRmse(dir + "ours.png", dir + "gdal.png"), 0.02);

  // The settings file written at exit: the terrain key is gone, the rest kept.
  EXPECT_EQ(ukLibSetting(config + "settings.ini", "libraries", "terrain50"), "<none>");
  EXPECT_EQ(ukLibSetting(config + "settings.ini", "settings", "is uk"), "yes");
}

// The Project section's "Save extract of vector layers" over a ZoomStack
// layer writes the features of the view: the extract, made a GeoPackage by
// the program's headless road, holds per ZoomStack layer the rows that
// sqlite3 finds in that layer's spatial index inside the view's box.
TEST(ProgramUkLibraries, AnExtractOfTheViewHoldsTheZoomStackRowsInIt) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("sqlite3");
  const std::string dir = kvtest::freshDir("programuklibraries-extract");
  fs::create_directories(dir + "zs");
  std::string why;
  ASSERT_TRUE(zsfix::makeZoomStack(dir + "zs/", "id", "geom", false, why)) << why;
  const std::string gpkg = dir + "zs/zoomstack.gpkg";
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  ASSERT_TRUE(kvtest::writeFile(config + "settings.ini",
                                "[settings]\nis uk=yes\n[libraries]\nzoomstack=" + gpkg + "\n"));
  const std::string before = kvtest::readFile(gpkg);
  const std::string steps = R"SH(
export LC_ADDRESS=en_GB.UTF-8
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
step start with the UK features on
start
waitfor menuup
step add ZoomStack from the UK basemap menu
ukmenu 295 139 200 12 60
n=$(drawn)
xdotool mousemove --window "$wid" 320 139; click 330 145
waitfor "[ \$(drawn) -gt $n ]"
step the view at 1:50,000 on 400000, 500000
n=$(drawn)
printf 'command=goto\nx=400000\ny=500000\nscale=50000\n' > "$D/goto.script"
"$EXE" "$D/goto.script"
waitfor "[ \$(drawn) -gt $n ]"
step the save menu of the Project section
xdotool mousemove --window "$wid" 800 900
sideclick 100 42
# The "Save this project" row's menu, its "Save extract of vector layers".
hovermenu 250 94 290 215 120 12 40
xdotool mousemove --window "$wid" 340 215; click 353 221
waitfor "xdotool search --onlyvisible --name '^Select or name new \"dra\" file\$' >/dev/null"
name '^Select or name new "dra" file$' view
waitfor '[ -s "$D/work/view.dra" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string work = dir + "work/";
  ASSERT_TRUE(kvtest::writeFile(work + "convert.script",
                                "command=load live layer\nfilename=" + work +
                                    "view.dra\ncommand=save live layer\nfilename=" + work +
                                    "view.gpkg\n"));
  const kvprog::HeadlessResult h = kvprog::runHeadless(dir, work + "convert.script");
  ASSERT_EQ(h.exitCode, 0) << h.out;
  // The extract's objects by ZoomStack layer, as ogrinfo counts them.
  std::map<std::string, long> got;
  for (const char* table : {"Polygon_1", "Line_1", "Text_1"}) {
    const kvtest::ToolResult c = kvtest::runTool(
        {"ogrinfo", "-ro", "-q", "-sql",
         std::string("SELECT zq_id, COUNT(*) AS n FROM ") + table + " GROUP BY zq_id",
         work + "view.gpkg"});
    std::string layer;
    for (size_t at = 0; at < c.out.size();) {
      size_t eol = c.out.find('\n', at);
      if (eol == std::string::npos) eol = c.out.size();
      const std::string line = c.out.substr(at, eol - at);
      at = eol + 1;
      if (const size_t k = line.find("zq_id (String) = "); k != std::string::npos)
        layer = line.substr(k + 17);
      else if (const size_t n = line.find("n (Integer) = "); n != std::string::npos)
        got[layer] += std::atol(line.c_str() + n + 14);
    }
  }
  // The view: 1:50,000 around (400000, 500000), the map 990 by 1000 pixels
  // at 96 to the inch.
  const double mp = 50000 / (96 / 25.4 * 1000);
  const double x1 = 400000 - 495 * mp, x2 = 400000 + 495 * mp;
  const double y1 = 500000 - 500 * mp, y2 = 500000 + 500 * mp;
  const std::string where = "r.minx < " + std::to_string(x2) + " AND r.miny < " +
                            std::to_string(y2) + " AND r.maxx > " + std::to_string(x1) +
                            " AND r.maxy > " + std::to_string(y1);
  std::map<std::string, long> want;
  for (const char* l :
       {"land", "foreshore", "woodland", "greenspace", "surfacewater", "waterlines", "roads_local",
        "roads_regional", "roads_national", "local_buildings", "names"}) {
    const kvtest::ToolResult c = kvtest::runTool(
        {"sqlite3", gpkg,
         std::string("SELECT COUNT(*) FROM rtree_") + l + "_geom r WHERE " + where});
    // The woodland row is a multipolygon of three parts: three objects.
    const long n = std::atol(c.out.c_str()) * (std::string(l) == "woodland" ? 3 : 1);
    if (n > 0) want[l] = n;
  }
  // Every kind of ZoomStack feature the fixture has is in the view.
  EXPECT_GE(want.size(), 10u);
  EXPECT_EQ(got, want);
  // The user's GeoPackage is as it was.
  EXPECT_EQ(kvtest::readFile(gpkg), before);
}
