// GB WMTS views against a loopback WMTS: the matrix sets read from the
// capabilities, the matrix picked for a scale, the password's way into the
// secret store and onto the wire, per-server capabilities and clamped tiles.
#include "web/r_gbWmts.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/shell/sh_secrets.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_env.h"

namespace korvane {
namespace {

using GbWmtsWeb = kvweb::WebTest;
using kvweb::gbCaps;

struct GbView {
  GbView(double x, double y, double mp) {
    bm.setsize(200, 150);
    bm.fillAll(Tbgr{0, 0, 0});
    v.box = TRect{0, 0, 200, 150};
    v.centrex = x;
    v.centrey = y;
    v.setmp(mp);
    v.setbm24(&bm);
  }
  Tbm24 bm;
  Tview v;
};

// Sizes and counts beyond what an integer holds, negative or not numbers
// leave their matrix out; the others of the set are kept.
TEST(GbWmts, MatricesWithSizesNoIntegerHoldsAreLeftOut) {
  createOs();
  auto matrix = [](const std::string& name, const std::string& width, const std::string& cols) {
    return "<TileMatrix><ows:Identifier>" + name +
           "</ows:Identifier><ScaleDenominator>25000</ScaleDenominator><TopLeftCorner>-238375.0 "
           "1376256.0</TopLeftCorner><TileWidth>" +
           width + "</TileWidth><TileHeight>256</TileHeight><MatrixWidth>" + cols +
           "</MatrixWidth><MatrixHeight>10</MatrixHeight></TileMatrix>";
  };
  const std::string caps =
      "<Capabilities xmlns=\"http://www.opengis.net/wmts/1.0\" "
      "xmlns:ows=\"http://www.opengis.net/ows/1.1\" version=\"1.0.0\"><Contents><Layer>"
      "<ows:Identifier>OS_Open</ows:Identifier></Layer><TileMatrixSet><ows:Identifier>BNG"
      "</ows:Identifier><ows:SupportedCRS>EPSG:27700</ows:SupportedCRS>" +
      matrix("wide", "2e56", "10") + matrix("many", "256", "-3e9") + matrix("nan", "nan", "10") +
      matrix("huge", "256", "1e400") + matrix("ok", "256.9", "10.2") +
      "</TileMatrixSet></Contents></Capabilities>";
  TgbWmts g;
  ASSERT_TRUE(g.readCapabilities(caps)) << g.lastError;
  const TwMatrixset* set = g.findMatrixSet("BNG");
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->a.size(), 1u);
  EXPECT_EQ(set->a[0].name, "ok");
  EXPECT_EQ(set->a[0].width, 256);
  EXPECT_EQ(set->a[0].cols, 10);
}

TEST_F(GbWmtsWeb, ViewsDrawFromTheirServersMatrices) {
  // The secret store's file lives in this test's own data folder.
  const char* oldData = std::getenv("XDG_DATA_HOME");
  const std::string keepData = oldData ? oldData : "";
  setenv("XDG_DATA_HOME", (home + "data").c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_TRUE(srv.serve("gbwmts.xml", gbCaps(true)));
  ASSERT_TRUE(srv.serve("gbwmts2.xml", gbCaps(true)));
  ASSERT_TRUE(srv.serve("gbwmtsmerc.xml", gbCaps(false)));
  const auto view = [&](const std::string& name, const std::string& server,
                        const std::string& set) {
    return "[" + name + "]\nserver=" + server + "\nuser=me\npassword=p@ss word\nlayer=OS_Open\n" +
           "matrixset=" + set + "\n\n";
  };
  ASSERT_TRUE(kvtest::writeFile(config + "wmts-gb.ini",
                                view("A", srv.base + "/gbwmts", "BNG") +
                                    view("B", srv.base + "/gbwmts2", "BNG") +
                                    view("M", srv.base + "/gbwmtsmerc", "WM") +
                                    view("Plain", "http://127.0.0.1:9/gbwmts", "BNG")));
  EXPECT_EQ(TgbWmts::viewNames(), (TStrings{"A", "B", "M", "Plain"}));
  TgbWmts g;
  // 10 m a pixel picks the 7 m matrix; each pixel names its tile.
  GbView a(530000, 180000, 10);
  ASSERT_TRUE(g.Draw(a.v, "A")) << g.lastError;
  ASSERT_GT(g.lastDrawTiles, 0);
  const TwMatrixset* set = g.findMatrixSet("BNG");
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->a.size(), 4u);
  EXPECT_EQ(g.findMatrixSet("WM"), nullptr) << "only British National Grid sets";
  EXPECT_EQ(set->findClosest(10)->name, "2");
  EXPECT_DOUBLE_EQ(set->a[2].mp, 7);
  EXPECT_DOUBLE_EQ(set->a[0].leftx, -238375);
  // GDAL's WMTS driver reads the same levels: the finest matrix's origin and
  // pixel size, and each coarser one's pixel size from its overview's width.
  if (kvtest::haveTool("gdalinfo")) {
    const auto r =
        kvtest::runTool({"env", "CURL_CA_BUNDLE=" + srv.cert, "GDAL_HTTP_TIMEOUT=20", "gdalinfo",
                         "WMTS:" + srv.base +
                             "/gbwmts?SERVICE=WMTS&REQUEST=GetCapabilities,"
                             "layer=OS_Open,tilematrixset=BNG"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    double ox = 0, oy = 0, px = 0, py = 0;
    int sx = 0, sy = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find("Size is "), "Size is %d, %d", &sx, &sy), 2);
    ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find("Origin = ("), "Origin = (%lf,%lf)", &ox, &oy),
              2);
    ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find("Pixel Size = ("), "Pixel Size = (%lf,%lf)",
                          &px, &py),
              2);
    const TwMatrix& finest = set->a.back();
    EXPECT_DOUBLE_EQ(ox, finest.leftx);
    EXPECT_DOUBLE_EQ(oy, finest.topy);
    EXPECT_DOUBLE_EQ(px, finest.mp);
    EXPECT_DOUBLE_EQ(-py, finest.mp);
    const size_t at = r.out.find("  Overviews: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::vector<int> widths;
    const std::string line = r.out.substr(at + 13, r.out.find('\n', at) - at - 13);
    for (size_t p = 0; p != std::string::npos;) {
      widths.push_back(std::atoi(line.c_str() + p));
      p = line.find(',', p);
      if (p != std::string::npos) ++p;
    }
    ASSERT_EQ(widths.size() + 1, set->a.size());
    for (size_t i = 0; i < widths.size(); ++i)
      EXPECT_DOUBLE_EQ(sx * px / widths[i], set->a[set->a.size() - 2 - i].mp) << i;
  }
  const int col = int((530000 + 238375) / (256 * 7)), row = int((1376256 - 180000) / (256 * 7));
  Tbgr c;
  a.bm.getPixel(100, 75, c);
  EXPECT_EQ(int(c.red), col % 251);
  EXPECT_EQ(int(c.green), row % 251);
  EXPECT_EQ(int(c.blue), 4 * 2 + 2);
  // The password moved to the secret store and left the file; it went out
  // percent-encoded.
  const std::string log = srv.requestLog();
  EXPECT_NE(log.find("user=me&pwd=p%40ss%20word&service=WMTS&REQUEST=GetCapabilities"),
            std::string::npos)
      << log;
  {
    TZQini ini(config + "wmts-gb.ini", true);
    EXPECT_FALSE(ini.valueExists("A", "password"));
    EXPECT_TRUE(ini.valueExists("B", "password")) << "a view not drawn yet keeps its line";
  }
  std::string stored;
  EXPECT_TRUE(platform::loadSecret("wmts-gb password A", stored));
  EXPECT_EQ(stored, "p@ss word");
  // Tiles are clamped to the matrix: a view over its west edge asks for
  // column 0, never a negative one.
  GbView west(-238375, 180000, 10);
  ASSERT_TRUE(g.Draw(west.v, "A"));
  EXPECT_EQ(srv.requestLog().find("TILECOL=-"), std::string::npos);
  EXPECT_NE(srv.requestLog().find("TILECOL=0&"), std::string::npos);
  // Two servers with one password each get their own capabilities.
  GbView b(530000, 180000, 10);
  ASSERT_TRUE(g.Draw(b.v, "B")) << g.lastError;
  EXPECT_EQ(srv.requests("/gbwmts2?"), 1 + g.lastDrawTiles);
  // Only a Web Mercator set: nothing drawn. A password over http: refused.
  // The password is in no file of the configuration folder.
  GbView m(530000, 180000, 10);
  EXPECT_FALSE(g.Draw(m.v, "M"));
  GbView p(530000, 180000, 10);
  EXPECT_FALSE(g.Draw(p.v, "Plain"));
  EXPECT_NE(g.lastError.find("https"), std::string::npos) << g.lastError;
  EXPECT_EQ(programFiles().find("p@ss"), std::string::npos);
  if (keepData.empty())
    unsetenv("XDG_DATA_HOME");
  else
    setenv("XDG_DATA_HOME", keepData.c_str(), 1);
}

} // namespace
} // namespace korvane
