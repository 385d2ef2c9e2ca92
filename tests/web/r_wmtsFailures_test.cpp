// The GB WMTS and Data Hub draws keep the tile sources' memory of a failing
// server: its failure told once with what it answered, its failed tiles not
// asked again, and a stalling server given up on after a few timed-out tiles;
// the download window names the host it waits for and the tile of the series.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/net/nt_http.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_env.h"
#include "web/r_download.h"
#include "web/r_gbWmts.h"
#include "web/r_osWmts.h"

namespace korvane {
namespace {

using WmtsFailuresWeb = kvweb::WebTest;

// A 1024 x 768 view in British National Grid: many tiles of any level.
struct BigView {
  BigView(double x, double y, double mp) {
    bm.setsize(1024, 768);
    bm.fillAll(Tbgr{0, 0, 0});
    v.box = TRect{0, 0, 1024, 768};
    v.centrex = x;
    v.centrey = y;
    v.setmp(mp);
    v.setbm24(&bm);
  }
  Tbm24 bm;
  Tview v;
};

// One GB WMTS view or the Data Hub source, drawn at one place.
struct Source {
  virtual ~Source() = default;
  virtual void draw() = 0;
  virtual int32_t requested() const = 0; // lastDrawRequests
  virtual int32_t drawn() const = 0;     // lastDrawTiles
};

struct GbSource : Source {
  explicit GbSource(std::string name) : view(std::move(name)) {}
  void draw() override {
    BigView b(530000, 180000, 7);
    EXPECT_TRUE(g.Draw(b.v, view)) << g.lastError;
  }
  int32_t requested() const override { return g.lastDrawRequests; }
  int32_t drawn() const override { return g.lastDrawTiles; }
  std::string view;
  TgbWmts g;
};

struct HubSource : Source {
  void draw() override {
    BigView b(530000, 180000, 1.75);
    o.draw(b.v);
  }
  int32_t requested() const override { return o.lastDrawRequests; }
  int32_t drawn() const override { return o.lastDrawTiles; }
  TosWmtsDB o;
};

struct WmtsFailures : WmtsFailuresWeb {
  void SetUp() override {
    WmtsFailuresWeb::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    keyFile = home + "hub.key";
    ASSERT_TRUE(kvtest::writeFile(keyFile, "HubKey123\n"));
    std::filesystem::permissions(keyFile, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::owner_write);
    deploy("data hub key file = " + keyFile + "\n");
    // Two GB WMTS views, each on a server of its own; their passwords go to
    // a secret store in this test's own data folder.
    const char* oldData = std::getenv("XDG_DATA_HOME");
    keepData = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", (home + "data").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::string ini;
    for (const char* name : {"f", "s"}) {
      ASSERT_TRUE(srv.serve(std::string("gbwmts") + name + ".xml", kvweb::gbCaps(true)));
      ini += std::string("[") + name + "]\nserver=" + srv.base + "/gbwmts" + name +
             "\nuser=me\npassword=pw\nlayer=OS_Open\nmatrixset=BNG\n\n";
    }
    ASSERT_TRUE(kvtest::writeFile(config + "wmts-gb.ini", ini));
    webTileNotice() = [this](const std::string& text) { told.push_back(text); };
  }
  void TearDown() override {
    webTileNotice() = nullptr;
    if (keepData.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", keepData.c_str(), 1);
    WmtsFailuresWeb::TearDown();
  }
  // The GetTile requests the server saw on `path`.
  int tileRequests(const std::string& path) const {
    std::istringstream in(srv.requestLog());
    int n = 0;
    for (std::string line; std::getline(in, line);)
      n += line.find(" " + path) != std::string::npos && line.find("GetTile") != std::string::npos;
    return n;
  }
  std::string keyFile, keepData;
  std::vector<std::string> told;
};

TEST_F(WmtsFailures, FailingServersAreToldOnceAndAskedAgainWhenTheyRecover) {
  struct Case {
    const char* id;
    const char* failFile; // under the server's root
    const char* path;     // of the tile requests
    bool hub;
  } const cases[] = {
      {"gb wmts", "gbwmtsf.tilefail", "/gbwmtsf?", false},
      {"data hub", "hub.tilefail", "/maps/raster/v1/wmts", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    told.clear();
    ASSERT_TRUE(srv.serve(c.failFile, "500"));
    std::unique_ptr<Source> s;
    if (c.hub)
      s = std::make_unique<HubSource>();
    else
      s = std::make_unique<GbSource>("f");
    s->draw();
    const int asked = tileRequests(c.path);
    ASSERT_GT(s->requested(), 3);
    EXPECT_EQ(s->drawn(), 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("failed: status 500"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(platform::httpHostOf(srv.base)), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find("HubKey123"), std::string::npos) << told[0];
    // The next draw asks the failed tiles again and tells nothing new; once
    // the server recovers, they are drawn.
    s->draw();
    EXPECT_EQ(s->requested(), asked);
    EXPECT_EQ(tileRequests(c.path), 2 * asked);
    EXPECT_EQ(told.size(), 1u);
    std::filesystem::remove(srv.root + c.failFile);
    s->draw();
    EXPECT_EQ(s->drawn(), asked);
    EXPECT_EQ(told.size(), 1u);
  }
}

TEST_F(WmtsFailures, StallingServerIsGivenUpOnAtItsFirstStalledTile) {
  deploy("data hub key file = " + keyFile + "\nlookup limit = 1\n");
  for (const bool hub : {false, true}) {
    SCOPED_TRACE(hub ? "data hub" : "gb wmts");
    told.clear();
    ASSERT_TRUE(srv.serve(hub ? "hub.tilefail" : "gbwmtss.tilefail", "stall"));
    const std::string path = hub ? "/maps/raster/v1/wmts" : "/gbwmtss?";
    std::unique_ptr<Source> s;
    if (hub)
      s = std::make_unique<HubSource>();
    else
      s = std::make_unique<GbSource>("s");
    s->draw();
    EXPECT_EQ(s->requested(), 1);
    EXPECT_EQ(tileRequests(path), 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("no answer in 1 s"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("not asked again"), std::string::npos) << told[0];
    s->draw();
    EXPECT_EQ(s->requested(), 0);
    EXPECT_EQ(tileRequests(path), 1);
    EXPECT_EQ(told.size(), 1u);
  }
}

// The window says which host it waits for and which tile of the series, with
// the address's secrets hidden.
TEST_F(WmtsFailuresWeb, DownloadWindowSaysWhatItWaitsFor) {
  ASSERT_TRUE(srv.serve("w/a.png", kvweb::tinyPng(2, 2)));
  const std::string host = platform::httpHostOf(srv.base);
  Tdownloader dr;
  dr.fileStr = "basemap tile";
  EXPECT_EQ(dr.waitingFor(), "");
  std::vector<std::string> seen;
  const TNotifyEvent shown = dr.dw->onPercent.get();
  dr.dw->onPercent = [&](TzqObject* sender) {
    shown(sender);
    seen.push_back(dr.waitingFor());
  };
  std::string body;
  const std::string secret = "https://me:s3cret@" + host + "/w/a.png?apikey=K9";
  ASSERT_TRUE(dr.execute(2, 20, secret, body, 1 << 20)) << dr.dw->lastError;
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "Waiting for " + host + ": basemap tile 3 of 20");
  for (const std::string& s : seen) EXPECT_EQ(s.find("s3cret"), std::string::npos) << s;
  Tdownloader one;
  ASSERT_TRUE(one.execute(srv.base + "/w/a.png", out + "a.png")) << one.dw->lastError;
  const std::string size = std::to_string(kvweb::tinyPng(2, 2).size()) + " B";
  EXPECT_EQ(one.waitingFor(), "Waiting for " + host + ": " + size);
  // A file from a dripping server (no whole-request limit) shows the bytes so
  // far and the rate while it waits, and the user's cancel ends it.
  Tdownloader drip;
  std::string shownLast;
  const TNotifyEvent dripShown = drip.dw->onPercent.get();
  drip.dw->onPercent = [&](TzqObject* sender) {
    dripShown(sender);
    shownLast = drip.waitingFor();
    if (shownLast.find("B/s") != std::string::npos) drip.dw->abort = true;
  };
  EXPECT_FALSE(drip.execute(srv.base + "/drip/100", out + "drip.bin"));
  EXPECT_TRUE(drip.dw->cancelled);
  EXPECT_EQ(shownLast.rfind("Waiting for " + host + ": ", 0), 0u) << shownLast;
  EXPECT_NE(shownLast.find(" B, "), std::string::npos) << shownLast;
  EXPECT_LT(drip.dw->received, 100);
  EXPECT_FALSE(std::filesystem::exists(out + "drip.bin"));
}

} // namespace
} // namespace korvane
