// The web maps' bindings: an XYZ layer of "WMTS.ini" keeps its name,
// template and zoom limit in its layer group and, read back, draws from its
// cache without a request; a ".wms" layer takes the server's scale range and
// draws through the layer stack what GDAL cuts from the served GeoTIFF.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/r_bindUk.h"
#include "app/r_bindWeb.h"
#include "coords/r_LL.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/ui/r_layerPageVis.h"
#include "layers/r_layerPredefined.h"
#include "layers/r_layerSettings.h"
#include "layers/r_layers_stack.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"
#include "web/r_webDeploy.h"
#include "web/r_wms.h"

namespace korvane {
namespace {

TEST(BindWeb, AnXyzLayerKeepsItsLevelAndReopensDrawingFromTheCache) {
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  createOs();
  const std::string home = kvtest::freshDir("bindweb");
  os.setconfig(home + "config/");
  std::filesystem::create_directories(home + "config/");
  os.commonDataDir = home + "common/";
  ASSERT_TRUE(kvtest::writeFile(home + "config/deployment.ini", "ca file = " + srv.cert + "\n"));
  reloadWebDeploy();
  const std::string url = srv.base + "/colour/{z}/{x}/{y}.png";
  ASSERT_TRUE(kvtest::writeFile(home + "config/WMTS.ini", "[Loop]\nurl=" + url +
                                                              "\nlevel=12\n\n[Other]\nurl=" + url +
                                                              "\nlevel=10\n\n"));
  epsgDatabasePath() = KV_EPSG_DB_APP;
  bindUkHooks();
  bindWebHooks();
  Tlayers stack;
  stack.epsgCode = 27700;
  EXPECT_EQ(addXyzLayer(stack, "None"), -1);
  const int32_t k = addXyzLayer(stack, "Loop");
  ASSERT_GE(k, 0);
  // Each tile layer is named after its service, also in the project.
  Tlayer* loop = stack.getLayer(k);
  const int32_t other = addXyzLayer(stack, "Other");
  ASSERT_GE(other, 0);
  EXPECT_EQ(loop->name, "Loop");
  EXPECT_EQ(stack.getLayer(other)->name, "Other");
  TZQini ini;
  loop->savetoIni("L", ini);
  EXPECT_EQ(ini.readString("L", "name", ""), "Loop");
  EXPECT_EQ(ini.readString("L", "library", ""), "Web Map Tile Service (XYZ)");
  EXPECT_EQ(ini.readString("L", "dataset", ""), "Loop");
  EXPECT_EQ(ini.readString("L", "url", ""), url);
  EXPECT_EQ(ini.readString("L", "level", ""), "12");
  // Read back: the stored level; without one, the service's level.
  Tlayers again;
  again.epsgCode = 27700;
  Tlayer& back = *again.getLayer(again.add(33));
  ASSERT_TRUE(back.LoadFromIni("L", ini));
  ASSERT_TRUE(back.preDefinedOptions);
  EXPECT_EQ(back.preDefinedOptions->zoomLevel, 12);
  EXPECT_EQ(back.preDefinedOptions->url, url);
  // It draws (a view fine enough for a deeper zoom stays at 12), and again
  // from the cache with no request.
  for (int pass = 0; pass < 2; ++pass) {
    const int asked = srv.requests("/colour/");
    Tbm24 bm;
    bm.setsize(300, 200);
    bm.fillWhite();
    Tview v;
    v.box = TRect{0, 0, 300, 200};
    v.centrex = 530000;
    v.centrey = 180000;
    v.setmp(2);
    v.setbm24(&bm);
    ASSERT_TRUE(drawLibraryLayer);
    drawLibraryLayer(back, v);
    uint8_t r = 0, g = 0, b = 0;
    bm.getPixel(150, 100, r, g, b);
    EXPECT_EQ(b, 4 * 12 + 2) << "zoom 12";
    if (pass == 1) {
      EXPECT_EQ(srv.requests("/colour/"), asked);
    }
  }
  ini.EraseSection("L");
  libraryName = nullptr;
  libraryCode = nullptr;
}

// A 1.3.0 service of one queryable layer with a scale range, in the two grids.
const char* const kBindWebCaps = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<WMS_Capabilities version="1.3.0" xmlns="http://www.opengis.net/wms" xmlns:xlink="http://www.w3.org/1999/xlink">
<Service><Name>WMS</Name><Title>Loopback</Title><OnlineResource xlink:href="@URL@"/></Service>
<Capability><Request>
<GetCapabilities><Format>text/xml</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetCapabilities>
<GetMap><Format>image/png</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetMap>
</Request><Exception><Format>XML</Format></Exception>
<Layer><Title>All</Title><CRS>EPSG:27700</CRS><CRS>EPSG:29903</CRS>
<BoundingBox CRS="EPSG:27700" minx="0" miny="0" maxx="700000" maxy="1300000"/>
<BoundingBox CRS="EPSG:29903" minx="0" miny="0" maxx="500000" maxy="500000"/>
<Layer queryable="1"><Name>roads</Name><Title>Roads</Title>
<MinScaleDenominator>1000</MinScaleDenominator><MaxScaleDenominator>50000</MaxScaleDenominator></Layer>
</Layer></Capability></WMS_Capabilities>
)XML";

// The last GetMap query the server logged.
std::string bindWebLastGetMap(const kvweb::TestServer& srv) {
  std::string last;
  for (const std::string& line : textLines(srv.requestLog()))
    if (line.find("REQUEST=GetMap") != std::string::npos) last = line;
  return last;
}

TEST(BindWeb, AWmsLayerTakesTheServersRangeAndDrawsWhatGdalCutsFromTheGeoTiff) {
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  KV_NEED_TOOL("gdalwarp");
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("compare");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  createOs();
  const std::string home = kvtest::freshDir("bindwebwms");
  os.setconfig(home + "config/");
  std::filesystem::create_directories(home + "config/");
  os.commonDataDir = home + "common/";
  ASSERT_TRUE(kvtest::writeFile(home + "config/deployment.ini", "ca file = " + srv.cert + "\n"));
  reloadWebDeploy();
  epsgDatabasePath() = KV_EPSG_DB_APP;
  bindWebHooks();
  // The served map: 400 x 300 pixels of 5 m from (529000, 181000), squares of
  // 50 m in colours naming them, every seventh near white (above 240).
  std::string ppm = "P6\n400 300\n255\n";
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      const int cell = (y / 10) * 40 + x / 10;
      const bool white = cell % 7 == 3;
      ppm += char(white ? 245 : 20 + cell % 200);
      ppm += char(white ? 250 : 30 + (cell * 7) % 190);
      ppm += char(white ? 241 : 40 + (cell * 13) % 180);
    }
  ASSERT_TRUE(kvtest::writeFile(home + "map.ppm", ppm));
  auto t = kvtest::runTool({"gdal_translate", "-q", "-a_srs", "EPSG:27700", "-a_ullr", "529000",
                            "181000", "531000", "179500", home + "map.ppm", srv.root + "wmsb.tif"});
  ASSERT_EQ(t.exitCode, 0) << t.err;
  std::string caps = kBindWebCaps;
  for (size_t at; (at = caps.find("@URL@")) != std::string::npos;)
    caps.replace(at, 5, srv.base + "/wmsb?");
  ASSERT_TRUE(srv.serve("wmsb.xml", caps));
  Twms2 w;
  ASSERT_TRUE(w.setUrl(srv.base + "/wmsb")) << w.lastError;
  ASSERT_TRUE(w.savetofile(home + "roads.wms", "Roads"));
  // Added, the layer shows from 1:1000 (inclusive) to 1:50000 (exclusive).
  Tlayers stack;
  stack.epsgCode = 27700;
  const int32_t k = stack.add(home + "roads.wms");
  ASSERT_GE(k, 0) << stack.err();
  Tlayer& layer = *stack.getLayer(k);
  EXPECT_EQ(layer.dropIn, 1000);
  EXPECT_EQ(layer.dropOut, 50000);
  double in = 0, out = 0;
  ASSERT_TRUE(wmsScaleRange && wmsScaleRange(layer, in, out));
  EXPECT_EQ(in, 1000);
  EXPECT_EQ(out, 50000);
  struct Seen {
    double scale;
    int32_t visible;
  } seen[] = {{999, 0}, {1000, 1}, {49999, 1}, {50000, 0}};
  for (const Seen& c : seen) {
    Tview v;
    v.box = TRect{0, 0, 300, 200};
    v.setppmm(4);
    v.setscale(c.scale);
    EXPECT_EQ(layer.visible(v), c.visible) << c.scale;
  }
  // A 1:10,000 view on a black layer beneath, drawn through the stack.
  Tbm24 bm;
  bm.setsize(300, 200);
  bm.fillAll(Tbgr{0, 0, 0});
  Tview v;
  v.box = TRect{0, 0, 300, 200};
  v.centrex = 530010;
  v.centrey = 180020;
  v.setppmm(4);
  v.setscale(10000);
  v.setbm24(&bm);
  stack.Draw(v);
  EXPECT_NE(bindWebLastGetMap(srv).find("&CRS=EPSG:27700&BBOX=529635,179770,530385,180270&"
                                        "WIDTH=300&HEIGHT=200&"),
            std::string::npos)
      << bindWebLastGetMap(srv);
  std::string ours = "P6\n300 200\n255\n";
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      uint8_t r = 0, g = 0, b = 0;
      bm.getPixel(x, y, r, g, b);
      ours += char(r), ours += char(g), ours += char(b);
    }
  ASSERT_TRUE(kvtest::writeFile(home + "ours.ppm", ours));
  // GDAL's cut of the same box, its near-white pixels showing the black beneath.
  t = kvtest::runTool({"gdal_translate", "-q", "-of", "PNG", "-projwin", "529635", "180270",
                       "530385", "179770", "-outsize", "300", "200", srv.root + "wmsb.tif",
                       home + "gdal.png"});
  ASSERT_EQ(t.exitCode, 0) << t.err;
  t = kvtest::runTool({"convert", home + "gdal.png", "-fx",
                       "(r>=240/255&&g>=240/255&&b>=240/255)?0:u", home + "ref.png"});
  ASSERT_EQ(t.exitCode, 0) << t.err;
  t = kvtest::runTool({"compare", "-metric", "RMSE", home + "ours.ppm", home + "ref.png", "null:"});
  double rmse = -1, norm = -1;
  ASSERT_EQ(std::sscanf(t.err.c_str(), "%lf (%lf)", &rmse, &norm), 2) << t.err;
  EXPECT_LT(norm, 0.01) << t.err;
  // The square at the top left is painted (not near white).
  uint8_t r = 0, g = 0, b = 0;
  bm.getPixel(10, 10, r, g, b);
  EXPECT_GT(r + g + b, 0);
  // Switched to the Irish Grid, the project asks its layer in EPSG:29903.
  stack.epsgCode = 29903;
  Tview irish;
  irish.box = TRect{0, 0, 300, 200};
  irish.centrex = 316000;
  irish.centrey = 234000;
  irish.setppmm(4);
  irish.setscale(10000);
  Tbm24 bm2;
  bm2.setsize(300, 200);
  irish.setbm24(&bm2);
  stack.Draw(irish);
  EXPECT_NE(bindWebLastGetMap(srv).find("&CRS=EPSG:29903&"), std::string::npos)
      << bindWebLastGetMap(srv);
}

} // namespace
} // namespace korvane
