// Web layers on the headless road: with no display, "korvane5 --script" loads
// a project holding an XYZ layer of "WMTS.ini" beneath a WMS layer, both
// served by the test's loopback server, and saves an 800 x 600 picture with
// its world file. GDAL reads the picture's place; its pixels are GDAL's cut
// of the served GeoTIFF where the WMS paints, and the XYZ tiles where the WMS
// answer is near white. A second picture of the run comes from the cache.
// A half-transparent WMS map keeps its alpha on the saved screen, in a page's
// map box printed to an image and to a PDF, and in the map box of the
// window's Page tab.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "foundation/r_object.h"
#include "tests/app/pageDesign_session.h"
#include "tests/app/program_session.h"
#include "tests/app/webSession.h"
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

// A project of the server's WMS "/<wms>" (its capabilities served here),
// added by a script, over an XYZ layer of the tiles at `tiles` kept as the
// layer settings keep one; false when a step fails.
bool webHeadlessProject(const kvweb::TestServer& srv, const std::string& dir,
                        const std::string& wms, const std::string& tiles,
                        const std::string& project) {
  std::string caps = kWebHeadlessCaps;
  for (size_t at; (at = caps.find("@URL@")) != std::string::npos;)
    caps.replace(at, 5, srv.base + "/" + wms + "?");
  if (!srv.serve(wms + ".xml", caps) ||
      !kvtest::writeFile(dir + "roads.wms",
                         "[wms]\nurl=" + srv.base + "/" + wms + "?\nlayer=Roads\n"))
    return false;
  if (!kvtest::writeFile(dir + "make.script", "command=add layer\nfilename=" + dir +
                                                  "roads.wms\ncommand=save project\n"
                                                  "filename=" +
                                                  project + "\n") ||
      kvprog::runHeadless(dir, dir + "make.script").exitCode != 0)
    return false;
  std::string text;
  for (const char c : kvtest::readFile(project))
    if (c != '\r') text += c;
  const size_t layers = text.find("\nlayers=1\n");
  const size_t group = text.find("[Map-layer 1]");
  if (layers == std::string::npos || group == std::string::npos) return false;
  text.replace(layers, 10, "\nlayers=2\n");
  text.replace(text.find("[Map-layer 1]"), 13, "[Map-layer 2]");
  text +=
      "\n[Map-layer 1]\nname=Loop\nlibrary=Web Map Tile Service (XYZ)\ndataset=Loop\nurl=" + tiles +
      "\nlevel=12\n";
  return kvtest::writeFile(project, text);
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
  const std::string project = dir + "web.geo";
  ASSERT_TRUE(webHeadlessProject(srv, dir, "wmsh", tiles, project)) << project;
  kvprog::HeadlessResult h;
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

// Over the same picture drawn with the WMS layer empty (`under`), each pixel
// of `over` is the picture's own (a clear stripe of the WMS map) or magenta
// at half cover over it; counted among the pixels of `under` that are not
// white (the map, not the page round it), with the black ones.
struct WebHeadlessStripes {
  int64_t map = 0, clear = 0, tinted = 0, black = 0;
};
WebHeadlessStripes webHeadlessStripes(const std::string& under, const std::string& over) {
  WebHeadlessStripes c;
  if (under.size() != over.size()) return c;
  const auto mix = [](int low, int top) { return (top * 128 + low * 127 + 127) / 255; };
  const auto near = [](int v, int want) { return std::abs(v - want) <= 3; };
  for (size_t i = 0; i + 2 < under.size(); i += 3) {
    const auto* u = reinterpret_cast<const unsigned char*>(under.data() + i);
    const auto* o = reinterpret_cast<const unsigned char*>(over.data() + i);
    if (u[0] == 255 && u[1] == 255 && u[2] == 255) continue;
    ++c.map;
    c.black += o[0] < 30 && o[1] < 30 && o[2] < 30 && !(u[0] < 30 && u[1] < 30 && u[2] < 30);
    if (near(o[0], u[0]) && near(o[1], u[1]) && near(o[2], u[2]))
      ++c.clear;
    else if (near(o[0], mix(u[0], 255)) && near(o[1], mix(u[1], 0)) && near(o[2], mix(u[2], 255)))
      ++c.tinted;
  }
  return c;
}

// A WMS map with transparent pixels over XYZ tiles on every road a script
// takes: the saved screen, a page's map box printed to an image and the
// page's PDF. Each is drawn once with the WMS refusing its maps (the tiles
// alone) and once with its half-transparent map: its clear stripes show the
// tiles, the others tint them, and no pixel turns black.
TEST(ProgramWebHeadless, ATransparentWmsMapKeepsItsAlphaOnScreenOnThePageAndInThePdf) {
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("pdftoppm");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programwebheadlessalpha");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  std::filesystem::create_directories(config);
  ASSERT_TRUE(kvtest::writeFile(config + "deployment.ini", "ca file = " + srv.cert + "\n"));
  const std::string tiles = srv.base + "/colour/{z}/{x}/{y}.png";
  ASSERT_TRUE(kvtest::writeFile(config + "WMTS.ini", "[Loop]\nurl=" + tiles + "\nlevel=12\n\n"));
  const std::string project = dir + "alpha.geo";
  ASSERT_TRUE(webHeadlessProject(srv, dir, "wmsp", tiles, project)) << project;
  // A landscape A4 page holding one map box of 120 x 100 mm at 1:10,000.
  ASSERT_TRUE(kvtest::writeFile(
      dir + "page.ini",
      "[page]\npaper width=297.000000\npaper height=210.000000\n\n[furniture-1]\nparent=0\n"
      "id=1\nleft mm=20\ntop mm=20\nwidth mm=120\nheight mm=100\nline width=0.2\n"
      "line colour=-1\npanel colour=-1\npanel opacity=100\nedges=30\ntype=map\n"
      "scale=10000\ncentre x=530000\ncentre y=180000\nspecify centre=yes\n"
      "specify scale=yes\ncollar type=0\n"));
  const auto run = [&](const std::string& tag) {
    const std::string script = dir + tag + ".script";
    kvtest::writeFile(script, "command=load project\nfilename=" + project +
                                  "\ncommand=goto\nx=530000\ny=180000\nscale=3937.00787402\n"
                                  "command=save screen\nfilename=" +
                                  dir + tag +
                                  "-screen.png\nwidth=800\nheight=600\n"
                                  "command=load template\nfilename=" +
                                  dir + "page.ini\ncommand=print\nfilename=" + dir + tag +
                                  "-page.png\ncommand=print\nfilename=" + dir + tag +
                                  "-page.pdf\n");
    return kvprog::runHeadless(dir, script);
  };
  ASSERT_TRUE(srv.serve("wmsp.mapfail", "404"));
  kvprog::HeadlessResult h = run("under");
  ASSERT_EQ(h.exitCode, 0) << h.out;
  std::filesystem::remove(srv.root + "wmsp.mapfail");
  ASSERT_TRUE(srv.serve("wmsp.alpha", ""));
  const int refused = srv.requests("/wmsp?service=wms&version=1.3.0&REQUEST=GetMap");
  h = run("over");
  ASSERT_EQ(h.exitCode, 0) << h.out;
  // Each road asked its map with a transparent background.
  int asked = 0;
  for (const std::string& line : korvane::textLines(srv.requestLog()))
    if (line.find("REQUEST=GetMap") != std::string::npos) {
      ++asked;
      EXPECT_NE(line.find("&FORMAT=image/png&TRANSPARENT=TRUE"), std::string::npos) << line;
    }
  EXPECT_GE(asked - refused, 3);
  // The PDFs as pdftoppm renders them at the page image's 10 pixels a mm.
  for (const char* tag : {"under", "over"})
    ASSERT_EQ(kvtest::runTool({"pdftoppm", "-r", "254", "-png", "-singlefile",
                               dir + tag + "-page.pdf", dir + tag + "-pdf"})
                  .exitCode,
              0)
        << tag;
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programWebHeadlessAlpha/";
  std::filesystem::create_directories(keep);
  for (const char* tag : {"under", "over"})
    for (const char* road : {"-screen.png", "-page.png", "-pdf.png"})
      if (std::filesystem::exists(dir + tag + road))
        std::filesystem::copy_file(dir + tag + road, keep + tag + road,
                                   std::filesystem::copy_options::overwrite_existing);
  for (const char* road : {"screen", "page", "pdf"}) {
    const std::string under = webHeadlessRgb(dir + "under-" + road + ".png");
    const std::string over = webHeadlessRgb(dir + "over-" + road + ".png");
    ASSERT_EQ(over.size(), under.size()) << road;
    const WebHeadlessStripes c = webHeadlessStripes(under, over);
    ASSERT_GT(c.map, 10000) << road;
    EXPECT_EQ(c.black, 0) << road;
    EXPECT_GT(c.clear, c.map * 2 / 5) << road;
    EXPECT_GT(c.tinted, c.map * 2 / 5) << road;
  }
}

// The Page tab of the window: a project of the same layers whose page holds
// a previewed map box draws the WMS map in the box with its alpha kept.
// Each pixel of the box and the one 16 pixels right of it lie in stripes of
// the two kinds over the same tile: one is magenta at half cover over the
// other.
TEST(XvfbProgramWebPage, ATransparentWmsMapKeepsItsAlphaInThePagesMapBox) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programwebpage");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  std::filesystem::create_directories(config);
  std::filesystem::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(config + "deployment.ini", "ca file = " + srv.cert + "\n"));
  const std::string tiles = srv.base + "/colour/{z}/{x}/{y}.png";
  ASSERT_TRUE(kvtest::writeFile(config + "WMTS.ini", "[Loop]\nurl=" + tiles + "\nlevel=12\n\n"));
  ASSERT_TRUE(webHeadlessProject(srv, dir, "wmsg", tiles, dir + "layers.geo"));
  ASSERT_TRUE(srv.serve("wmsg.alpha", ""));
  ASSERT_TRUE(kvtest::writeFile(dir + "page.ini",
                                "[page]\npaper width=297.000000\npaper height=210.000000\n\n" +
                                    pageDesignBox(1, 20, 20, 120, 100, "map",
                                                  "scale=10000\ncentre x=530000\ncentre y=180000\n"
                                                  "specify centre=yes\nspecify scale=yes\n"
                                                  "show preview=yes\ncollar type=0\n")));
  ASSERT_TRUE(kvtest::writeFile(
      dir + "page.script", "command=load project\nfilename=" + dir +
                               "layers.geo\ncommand=load template\nfilename=" + dir +
                               "page.ini\ncommand=save project\nfilename=" + dir + "work/p.geo\n"));
  ASSERT_EQ(kvprog::runHeadless(dir, dir + "page.script").exitCode, 0);
  const kvprog::SessionResult r = kvprog::runProgramSession(
      dir, "SRVLOG='" + srv.dir + "requests.log'\n" + kvweb::kWebSteps + kPageDesignHelpers + R"SH(
tiles() { grep -c "GET /colour/" "$SRVLOG" 2>/dev/null || echo 0; }
maps() { grep -c "REQUEST=GetMap" "$SRVLOG" 2>/dev/null || echo 0; }
settled() {
  local a b
  [ -z "$(downloading)" ] || return 1
  a=$(tiles)$(maps); sleep 1; b=$(tiles)$(maps)
  [ "$a" = "$b" ] && [ -z "$(downloading)" ]
}
step start on the project
start "$D/work/p.geo"
waitfor '[ "$(maps)" -ge 1 ]'
waitfor "[ \$(drawn) -gt 0 ] && settled"
step the Page tab
m=$(maps)
pagetab
waitfor "[ \$(maps) -gt $m ] && settled"
mapshot "$D/page.png"
read L T <<< "$(pg 25 25)"; read R B <<< "$(pg 135 115)"
echo "$L $T $R $B" > "$D/box.txt"
quit
)SH");
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programWebPage/";
  std::filesystem::create_directories(keep);
  if (std::filesystem::exists(dir + "page.png"))
    std::filesystem::copy_file(dir + "page.png", keep + "page.png",
                               std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  int left = 0, top = 0, right = 0, bottom = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(kvtest::readFile(dir + "box.txt").c_str(), "%d %d %d %d", &left, &top,
                        &right, &bottom),
            4);
  ASSERT_EQ(
      std::sscanf(kvtest::runTool({"identify", "-format", "%w %h", dir + "page.png"}).out.c_str(),
                  "%d %d", &w, &h),
      2);
  ASSERT_TRUE(left >= 0 && top >= 0 && right + 16 < w && bottom < h && right - left > 100 &&
              bottom - top > 100)
      << left << " " << top << " " << right << " " << bottom;
  const std::string rgb = webHeadlessRgb(dir + "page.png");
  ASSERT_EQ(rgb.size(), size_t(w) * h * 3);
  const auto mix = [](int low, int top) { return (top * 128 + low * 127 + 127) / 255; };
  const auto over = [&](const unsigned char* t, const unsigned char* c) {
    return std::abs(t[0] - mix(c[0], 255)) <= 2 && std::abs(t[1] - mix(c[1], 0)) <= 2 &&
           std::abs(t[2] - mix(c[2], 255)) <= 2;
  };
  int64_t pairs = 0, striped = 0, black = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(rgb.data() + (size_t(y) * w + x) * 3);
      const auto* q = p + 16 * 3;
      ++pairs;
      black += p[0] < 30 && p[1] < 30 && p[2] < 30;
      striped += over(p, q) || over(q, p);
    }
  EXPECT_EQ(black, 0);
  EXPECT_GT(striped, pairs * 9 / 10) << striped << " of " << pairs;
}

} // namespace
