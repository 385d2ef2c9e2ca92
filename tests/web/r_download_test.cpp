// The download window: without a display the list is fetched without a
// window; in a real window on Xvfb it shows centred at a third of the screen's
// height, and Escape during item 2 of 4 removes item 2 and fetches no more.
#include "web/r_download.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tests/web/web_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using DownloadWeb = kvweb::WebTest;

TEST_F(DownloadWeb, WithoutADisplayTheListRunsWithoutAWindow) {
  TStrings list;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(srv.serve("l/" + std::to_string(i), std::string(1000 + i, 'a' + i)));
    list.push_back(srv.base + "/l/" + std::to_string(i) + "=" + out + std::to_string(i));
  }
  // A quoted URL holding the separator is not split inside the quotes.
  ASSERT_TRUE(srv.serve("l/a=b", "quoted"));
  list.push_back("\"" + srv.base + "/l/a=b\"=" + out + "q");
  Tdownloader d;
  d.fileStr = "basemap tile";
  EXPECT_TRUE(d.execute(list));
  EXPECT_FALSE(d.windowShowing());
  EXPECT_EQ(d.title(), "Downloading basemap tiles");
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(kvtest::readFile(out + std::to_string(i)), std::string(1000 + i, 'a' + i));
  EXPECT_EQ(kvtest::readFile(out + "q"), "quoted");
  EXPECT_EQ(d.overallPercent(), 100);
  // A known size moves the bar in at least five steps and ends at 100.
  ASSERT_TRUE(srv.serve("p", std::string(200000, 'p')));
  std::vector<int32_t> seen;
  Tdownload dw;
  dw.onPercent = [&](TzqObject*) { seen.push_back(dw.percent()); };
  ASSERT_TRUE(dw.getfile(srv.base + "/p", out + "p")) << dw.lastError;
  ASSERT_GE(seen.size(), 6u);
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

struct DownloadRealX : kvui::RealXTest {
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    env.SetUp();
  }
  void TearDown() override {
    env.TearDown();
    kvui::RealXTest::TearDown();
  }
  struct Env : kvweb::WebTest {
    void TestBody() override {}
  } env;
};

TEST_F(DownloadRealX, EscapeDuringTheSecondOfFourStopsTheList) {
  messageMode = TmessageMode::windows;
  TStrings list;
  for (int i = 0; i < 4; ++i)
    list.push_back(env.srv.base + "/slow/200000/300?" + std::to_string(i) + "=" + env.out +
                   std::to_string(i));
  std::atomic<bool> done{false};
  std::string geometry;
  // Presses Escape once item 2 has been asked for, as a user would.
  std::thread user([&] {
    while (!done && env.srv.requests("/slow/200000/300?1") == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done) return;
    const auto g = kvtest::runTool({"xdotool", "search", "--onlyvisible", "--name", "^download$",
                                    "getwindowgeometry", "--shell"});
    geometry = g.out;
    kvtest::runTool({"xdotool", "key", "Escape"});
  });
  Tdownloader d;
  d.fileStr = "basemap tile";
  const bool ok = d.execute(list);
  done = true;
  user.join();
  messageMode = TmessageMode::automatic;
  EXPECT_FALSE(ok);
  EXPECT_TRUE(fs::exists(env.out + "0"));
  EXPECT_FALSE(fs::exists(env.out + "1")) << "the item under way is removed";
  EXPECT_EQ(env.srv.requests("/slow/200000/300?2"), 0);
  EXPECT_EQ(env.srv.requests("/slow/200000/300?3"), 0);
  EXPECT_FALSE(d.windowShowing());
  // The press is handled as the program's loop goes on, and the next run
  // starts clear.
  kvui::settle();
  ASSERT_TRUE(env.srv.serve("next", "n"));
  EXPECT_TRUE(d.execute(env.srv.base + "/next", env.out + "next")) << d.dw->lastError;
  // Centred across a 1280 x 1024 screen, its top at a third of the height left.
  EXPECT_NE(geometry.find("X=" + std::to_string((1280 - d.Width()) / 2)), std::string::npos)
      << geometry;
  EXPECT_NE(geometry.find("Y=" + std::to_string((1024 - d.Height()) / 3)), std::string::npos)
      << geometry;
}

TEST(XvfbDownload, TheWindowInARealXSession) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("DownloadRealX.*", 1));
}

} // namespace
} // namespace korvane
