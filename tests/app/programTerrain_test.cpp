// The Terrain 50 library drawn by the program itself (its headless road): a
// project whose base map is the library, with slope shading or contours,
// saved as an image with its world file. Judged against gdaldem slope and
// gdal_contour on the raster the tiles were cut from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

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

// A hill whose top (825.6 m) is clear of a contour level.
const char* kProgTerHill =
    "200 + 0.002 * (X - 400000) + 605 * exp(-((X - 410300) ** 2 + (Y - 109700) ** 2) / "
    "(2 * 1500.0 ** 2))";

// The view: 800 x 600 pixels of 5 m from (408000, 111500), its lattice nodes
// on pixels.
constexpr double kProgTerLeft = 408000, kProgTerTop = 111500, kProgTerMp = 5;

struct ProgTerPicture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  bool load(const std::string& png) {
    const kvtest::ToolResult r = kvtest::runTool({"convert", png, "-depth", "8", "rgb:-"});
    rgb.assign(r.out.begin(), r.out.end());
    w = 800, h = 600;
    return r.exitCode == 0 && rgb.size() == size_t(w) * h * 3;
  }
  const uint8_t* at(int c, int r) const { return &rgb[(size_t(r) * w + c) * 3]; }
};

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

} // namespace

TEST(ProgramTerrain, TheTerrainLibraryShadesAndContoursTheBaseMapFromTilesAndTheDatabase) {
  KV_NEED_TOOL("gdal_create");
  KV_NEED_TOOL("gdal_calc.py");
  KV_NEED_TOOL("gdaldem");
  KV_NEED_TOOL("gdal_contour");
  KV_NEED_TOOL("gdal_rasterize");
  KV_NEED_TOOL("gdallocationinfo");
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("programterrain");
  const std::string uk = dir + "home/Documents/Korvane/UK tiles/";
  const std::string cfg = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(cfg);
  const std::string raster = dir + "hill.tif", slope = dir + "slope.tif";
  std::string why;
  ASSERT_TRUE(kvterrain::makeRaster(raster, 399975, 119975, 400, 400, 50, kProgTerHill, why))
      << why;
  ASSERT_EQ(kvtest::runTool({"gdaldem", "slope", "-q", raster, slope}).exitCode, 0);
  ASSERT_TRUE(kvterrain::writeTerQuarters(raster, uk + "terrain50/", why)) << why;
  ASSERT_TRUE(kvtest::writeFile(cfg + "settings.ini", "[settings]\nis uk=yes\n"));

  // Shading: every tenth pixel, on the 50 m nodes, is white darkened by the
  // slope: 255 - round(5 x degrees).
  std::vector<std::pair<double, double>> nodes, south;
  std::vector<std::pair<int, int>> px;
  for (int c = 0; c < 800; c += 10)
    for (int r = 0; r < 600; r += 10) {
      nodes.push_back({kProgTerLeft + c * kProgTerMp, kProgTerTop - r * kProgTerMp});
      south.push_back({nodes.back().first, nodes.back().second - 50});
      px.push_back({c, r});
    }
  const std::vector<double> deg = kvterrain::gdalValues(slope, nodes);
  const std::vector<double> degSouth = kvterrain::gdalValues(slope, south);
  ASSERT_EQ(deg.size(), nodes.size());
  auto judgeShade = [&](const std::string& png, const std::vector<double>& want) {
    ProgTerPicture p;
    EXPECT_TRUE(p.load(png)) << png;
    if (p.rgb.empty()) return;
    int off = 0, dark = 0;
    for (size_t k = 0; k < px.size(); ++k) {
      const uint8_t* v = p.at(px[k].first, px[k].second);
      const int grey = 255 - int(std::nearbyint(5 * std::min(want[k], 30.0)));
      off += std::abs(v[0] - grey) > 1 || v[0] != v[1] || v[1] != v[2];
      dark += v[0] < 230;
    }
    EXPECT_EQ(off, 0) << png;
    EXPECT_GT(dark, 100) << png;
  };
  std::string out;
  const std::string folderShade = progTerDraw(dir, "folderShade", true, false, out);
  ASSERT_FALSE(folderShade.empty()) << out;
  judgeShade(folderShade, deg);

  // Contours: every contour pixel lies within a pixel of gdal_contour's
  // lines burnt into the image's grid.
  const std::string folderLines = progTerDraw(dir, "folderLines", false, true, out);
  ASSERT_FALSE(folderLines.empty()) << out;
  ASSERT_EQ(kvtest::runTool({"gdal_contour", "-q", "-i", "10", raster, dir + "lines.shp"}).exitCode,
            0);
  const std::string burnt = dir + "burnt.tif";
  ASSERT_EQ(kvtest::runTool({"gdal_rasterize", "-q", "-burn", "255", "-ot", "Byte", "-ts", "800",
                             "600", "-te", std::to_string(kProgTerLeft),
                             std::to_string(kProgTerTop - 600 * kProgTerMp),
                             std::to_string(kProgTerLeft + 800 * kProgTerMp),
                             std::to_string(kProgTerTop), "-at", dir + "lines.shp", burnt})
                .exitCode,
            0);
  ASSERT_EQ(kvtest::runTool({"convert", burnt, "-morphology", "Dilate", "Square:1", "-depth", "8",
                             "gray:" + dir + "near.gray"})
                .exitCode,
            0);
  {
    ProgTerPicture p;
    ASSERT_TRUE(p.load(folderLines));
    const std::string near = kvtest::readFile(dir + "near.gray");
    ASSERT_EQ(near.size(), 800u * 600);
    int lines = 0, astray = 0;
    for (int r = 1; r < 599; ++r)
      for (int c = 1; c < 799; ++c) {
        const uint8_t* v = p.at(c, r);
        if (v[0] == 255 && v[1] == 255 && v[2] == 255) continue;
        ++lines;
        astray += near[size_t(r) * 800 + c] == 0;
        // Dark red at 35 %: red keeps more than green and blue.
        if (v[0] <= v[1]) ++astray;
      }
    EXPECT_GT(lines, 1000);
    EXPECT_EQ(astray, 0);
  }

  // The same library as the terrain database, which the program prefers.
  {
    TterLite2 t(uk + "GBterrain.db");
    const std::string tiles = dir + "asc/";
    fs::create_directories(tiles);
    const struct {
      const char* name;
      int x, y;
    } cut[] = {{"SU00", 0, 200}, {"SU10", 200, 200}, {"SU01", 0, 0}, {"SU11", 200, 0}};
    for (const auto& c : cut)
      ASSERT_TRUE(kvterrain::cutAscii(raster, tiles + c.name + ".asc", c.x, c.y, 200, 200));
    ASSERT_TRUE(t.add(tiles, "terrain50", file_asc)) << t.err();
  }
  const std::string dbShade = progTerDraw(dir, "dbShade", true, false, out);
  ASSERT_FALSE(dbShade.empty()) << out;
  // The database's nodes answer one cell north of the raster's.
  judgeShade(dbShade, degSouth);
}
