// A whole map drawn without a window: a GeoTIFF, a folder of image tiles, a
// shapefile, a GeoPackage table and a masked drawing file with styles and
// labels, under the grid with its numbers and the attribution, drawn through
// Tlayers::Draw into a 1920 x 1080 bitmap and saved as PNG. ImageMagick
// compares the PNG with the committed golden picture, and the GeoTIFF's part
// of it with gdalwarp's resampling of the same window. The fixtures are made
// at run time (GDAL tools and our own writers).
//
// KV_UPDATE_GOLDENS=1 writes the golden picture afresh instead.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "layers/r_layerMask.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "raster/r_imageMan.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

constexpr int32_t hmW = 1920, hmH = 1080;
constexpr double hmX0 = 400000, hmY0 = 300000; // the view's lower-left corner, metres

std::string hmNum(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", d);
  return buf;
}

std::string hmRing(const Txyvalues& ring) {
  std::string s = "[";
  for (size_t i = 0; i < ring.size(); ++i)
    s += (i ? ",[" : "[") + hmNum(ring[i].x) + "," + hmNum(ring[i].y) + "]";
  return s + "]";
}

// A GeoJSON feature collection of polygons or lines, each named.
std::string hmGeoJson(const std::vector<Txyvalues>& shapes, bool polygons) {
  std::string s = "{\"type\":\"FeatureCollection\",\"features\":[";
  for (size_t i = 0; i < shapes.size(); ++i) {
    s += std::string(i ? "," : "") + "{\"type\":\"Feature\",\"properties\":{\"name\":\"f" +
         std::to_string(i) + "\"},\"geometry\":{\"type\":\"" +
         (polygons ? "Polygon\",\"coordinates\":[" + hmRing(shapes[i]) + "]"
                   : "LineString\",\"coordinates\":" + hmRing(shapes[i])) +
         "}}";
  }
  return s + "]}";
}

Txyvalues hmBox(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
}

} // namespace

TEST(HeadlessMap, DrawsTheWholeMapLikeTheGoldenPicture) {
  for (const char* tool : {"ogr2ogr", "gdal_translate", "gdalwarp", "compare", "convert"})
    KV_NEED_TOOL(tool);
  createOs();
  const std::string dir = kvtest::freshDir("headless-map");
  auto run = [](const std::vector<std::string>& args) {
    const kvtest::ToolResult r = kvtest::runTool(args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    return r.exitCode == 0;
  };

  // The GeoTIFF: 100 x 75 pixels of 8 m over x 400000..400800, y
  // 300000..300600, in 10-pixel blocks of four colours.
  {
    Tbitmap img(100, 75);
    const uint32_t colours[4] = {0x2060C0, 0xC08020, 0x40A040, 0x9030A0};
    for (int32_t by = 0; by < 8; ++by)
      for (int32_t bx = 0; bx < 10; ++bx) {
        img.Canvas().Brush.Color = colours[(bx + 2 * by) % 4];
        img.Canvas().FillRect(TRect{bx * 10, by * 10, bx * 10 + 10, by * 10 + 10});
      }
    ASSERT_TRUE(writePng(dir + "geo.png", img.Dib()));
    ASSERT_TRUE(run({"gdal_translate", "-q", "-of", "GTiff", "-a_srs", "EPSG:27700", "-a_ullr",
                     "400000", "300600", "400800", "300000", dir + "geo.png", dir + "geo.tif"}));
  }
  // Two image tiles of 2 m pixels in a folder: x 401000..401600, y 300000..300300.
  const std::string tiles = dir + "tiles/";
  ASSERT_EQ(::mkdir(tiles.c_str(), 0700), 0);
  for (int32_t t = 0; t < 2; ++t) {
    Tbitmap img(150, 150);
    img.Dib().fill(t ? 0xE0C090 : 0x90C0E0);
    img.Canvas().Brush.Color = 0x404040;
    img.Canvas().FillRect(TRect{60, 60, 90, 90});
    ASSERT_TRUE(imageManGet().saveAs(img, 401000 + 300.0 * t, 300000, 2,
                                     tiles + "tile" + std::to_string(t) + ".bmp"));
  }
  // Shapefile polygons in the upper left and GeoPackage lines across the map.
  ASSERT_TRUE(kvtest::writeFile(
      dir + "parks.geojson",
      hmGeoJson({hmBox(400100, 300700, 400500, 301000), hmBox(400600, 300750, 400900, 300950)},
                true)));
  ASSERT_TRUE(run({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700", dir + "parks.shp",
                   dir + "parks.geojson"}));
  ASSERT_TRUE(kvtest::writeFile(dir + "roads.geojson",
                                hmGeoJson({{{400050, 300650}, {401000, 300680}, {401850, 301020}},
                                           {{400950, 300050}, {401100, 300500}, {401300, 301050}}},
                                          false)));
  ASSERT_TRUE(run({"ogr2ogr", "-f", "GPKG", "-a_srs", "EPSG:27700", "-nln", "roads",
                   dir + "roads.gpkg", dir + "roads.geojson"}));
  // The masked drawing: two captioned squares, shown only inside the mask.
  {
    TgobArray g;
    const Txyvalues shapes[2] = {hmBox(401050, 300650, 401450, 300950),
                                 hmBox(401500, 300600, 401800, 300900)};
    for (int32_t i = 0; i < 2; ++i) {
      Tgob* ob = g.getItem(g.add(o_polyGon, shapes[i]));
      ob->styleNumber = 7;
      ob->fcaption = i ? "East" : "West";
    }
    g.updateBounds();
    ASSERT_TRUE(SaveDraFile(g, dir + "sites.dra"));
    TgobArray m;
    m.add(o_polyGon, hmBox(401200, 300550, 401650, 301000));
    m.updateBounds();
    ASSERT_TRUE(SaveDraFile(m, dir + "mask.dra"));
  }

  Tbm24 bm;
  bm.setsize(hmW, hmH);
  bm.fillWhite();
  Tview v;
  v.box = TRect{0, 0, hmW, hmH};
  v.setppmm(4);
  v.setmp(1);
  v.centrex = hmX0 + hmW / 2.0;
  v.centrey = hmY0 + hmH / 2.0;
  v.canvas = bm.canvas();
  v.setbm24(&bm);

  Tlayer live; // an empty live layer: the stack draws its grid
  Tlayers ls;
  ls.projectStyles = std::make_unique<TmicroStyle>("");
  TmicroLibrary& lib = ls.projectStyles->library();
  TmicroLibraryItem* park = lib.getItem(lib.add(o_polyGon));
  park->setvalue(fill_colour, 0x50B050);
  park->setvalue(line_colour, 0x205020);
  park->setvalue(fill_opacity, 100);
  TmicroLibraryItem* road = lib.getItem(lib.add(o_line));
  road->setvalue(line_colour, 0x2020D0);
  road->setvalue(line_width, 1.0);
  TmicroLibraryItem* site = lib.getItem(lib.add(o_polyGon));
  site->UserStyleNum = 7;
  site->setvalue(fill_colour, 0x30A0F0);
  site->setvalue(line_colour, 0x000000);
  site->setvalue(fill_opacity, 100);

  // The tile folder at the bottom: a folder of images clears the view first.
  ASSERT_EQ(ls.add(tiles, file_bmp, false), 0);
  ASSERT_EQ(ls.add(dir + "geo.tif"), 1);
  ASSERT_EQ(ls.add(dir + "parks.shp"), 2);
  ASSERT_EQ(ls.add(dir + "roads.gpkg [roads]"), 3);
  ASSERT_EQ(ls.add(dir + "sites.dra"), 4);
  for (int32_t i : {2, 3}) {
    TstyleChoice* sc = ls.getLayer(i)->styleChoice.get();
    ASSERT_TRUE(sc);
    sc->option = style_one;
    sc->onePoly = park->uid;
    sc->oneLine = road->uid;
  }
  ASSERT_TRUE(ls.getLayer(4)->styleChoice);
  ls.getLayer(4)->styleChoice->labelOptions.push_back({"default caption", lb_default});
  Tmask& mask = *ls.getLayer(4)->mask;
  mask.setName(dir + "mask.dra");
  mask.m.outerOpacity = 0;
  ASSERT_TRUE(mask.requiresmask());
  live.showGrid = true;
  live.showGridNum = true;
  ls.livelayer = &live;
  ls.copyrightmessages = "Test data|Made at run time";

  ls.Draw(v);
  const std::string png = dir + "map.png";
  ASSERT_TRUE(writePng(png, *bm.bitmap()));

  // The GeoTIFF's part, away from grid lines and other layers, against
  // gdalwarp over the same window (the image is enlarged 8 times and drawn
  // smoothed, as gdalwarp's bilinear resampling does; block edges included): x 400105..400395, y
  // 300105..300195 are columns 105..395 and rows 885..975.
  ASSERT_TRUE(run({"gdalwarp", "-q", "-te", "400000", "300000", "401920", "301080", "-ts", "1920",
                   "1080", "-r", "bilinear", dir + "geo.tif", dir + "warped.tif"}));
  struct Crop {
    const char* id;
    const char* geometry;
  };
  for (const Crop& c :
       {Crop{"tif-1 lower left", "90x90+105+885"}, Crop{"tif-2 middle", "90x90+305+885"},
        Crop{"tif-3 upper", "90x90+605+485"}}) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(run({"convert", png, "-crop", c.geometry, "+repage", dir + "ours-crop.png"}));
    ASSERT_TRUE(run(
        {"convert", dir + "warped.tif", "-crop", c.geometry, "+repage", dir + "warped-crop.png"}));
    EXPECT_EQ(kvtest::differingPixels(dir + "ours-crop.png", dir + "warped-crop.png", 3), 0);
  }

  // A few pixels of smoothed text may differ between builds; the map may not.
  EXPECT_TRUE(kvtest::matchesReference(png, "tests/layers/golden/headless_map.png", 8, 200));
}
