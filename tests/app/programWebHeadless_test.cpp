// Web layers on the headless road: with no display, "korvane5 --script" loads
// a project holding an XYZ layer of "WMTS.ini" beneath a WMS layer, both
// served by the test's loopback server, and saves an 800 x 600 picture with
// its world file. GDAL reads the picture's place; its pixels are GDAL's cut
// of the served GeoTIFF where the WMS paints, and the XYZ tiles where the WMS
// answer is near white. A second picture of the run comes from the cache.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "foundation/r_object.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"

namespace {

// A 1.3.0 service of one layer over British National Grid.
const char* const kWebHeadlessCaps = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<WMS_Capabilities version="1.3.0" xmlns="http://www.opengis.net/wms" xmlns:xlink="http://www.w3.org/1999/xlink">
<Service><Name>WMS</Name><Title>Loopback</Title><OnlineResource xlink:href="@URL@"/></Service>
<Capability><Request>
<GetCapabilities><Format>text/xml</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetCapabilities>
<GetMap><Format>image/png</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetMap>
</Request><Exception><Format>XML</Format></Exception>
<Layer><Title>All</Title><CRS>EPSG:27700</CRS>
<BoundingBox CRS="EPSG:27700" minx="0" miny="0" maxx="700000" maxy="1300000"/>
<Layer queryable="0"><Name>roads</Name><Title>Roads</Title></Layer>
</Layer></Capability></WMS_Capabilities>
)XML";

// The raw RGB pixels of a picture as ImageMagick reads it.
std::string webHeadlessRgb(const std::string& file) {
  return kvtest::runTool({"convert", file, "-depth", "8", "rgb:-"}).out;
}

int webHeadlessTiles(const kvweb::TestServer& srv) {
  return srv.requests("/colour/");
}

TEST(ProgramWebHeadless, AScriptSavesAProjectsXyzAndWmsLayersAsGdalPlacesThem) {
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  KV_NEED_TOOL("gdalwarp");
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("gdalinfo");
  KV_NEED_TOOL("convert");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programwebheadless");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  std::filesystem::create_directories(config);
  ASSERT_TRUE(kvtest::writeFile(config + "deployment.ini", "ca file = " + srv.cert + "\n"));
  const std::string tiles = srv.base + "/colour/{z}/{x}/{y}.png";
  ASSERT_TRUE(kvtest::writeFile(config + "WMTS.ini", "[Loop]\nurl=" + tiles + "\nlevel=12\n\n"));
  // The served map: 800 x 600 pixels of 5 m from (528000, 181500), squares
  // of 50 m in colours naming them, every seventh near white.
  std::string ppm = "P6\n800 600\n255\n";
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const int cell = (y / 10) * 80 + x / 10;
      const bool white = cell % 7 == 3;
      ppm += char(white ? 245 : 20 + cell % 200);
      ppm += char(white ? 250 : 30 + (cell * 7) % 190);
      ppm += char(white ? 241 : 60 + (cell * 13) % 160);
    }
  ASSERT_TRUE(kvtest::writeFile(dir + "map.ppm", ppm));
  auto t = kvtest::runTool({"gdal_translate", "-q", "-a_srs", "EPSG:27700", "-a_ullr", "528000",
                            "181500", "532000", "178500", dir + "map.ppm", srv.root + "wmsh.tif"});
  ASSERT_EQ(t.exitCode, 0) << t.err;
  std::string caps = kWebHeadlessCaps;
  for (size_t at; (at = caps.find("@URL@")) != std::string::npos;)
    caps.replace(at, 5, srv.base + "/wmsh?");
  ASSERT_TRUE(srv.serve("wmsh.xml", caps));
  ASSERT_TRUE(
      kvtest::writeFile(dir + "roads.wms", "[wms]\nurl=" + srv.base + "/wmsh?\nlayer=Roads\n"));
  // The project: the WMS layer added by a script, the XYZ layer beneath it
  // as the layer settings keep one.
  const std::string project = dir + "web.geo";
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=add layer\nfilename=" + dir +
                                                         "roads.wms\ncommand=save project\n"
                                                         "filename=" +
                                                         project + "\n"));
  kvprog::HeadlessResult h = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(h.exitCode, 0) << h.out;
  std::string text;
  for (const char c : kvtest::readFile(project))
    if (c != '\r') text += c;
  const size_t layers = text.find("\nlayers=1\n");
  const size_t group = text.find("[Map-layer 1]");
  ASSERT_NE(layers, std::string::npos) << text;
  ASSERT_NE(group, std::string::npos) << text;
  text.replace(layers, 10, "\nlayers=2\n");
  text.replace(text.find("[Map-layer 1]"), 13, "[Map-layer 2]");
  text +=
      "\n[Map-layer 1]\nname=Loop\nlibrary=Web Map Tile Service (XYZ)\ndataset=Loop\nurl=" + tiles +
      "\nlevel=12\n";
  ASSERT_TRUE(kvtest::writeFile(project, text));
  // At 1:3937.0079 the picture's pixels are 2.5 m, half the map's.
  const std::string png = dir + "head.png", again = dir + "again.png";
  ASSERT_TRUE(kvtest::writeFile(
      dir + "run.script", "command=load project\nfilename=" + project +
                              "\ncommand=goto\nx=530000\ny=180000\nscale=3937.00787402\n"
                              "command=save screen\nfilename=" +
                              png + "\nwidth=800\nheight=600\ncommand=save screen\nfilename=" +
                              again + "\nwidth=800\nheight=600\n"));
  h = kvprog::runHeadless(dir, dir + "run.script");
  ASSERT_EQ(h.exitCode, 0) << h.out;
  const int asked = webHeadlessTiles(srv);
  EXPECT_GT(asked, 0);
  EXPECT_GT(srv.requests("/wmsh?service=wms&version=1.3.0&REQUEST=GetMap"), 0);
  // GDAL places the picture: the headless view is 1920 pixels wide at 96
  // dpi, 800 of them across the picture.
  const kvtest::ToolResult info = kvtest::runTool({"gdalinfo", png});
  double ox = 0, oy = 0, px = 0, py = 0;
  const size_t o = info.out.find("Origin = ("), s = info.out.find("Pixel Size = (");
  ASSERT_NE(o, std::string::npos) << info.out;
  ASSERT_NE(s, std::string::npos) << info.out;
  std::sscanf(info.out.c_str() + o, "Origin = (%lf,%lf)", &ox, &oy);
  std::sscanf(info.out.c_str() + s, "Pixel Size = (%lf,%lf)", &px, &py);
  const double mp = 3937.00787402 / (96 / 25.4 * 800 / 1920 * 1000);
  EXPECT_NEAR(px, mp, 1e-9);
  EXPECT_NEAR(py, -mp, 1e-9);
  EXPECT_NEAR(ox, 530000 - 400 * mp, 1e-6);
  EXPECT_NEAR(oy, 180000 + 300 * mp, 1e-6);
  // GDAL's cut of the GeoTIFF to the picture's box.
  t = kvtest::runTool({"gdal_translate", "-q", "-of", "PNG", "-projwin", std::to_string(ox),
                       std::to_string(oy), std::to_string(ox + 800 * px),
                       std::to_string(oy + 600 * py), "-outsize", "800", "600",
                       srv.root + "wmsh.tif", dir + "gdal.png"});
  ASSERT_EQ(t.exitCode, 0) << t.err;
  const std::string ours = webHeadlessRgb(png), ref = webHeadlessRgb(dir + "gdal.png");
  ASSERT_EQ(ours.size(), 800u * 600 * 3);
  ASSERT_EQ(ref.size(), ours.size());
  int painted = 0, paintedSame = 0, white = 0, tileBeneath = 0;
  for (size_t i = 0; i < ours.size(); i += 3) {
    const auto* a = reinterpret_cast<const unsigned char*>(ours.data() + i);
    const auto* b = reinterpret_cast<const unsigned char*>(ref.data() + i);
    if (b[0] >= 240 && b[1] >= 240 && b[2] >= 240) {
      ++white;
      tileBeneath += a[2] == 4 * 12 + 2; // blue 4 z + 2 of a zoom 12 tile
    } else {
      ++painted;
      paintedSame += a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    }
  }
  ASSERT_GT(white, 0);
  EXPECT_GE(paintedSame, painted * 99 / 100) << painted;
  EXPECT_GE(tileBeneath, white * 99 / 100) << white;
  // The second picture of the run is the same, drawn from the cache: each
  // tile was asked once.
  EXPECT_EQ(webHeadlessRgb(again), ours);
  std::set<std::string> distinct;
  for (const std::string& line : korvane::textLines(srv.requestLog()))
    if (line.find(" GET /colour/") != std::string::npos)
      distinct.insert(line.substr(line.find(" GET ")));
  EXPECT_EQ(int(distinct.size()), asked);
  // A second run draws the same picture from the tiles the first one kept.
  const std::string later = dir + "later.png";
  ASSERT_TRUE(kvtest::writeFile(dir + "later.script",
                                "command=load project\nfilename=" + project +
                                    "\ncommand=goto\nx=530000\ny=180000\nscale=3937.00787402\n"
                                    "command=save screen\nfilename=" +
                                    later + "\nwidth=800\nheight=600\n"));
  h = kvprog::runHeadless(dir, dir + "later.script");
  ASSERT_EQ(h.exitCode, 0) << h.out;
  EXPECT_EQ(webHeadlessTiles(srv), asked);
  EXPECT_EQ(webHeadlessRgb(later), ours);
}

} // namespace
