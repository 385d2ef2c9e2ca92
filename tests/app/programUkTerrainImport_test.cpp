// The Resources tab's terrain import in the program that scripts/run starts,
// driven by a user's input, on four tiles as the Ordnance Survey and GDAL
// write them (gdal_translate -of AAIGrid, xllcorner on the 10 km line, the
// nodes at the cell centres): the terrain files the import writes answer
// every place of the four tiles as gdalwarp's bilinear resampling of their
// mosaic, and the program's slope shading of them has no seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "terrain/r_terSet.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/terrain/terrainFixtures.h"

namespace fs = std::filesystem;

namespace {

const char* const kTerImpConfig = "home/Documents/Korvane/configuration/korvane5/";

// The session's steps: the Resources tab, the UK basemap library section,
// its terrain row, the page's "import a folder of ASC files" answered with
// the work folder in the program's folder dialog; the program then closed
// through its window so that it writes its settings.
const char* const kTerImpSteps = R"SH(
export LANG=C LC_ALL=C
shown() { grep -c "uk library page shown: $1" "$log" 2>/dev/null || echo 0; }
start
waitfor menuup
key Escape
step the Resources tab
click 405 13
waitfor '[ "$(pixel_at 150 25)" = "238 232 236" ]'
step the UK basemap library section
click 150 237
waitfor '[ "$(darkin 80 427 190 12)" -gt 20 ] && sidestill'
step the terrain row
click 200 343
waitfor '[ "$(shown "Ordnance Survey 50m gridded terrain model")" = 1 ]'
waitfor sidestill
step import the folder of grids
click 395 577
waitfor 'xdotool search --onlyvisible --name "Choose directory" >/dev/null'
d=$(win 'Choose directory'); pickok "$d"
waitfor 'grep -q "uk terrain import: [0-9]* grids converted" "$log"'
grep "uk terrain import: " "$log" | tr -d '\r' > "$D/imported.txt"
step close the program
click 1268 10
waitfor '! kill -0 "$pid" 2>/dev/null || { dlg=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$wid" | head -1); [ -n "$dlg" ] && clickin "$dlg" 174 81; false; }'
wait "$pid" || true
)SH";

// A saved map picture read with its world file: the ground under pixel
// (0, 0)'s top-left corner and the pixel size.
struct TerImpPicture {
  int w = 0, h = 0;
  double x0 = 0, y0 = 0, m = 0;
  std::vector<uint8_t> rgb;
  bool load(const std::string& image, const std::string& worldFile) {
    std::istringstream sizes(kvtest::runTool({"identify", "-format", "%w %h", image}).out);
    std::istringstream world(kvtest::readFile(worldFile));
    double a = 0, d = 0, b = 0, e = 0, c = 0, f = 0;
    if (!(sizes >> w >> h) || !(world >> a >> d >> b >> e >> c >> f) || w < 2 || h < 2 ||
        !(a > 0) || a != -e || d != 0 || b != 0)
      return false;
    m = a, x0 = c - a / 2, y0 = f + a / 2;
    const kvtest::ToolResult r = kvtest::runTool({"convert", image, "-depth", "8", "rgb:-"});
    rgb.assign(r.out.begin(), r.out.end());
    return r.exitCode == 0 && rgb.size() == size_t(w) * h * 3;
  }
  const uint8_t* at(int c, int r) const { return &rgb[(size_t(r) * w + c) * 3]; }
};

} // namespace

TEST(ProgramUkTerrainImport, OsStyleTilesImportedInTheWindowAnswerAsGdalwarpAndShadeWithoutSeams) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  for (const char* tool : {"gdal_create", "gdal_calc.py", "gdal_translate", "gdalbuildvrt",
                           "gdalwarp", "gdaldem", "gdallocationinfo", "convert", "identify"})
    KV_NEED_TOOL(tool);
  korvane::createOs();
  const std::string dir = kvtest::freshDir("programukterrainimport");
  const std::string work = dir + "work/", raster = dir + "plane.tif";
  fs::create_directories(dir + kTerImpConfig);
  fs::create_directories(work);
  ASSERT_TRUE(kvtest::writeFile(dir + kTerImpConfig + "settings.ini", "[settings]\nis uk=yes\n"));
  // A gently curved plane over SU00, SU10, SU01 and SU11, 50 m cells from
  // (400000, 100000): bilinear, so the program's curved surface and GDAL's
  // bilinear resampling agree wherever both place the data alike.
  std::string why;
  ASSERT_TRUE(kvterrain::makeRaster(raster, 400000, 120000, 400, 400, 50,
                                    "100 + 0.1 * (X - 400000) + 0.05 * (Y - 100000) + 1e-6 * "
                                    "(X - 400000) * (Y - 100000)",
                                    why))
      << why;
  const struct {
    const char* name;
    int x, y;
  } cut[] = {{"SU00", 0, 200}, {"SU10", 200, 200}, {"SU01", 0, 0}, {"SU11", 200, 0}};
  std::vector<std::string> vrt = {"gdalbuildvrt", "-q", dir + "mosaic.vrt"};
  for (const auto& c : cut) {
    const std::string f = work + c.name + ".asc";
    ASSERT_TRUE(kvterrain::cutAscii(raster, f, c.x, c.y, 200, 200));
    ASSERT_NE(kvtest::readFile(f).find("xllcorner    " + std::to_string(400000 + c.x * 50)),
              std::string::npos);
    vrt.push_back(f);
  }
  ASSERT_EQ(kvtest::runTool(vrt).exitCode, 0);
  const std::string slope = dir + "slope.tif";
  ASSERT_EQ(kvtest::runTool({"gdaldem", "slope", "-q", dir + "mosaic.vrt", slope}).exitCode, 0);

  const kvprog::SessionResult r = kvprog::runProgramSession(dir, kTerImpSteps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string imported = kvtest::readFile(dir + "imported.txt");
  EXPECT_NE(imported.find("uk terrain import: 4 grids converted\n"), std::string::npos) << imported;
  const std::string lib = dir + "home/Documents/Korvane/UK tiles/terrain50/";
  for (const auto& c : cut) ASSERT_TRUE(fs::exists(lib + c.name + ".ter")) << c.name;

  // gdalwarp's bilinear heights at the centres of 20 m cells (10 m, 30 m ...
  // from every 10 km line), inside the strips on both sides of every seam.
  const std::string warped = dir + "warped.bin";
  ASSERT_EQ(kvtest::runTool({"gdalwarp", "-q", "-r", "bilinear", "-of", "ENVI", "-ot", "Float64",
                             "-te", "400000", "100000", "420000", "120000", "-tr", "20", "20",
                             dir + "mosaic.vrt", warped})
                .exitCode,
            0);
  const std::string bytes = kvtest::readFile(warped);
  constexpr int n = 1000;
  ASSERT_EQ(bytes.size(), size_t(n) * n * 8);
  korvane::TterSet set(lib, "ter");
  ASSERT_EQ(set.files.size(), 4u);
  set.initView(set.x1, set.y1, set.x2, set.y2);
  int none = 0, off = 0, probes = 0;
  double worst = 0;
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col) {
      const double x = 400010 + 20.0 * col, y = 119990 - 20.0 * row;
      // Beyond the tiles the ground falls to 0 while GDAL holds the edge
      // value: the outer four cells of the mosaic lean apart.
      if (x < 400200 || x > 419800 || y < 100200 || y > 119800) continue;
      ++probes;
      double want = 0, z = 0;
      std::memcpy(&want, bytes.data() + (size_t(row) * n + col) * 8, 8);
      if (!set.getZ(x, y, z)) {
        ++none;
        continue;
      }
      worst = std::max(worst, std::fabs(z - want));
      off += std::fabs(z - want) > 1e-3;
    }
  EXPECT_GT(probes, 900000);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(off, 0) << "worst " << worst << " m";
  {
    // The set's own shading across the seams and their corner, every 10 m:
    // no unshaded line, no step between neighbouring pixels.
    korvane::Tbm24 bm;
    bm.setsize(400, 400);
    bm.fillAll(korvane::Tbgr{200, 200, 200});
    korvane::Tview view;
    view.box = korvane::TRect{0, 0, 400, 400};
    view.setppmm(10);
    view.setmp(5);
    view.centrex = 409000 + 200 * 5.0;
    view.centrey = 111000 - 200 * 5.0;
    view.setbm24(&bm);
    set.generateShade(view, 5, korvane::ter_slope, 100);
    auto red = [&](int c, int r) {
      korvane::Tbgr p;
      bm.getPixel(c, r, p);
      return int(p.red);
    };
    int dark = 0, jumps = 0;
    for (int row = 0; row < 400; ++row)
      for (int col = 0; col < 400; ++col) {
        dark += red(col, row) < 150;
        if (col > 0) jumps += std::abs(red(col, row) - red(col - 1, row)) > 1;
        if (row > 0) jumps += std::abs(red(col, row) - red(col, row - 1)) > 1;
      }
    EXPECT_EQ(dark, 0);
    EXPECT_EQ(jumps, 0);
  }

  // The program's own slope shading of the imported library over the seams
  // and their corner (its headless road, 800 x 600 pixels of 5 m centred on
  // (410000, 110000)): every pixel shaded grey, no step between neighbours,
  // and the shade at the 50 m nodes that of gdaldem slope.
  const double cx = 410000, cy = 110000, mp = 5, scale = mp * 96 / 25.4 * 1000;
  char s[64];
  std::snprintf(s, sizeof s, "%.10g", scale);
  const std::string png = work + "shade.png";
  ASSERT_TRUE(kvtest::writeFile(work + "shade.geo",
                                "[Project]\ntitle=T\n[Map]\ncentre x=" + std::to_string(cx) +
                                    "\ncentre y=" + std::to_string(cy) + "\nscale=" + s +
                                    "\nlayers=1\n[Map-layer 1]\nname=Terrain\nlibrary=Terrain 50\n"
                                    "with shade=yes\nshade=100\nwith contours=no\n"));
  ASSERT_TRUE(kvtest::writeFile(work + "shade.script",
                                "command=load project\nfilename=" + work +
                                    "shade.geo\ncommand=save screen\nfilename=" + png +
                                    "\nwidth=800\nheight=600\nx=" + std::to_string(cx) +
                                    "\ny=" + std::to_string(cy) + "\nscale=" + s + "\ndpi=96\n"));
  const kvprog::HeadlessResult drawn = kvprog::runHeadless(dir, work + "shade.script");
  ASSERT_EQ(drawn.exitCode, 0) << drawn.out;
  TerImpPicture p;
  ASSERT_TRUE(p.load(png, work + "shade.pgw"));
  ASSERT_LT(p.x0, 410000 - 100);
  ASSERT_GT(p.x0 + p.w * p.m, 410000 + 100);
  ASSERT_GT(p.y0, 110000 + 100);
  ASSERT_LT(p.y0 - p.h * p.m, 110000 - 100);
  int unshaded = 0, steps = 0;
  for (int row = 0; row < p.h; ++row)
    for (int col = 0; col < p.w; ++col) {
      const uint8_t* v = p.at(col, row);
      unshaded += v[0] > 250 || v[0] != v[1] || v[1] != v[2];
      if (col > 0) steps += std::abs(v[0] - p.at(col - 1, row)[0]) > 1;
      if (row > 0) steps += std::abs(v[0] - p.at(col, row - 1)[0]) > 1;
    }
  EXPECT_EQ(unshaded, 0);
  EXPECT_EQ(steps, 0);
  std::vector<std::pair<double, double>> nodes;
  std::vector<std::pair<int, int>> pixels;
  for (int row = 0; row < p.h; ++row) {
    const double y = p.y0 - row * p.m, ny = 25 + 50 * std::floor(y / 50);
    if (std::fabs(y - ny) > 0.5) continue;
    for (int col = 0; col < p.w; ++col) {
      const double x = p.x0 + col * p.m, nx = 25 + 50 * std::floor(x / 50);
      if (std::fabs(x - nx) > 0.5) continue;
      nodes.push_back({nx, ny});
      pixels.push_back({col, row});
    }
  }
  ASSERT_GT(nodes.size(), 1000u);
  const std::vector<double> deg = kvterrain::gdalValues(slope, nodes);
  ASSERT_EQ(deg.size(), nodes.size());
  int wrong = 0;
  std::string first;
  for (size_t k = 0; k < nodes.size(); ++k) {
    const int grey = 255 - int(std::nearbyint(5 * std::min(deg[k], 30.0)));
    const int got = p.at(pixels[k].first, pixels[k].second)[0];
    if (std::abs(got - grey) > 1 && first.empty())
      first = "at " + std::to_string(nodes[k].first) + "," + std::to_string(nodes[k].second) +
              ": " + std::to_string(got) + " for " + std::to_string(grey);
    wrong += std::abs(got - grey) > 1;
  }
  EXPECT_EQ(wrong, 0) << first;
}
