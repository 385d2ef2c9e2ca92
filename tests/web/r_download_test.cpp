// The download window: without a display the list is fetched without a
// window; in a real window on Xvfb it shows centred at a third of the screen's
// height, and Escape during item 2 of 4 removes item 2 and fetches no more.
#include "web/r_download.h"

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <vector>
#include <thread>

#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tests/web/web_realx.h"
#include "ui/controls/r_wait2.h"
#include "ui/controls/r_yoDialog.h"
#include "web/ui/r_downloadWindow.h"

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

// The program's window: the download window and Escape as the cancel request.
struct DownloadRealX : kvweb::WebRealXTest {
  void SetUp() override {
    kvweb::WebRealXTest::SetUp();
    downloadViewMaker() = makeDownloadWindow;
    setProgressSink(&busyWindowSink());
    setMessagePresenter(&messages); // windows can show, as in the program
  }
  void TearDown() override {
    setMessagePresenter(nullptr);
    setProgressSink(nullptr);
    downloadViewMaker() = nullptr;
    kvweb::WebRealXTest::TearDown();
  }
  TyoPresenter messages;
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

// Light text on the window's dark ground, made dark on white and enlarged
// for tesseract: the box x, y, w, h of a screenshot; the file made.
std::string downloadOcrPicture(const std::string& shot, int x, int y, int w, int h, int scale,
                               const std::string& file) {
  const kvtest::ToolResult r = kvtest::runTool(
      {"convert", shot, "-crop",
       std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
           std::to_string(y),
       "+repage", "-colorspace", "Gray", "-resize", std::to_string(scale * 100) + "%", "-threshold",
       "65%", "-negate", "-bordercolor", "white", "-border", "30", file});
  return r.exitCode == 0 ? file : std::string();
}

// The words tesseract reads in a box of a screenshot, with their places:
// "text left top width height" per word, in screen pixels.
std::vector<std::string> downloadWordsOnScreen(const std::string& shot, int x, int y, int w, int h,
                                               const std::string& dir) {
  const int scale = 4;
  const std::string big = downloadOcrPicture(shot, x, y, w, h, scale, dir + "ocr.png");
  if (big.empty()) return {};
  const kvtest::ToolResult r = kvtest::runTool({"tesseract", big, "-", "--psm", "11", "tsv"});
  std::vector<std::string> words;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string c; std::getline(cells, c, '\t');) f.push_back(c);
    if (f.size() < 12 || f[0] != "5" || f[11].empty()) continue;
    words.push_back(f[11] + " " + std::to_string(x + (std::stoi(f[6]) - 30) / scale) + " " +
                    std::to_string(y + (std::stoi(f[7]) - 30) / scale) + " " +
                    std::to_string(std::stoi(f[8]) / scale) + " " +
                    std::to_string(std::stoi(f[9]) / scale));
  }
  return words;
}

// The one line of text tesseract reads in a box of a screenshot.
std::string downloadLineOnScreen(const std::string& shot, int x, int y, int w, int h,
                                 const std::string& dir) {
  const std::string big = downloadOcrPicture(shot, x, y, w, h, 6, dir + "line.png");
  return big.empty() ? std::string() : kvtest::runTool({"tesseract", big, "-", "--psm", "7"}).out;
}

// A list of four throttled files: the percentage rises through the run and is
// 38 at half of file 2; a screenshot then shows the title, read by tesseract,
// centred across the screen in a window whose top is at a third of the height.
// The series form runs in the same window, and the single form shows its own.
TEST_F(DownloadRealX, PercentRisesAndTheTitleIsCentredAtAThird) {
  if (!kvtest::haveTool("tesseract") || !kvtest::haveTool("import"))
    GTEST_SKIP() << "tesseract or ImageMagick is not installed";
  messageMode = TmessageMode::windows;
  TStrings list;
  for (int i = 0; i < 4; ++i)
    list.push_back(env.srv.base + "/slow/200000/40?" + std::to_string(i) + "=" + env.out +
                   std::to_string(i));
  Tdownloader d;
  d.fileStr = "basemap tile";
  std::vector<std::array<int32_t, 3>> seen; // file, its percentage, the overall one
  const std::string shot = env.out + "half.png";
  TNotifyEvent shown = d.dw->onPercent.get();
  d.dw->onPercent = [&](TzqObject* o) {
    shown(o);
    seen.push_back({d.fcnt, d.dw->percent(), d.overallPercent()});
    // The window is painted: the screen as the user sees it at half of file 2.
    if (d.fcnt == 1 && d.dw->percent() == 50 && !fs::exists(shot))
      kvtest::runTool({"import", "-window", "root", shot});
  };
  ASSERT_TRUE(d.execute(list)) << d.dw->lastError;
  messageMode = TmessageMode::automatic;
  ASSERT_FALSE(seen.empty());
  for (size_t k = 1; k < seen.size(); ++k) EXPECT_GE(seen[k][2], seen[k - 1][2]) << "step " << k;
  EXPECT_EQ(seen.back()[2], 100);
  bool half = false;
  for (const auto& e : seen)
    if (e[0] == 1 && e[1] == 50) {
      half = true;
      EXPECT_EQ(e[2], 38);
    }
  ASSERT_TRUE(half) << "file 2 passed its half without a report";
  ASSERT_TRUE(fs::exists(shot));

  const int wx = (1280 - d.Width()) / 2, wy = (1024 - d.Height()) / 3;
  const std::vector<std::string> words =
      downloadWordsOnScreen(shot, wx, wy, d.Width(), d.Height(), env.out);
  std::string all;
  for (const std::string& w : words) all += w + "\n";
  int left = -1, right = -1, top = -1;
  for (const std::string& w : words) {
    std::istringstream f(w);
    std::string text;
    int x = 0, y = 0, ww = 0, hh = 0;
    f >> text >> x >> y >> ww >> hh;
    // The title's first word, which tesseract may split at a narrow letter.
    if (text.rfind("Download", 0) == 0 && left < 0) left = x, top = y;
    if (text == "tiles") right = x + ww;
  }
  ASSERT_GE(left, 0) << all;
  ASSERT_GE(right, 0) << all;
  EXPECT_NE(all.find("basemap "), std::string::npos) << all;
  // The percentage, in the band between the title and the bar.
  const std::string pc = downloadLineOnScreen(shot, wx + 24, wy + 24, d.Width() - 48, 16, env.out);
  EXPECT_NE(pc.find("38%"), std::string::npos) << pc;
  // The title's middle is the screen's, within a few pixels; the title stands
  // in the window's top band, the window's top at a third of the height left.
  EXPECT_NEAR((left + right) / 2.0, 640.0, 6.0) << all;
  EXPECT_GE(top, wy);
  EXPECT_LT(top, wy + d.Height() / 3) << all;

  // The series form: the window stays from the first item to the last.
  Tdownloader series;
  series.fileStr = "basemap tile";
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(env.srv.serve("s/" + std::to_string(i), std::string(5000, 's')));
    EXPECT_TRUE(series.execute(i, 3, env.srv.base + "/s/" + std::to_string(i),
                               env.out + "s" + std::to_string(i)))
        << series.dw->lastError;
    EXPECT_TRUE(series.windowShowing()) << "item " << i;
    EXPECT_EQ(kvtest::readFile(env.out + "s" + std::to_string(i)), std::string(5000, 's'));
  }
  EXPECT_EQ(series.overallPercent(), 100);
  // The single form: shown during the file, hidden after it.
  Tdownloader one;
  bool showed = false;
  TNotifyEvent onePercent = one.dw->onPercent.get();
  one.dw->onPercent = [&](TzqObject* o) {
    onePercent(o);
    showed = showed || one.windowShowing();
  };
  EXPECT_TRUE(one.execute(env.srv.base + "/s/0", env.out + "one")) << one.dw->lastError;
  EXPECT_TRUE(showed);
  EXPECT_FALSE(one.windowShowing());
  EXPECT_EQ(one.title(), "Downloading file");
}

TEST(XvfbDownload, TheWindowInARealXSession) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("DownloadRealX.*", 2));
}

} // namespace
} // namespace korvane
