// The Ordnance Survey cartography in the program itself: `korvane5 --script`
// opens a project holding an OpenMap Local library layer, with the settings
// pointing the library at a folder of layer tiles, and saves the map as a
// PNG with its world file. GDAL reads the picture's place back, and the
// picture equals the one the cartography draws here for the same view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <sstream>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_files.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/imaging/image_codec.h"
#include "tests/app/program_session.h"
#include "terrain/r_terSet.h"
#include "tests/common/kvtest.h"
#include "tests/terrain/terrainFixtures.h"
#include "tests/uk/gml_fixture.h"
#include "uk/r_gml.h"
#include "uk/r_osDraw.h"
#include "uk/r_vecDir.h"

namespace fs = std::filesystem;
using namespace korvane;

namespace {

struct PodOb {
  int32_t type;
  uint32_t code;
  Txyvalues xy;
};

bool podTile(const std::string& file, const std::vector<PodOb>& obs) {
  TgobArray g;
  for (const PodOb& o : obs) {
    Tgob* ob = o.type == o_point ? g.getItem(g.addPoint(o.xy[0].x, o.xy[0].y))
                                 : g.getItem(g.add(o.type, o.xy));
    ob->dataid = o.code;
  }
  g.updateBounds();
  return SaveDraFile(g, file);
}

Txyvalues podBox(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
}

// A shapefile made by ogr2ogr from WKT rows with one text attribute.
bool podShapefile(const std::string& shp, const std::string& field,
                  const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string csv = "WKT," + field + "\n";
  for (const auto& [wkt, value] : rows) csv += "\"" + wkt + "\"," + value + "\n";
  if (!kvtest::writeFile(shp + ".csv", csv)) return false;
  return kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700", shp,
                          shp + ".csv", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",
                          "KEEP_GEOM_COLUMNS=NO"})
             .exitCode == 0;
}

// Pixels of a colour in a picture.
long podCount(const std::string& png, const std::string& colour) {
  const kvtest::ToolResult r = kvtest::runTool(
      {"convert", png, "-fill", "black", "+opaque", colour, "-fill", "white", "-opaque", colour,
       "-colorspace", "Gray", "-format", "%[fx:round(mean*w*h)]", "info:"});
  return std::atol(r.out.c_str());
}

// A key of the [Map] section of a project file.
double podMapKey(const std::string& geo, const std::string& key) {
  const kvtest::ToolResult r = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=False)\n"
       "c.read(sys.argv[1])\nprint(c.get('Map',sys.argv[2],fallback='nan'))",
       geo, key});
  return std::atof(r.out.c_str());
}

// The tiles of the OpenMap Local fixture.
bool podOpenMap(const std::string& om) {
  return podTile(om + "NT25_Road.dra", {{o_line, 15710, {{800, 1000}, {1200, 1000}}},
                                        {o_line, 15750, {{1000, 850}, {1000, 1150}}}}) &&
         podTile(om + "NT25_Woodland.dra", {{o_polyGon, 15999, podBox(820, 860, 950, 980)},
                                            {o_polyGon, 15500, podBox(1050, 860, 1180, 980)}}) &&
         podTile(om + "NT25_Building.dra", {{o_polyGon, 15014, podBox(820, 1050, 900, 1120)},
                                            {o_point, 15104, {{1150, 1100}}}});
}

// The shell helpers of these sessions: the count of finished map draws and
// a switch of the first layer's Options page (its check box at X Y, X 319
// unless given) ticked or unticked, the map refreshed and the editor closed,
// the map kept in FILE once its draws are over (mapshot).
const char* const kPodShell = R"SH(
export LC_ADDRESS=en_GB.UTF-8
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
# The UK basemap menu's OpenMap Local row, once open: clicked, and its map
# drawn.
addopenmap() {
  local n; n=$(drawn)
  xdotool mousemove --window "$wid" 320 157; click 330 163
  waitfor "[ \$(drawn) -gt $n ]"
}
square() { "$SHOT" "$wid" | convert - -crop 12x12+$1+$2 +repage rgb:- | md5sum; }
redat() { "$SHOT" "$wid" | convert - -crop 8x8+$1+$2 +repage txt:- | grep -ci '#FF0000' || true; }
tick() {
  local x=${3:-319}
  click 150 146
  waitfor '[ "$(darkin 300 140 100 12)" -gt 10 ]'
  click 367 176
  waitfor "[ \"\$(darkin $((x + 11)) $(($2 - 6)) 120 12)\" -gt 10 ]"
  local before; before=$(square $((x - 6)) $(($2 - 6)))
  click $x $2
  waitfor "[ \"\$(square $((x - 6)) $(($2 - 6)))\" != '$before' ]"
  local n; n=$(drawn)
  click 860 150
  waitfor "[ \$(drawn) -gt $n ]"
  click 917 148
  waitfor '[ "$(darkin 300 140 100 12)" -lt 3 ]'
  mapshot "$1"
}
)SH";

// A view of w x h pixels at 96 dpi over a white bitmap.
struct PodView {
  Tbm24 bm;
  Tview v;
  PodView(int32_t w, int32_t h, double cx, double cy, double scale) {
    bm.setsize(w, h);
    bm.fillWhite();
    v.box = TRect{0, 0, w, h};
    v.setppmm(96 / 25.4);
    v.setscale(scale);
    v.centrex = cx;
    v.centrey = cy;
    v.canvas = bm.canvas();
    v.setbm24(&bm);
  }
};

// The cartography with the program's own point symbols, as the program
// finds them beside itself.
std::unique_ptr<TosDraw> podCartography() {
  const std::string keepResources = osFiles().resourcedir;
  osFiles().resourcedir = std::string(KORVANE_SOURCE_DIR) + "/resources/";
  auto d = std::make_unique<TosDraw>();
  osFiles().resourcedir = keepResources;
  return d;
}

// OpenMap Local drawn here by the cartography into w x h pixels at 96 dpi.
bool podDraw(const std::string& om, int32_t w, int32_t h, double cx, double cy, double scale,
             const std::string& png, const std::string& forest = "",
             const std::string& roads = "") {
  TvecDir vd(om, file_dra, false);
  TosDraw::initOpenMap(vd);
  Tbm24 bm;
  bm.setsize(w, h);
  bm.fillWhite();
  Tview v;
  v.box = TRect{0, 0, w, h};
  v.setppmm(96 / 25.4);
  v.setscale(scale);
  v.centrex = cx;
  v.centrey = cy;
  v.canvas = bm.canvas();
  v.setbm24(&bm);
  // The program's own point symbols, as the program finds them beside itself.
  const std::string keepResources = osFiles().resourcedir;
  osFiles().resourcedir = std::string(KORVANE_SOURCE_DIR) + "/resources/";
  TosDraw draw;
  osFiles().resourcedir = keepResources;
  draw.withNFI = !forest.empty();
  draw.withNFIroads = !roads.empty();
  draw.setForestry(forest);
  draw.setForestRoad(roads);
  draw.DrawOpenMap2(v, vd, nullptr);
  return writePng(png, *bm.bitmap());
}

// The 800 x 600 view of 5 m pixels over the hill, and its scale at 96 dpi
// as the project and the script write it.
constexpr double kPodTerX = 410000, kPodTerY = 110000, kPodTerScale = 18897.6378;

// Tiles of each product over the hill: land fills, water (drawn again over
// the shading) and lines. Boxes in ground metres.
const double kPodLand[4] = {408400, 110400, 409400, 111200};
const double kPodWater[4] = {410500, 110500, 411500, 111200};

bool podTerrainTiles(const std::string& om, const std::string& mm, const std::string& vml) {
  const Txyvalues land = podBox(kPodLand[0], kPodLand[1], kPodLand[2], kPodLand[3]);
  const Txyvalues water = podBox(kPodWater[0], kPodWater[1], kPodWater[2], kPodWater[3]);
  const Txyvalues road = {{408000, 109000}, {412000, 109000}};
  return podTile(om + "SU01_Woodland.dra", {{o_polyGon, 15500, land}}) &&
         podTile(om + "SU01_SurfaceWater_Area.dra", {{o_polyGon, 15609, water}}) &&
         podTile(om + "SU01_Road.dra", {{o_line, 15710, road}}) &&
         podTile(mm + "SU01.dra",
                 {{o_polyGon, 5, land}, {o_polyGon, 10, water}, {o_line, 47, road}}) &&
         podTile(vml + "SU01.dra",
                 {{o_polyGon, 15500, land}, {o_polyGon, 15609, water}, {o_line, 15010, road}});
}

// The libraries of the shading sessions below `dir`: a hill 20 km wide whose
// top stands near (410300, 109700), cut into four terrain files SU00 to SU11
// in ter/ and the same again in niter/, and the products' tiles in om/, mm/
// and vml/ (work/ made too). False with the cause in `why`.
bool podTerrainLibraries(const std::string& dir, std::string& why) {
  for (const char* d : {"ter/", "niter/", "om/", "mm/", "vml/", "work/"})
    fs::create_directories(dir + d);
  const std::string raster = dir + "hill.tif";
  if (!kvterrain::makeRaster(raster, 399975, 119975, 400, 400, 50,
                             "200 + 0.002 * (X - 400000) + 605 * exp(-((X - 410300) ** 2 + "
                             "(Y - 109700) ** 2) / (2 * 1500.0 ** 2))",
                             why) ||
      !kvterrain::writeTerQuarters(raster, dir + "ter/", why))
    return false;
  for (const auto& f : fs::directory_iterator(dir + "ter/"))
    fs::copy_file(f.path(), dir + "niter/" + f.path().filename().string());
  why = "cannot write the products' tiles";
  return podTerrainTiles(dir + "om/", dir + "mm/", dir + "vml/");
}

// The cartography as a layer with terrain sets it up: the terrain set of
// `ter`, shading (or not) at full intensity and 10 m contours.
struct PodTerrainDraw {
  std::unique_ptr<TosDraw> d = podCartography();
  TterSet set;
  PodTerrainDraw(const std::string& ter, bool shading, bool justTerrain) : set(ter, "ter") {
    d->osTer = &set;
    d->withShading = shading;
    d->withContours = true;
    d->shadeIntensity = 100;
    d->contourSpacing = 10;
    d->justTerrain = justTerrain;
  }
};

// A project of one library layer with shading and 10 m contours over the
// hill's view; `terrain` adds the vector products' "with terrain".
std::string podTerrainProject(const std::string& library, bool terrain) {
  return "[Project]\ntitle=T\n[Map]\ncentre x=" + std::to_string(kPodTerX) +
         "\ncentre y=" + std::to_string(kPodTerY) +
         "\nscale=18897.6378\nlayers=1\n[Map-layer 1]\nname=" + library + "\nlibrary=" + library +
         "\n" + (terrain ? "with terrain=yes\n" : "") +
         "with shade=yes\nshade=100\nwith contours=yes\ncontours=10\n";
}

// The pixels of a picture inside a ground box (inset by `inset` pixels) of
// the hill's view, as the view places them.
struct PodPicture {
  std::vector<uint8_t> rgb;
  bool load(const std::string& png) {
    const kvtest::ToolResult r = kvtest::runTool({"convert", png, "-depth", "8", "rgb:-"});
    rgb.assign(r.out.begin(), r.out.end());
    return r.exitCode == 0 && rgb.size() == 800u * 600 * 3;
  }
  // Pixels inside the box for which `test` (r, g, b) holds, and all pixels.
  std::pair<long, long> count(const double* box, int inset,
                              const std::function<bool(int, int, int)>& test) const {
    const double mp = 5;
    const int c1 = int(std::lround(400 + (box[0] - kPodTerX) / mp)) + inset;
    const int c2 = int(std::lround(400 + (box[2] - kPodTerX) / mp)) - inset;
    const int r1 = int(std::lround(300 - (box[3] - kPodTerY) / mp)) + inset;
    const int r2 = int(std::lround(300 - (box[1] - kPodTerY) / mp)) - inset;
    long n = 0, all = 0;
    for (int r = std::max(r1, 0); r < std::min(r2, 600); ++r)
      for (int c = std::max(c1, 0); c < std::min(c2, 800); ++c, ++all) {
        const uint8_t* p = &rgb[(size_t(r) * 800 + c) * 3];
        n += test(p[0], p[1], p[2]);
      }
    return {n, all};
  }
};

} // namespace

// The running program: the Passive layers section's "Add a UK basemap
// library layer" adds OpenMap Local, whose map area is the picture the
// cartography draws for the view the saved project holds; on the layer's
// Options page "show National Forest Inventory" puts the forestry polygons
// in place of the 15999 areas, and "show forestry roads" adds the roads.
TEST(ProgramOsDraw, TheOpenMapLayerAddedInTheWindowIsDrawnByTheCartography) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programosdraw-window");
  const std::string om = dir + "om/";
  fs::create_directories(om);
  ASSERT_TRUE(podOpenMap(om));
  const std::string forest = dir + "forest.shp", roads = dir + "roads.shp";
  ASSERT_TRUE(podShapefile(forest, "IFT_IOA",
                           {{"POLYGON ((830 870,940 870,940 970,830 970,830 870))", "Conifer"}}));
  ASSERT_TRUE(podShapefile(roads, "NAME", {{"LINESTRING (800 1130,1200 1130)", "track"}}));
  const std::string steps =
      "cfg=\"$HOME/Documents/Korvane/configuration/korvane5\"\nmkdir -p \"$cfg\"\n"
      "printf '[settings]\\nis uk=yes\\n[libraries]\\nopen map=" +
      om + "\\nforestry=" + forest + "\\nforest roads=" + roads + "\\n' > \"$cfg/settings.ini\"\n" +
      kPodShell + R"SH(
step start with the UK features on
start
waitfor menuup
step the UK basemap menu
# the submenu is up once its Open Map row, enabled here, is drawn
ukmenu 300 157 200 14 20
mapshot "$D/menu.png"
step add OpenMap Local
addopenmap
mapshot "$D/map.png"
step show National Forest Inventory
tick "$D/map2.png" 226
step show forestry roads
tick "$D/map3.png" 250
step save the project
saveproject om
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programOsDraw/";
  fs::create_directories(keep);
  for (const char* f : {"menu.png", "map.png", "map2.png", "map3.png"})
    if (fs::exists(dir + f)) fs::copy_file(dir + f, keep + f, fs::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string geo = dir + "work/om.geo";
  const double cx = podMapKey(geo, "centre x"), cy = podMapKey(geo, "centre y"),
               scale = podMapKey(geo, "scale");
  ASSERT_TRUE(std::isfinite(cx) && std::isfinite(cy) && scale > 0) << geo;
  // The map area of the window, 990 x 999 pixels from (290, 22), against
  // the cartography's picture of the same view with the same switches.
  const struct {
    const char* grab;
    bool nfi, roads;
  } cases[] = {{"map.png", false, false}, {"map2.png", true, false}, {"map3.png", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grab);
    const std::string area = dir + "area-" + c.grab, here = dir + "here-" + c.grab;
    kvtest::runTool({"convert", dir + c.grab, "-crop", "990x999+290+22", "+repage", area});
    ASSERT_TRUE(
        podDraw(om, 990, 999, cx, cy, scale, here, c.nfi ? forest : "", c.roads ? roads : ""));
    fs::copy_file(here, keep + std::string("here-") + c.grab, fs::copy_options::overwrite_existing);
    EXPECT_EQ(kvtest::differingPixels(area, here), 0);
    // Forestry polygons in place of the 15999 areas; the forest road's green centre.
    EXPECT_EQ(podCount(area, "rgb(199,221,195)") > 0, c.nfi);
    EXPECT_EQ(podCount(area, "rgb(200,255,160)") > 0, !c.nfi);
    EXPECT_EQ(podCount(area, "rgb(60,180,60)") > 0, c.roads);
  }
}

// OpenMap Local roads as the product's files carry them, with their own
// codes and a classification beside each: the fixture's GML converted as the
// library's import converts it, then drawn by the running program. Its
// A road is drawn in its class's pink over a dark casing at the class's
// width, as the cartography draws the same view.
TEST(ProgramOsDraw, TheWindowDrawsOpenMapRoadsByTheirClassification) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programosdraw-roads");
  const std::string om = dir + "om/";
  fs::create_directories(om);
  ASSERT_TRUE(kvtest::writeFile(dir + "om.gml", kvgml::openMapGml));
  {
    TOpenMap reader;
    ASSERT_TRUE(reader.setName(dir + "om.gml"));
    ASSERT_TRUE(reader.saveAs(om + "TQ00_Road.dra"));
  }
  const std::string steps =
      "cfg=\"$HOME/Documents/Korvane/configuration/korvane5\"\nmkdir -p \"$cfg\"\n"
      "printf '[settings]\\nis uk=yes\\n[libraries]\\nopen map=" +
      om + "\\n' > \"$cfg/settings.ini\"\n" + kPodShell + R"SH(
step start with the UK features on
start
waitfor menuup
ukmenu 300 157 200 14 20
step add OpenMap Local
addopenmap
mapshot "$D/roads.png"
step save the project
saveproject om
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programOsDraw/";
  fs::create_directories(keep);
  if (fs::exists(dir + "roads.png"))
    fs::copy_file(dir + "roads.png", keep + "roads.png", fs::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string geo = dir + "work/om.geo";
  const double cx = podMapKey(geo, "centre x"), cy = podMapKey(geo, "centre y"),
               scale = podMapKey(geo, "scale");
  ASSERT_TRUE(std::isfinite(cx) && std::isfinite(cy) && scale > 0) << geo;
  const std::string area = dir + "area-roads.png", here = dir + "here-roads.png";
  kvtest::runTool({"convert", dir + "roads.png", "-crop", "990x999+290+22", "+repage", area});
  ASSERT_TRUE(podDraw(om, 990, 999, cx, cy, scale, here));
  EXPECT_EQ(kvtest::differingPixels(area, here), 0);
  // The A road's 50 m from 2000 to 2050 along y = 2050: a pink infill over
  // the dark casing, each as wide as the class's 15 m at 80 % gives at the
  // view's metres a pixel (casing at least 0.6 mm).
  const double mPerPx = scale * 25.4 / 96 / 1000;
  const int px = int(std::lround(990 / 2.0 + (2025 - cx) / mPerPx)),
            py = int(std::lround(999 / 2.0 - (2050 - cy) / mPerPx));
  const int full = std::max(int(std::lround(12 / mPerPx)), int(std::lround(0.6 * 96 / 25.4)));
  const kvtest::ToolResult column =
      kvtest::runTool({"convert", area, "-crop",
                       "1x300+" + std::to_string(px) + "+" + std::to_string(py - 150), "txt:-"});
  long pink = 0, dark = 0;
  std::istringstream in(column.out);
  for (std::string line; std::getline(in, line);) {
    int x = 0, y = 0, red = 0, green = 0, blue = 0;
    if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &red, &green, &blue) != 5) continue;
    if (red == 255 && green == 135 && blue == 138) ++pink;
    if (red < 60 && green < 60 && blue < 60) ++dark;
  }
  // The infill loses at most 4 pixels to the casing.
  EXPECT_GE(pink, full - 6) << column.out;
  EXPECT_GE(pink + dark, full - 2) << column.out;
  EXPECT_GE(dark, 2) << column.out;
}

// The Land Registry layer in the running program: added from the library
// menu it draws the polygons of the library's folder, its Options page's
// "show Land Registry IDs" adds their labels, and after the settings point
// the library at a second folder the reopened project shows that folder's
// polygons instead.
TEST(ProgramOsDraw, TheLandRegistryLayerShowsItsIdsAndFollowsItsFolder) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programosdraw-lr");
  const std::string a = dir + "lrA/", b = dir + "lrB/";
  fs::create_directories(a);
  fs::create_directories(b);
  auto lrTile = [](const std::string& file, double x1, double y1, double x2, double y2,
                   const char* id) {
    TgobArray g;
    Tgob* ob = g.getItem(g.add(o_polyGon, podBox(x1, y1, x2, y2)));
    ob->fcaption = id;
    g.updateBounds();
    return SaveDraFile(g, file);
  };
  ASSERT_TRUE(lrTile(a + "a.dra", 400000, 300000, 400300, 300300, "4711"));
  ASSERT_TRUE(lrTile(b + "b.dra", 400400, 300000, 400700, 300300, "42"));
  auto settings = [](const std::string& lr) {
    return "printf '[settings]\\nis uk=yes\\n[libraries]\\nland registry=" + lr +
           "\\n' > \"$cfg/settings.ini\"\n";
  };
  const std::string steps =
      "cfg=\"$HOME/Documents/Korvane/configuration/korvane5\"\nmkdir -p \"$cfg\"\n" + settings(a) +
      kPodShell + R"SH(
step start with the UK features on
start
waitfor menuup
step the UK basemap menu
ukmenu 300 247 200 14 20
step add Land Registry
n=$(drawn)
xdotool mousemove --window "$wid" 320 247; click 330 253
waitfor "[ \$(drawn) -gt $n ]"
step the view at 1:10,000 between the parcels of the two folders
n=$(drawn)
printf 'command=goto\nx=400350\ny=300150\nscale=10000\n' > "$D/goto.script"
"$EXE" "$D/goto.script"
waitfor "[ \$(drawn) -gt $n ]"
# the first folder's outline where the go-to puts it (a draw of the framed
# extent that the new layer asked for can come after the go-to's count)
waitfor "[ \$(redat 649 518) -gt 0 ]"
mapshot "$D/lr1.png"
step show Land Registry IDs
tick "$D/lr2.png" 202
step save the project
saveproject lr
quit
step the library moved to a second folder
)SH" + settings(b) +
      R"SH(
start
waitfor menuup
openproject 1
openeddrawn
mapshot "$D/lr3.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programOsDraw/";
  fs::create_directories(keep);
  for (const char* f : {"lr1.png", "lr2.png", "lr3.png"})
    if (fs::exists(dir + f)) fs::copy_file(dir + f, keep + f, fs::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string geo = dir + "work/lr.geo";
  const double cx = podMapKey(geo, "centre x"), cy = podMapKey(geo, "centre y"),
               scale = podMapKey(geo, "scale");
  ASSERT_TRUE(std::isfinite(cx) && std::isfinite(cy) && scale > 0) << geo;
  const double mp = scale / (96 / 25.4 * 1000);
  // Pixels of a colour in the window's box around a ground point.
  auto near = [&](const std::string& grab, double x, double y, int half, const char* colour) {
    const int px = int(std::lround(290 + 495 + (x - cx) / mp)) - half;
    const int py = int(std::lround(22 + 499.5 - (y - cy) / mp)) - half;
    const std::string cut = dir + "cut.png";
    kvtest::runTool({"convert", dir + grab, "-crop",
                     std::to_string(2 * half) + "x" + std::to_string(2 * half) + "+" +
                         std::to_string(px) + "+" + std::to_string(py),
                     "+repage", cut});
    return podCount(cut, colour);
  };
  // The red outline of the first folder's polygon, its id only when asked.
  EXPECT_GT(near("lr1.png", 400000, 300150, 4, "rgb(255,0,0)"), 0);
  EXPECT_EQ(near("lr1.png", 400150, 300150, 12, "rgb(128,0,0)"), 0);
  EXPECT_GT(near("lr2.png", 400150, 300150, 12, "rgb(128,0,0)"), 0);
  // Moved: the second folder's polygon, none of the first's.
  EXPECT_GT(near("lr3.png", 400700, 300150, 4, "rgb(255,0,0)"), 0);
  EXPECT_EQ(near("lr3.png", 400000, 300150, 4, "rgb(255,0,0)"), 0);
}

// MasterMap, VectorMap Local (drawings converted from GML) and water bodies,
// each added in turn from the library menu of the running program: the map
// area is the picture the cartography draws for the view the project holds.
TEST(ProgramOsDraw, EachProductAddedInTheWindowIsTheCartographysPicture) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  KV_NEED_TOOL("python3");
  const std::string root = kvtest::freshDir("programosdraw-products");
  const std::string mm = root + "mm/", vml = root + "vml/", water = root + "water/";
  for (const std::string& d : {mm, vml, water, root + "gml/"}) fs::create_directories(d);
  auto ring = [](double x1, double y1, double x2, double y2, const char* sep, const char* pt) {
    auto p = [&](double x, double y) {
      return std::to_string(int(x)) + pt + std::to_string(int(y)) + sep;
    };
    return p(x1, y1) + p(x2, y1) + p(x2, y2) + p(x1, y2) + p(x1, y1);
  };
  // MasterMap: a building, foreshore and a dashed path edge.
  std::string m = "<?xml version=\"1.0\"?>\n<osgb:FeatureCollection "
                  "xmlns:osgb=\"http://www.ordnancesurvey.co.uk/xml/namespaces/osgb\" "
                  "xmlns:gml=\"http://www.opengis.net/gml\" fid=\"t\">\n";
  const char* areas[][4] = {{"Building", "", "Manmade", "451000"},
                            {"Tidal Water", "Foreshore", "Natural", "451300"}};
  for (const auto& a : areas) {
    const double x = std::atof(a[3]);
    m += std::string("<osgb:topographicMember><osgb:TopographicArea fid=\"a") + a[3] +
         "\"><osgb:featureCode>1</osgb:featureCode><osgb:theme>Land</osgb:theme>"
         "<osgb:descriptiveGroup>" +
         a[0] + "</osgb:descriptiveGroup>" +
         (*a[1] ? std::string("<osgb:descriptiveTerm>") + a[1] + "</osgb:descriptiveTerm>" : "") +
         "<osgb:make>" + a[2] +
         "</osgb:make><osgb:polygon><gml:Polygon><gml:outerBoundaryIs>"
         "<gml:LinearRing><gml:coordinates>" +
         ring(x, 201000, x + 200, 201200, " ", ",") +
         "</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs></gml:Polygon>"
         "</osgb:polygon></osgb:TopographicArea></osgb:topographicMember>\n";
  }
  m += "<osgb:topographicMember><osgb:TopographicLine fid=\"l\"><osgb:featureCode>1"
       "</osgb:featureCode><osgb:theme>Roads Tracks And Paths</osgb:theme><osgb:descriptiveGroup>"
       "Path</osgb:descriptiveGroup><osgb:make>Manmade</osgb:make><osgb:polyline><gml:LineString>"
       "<gml:coordinates>451000,201300 451500,201300</gml:coordinates></gml:LineString>"
       "</osgb:polyline></osgb:TopographicLine></osgb:topographicMember>\n"
       "</osgb:FeatureCollection>\n";
  ASSERT_TRUE(kvtest::writeFile(root + "gml/mm.gml", m));
  TMasterMap mr;
  ASSERT_TRUE(mr.convert(root + "gml/mm.gml", mm + "SU50.dra")) << mr.err();
  // VectorMap Local: woodland and a minor road, converted from GML.
  const std::string v =
      "<?xml version=\"1.0\"?>\n<os:FeatureCollection xmlns:os=\"http://namespaces.os.uk/"
      "product/1.0\" xmlns:local=\"http://namespaces.os.uk/product/1.0/local/vml\" "
      "xmlns:gml=\"http://www.opengis.net/gml/3.2\"><os:featureMember><local:Area>"
      "<local:featureCode>15500</local:featureCode><local:polygon><gml:Polygon><gml:exterior>"
      "<gml:LinearRing><gml:posList srsDimension=\"2\">" +
      ring(420000, 300000, 420400, 300300, " ", " ") +
      "</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></local:polygon></local:Area>"
      "</os:featureMember><os:featureMember><local:RoadCLine><local:featureCode>15750"
      "</local:featureCode><local:polyline><gml:LineString><gml:posList srsDimension=\"2\">"
      "420000 300400 420600 300400</gml:posList></gml:LineString></local:polyline>"
      "<local:drawLevel>0</local:drawLevel></local:RoadCLine></os:featureMember>"
      "</os:FeatureCollection>\n";
  ASSERT_TRUE(kvtest::writeFile(root + "gml/vml.gml", v));
  TVectorMapLocal vr;
  ASSERT_TRUE(vr.convert(root + "gml/vml.gml", vml + "SK20.dra")) << vr.err();
  // Water bodies: one lake.
  ASSERT_TRUE(podTile(water + "w.dra", {{o_polyGon, 1, podBox(350000, 250000, 350500, 250300)}}));

  const struct Product {
    const char* name;
    int rowY;
    std::string libraries;
    std::function<void(TosDraw&, Tview&)> draw;
  } products[] = {
      {"mastermap", 199, "mastermap=" + mm,
       [&](TosDraw& d, Tview& w) {
         TvecDir vd(mm, file_dra, false);
         d.DrawMasterMap(w, vd);
       }},
      {"vectormap", 181, "vector map local=" + vml,
       [&](TosDraw& d, Tview& w) {
         TvecDir vd(vml, file_dra, false);
         d.DrawVectorLocal(w, vd);
       }},
      {"water", 235, "water bodies=" + water,
       [&](TosDraw& d, Tview& w) {
         TvecDir vd(water, file_dra, false);
         d.DrawWater(w, vd);
       }},
  };
  for (const Product& p : products) {
    SCOPED_TRACE(p.name);
    const std::string dir = kvtest::freshDir(std::string("programosdraw-") + p.name);
    const std::string steps =
        "cfg=\"$HOME/Documents/Korvane/configuration/korvane5\"\nmkdir -p \"$cfg\"\n"
        "printf '[settings]\\nis uk=yes\\nvectormap local as gml=yes\\n[libraries]\\n" +
        p.libraries + "\\n' > \"$cfg/settings.ini\"\n" + kPodShell + R"SH(
start
waitfor menuup
)SH" + "ukmenu 300 " +
        std::to_string(p.rowY - 6) + " 200 14 20\nn=$(drawn)\n" +
        "xdotool mousemove --window \"$wid\" 320 " + std::to_string(p.rowY - 6) + "; click 330 " +
        std::to_string(p.rowY) + "\n" + R"SH(
waitfor "[ \$(drawn) -gt $n ]"
mapshot "$D/map.png"
savemenu
entry 330 113
waitfor "xdotool search --onlyvisible --name '^Select or name new \"geo\" file\$' >/dev/null"
name '^Select or name new "geo" file$' p
waitfor '[ -f "$D/work/p.geo" ]'
quit
)SH";
    const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
    const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programOsDraw/";
    fs::create_directories(keep);
    if (fs::exists(dir + "map.png"))
      fs::copy_file(dir + "map.png", keep + std::string(p.name) + ".png",
                    fs::copy_options::overwrite_existing);
    ASSERT_TRUE(r.ok) << r.report;
    const std::string geo = dir + "work/p.geo";
    const double cx = podMapKey(geo, "centre x"), cy = podMapKey(geo, "centre y"),
                 scale = podMapKey(geo, "scale");
    ASSERT_TRUE(std::isfinite(cx) && std::isfinite(cy) && scale > 0) << geo;
    const std::string area = dir + "area.png", here = dir + "here.png";
    kvtest::runTool({"convert", dir + "map.png", "-crop", "990x999+290+22", "+repage", area});
    PodView w(990, 999, cx, cy, scale);
    std::unique_ptr<TosDraw> d = podCartography();
    p.draw(*d, w.v);
    ASSERT_TRUE(writePng(here, *w.bm.bitmap()));
    fs::copy_file(here, keep + std::string(p.name) + "_here.png",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(kvtest::differingPixels(area, here), 0);
    EXPECT_GT(podCount(area, "white"), 0);
    EXPECT_LT(podCount(area, "white"), 990 * 999); // something is drawn
  }
}

TEST(ProgramOsDraw, AScriptSavesTheOpenMapProjectAsTheCartographyDrawsIt) {
  KV_NEED_TOOL("gdalinfo");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("programosdraw");
  const std::string om = dir + "om/", work = dir + "work/";
  const std::string cfg = dir + "home/Documents/Korvane/configuration/korvane5/";
  for (const std::string& d : {om, work, cfg}) fs::create_directories(d);
  ASSERT_TRUE(podTile(om + "NT25_Road.dra", {{o_line, 15710, {{800, 1000}, {1200, 1000}}},
                                             {o_line, 15750, {{1000, 850}, {1000, 1150}}}}));
  ASSERT_TRUE(
      podTile(om + "NT25_Woodland.dra", {{o_polyGon, 15999, podBox(820, 860, 950, 980)},
                                         {o_polyGon, 15500, podBox(1050, 860, 1180, 980)}}));
  ASSERT_TRUE(podTile(om + "NT25_Building.dra", {{o_polyGon, 15014, podBox(820, 1050, 900, 1120)},
                                                 {o_point, 15104, {{1150, 1100}}}}));
  ASSERT_TRUE(kvtest::writeFile(cfg + "settings.ini",
                                "[settings]\nis uk=yes\n[libraries]\nopen map=" + om + "\n"));
  ASSERT_TRUE(kvtest::writeFile(work + "om.geo",
                                "[Project]\ntitle=OM\n[Map]\ncentre x=1000\ncentre y=1000\n"
                                "scale=5000\nlayers=1\n[Map-layer 1]\nname=OpenMap Local\n"
                                "library=Open Map\n"));
  const std::string png = work + "om.png";
  ASSERT_TRUE(kvtest::writeFile(work + "run.script",
                                "command=load project\nfilename=" + work +
                                    "om.geo\ncommand=save screen\nfilename=" + png +
                                    "\nwidth=800\nheight=600\nx=1000\ny=1000\nscale=5000\n"
                                    "dpi=96\n"));
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, work + "run.script");
  ASSERT_EQ(r.exitCode, 0) << r.out;

  // GDAL reads the view's origin and pixel size from the world file.
  const double mp = 5000 / (96 / 25.4 * 1000);
  const kvtest::ToolResult info = kvtest::runTool({"gdalinfo", png});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  double ox = 0, oy = 0, px = 0, py = 0;
  const size_t o = info.out.find("Origin = ("), p = info.out.find("Pixel Size = (");
  ASSERT_NE(o, std::string::npos) << info.out;
  ASSERT_NE(p, std::string::npos) << info.out;
  ASSERT_EQ(std::sscanf(info.out.c_str() + o, "Origin = (%lf,%lf)", &ox, &oy), 2);
  ASSERT_EQ(std::sscanf(info.out.c_str() + p, "Pixel Size = (%lf,%lf)", &px, &py), 2);
  EXPECT_NEAR(ox, 1000 - 400 * mp, 1e-6);
  EXPECT_NEAR(oy, 1000 + 300 * mp, 1e-6);
  EXPECT_NEAR(px, mp, 1e-6);
  EXPECT_NEAR(py, -mp, 1e-6);

  // The same view drawn here by the cartography.
  TvecDir vd(om, file_dra, false);
  TosDraw::initOpenMap(vd);
  Tbm24 bm;
  bm.setsize(800, 600);
  bm.fillWhite();
  Tview v;
  v.box = TRect{0, 0, 800, 600};
  v.setppmm(96 / 25.4);
  v.setscale(5000);
  v.centrex = 1000;
  v.centrey = 1000;
  v.canvas = bm.canvas();
  v.setbm24(&bm);
  // The program's own point symbols, as the program finds them beside itself.
  const std::string keepResources = osFiles().resourcedir;
  osFiles().resourcedir = std::string(KORVANE_SOURCE_DIR) + "/resources/";
  TosDraw draw;
  osFiles().resourcedir = keepResources;
  draw.DrawOpenMap2(v, vd, nullptr);
  const std::string here = work + "here.png";
  ASSERT_TRUE(writePng(here, *bm.bitmap()));
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programOsDraw/";
  fs::create_directories(keep);
  for (const std::string& f : {png, here})
    fs::copy_file(f, keep + fs::path(f).filename().string(), fs::copy_options::overwrite_existing);
  EXPECT_EQ(kvtest::differingPixels(png, here), 0);
  EXPECT_TRUE(kvtest::matchesReference(png, "tests/app/ref/os_openmap_script.png", 0, 0));
}

// Hill shading and raster contours in the program itself: `korvane5
// --script` saves projects whose OpenMap Local, MasterMap and VectorMap Local
// layers ask for terrain, and the Terrain 50 and Northern Ireland terrain
// layers alone. Each picture is the one the cartography draws here with the
// same terrain set, and its stored golden; the land under the shading is
// darkened, the water is drawn again over shading and contours, and the
// contours (dark red at 35 %) are drawn except for VectorMap Local.
TEST(ProgramOsDraw, TerrainShadesAndContoursUnderEachProductWithItsWaterOnTop) {
  KV_NEED_TOOL("gdal_create");
  KV_NEED_TOOL("gdal_calc.py");
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("programosdraw-terrain");
  const std::string ter = dir + "ter/", niter = dir + "niter/", om = dir + "om/", mm = dir + "mm/",
                    vml = dir + "vml/", work = dir + "work/";
  const std::string cfg = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(cfg);
  std::string why;
  ASSERT_TRUE(podTerrainLibraries(dir, why)) << why;
  ASSERT_TRUE(kvtest::writeFile(cfg + "settings.ini",
                                "[settings]\nis uk=yes\nvectormap local as gml=yes\n"
                                "[libraries]\nopen map=" +
                                    om + "\nmastermap=" + mm + "\nvector map local=" + vml +
                                    "\nterrain50=" + ter + "\nnorthern ireland terrain50=" + niter +
                                    "\n"));
  const struct {
    const char* name;
    const char* library;
    bool vector;   // an Ordnance Survey product with "with terrain"
    bool contours; // raster contours are drawn
    std::function<void(TosDraw&, Tview&)> draw;
  } cases[] = {
      {"openmap", "Open Map", true, true,
       [&](TosDraw& d, Tview& v) {
         TvecDir vd(om, file_dra, false);
         TosDraw::initOpenMap(vd);
         d.DrawOpenMap2(v, vd, nullptr);
       }},
      {"mastermap", "MasterMap", true, true,
       [&](TosDraw& d, Tview& v) {
         TvecDir vd(mm, file_dra, false);
         d.DrawMasterMap(v, vd);
       }},
      {"vectormap", "Vector Map Local", true, false,
       [&](TosDraw& d, Tview& v) {
         TvecDir vd(vml, file_dra, false);
         d.DrawVectorLocal(v, vd);
       }},
      {"terrain50", "Terrain 50", false, true,
       [&](TosDraw& d, Tview& v) { d.DrawTerrain(v, d.osTer); }},
      {"niterrain", "Northern Ireland terrain 50", false, true,
       [&](TosDraw& d, Tview& v) { d.DrawTerrain(v, d.osTer); }},
  };
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programOsDraw/";
  fs::create_directories(keep);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png = work + c.name + ".png", here = work + c.name + "_here.png";
    ASSERT_TRUE(kvtest::writeFile(work + c.name + ".geo", podTerrainProject(c.library, c.vector)));
    ASSERT_TRUE(kvtest::writeFile(
        work + c.name + ".script",
        "command=load project\nfilename=" + work + c.name + ".geo\ncommand=save screen\nfilename=" +
            png + "\nwidth=800\nheight=600\nx=" + std::to_string(kPodTerX) +
            "\ny=" + std::to_string(kPodTerY) + "\nscale=18897.6378\ndpi=96\n"));
    const kvprog::HeadlessResult r = kvprog::runHeadless(dir, work + c.name + ".script");
    ASSERT_EQ(r.exitCode, 0) << r.out;

    PodView w(800, 600, kPodTerX, kPodTerY, kPodTerScale);
    PodTerrainDraw t(std::string(c.name) == "niterrain" ? niter : ter, true, !c.vector);
    c.draw(*t.d, w.v);
    ASSERT_TRUE(writePng(here, *w.bm.bitmap()));
    for (const std::string& f : {png, here})
      fs::copy_file(f, keep + fs::path(f).filename().string(),
                    fs::copy_options::overwrite_existing);
    EXPECT_EQ(kvtest::differingPixels(png, here), 0);
    EXPECT_TRUE(kvtest::matchesReference(
        png, std::string("tests/app/ref/os_terrain_") + c.name + ".png", 0, 0));

    PodPicture p;
    ASSERT_TRUE(p.load(png));
    // Shading darkens the land's fill (or the white ground) almost everywhere.
    const auto [shaded, land] = p.count(kPodLand, 3, [&](int r, int g, int b) {
      return c.vector ? r < 209 || g < 240 || b < 206 : r < 250;
    });
    EXPECT_GT(shaded, land / 2) << shaded << " of " << land;
    // Contours, dark red at 35 %: red well above green and blue.
    auto reddish = [](int r, int g, int b) { return r > g + 15 && r > b + 15; };
    const double view[4] = {408000, 108500, 412000, 111500};
    EXPECT_EQ(p.count(view, 0, reddish).first > 200, c.contours);
    if (!c.vector) continue;
    // The water is drawn again over the shading and the contours.
    const auto [wet, all] =
        p.count(kPodWater, 3, [](int r, int g, int b) { return r == 213 && g == 244 && b == 248; });
    EXPECT_EQ(wet, all);
    EXPECT_GT(all, 10000);
  }
}

// The same terrain in the running program: projects of OpenMap Local with
// terrain, of Terrain 50 and of the Northern Ireland terrain, each opened in
// the window, show in the map area the pictures the cartography draws for
// their views; on the Terrain 50 layer's Options page, "show slope shading"
// unticked leaves the contours alone on white.
TEST(ProgramOsDraw, TheWindowShowsTerrainUnderOpenMapAndTheTerrainLayersOptions) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  KV_NEED_TOOL("gdal_create");
  KV_NEED_TOOL("gdal_calc.py");
  KV_NEED_TOOL("gdal_translate");
  const std::string dir = kvtest::freshDir("programosdraw-terwindow");
  const std::string ter = dir + "ter/", niter = dir + "niter/", om = dir + "om/",
                    work = dir + "work/";
  std::string why;
  ASSERT_TRUE(podTerrainLibraries(dir, why)) << why;
  // Listed by name in the open dialog: rows 1, 2 and 3.
  ASSERT_TRUE(kvtest::writeFile(work + "a_om.geo", podTerrainProject("Open Map", true)));
  ASSERT_TRUE(kvtest::writeFile(work + "b_ter.geo", podTerrainProject("Terrain 50", false)));
  ASSERT_TRUE(kvtest::writeFile(work + "c_ni.geo",
                                podTerrainProject("Northern Ireland terrain 50", false)));
  const std::string steps =
      "cfg=\"$HOME/Documents/Korvane/configuration/korvane5\"\nmkdir -p \"$cfg\"\n"
      "printf '[settings]\\nis uk=yes\\n[libraries]\\nopen map=" +
      om + "\\nterrain50=" + ter + "\\nnorthern ireland terrain50=" + niter +
      "\\n' > \"$cfg/settings.ini\"\n" + kPodShell + R"SH(
opened() {
  start
  waitfor menuup
  openproject $1
  openeddrawn
  mapshot "$D/$2.png"
}
step OpenMap Local with terrain
opened 1 om
quit
step Northern Ireland terrain
opened 3 ni
quit
step Terrain 50
opened 2 ter
step untick show slope shading
# The side bar settles before the layer row is clicked: a click while it
# still lays out its sections can land on another row.
sideclick 100 415
waitfor '[ "$(darkin 100 120 175 12)" -gt 20 ]'
tick "$D/lines.png" 270 339
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programOsDraw/";
  fs::create_directories(keep);
  for (const char* f : {"om.png", "ni.png", "ter.png", "lines.png"})
    if (fs::exists(dir + f))
      fs::copy_file(dir + f, keep + std::string("window-") + f,
                    fs::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  const struct {
    const char* grab;
    const std::string* set;
    bool openMap, shading;
  } cases[] = {{"om.png", &ter, true, true},
               {"ni.png", &niter, false, true},
               {"ter.png", &ter, false, true},
               {"lines.png", &ter, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grab);
    const std::string area = dir + "area-" + c.grab, here = dir + "here-" + c.grab;
    kvtest::runTool({"convert", dir + c.grab, "-crop", "990x999+290+22", "+repage", area});
    PodView w(990, 999, kPodTerX, kPodTerY, kPodTerScale);
    PodTerrainDraw t(*c.set, c.shading, !c.openMap);
    if (c.openMap) {
      TvecDir vd(om, file_dra, false);
      TosDraw::initOpenMap(vd);
      t.d->DrawOpenMap2(w.v, vd, nullptr);
    } else {
      t.d->DrawTerrain(w.v, &t.set);
    }
    ASSERT_TRUE(writePng(here, *w.bm.bitmap()));
    fs::copy_file(here, keep + std::string("window-here-") + c.grab,
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(kvtest::differingPixels(area, here), 0);
    // Shaded ground is grey; contours alone leave most of the map white.
    EXPECT_EQ(podCount(area, "white") < 990 * 999 / 2, c.shading);
  }
}
