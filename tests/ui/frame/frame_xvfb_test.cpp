// End to end on a real X server: the frame runs in a child process under
// xvfb-run and is driven with xdotool (double click on the caption, the
// maximise box, an edge drag), once on one screen and once on two screens
// joined by Xinerama.
#include <atomic>
#include <thread>

#include "foundation/r_ini.h"
#include "platform/shell/sh_folders.h"
#include "platform/vcl/screen.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tests/ui/frame/frame_util.h"
#include "ui/frame/r_baseForm.h"

using namespace korvane;

namespace {

template <class F> bool pumpUntil(F done, int ms = 30000) {
  const uint32_t until = Application().TickCount() + uint32_t(ms);
  while (!done()) {
    if (Application().TickCount() > until) return false;
    Application().HandleMessage();
  }
  return true;
}

bool xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  kvtest::ToolResult r;
  std::atomic<bool> done{false};
  std::thread t([&] {
    r = kvtest::runTool(args);
    done = true;
  });
  pumpUntil([&] { return done.load(); }, 15000);
  t.join();
  // every event the tool made is taken in and handled by the frame
  kvui::settle();
  return r.exitCode == 0;
}

class RealFrame : public kvframe::FrameTest {
protected:
  void SetUp() override {
    if (!kvframe::onX11()) GTEST_SKIP() << "needs an X server";
    kvframe::FrameTest::SetUp();
  }
  void open(TbaseForm& f, int x, int y, int w, int h) {
    settings().writestring("settings", "last box",
                           "no," + std::to_string(x) + "," + std::to_string(y) + "," +
                               std::to_string(w) + "," + std::to_string(h));
    f.start();
    f.Show();
    ASSERT_TRUE(pumpUntil([&] { return f.Showing(); }));
    kvframe::pump();
  }
};

kvtest::ToolResult runUnderXvfb(const std::string& serverArgs, const std::string& filter) {
  return kvtest::runTool({"xvfb-run", "-a", "-s", serverArgs, "env", "KV_UI_DRIVER=x11",
                          kvtest::xChildSanitizerOptions(), korvane::platform::programPath(),
                          "--gtest_filter=" + filter});
}

} // namespace

TEST(Xvfb, FrameOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  auto r = runUnderXvfb("-screen 0 1024x768x24", "RealFrame.One*");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
  r = runUnderXvfb("+xinerama -screen 0 1024x768x24 -screen 1 800x600x24", "RealFrame.Two*");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

TEST_F(RealFrame, OneScreenCaptionMaximiseAndEdge) {
  TbaseForm f;
  open(f, 0, 0, 640, 400);
  ASSERT_EQ(f.BoundsRect(), (TRect{0, 0, 640, 400}));
  // A double click on the caption maximises over the work area, 3 px short
  // at the bottom when that is the whole screen's height.
  ASSERT_TRUE(xdo({"mousemove", "300", "10"}));
  ASSERT_TRUE(xdo({"click", "--repeat", "2", "--delay", "60", "1"}));
  ASSERT_TRUE(pumpUntil([&] { return f.maximized(); }));
  EXPECT_EQ(f.BoundsRect(), (TRect{0, 0, 1024, 765}));
  // The maximise box restores, with onMaximized empty first, then the frame.
  std::vector<bool> senders;
  f.onMaximized = [&](TbaseForm* s) { senders.push_back(s == &f); };
  const int mx = f.Width() - 2 * f.capH() + f.capH() / 2;
  ASSERT_TRUE(xdo({"mousemove", std::to_string(mx), "10"}));
  ASSERT_TRUE(xdo({"click", "1"}));
  ASSERT_TRUE(pumpUntil([&] { return !f.maximized(); }));
  EXPECT_EQ(senders, (std::vector<bool>{false, true}));
  EXPECT_EQ(f.BoundsRect(), (TRect{0, 0, 640, 400}));
  // Dragging the right edge to X = 500.
  ASSERT_TRUE(xdo({"mousemove", "638", "200"}));
  ASSERT_TRUE(xdo({"mousedown", "1"}));
  ASSERT_TRUE(xdo({"mousemove", "560", "200"}));
  ASSERT_TRUE(xdo({"mousemove", "500", "200"}));
  ASSERT_TRUE(xdo({"mouseup", "1"}));
  EXPECT_TRUE(pumpUntil([&] { return f.Width() == 500; })) << f.Width();
  EXPECT_EQ(f.sizeStatus, 5);
}

TEST_F(RealFrame, TwoScreensMaximiseOnTheSecond) {
  const std::vector<TframeMonitor> mons = frameMonitors();
  ASSERT_EQ(mons.size(), 2u);
  EXPECT_EQ(mons[1].box.width(), 800);
  EXPECT_EQ(mons[1].box.height(), 600);
  TbaseForm f;
  // The window's centre on the second screen (the last screen holding it).
  open(f, mons[1].box.left + 50, mons[1].box.top + 50, 500, 300);
  f.setMaximized(true);
  kvframe::pump();
  EXPECT_EQ(f.BoundsRect(), mons[1].work);
  EXPECT_FALSE(f.lastMonitorName.empty());
  EXPECT_EQ(settings().readString("settings", "monitor", ""), f.lastMonitorName);
  EXPECT_EQ(f.lastMonitorName, "2   (800 x 600)");
}
