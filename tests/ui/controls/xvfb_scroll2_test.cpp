// End to end on a real X server: a person drags the own-drawn bar's thumb,
// clicks its track and turns the wheel over a scrolled drawing surface
// (xdotool under xvfb-run, as in xvfb_test.cpp).
#include <atomic>
#include <thread>

#include "platform/shell/sh_folders.h"
#include "tests/ui/controls/ui_util.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit2_scroll.h"

using namespace korvane;

namespace {

bool scroll2Xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  kvtest::ToolResult r;
  std::atomic<bool> done{false};
  std::thread t([&] {
    r = kvtest::runTool(args);
    done = true;
  });
  kvui::pumpUntil([&] { return done.load(); }, 15000);
  t.join();
  return r.exitCode == 0;
}

bool scroll2MoveTo(TPoint p) {
  return scroll2Xdo({"mousemove", std::to_string(p.x), std::to_string(p.y)});
}

class RealXScroll2 : public kvui::UiTest {
protected:
  void SetUp() override {
    if (!kvui::onX11()) GTEST_SKIP() << "needs an X server";
    kvui::UiTest::SetUp();
  }
};

} // namespace

TEST(XvfbScroll2, ScrollBarsOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXScroll2.*", 1));
}

// The thumb follows the pointer with onTrack and one onChange at the
// release; a click on the track steps once; a wheel notch over the surface
// scrolls it by its step.
TEST_F(RealXScroll2, dragClickAndWheel) {
  Tform f;
  auto* bar = new TVscrollBar2(&f);
  bar->reversed = true;
  bar->SetBounds(20, 20, bar->sliderwidth, 300);
  bar->setPos(10);
  int tracks = 0, changes = 0;
  bar->onTrack = [&](void*) { ++tracks; };
  bar->onChange = [&](void*) { ++changes; };
  auto* surface = new TVscrollCanvas(&f);
  surface->SetBounds(100, 20, 250, 200);
  surface->setHeight(1000);
  showForm(f, 400, 400);
  ASSERT_TRUE(kvui::pumpUntil([&] { return f.Showing(); }));

  const TRect t = bar->box[sbhit_thumb];
  const TPoint grip = bar->ClientToScreen({(t.left + t.right) / 2, (t.top + t.bottom) / 2});
  ASSERT_TRUE(scroll2MoveTo(grip));
  ASSERT_TRUE(scroll2Xdo({"mousedown", "1"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return bar->tracking(); }));
  for (int dy : {20, 40, 60}) {
    ASSERT_TRUE(scroll2MoveTo({grip.x, grip.y + dy}));
    kvui::pump();
  }
  EXPECT_TRUE(kvui::pumpUntil([&] { return tracks >= 2; })) << tracks;
  EXPECT_EQ(changes, 0);
  ASSERT_TRUE(scroll2Xdo({"mouseup", "1"}));
  EXPECT_TRUE(kvui::pumpUntil([&] { return changes == 1; }));
  EXPECT_FALSE(bar->tracking());
  EXPECT_NEAR(bar->getPos(), 10 + 60 * bar->fpp, 1e-9);

  // The track below the thumb: larger values on a reversed bar, by 10.
  const double before = bar->getPos();
  const TRect below = bar->box[sbhit_trackdown];
  ASSERT_TRUE(
      scroll2MoveTo(bar->ClientToScreen({(below.left + below.right) / 2, below.bottom - 4})));
  ASSERT_TRUE(scroll2Xdo({"click", "1"}));
  EXPECT_TRUE(kvui::pumpUntil([&] { return changes == 2; }));
  EXPECT_DOUBLE_EQ(bar->getPos(), before + 10);

  // One notch towards the user over the surface: (1000 - 200) / 20 pixels.
  ASSERT_TRUE(scroll2MoveTo(surface->ClientToScreen({50, 50})));
  ASSERT_TRUE(scroll2Xdo({"click", "5"}));
  EXPECT_TRUE(kvui::pumpUntil([&] { return surface->topy() == 40; })) << surface->topy();
  EXPECT_EQ(surface->vscroll->Position(), 40);
}
