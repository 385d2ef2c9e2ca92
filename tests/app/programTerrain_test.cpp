// The Terrain 50 library drawn by the program itself (its headless road): a
// project whose base map is the library, with slope shading or contours,
// saved as an image with its world file. Judged against gdaldem slope and
// gdal_contour on the raster the tiles were cut from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/r_fileTypes.h"
#include "terrain/r_3d.h"
#include "terrain/r_terLite.h"
#include "terrain/r_terSet.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/terrain/terrainFixtures.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// A hill whose top (825.6 m) is clear of a contour level, and a knoll
// (top 455.0 m) at the centre of tile SU00, where the session in the window
// looks at the tiles.
const char* kProgTerHill =
    "200 + 0.002 * (X - 400000) + 605 * exp(-((X - 410300) ** 2 + (Y - 109700) ** 2) / "
    "(2 * 1500.0 ** 2)) + 245 * exp(-((X - 404975) ** 2 + (Y - 104975) ** 2) / (2 * 700.0 ** 2))";

// The view: 800 x 600 pixels of 5 m from (408000, 111500), its lattice nodes
// on pixels.
constexpr double kProgTerLeft = 408000, kProgTerTop = 111500, kProgTerMp = 5;

// The world file beside an image: ".pgw" beside ".png", ".tfw" beside ".tif".
std::string progTerWorldFile(const std::string& image) {
  const size_t dot = image.rfind('.');
  if (dot == std::string::npos || image.size() - dot < 3) return image + ".wld";
  return image.substr(0, dot + 1) + image[dot + 1] + image.back() + "w";
}

// A saved map picture read with its world file: the ground under each
// pixel's top-left corner, where the program samples the terrain.
struct ProgTerPicture {
  int w = 0, h = 0;
  double x0 = 0, y0 = 0, m = 0; // pixel (0, 0)'s top-left corner; pixel size
  std::vector<uint8_t> rgb;
  bool load(const std::string& image, const std::string& worldFile) {
    const kvtest::ToolResult size = kvtest::runTool({"identify", "-format", "%w %h", image});
    std::istringstream sizes(size.out);
    std::istringstream world(kvtest::readFile(worldFile));
    double a = 0, d = 0, b = 0, e = 0, c = 0, f = 0;
    if (!(sizes >> w >> h) || !(world >> a >> d >> b >> e >> c >> f) || w < 1 || h < 1 ||
        !(a > 0) || a != -e || d != 0 || b != 0)
      return false;
    m = a, x0 = c - a / 2, y0 = f + a / 2;
    const kvtest::ToolResult r = kvtest::runTool({"convert", image, "-depth", "8", "rgb:-"});
    rgb.assign(r.out.begin(), r.out.end());
    return r.exitCode == 0 && rgb.size() == size_t(w) * h * 3;
  }
  const uint8_t* at(int c, int r) const { return &rgb[(size_t(r) * w + c) * 3]; }
};

// A pixel whose top-left corner lies on (or within a few decimetres of) a
// 50 m node of the raster, and that node.
struct ProgTerSample {
  int c, r;
  double x, y;
};

std::vector<ProgTerSample> progTerNodePixels(const ProgTerPicture& p, double within) {
  std::vector<ProgTerSample> out;
  for (int r = 0; r < p.h; ++r) {
    const double y = p.y0 - r * p.m, ny = 50 * std::nearbyint(y / 50);
    if (std::fabs(y - ny) > within) continue;
    for (int c = 0; c < p.w; ++c) {
      const double x = p.x0 + c * p.m, nx = 50 * std::nearbyint(x / 50);
      if (std::fabs(x - nx) <= within) out.push_back({c, r, nx, ny});
    }
  }
  return out;
}

// Judges the slope shading of a picture over white ground at its node
// pixels: each is grey, white darkened to 255 - round(5 x min(degrees, 30)
// x intensity / 100) within one grey level, with gdaldem slope's degrees at
// the same node. Expects clearly darkened pixels and (with `flatToo`) some
// all but flat ground, darkened by a grey level at most.
void progTerJudgeShade(const std::string& image, const std::string& slope, int intensity,
                       bool flatToo = true) {
  SCOPED_TRACE(image);
  ProgTerPicture p;
  ASSERT_TRUE(p.load(image, progTerWorldFile(image)));
  const std::vector<ProgTerSample> s = progTerNodePixels(p, 0.5);
  ASSERT_GT(s.size(), 200u);
  std::vector<std::pair<double, double>> at;
  for (const ProgTerSample& k : s) at.push_back({k.x, k.y});
  const std::vector<double> deg = kvterrain::gdalValues(slope, at);
  ASSERT_EQ(deg.size(), s.size());
  int off = 0, dark = 0, flat = 0;
  std::string first;
  for (size_t k = 0; k < s.size(); ++k) {
    const uint8_t* v = p.at(s[k].c, s[k].r);
    const int grey = 255 - int(std::nearbyint(5 * std::min(deg[k], 30.0) * intensity / 100));
    const bool bad = std::abs(v[0] - grey) > 1 || v[0] != v[1] || v[1] != v[2];
    if (bad && first.empty())
      first = "pixel " + std::to_string(s[k].c) + "," + std::to_string(s[k].r) + " is " +
              std::to_string(v[0]) + " for " + std::to_string(grey);
    off += bad;
    dark += v[0] <= 250;
    flat += grey >= 254;
  }
  EXPECT_EQ(off, 0) << first << " (" << s.size() << " pixels)";
  EXPECT_GT(dark, int(s.size() / 10));
  EXPECT_TRUE(!flatToo || flat > 0) << "no flat ground in the view";
}

// Judges raster contours over white ground: every contour pixel lies within
// a pixel of gdal_contour's 10 m lines of the raster burnt into the
// picture's grid by gdal_rasterize, and is dark red at 35 % (red keeping
// more than green and blue).
void progTerJudgeContours(const std::string& image, const std::string& raster,
                          const std::string& dir) {
  SCOPED_TRACE(image);
  ProgTerPicture p;
  ASSERT_TRUE(p.load(image, progTerWorldFile(image)));
  const std::string lines = dir + "lines.shp";
  if (!fs::exists(lines)) {
    ASSERT_EQ(kvtest::runTool({"gdal_contour", "-q", "-i", "10", raster, lines}).exitCode, 0);
  }
  const std::string burnt = dir + "burnt.tif", near = dir + "near.gray";
  auto num = [](double v) {
    char b[32];
    snprintf(b, sizeof b, "%.6f", v);
    return std::string(b);
  };
  ASSERT_EQ(kvtest::runTool({"gdal_rasterize", "-q", "-burn", "255", "-ot", "Byte", "-ts",
                             std::to_string(p.w), std::to_string(p.h), "-te", num(p.x0),
                             num(p.y0 - p.h * p.m), num(p.x0 + p.w * p.m), num(p.y0), "-at", lines,
                             burnt})
                .exitCode,
            0);
  ASSERT_EQ(kvtest::runTool({"convert", burnt, "-morphology", "Dilate", "Square:1", "-depth", "8",
                             "gray:" + near})
                .exitCode,
            0);
  const std::string close = kvtest::readFile(near);
  ASSERT_EQ(close.size(), size_t(p.w) * p.h);
  int drawn = 0, astray = 0;
  for (int r = 1; r + 1 < p.h; ++r)
    for (int c = 1; c + 1 < p.w; ++c) {
      const uint8_t* v = p.at(c, r);
      if (v[0] == 255 && v[1] == 255 && v[2] == 255) continue;
      ++drawn;
      astray += close[size_t(r) * p.w + c] == 0 || v[0] <= v[1];
    }
  EXPECT_GT(drawn, 1000);
  EXPECT_EQ(astray, 0) << drawn << " contour pixels";
}

// Runs the program on a project of the Terrain 50 base map; the image's path.
std::string progTerDraw(const std::string& dir, const std::string& name, bool shade, bool contours,
                        std::string& out) {
  const std::string work = dir + "work/";
  fs::create_directories(work);
  const double cx = kProgTerLeft + 400 * kProgTerMp, cy = kProgTerTop - 300 * kProgTerMp;
  const double scale = kProgTerMp * 96 / 25.4 * 1000;
  char b[64];
  snprintf(b, sizeof b, "%.10g", scale);
  const std::string png = work + name + ".png";
  kvtest::writeFile(work + name + ".geo",
                    "[Project]\ntitle=T\n[Map]\ncentre x=" + std::to_string(cx) +
                        "\ncentre y=" + std::to_string(cy) + "\nscale=" + b +
                        "\nlayers=1\n[Map-layer 1]\nname=Terrain\nlibrary=Terrain 50\n"
                        "with shade=" +
                        (shade ? "yes" : "no") + "\nshade=100\nwith contours=" +
                        (contours ? "yes" : "no") + "\ncontours=10\n");
  kvtest::writeFile(work + name + ".script",
                    "command=load project\nfilename=" + work + name +
                        ".geo\ncommand=save screen\nfilename=" + png +
                        "\nwidth=800\nheight=600\nx=" + std::to_string(cx) +
                        "\ny=" + std::to_string(cy) + "\nscale=" + b + "\ndpi=96\n");
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, work + name + ".script");
  out = r.out;
  return r.exitCode == 0 ? png : std::string();
}

// The hill's raster (`raster`), its gdaldem slope (`slope`) and its four
// quarters as terrain files in `ter`. False with the cause in `why`.
bool progTerLibrary(const std::string& raster, const std::string& slope, const std::string& ter,
                    std::string& why) {
  if (!kvterrain::makeRaster(raster, 399975, 119975, 400, 400, 50, kProgTerHill, why)) return false;
  if (kvtest::runTool({"gdaldem", "slope", "-q", raster, slope}).exitCode != 0) {
    why = "gdaldem slope failed";
    return false;
  }
  return kvterrain::writeTerQuarters(raster, ter, why);
}

// The same quarters cut as ESRI ASCII grids into `asc` and imported into the
// terrain database `db`.
bool progTerDatabase(const std::string& raster, const std::string& asc, const std::string& db,
                     std::string& why) {
  fs::create_directories(asc);
  fs::create_directories(fs::path(db).parent_path());
  const struct {
    const char* name;
    int x, y;
  } cut[] = {{"SU00", 0, 200}, {"SU10", 200, 200}, {"SU01", 0, 0}, {"SU11", 200, 0}};
  for (const auto& c : cut)
    if (!kvterrain::cutAscii(raster, asc + c.name + ".asc", c.x, c.y, 200, 200)) {
      why = "gdal_translate cannot cut " + std::string(c.name);
      return false;
    }
  TterLite2 t(db);
  if (!t.add(asc, "terrain50", file_asc)) {
    why = t.err();
    return false;
  }
  return true;
}

} // namespace

// The GDAL tools that make the library and judge its pictures.
#define PROG_TER_NEED_GDAL()                                                                       \
  do {                                                                                             \
    for (const char* tool : {"gdal_create", "gdal_calc.py", "gdaldem", "gdal_contour",             \
                             "gdal_rasterize", "gdallocationinfo", "convert", "identify"})         \
      KV_NEED_TOOL(tool);                                                                          \
  } while (0)

TEST(ProgramTerrain, TheTerrainLibraryShadesAndContoursTheBaseMapFromTilesAndTheDatabase) {
  PROG_TER_NEED_GDAL();
  const std::string dir = kvtest::freshDir("programterrain");
  const std::string uk = dir + "home/Documents/Korvane/UK tiles/";
  const std::string cfg = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(cfg);
  const std::string raster = dir + "hill.tif", slope = dir + "slope.tif";
  std::string why;
  ASSERT_TRUE(progTerLibrary(raster, slope, uk + "terrain50/", why)) << why;
  ASSERT_TRUE(kvtest::writeFile(cfg + "settings.ini", "[settings]\nis uk=yes\n"));

  // Shading: on the 50 m nodes (every tenth pixel) white darkened by the
  // slope; contours on gdal_contour's lines.
  std::string out;
  const std::string folderShade = progTerDraw(dir, "folderShade", true, false, out);
  ASSERT_FALSE(folderShade.empty()) << out;
  progTerJudgeShade(folderShade, slope, 100);
  const std::string folderLines = progTerDraw(dir, "folderLines", false, true, out);
  ASSERT_FALSE(folderLines.empty()) << out;
  progTerJudgeContours(folderLines, raster, dir);

  // The same library as the terrain database, which the program prefers.
  ASSERT_TRUE(progTerDatabase(raster, dir + "asc/", uk + "GBterrain.db", why)) << why;
  const std::string dbShade = progTerDraw(dir, "dbShade", true, false, out);
  ASSERT_FALSE(dbShade.empty()) << out;
  // The database draws the same heights in the same place.
  progTerJudgeShade(dbShade, slope, 100);
}

// The same library in the running program: on the Map tab, the Passive
// layers section adds the Ordnance Survey Terrain 50 layer, its Options page
// switches slope shading and contours, and the project section's "Save as a
// calibrated tif file" writes the map with its world file through the
// image extent dialog and the program's file dialog. The layer shades at
// its default 30 %. Then the same library as the terrain database.
TEST(ProgramTerrain, TheTerrainLayerAddedInTheWindowShadesAndContoursLikeGdal) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  PROG_TER_NEED_GDAL();
  const std::string dir = kvtest::freshDir("programterrain-window");
  const std::string uk = dir + "home/Documents/Korvane/UK tiles/";
  const std::string raster = dir + "hill.tif", slope = dir + "slope.tif";
  std::string why;
  ASSERT_TRUE(progTerLibrary(raster, slope, uk + "terrain50/", why)) << why;
  ASSERT_TRUE(progTerDatabase(raster, dir + "asc/", dir + "db/GBterrain.db", why)) << why;
  const std::string steps = R"SH(
cfg="$HOME/Documents/Korvane/configuration/korvane5"
mkdir -p "$cfg"
printf '[settings]\nis uk=yes\n' > "$cfg/settings.ini"
export LC_ADDRESS=en_GB.UTF-8
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
square() { "$SHOT" "$wid" | convert - -crop 12x12+$1+$2 +repage rgb:- | md5sum; }
# The library menu's Terrain 50 row, added as the first layer and drawn,
# then the view moved to 1:25,000 on X Y.
addterrain() {
  ukmenu 300 211 200 14 20
  local n; n=$(drawn)
  xdotool mousemove --window "$wid" 320 211; click 330 217
  waitfor "[ \$(drawn) -gt $n ]"
  n=$(drawn)
  printf 'command=goto\nx=%s\ny=%s\nscale=25000\n' "$1" "$2" > "$D/goto.script"
  "$EXE" "$D/goto.script"
  waitfor "[ \$(drawn) -gt $n ]"
}
# The first layer's Options page: the check box at each height given
# (contours 202, slope shading 270) clicked in turn, the map refreshed and
# the editor closed.
options() {
  click 150 146
  waitfor '[ "$(darkin 300 140 100 12)" -gt 10 ]'
  click 367 176
  waitfor "[ \"\$(darkin 350 196 120 12)\" -gt 10 ]"
  local y before n
  for y in "$@"; do
    before=$(square 333 $((y - 6)))
    if [ "$y" = full ]; then
      # the shading strength's slider dragged past its right end
      before=$(square 480 281)
      xdotool mousemove --window "$wid" 430 287 mousedown 1
      xdotool mousemove --window "$wid" 520 287
      xdotool mousemove --window "$wid" 700 287 mouseup 1
      waitfor "[ \"\$(square 480 281)\" != '$before' ]"
      shot "$D/options.png"
      continue
    fi
    click 339 $y
    waitfor "[ \"\$(square 333 $((y - 6)))\" != '$before' ]"
  done
  n=$(drawn)
  click 860 150
  waitfor "[ \$(drawn) -gt $n ]"
  click 917 148
  waitfor '[ "$(darkin 300 140 100 12)" -lt 3 ]'
}
# "Save this project" -> "Save as a calibrated tif file", the extent
# dialog's OK, then NAME in the file dialog.
savetif() {
  local f
  savemenu
  entry 330 167
  f=$(win '^Define extent of image'); geom "$f"
  clickin "$f" $((WIDTH - 17)) $((HEIGHT - 14))
  waitfor "! xdotool search --onlyvisible --name '^Define extent of image' >/dev/null"
  waitfor "xdotool search --onlyvisible --name '^Select or name new' >/dev/null"
  name '^Select or name new' "$1"
  waitfor "[ -s \"\$D/work/$1.tif\" ] && [ -s \"\$D/work/$1.tfw\" ]"
}
step the tiles: add Terrain 50, the view on the knoll
start
waitfor menuup
addterrain 404975 104975
step untick slope shading and tick contours
options 270 202
savetif lines
step tick slope shading again and untick contours
# the Passive layers header, below the open Project section
click 100 604
waitfor '[ "$(darkin 100 120 175 12)" -gt 20 ]'
options 270 202
savetif shade
quit
step the terrain database beside the tiles
cp "$D/db/GBterrain.db" "$HOME/Documents/Korvane/UK tiles/"
start
waitfor menuup
addterrain 409975 109975
step the shading at full strength
options full
savetif dbshade
step the contours of the database alone
click 100 604
waitfor '[ "$(darkin 100 120 175 12)" -gt 20 ]'
options 270 202
savetif dblines
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programTerrain/";
  fs::create_directories(keep);
  for (const char* f : {"work/lines.tif", "work/shade.tif", "work/dbshade.tif", "work/dblines.tif",
                        "timed-out.png", "options.png"})
    if (fs::exists(dir + f))
      fs::copy_file(dir + f, keep + fs::path(f).filename().string(),
                    fs::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  progTerJudgeContours(dir + "work/lines.tif", raster, dir);
  progTerJudgeShade(dir + "work/shade.tif", slope, 30);
  // The database draws the same heights in the same place.
  progTerJudgeShade(dir + "work/dbshade.tif", slope, 100, false);
  progTerJudgeContours(dir + "work/dblines.tif", raster, dir);
}
