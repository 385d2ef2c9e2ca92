// The web maps' bindings: an XYZ layer of "WMTS.ini" keeps its name,
// template and zoom limit in its layer group and, read back, draws from its
// cache without a request.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/r_bindUk.h"
#include "app/r_bindWeb.h"
#include "coords/r_LL.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layerPredefined.h"
#include "layers/r_layerSettings.h"
#include "layers/r_layers_stack.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"
#include "web/r_webDeploy.h"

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
  ASSERT_TRUE(kvtest::writeFile(home + "config/WMTS.ini", "[Loop]\nurl=" + url + "\nlevel=12\n\n"));
  epsgDatabasePath() = KV_EPSG_DB_APP;
  bindUkHooks();
  bindWebHooks();
  Tlayers stack;
  stack.epsgCode = 27700;
  EXPECT_EQ(addXyzLayer(stack, "None"), -1);
  const int32_t k = addXyzLayer(stack, "Loop");
  ASSERT_GE(k, 0);
  TZQini ini;
  stack.getLayer(k)->savetoIni("L", ini);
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

} // namespace
} // namespace korvane
