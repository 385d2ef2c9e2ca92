// The frame's window box: "last box" at start, closing, maximising and
// restoring, edge drags and the caption's own commands.
#include "foundation/r_ini.h"
#include "platform/vcl/application.h"
#include "tests/ui/frame/frame_util.h"
#include "ui/frame/r_baseForm.h"

using namespace korvane;

namespace {

const TframeMonitor kPrimary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true};
const TframeMonitor kSecond{{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}, false};

struct StartCase {
  const char* id;
  const char* value;
  int monitors; // 1: primary only, 2: primary and second
  bool setBox;
  int left, top, width, height;
  TRect lastBox;
};

// Window boxes at start; the 1280 x 720 default is centred in 1920 x 1040.
const StartCase kStart[] = {
    {"start-1 none", "", 1, true, 320, 160, 1280, 720, {320, 160, 1600, 880}},
    {"start-2 no box", "no,10,20,800,600", 1, true, 10, 20, 800, 600, {320, 160, 1600, 880}},
    {"start-3 yes keeps lastBox",
     "yes,50,60,1330,780",
     1,
     false,
     0,
     0,
     400,
     300,
     {50, 60, 1330, 780}},
    {"start-4 empty box falls back",
     "no,10,20,0,0",
     1,
     true,
     320,
     160,
     1280,
     720,
     {320, 160, 1600, 880}},
    {"start-5 non-numbers read 0",
     "no,a,b,c,d",
     1,
     true,
     320,
     160,
     1280,
     720,
     {320, 160, 1600, 880}},
    {"start-6 left of screen moved",
     "no,-50,20,800,600",
     1,
     true,
     0,
     20,
     800,
     600,
     {320, 160, 1600, 880}},
    {"start-7 cut at primary's right",
     "no,1500,20,800,600",
     1,
     true,
     1500,
     20,
     420,
     600,
     {320, 160, 1600, 880}},
    {"start-8 on the second monitor stays",
     "no,2000,100,800,600",
     2,
     true,
     2000,
     100,
     800,
     600,
     {320, 160, 1600, 880}},
    {"start-9 on no monitor falls back",
     "no,5000,100,800,600",
     2,
     true,
     320,
     160,
     1280,
     720,
     {320, 160, 1600, 880}},
    {"start-11 huge items fall back",
     "no,2147483000,2147483000,2147483000,2147483000",
     1,
     true,
     320,
     160,
     1280,
     720,
     {320, 160, 1600, 880}},
    {"start-12 huge size on the primary is cut",
     "no,10,20,2147483647,600",
     1,
     true,
     10,
     20,
     1910,
     600,
     {320, 160, 1600, 880}},
    {"start-10 yes with two monitors covers the primary",
     "yes,50,60,1330,780",
     2,
     true,
     0,
     0,
     1920,
     1040,
     {50, 60, 1330, 780}},
};

} // namespace

TEST(FrameStartBox, Table) {
  for (const StartCase& c : kStart) {
    SCOPED_TRACE(c.id);
    std::vector<TframeMonitor> m{kPrimary};
    if (c.monitors == 2) m.push_back(kSecond);
    const TframeStart s = frameStartBox(c.value, m, 400, 300);
    EXPECT_EQ(s.setBox, c.setBox);
    if (c.setBox) {
      EXPECT_EQ(s.left, c.left);
      EXPECT_EQ(s.top, c.top);
      EXPECT_EQ(s.width, c.width);
      EXPECT_EQ(s.height, c.height);
    }
    EXPECT_EQ(s.lastBox, c.lastBox);
  }
}

class FrameBox : public kvframe::FrameTest {};

TEST_F(FrameBox, StartReadsAndClosedownWritesLastBox) {
  settings().writestring("settings", "last box", "no,10,20,800,600");
  TbaseForm f;
  f.monitorList = {kPrimary};
  f.start();
  EXPECT_EQ(baseform, &f);
  EXPECT_EQ(f.BorderStyle(), TBorderStyle::bsNone);
  EXPECT_EQ(f.BoundsRect(), (TRect{10, 20, 810, 620}));
  f.setBounds(30, 40, 700, 500);
  settings().changed = false;
  f.closedown();
  EXPECT_EQ(settings().readString("settings", "last box", ""), "no,30,40,700,500");
  EXPECT_TRUE(settings().changed);
  f.setMaximized(true);
  f.closedown();
  EXPECT_EQ(settings().readString("settings", "last box", ""), "yes,30,40,730,540");
}

TEST_F(FrameBox, MaximisedStartKeepsLastBoxForRestoring) {
  settings().writestring("settings", "last box", "yes,50,60,1330,780");
  TbaseForm f;
  f.monitorList = {kPrimary};
  f.SetBounds(0, 0, 400, 300);
  f.start();
  EXPECT_EQ(f.lastBox, (TRect{50, 60, 1330, 780}));
  f.SetBounds(0, 0, 410, 300); // a later resize records the box again
  EXPECT_EQ(f.lastBox, (TRect{0, 0, 410, 300}));
}

TEST_F(FrameBox, MaximisedStartRestoresToLastBox) {
  settings().writestring("settings", "last box", "yes,50,60,1330,780");
  TbaseForm f;
  f.monitorList = {kPrimary};
  f.SetBounds(0, 0, 400, 300);
  f.start();
  f.setMaximized(true);
  EXPECT_EQ(f.lastBox, (TRect{50, 60, 1330, 780}));
  f.setMaximized(false);
  EXPECT_EQ(f.BoundsRect(), (TRect{50, 60, 1330, 780}));
}

TEST_F(FrameBox, MaximiseSingleMonitor) {
  // A work area of the full screen height leaves 3 pixels at the bottom.
  struct {
    const char* id;
    TframeMonitor m;
    TRect want;
  } cases[] = {
      {"max-1 panel", kPrimary, {0, 0, 1920, 1040}},
      {"max-2 full height", {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, true}, {0, 0, 1920, 1077}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.id);
    TbaseForm f;
    f.monitorList = {c.m};
    f.start();
    f.setBounds(100, 100, 600, 400);
    std::vector<bool> senders;
    f.onMaximized = [&](TbaseForm* s) { senders.push_back(s != nullptr); };
    f.setMaximized(true);
    EXPECT_EQ(f.BoundsRect(), c.want);
    EXPECT_EQ(f.sizeStatus, 1);
    EXPECT_EQ(senders, std::vector<bool>{false});
    f.setMaximized(false);
    EXPECT_EQ(f.BoundsRect(), (TRect{100, 100, 700, 500}));
    EXPECT_EQ(f.sizeStatus, 2);
  }
}

TEST_F(FrameBox, MaximiseOnSecondMonitorStoresItsName) {
  TbaseForm f;
  f.monitorList = {kPrimary, kSecond};
  f.start();
  f.setBounds(2200, 100, 600, 400);
  f.setMaximized(true);
  EXPECT_EQ(f.BoundsRect(), kSecond.work);
  EXPECT_FALSE(f.lastMonitorName.empty());
  EXPECT_EQ(settings().readString("settings", "monitor", ""), f.lastMonitorName);
}

TEST_F(FrameBox, DoCommandAndMinimumSize) {
  TbaseForm f;
  f.monitorList = {kPrimary};
  f.start();
  f.setBounds(100, 100, 600, 400);
  f.doCommand(7);
  f.doCommand(0);
  EXPECT_FALSE(f.maximized());
  f.doCommand(-1);
  EXPECT_TRUE(f.maximized());
  f.doCommand(-3);
  EXPECT_FALSE(f.maximized());
  EXPECT_EQ(f.BoundsRect(), (TRect{100, 100, 700, 500}));
  f.minwidth = 300;
  f.minheight = 200;
  f.setBounds(10, 10, 50, 50);
  EXPECT_EQ(f.BoundsRect(), (TRect{10, 10, 310, 210}));
  f.ResetMonitor();
  EXPECT_EQ(f.BoundsRect(), (TRect{100, 100, 1100, 820}));
}

TEST_F(FrameBox, HoverHitCodes) {
  TbaseForm f;
  f.monitorList = {kPrimary};
  f.start();
  f.setBounds(100, 100, 600, 400);
  f.xBox = {300, 1, 304, 20};
  const int c = f.capH(), w = 600;
  struct {
    const char* id;
    bool maximised, help;
    int x, y, hit;
    TCursor cursor;
  } cases[] = {
      {"hit-1 caption", false, false, 200, 10, hit_caption, crSizeAll},
      {"hit-2 minimise", false, false, w - 3 * c + 2, 10, hit_minimise, crHandPoint},
      {"hit-3 maximise", false, false, w - 2 * c + 2, 10, hit_maximise, crHandPoint},
      {"hit-4 close", false, false, w - c + 2, 10, hit_close, crHandPoint},
      {"hit-5 help", false, true, w - 4 * c + 2, 10, hit_help, crHandPoint},
      {"hit-6 no help box", false, false, w - 4 * c + 2, 10, hit_caption, crSizeAll},
      {"hit-7 divider", false, false, 301, 10, hit_divider, crSizeWE},
      {"hit-8 right edge", false, false, w - 2, 200, hit_edge, crSizeWE},
      {"hit-9 bottom-right", false, false, w - 2, 398, hit_edge, crSizeNWSE},
      {"hit-10 bottom-left", false, false, 1, 398, hit_edge, crSizeNESW},
      {"hit-11 top", false, false, 200, 2, hit_edge, crSizeNS},
      {"hit-12 client", false, false, 200, 200, hit_none, crDefault},
      {"hit-13 maximised: no edge", true, false, 200, 2, hit_caption, crDefault},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.id);
    f.setMaximized(k.maximised);
    f.onHelp = k.help ? TframeEvent([](TbaseForm*) {}) : TframeEvent();
    f.doMouseMove(0, k.x, k.y);
    EXPECT_EQ(f.hit, k.hit);
    EXPECT_EQ(f.Cursor(), k.cursor);
  }
}

TEST_F(FrameBox, EdgeDragsAndMaximiseBoxEvents) {
  TbaseForm f;
  f.monitorList = {kPrimary};
  f.start();
  f.setBounds(100, 100, 600, 400);
  int sized = 0;
  f.onSizeChanged = [&](TbaseForm*) { ++sized; };
  // Right edge to X = 500: width 500.
  f.doMouseMove(0, 598, 200);
  f.doMouseDown(TMouseButton::mbLeft, ssLeft, 598, 200);
  f.doMouseMove(ssLeft, 500, 200);
  EXPECT_EQ(f.sizeStatus, 4);
  f.doMouseUp(TMouseButton::mbLeft, 0, 500, 200);
  EXPECT_EQ(f.sizeStatus, 5);
  EXPECT_EQ(f.BoundsRect(), (TRect{100, 100, 600, 500}));
  EXPECT_GE(sized, 2);
  // Left edge to X = 40: left moves by 40, width 40 less.
  f.doMouseMove(0, 1, 200);
  f.doMouseDown(TMouseButton::mbLeft, ssLeft, 1, 200);
  f.doMouseMove(ssLeft, 40, 200);
  // The window moved with the edge: the same screen point is client x 0 now.
  f.doMouseUp(TMouseButton::mbLeft, 0, 0, 200);
  EXPECT_EQ(f.BoundsRect(), (TRect{140, 100, 600, 500}));

  std::vector<bool> senders;
  f.onMaximized = [&](TbaseForm* s) { senders.push_back(s == &f); };
  f.doMouseMove(0, f.Width() - 2 * f.capH() + 2, 10);
  ASSERT_EQ(f.hit, hit_maximise);
  f.doMouseDown(TMouseButton::mbLeft, ssLeft, f.Width() - 2 * f.capH() + 2, 10);
  EXPECT_TRUE(f.maximized());
  EXPECT_EQ(f.sizeStatus, 1);
  // Empty first, then the frame; setMaximized's own (empty) call comes between.
  EXPECT_EQ(senders, (std::vector<bool>{false, false, true}));
}

TEST_F(FrameBox, DisplayChangeMaximisesAgainOverTheNewDisplays) {
  TbaseForm f;
  f.monitorList = {kPrimary};
  f.start();
  f.setBounds(100, 100, 600, 400);
  f.setMaximized(true);
  ASSERT_EQ(f.BoundsRect(), kPrimary.work);
  Application().SendMessage(f.Handle(), WM_DISPLAYCHANGE, 0, 0);
  const std::vector<TframeMonitor> now = frameMonitors();
  ASSERT_FALSE(now.empty());
  TRect want = now[0].work;
  if (now.size() == 1 && want.height() == now[0].box.height()) want.bottom -= 3;
  EXPECT_TRUE(f.maximized());
  EXPECT_EQ(f.BoundsRect(), want);
  // While minimised or restored (size state 2) a display change does nothing.
  f.setMaximized(false);
  EXPECT_EQ(f.sizeStatus, 2);
  Application().SendMessage(f.Handle(), WM_DISPLAYCHANGE, 0, 0);
  EXPECT_FALSE(f.maximized());
}
