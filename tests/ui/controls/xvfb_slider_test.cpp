// End to end on a real X server: a person drags a light slider with the
// pointer (xdotool under xvfb-run, as in xvfb_test.cpp).
#include <atomic>
#include <thread>

#include "platform/shell/sh_folders.h"
#include "tests/ui/controls/ui_util.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

namespace {

bool sliderXdo(std::vector<std::string> args) {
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

class RealXSlider : public kvui::UiTest {
protected:
  void SetUp() override {
    if (!kvui::onX11()) GTEST_SKIP() << "needs an X server";
    kvui::UiTest::SetUp();
  }
};

} // namespace

TEST(XvfbSlider, SliderOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXSlider.*", 1));
}

// Dragging raises onTrack while moving and one onChange at the release; until
// then the pointer stays on the track.
TEST_F(RealXSlider, aDraggedLightSlider) {
  Tform f;
  auto* s = new TsliderLite(&f);
  s->SetBounds(20, 20, 300, 20);
  s->setPos(10);
  int tracks = 0, changes = 0, tracksAtRelease = -1;
  s->onTrack = [&](void*) { ++tracks; };
  s->onChange = [&](void*) {
    ++changes;
    tracksAtRelease = tracks;
  };
  showForm(f, 400, 200);
  ASSERT_TRUE(kvui::pumpUntil([&] { return f.Showing(); }));
  const TPoint track = s->ClientToScreen({s->getX(10) + 2, 10});
  const TPoint top = s->ClientToScreen({s->box.left, s->box.top});
  const TPoint bottom = s->ClientToScreen({s->box.right, s->box.bottom});

  ASSERT_TRUE(sliderXdo({"mousemove", std::to_string(track.x), std::to_string(track.y)}));
  ASSERT_TRUE(sliderXdo({"mousedown", "1"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return s->tracking(); }));
  for (int dx : {40, 80, 120}) {
    ASSERT_TRUE(sliderXdo({"mousemove", std::to_string(track.x + dx), std::to_string(track.y)}));
    kvui::pump();
  }
  EXPECT_TRUE(kvui::pumpUntil([&] { return tracks >= 2; })) << tracks;
  EXPECT_EQ(changes, 0);

  // Pulled far below the track, the pointer stays on it.
  SDL_Window* win = SDL_GetWindowFromID(f.WindowId());
  ASSERT_NE(win, nullptr);
  const SDL_Rect* confined = SDL_GetWindowMouseRect(win);
  ASSERT_NE(confined, nullptr);
  const TPoint o = f.ClientToScreen({0, 0});
  EXPECT_EQ(confined->x + o.x, top.x);
  EXPECT_EQ(confined->y + o.y, top.y);
  EXPECT_EQ(confined->x + confined->w + o.x, bottom.x);
  EXPECT_EQ(confined->y + confined->h + o.y, bottom.y);
  ASSERT_TRUE(sliderXdo({"mousemove_relative", "--", "0", "150"}));
  kvui::settle();
  const TPoint held = GetCursorPos();
  EXPECT_GE(held.y, top.y);
  EXPECT_LE(held.y, bottom.y);

  ASSERT_TRUE(sliderXdo({"mouseup", "1"}));
  EXPECT_TRUE(kvui::pumpUntil([&] { return changes == 1; }));
  EXPECT_FALSE(s->tracking());
  EXPECT_EQ(tracksAtRelease, tracks);
  EXPECT_GT(s->getPos(), 40);

  // Freed after the release.
  EXPECT_EQ(SDL_GetWindowMouseRect(win), nullptr);
  kvui::pumpUntil([] { return false; }, 300);
  EXPECT_EQ(changes, 1);
}
