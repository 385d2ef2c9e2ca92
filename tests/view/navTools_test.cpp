// The navigation tool: wheel zoom in neat steps with one redraw and a pause,
// the navigation keys (debounce, hold factor, detailed zoom and back), and
// the pan and zoom-box mouse actions.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdi/canvas.h"
#include "platform/vcl/controls.h"
#include "view/r_markers.h"
#include "tests/view/toolMan_fixture.h"
#include "view/r_snapper.h"
#include "view/r_viewHistory.h"

using namespace korvane;

namespace {
constexpr uint16_t kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kHome = 36, kPlus = 107,
                   kMinus = 109, kBack = 8;
}

TEST(NavTools, QuickWheelNotchesZoomInNeatStepsWithOneRedraw) {
  kvtm::ToolManFixture f;
  f.man.settool(tool_pan);
  TnavOps& nav = f.man.navOps();
  std::vector<std::pair<int32_t, int32_t>> pointer;
  nav.onSetCursor = [&](int32_t x, int32_t y) { pointer.push_back({x, y}); };
  f.advance(1000);
  const int before = f.man.fullRedraws;
  const double expected[] = {9000, 8000, 7500};
  for (double e : expected) {
    bool handled = false;
    nav.doMouseWheel(0, 120, 150, 75, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(nav.newscale, e);
    EXPECT_EQ(f.view().scale(), 10000); // nothing applied yet
    f.advance(50);
  }
  EXPECT_EQ(f.man.fullRedraws, before);
  ASSERT_EQ(pointer.size(), 1u); // moved to the centre at the first notch only
  EXPECT_EQ(pointer[0], std::make_pair(100, 75));
  // The wait ends: the zoom lands, centred on the point first under the wheel.
  f.advance(250);
  nav.doTimer();
  EXPECT_EQ(f.view().scale(), 7500);
  EXPECT_NEAR(f.view().centrex, 1125, 1e-6); // the point first under the wheel (150 px)
  EXPECT_NEAR(f.view().centrey, 2000, 1e-6);
  EXPECT_EQ(f.man.fullRedraws, before + 1);
  // A notch within 300 ms after is ignored; after the pause it zooms again.
  f.advance(200);
  bool handled = false;
  nav.doMouseWheel(0, 120, 100, 75, handled);
  EXPECT_FALSE(nav.wheelPending());
  f.advance(150);
  nav.doMouseWheel(0, 120, 100, 75, handled);
  EXPECT_TRUE(nav.wheelPending());
}

TEST(NavTools, WheelEdgeCases) {
  // A forward then a backward notch: the summed delta is 0, so the second
  // notch steps out again.
  {
    kvtm::ToolManFixture f;
    TnavOps& nav = f.man.navOps();
    bool handled = false;
    nav.doMouseWheel(0, 120, 100, 75, handled);
    EXPECT_EQ(nav.newscale, 9000);
    nav.doMouseWheel(0, -120, 100, 75, handled);
    EXPECT_EQ(nav.newscale, 10000);
  }
  // Outside the panel, while busy, and Shift with a brush handler: no zoom.
  {
    kvtm::ToolManFixture f;
    TnavOps& nav = f.man.navOps();
    bool handled = false;
    nav.doMouseWheel(0, 120, 250, 75, handled);
    EXPECT_FALSE(nav.wheelPending());
    ++appState().busyCnt;
    nav.doMouseWheel(0, 120, 100, 75, handled);
    --appState().busyCnt;
    EXPECT_FALSE(nav.wheelPending());
    int shiftWheel = 0;
    nav.onShiftWheel = [&] { ++shiftWheel; };
    nav.doMouseWheel(ssShift, -240, 100, 75, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(shiftWheel, 1);
    EXPECT_EQ(nav.wheelDelta, -240);
    EXPECT_FALSE(nav.wheelPending());
  }
}

TEST(NavTools, KeysMoveAndZoomTheView) {
  struct Case {
    const char* id;
    uint16_t key;
    uint32_t holdMs; // key down this long before the key-up; 0 unset
    double cx, cy, scale;
  } const cases[] = {
      // View: 200 x 150 px at 1:10,000 and 4 px/mm: 2.5 m per pixel, 500 x 375 m.
      {"key-left", kLeft, 0, 1000 - 100, 2000, 10000},
      {"key-right-held", kRight, 500, 1000 + 400, 2000, 10000},
      {"key-up", kUp, 100, 1000, 2000 + 75, 10000},
      {"key-down", kDown, 0, 1000, 2000 - 75, 10000},
      {"key-plus-quick", kPlus, 300, 1000, 2000, 5000},
      {"key-plus-held", kPlus, 401, 1000, 2000, 1250},
      {"key-minus-quick", kMinus, 0, 1000, 2000, 20000},
      {"key-other", 65, 0, 1000, 2000, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    kvtm::ToolManFixture f;
    f.man.settool(tool_zoom);
    TnavOps& nav = f.man.navOps();
    f.advance(1000);
    if (c.holdMs) nav.keydownTickCount = f.now - c.holdMs;
    const int before = f.man.fullRedraws;
    uint16_t k = c.key;
    nav.doKeyUp(nullptr, k, 0);
    EXPECT_NEAR(f.view().centrex, c.cx, 1e-6);
    EXPECT_NEAR(f.view().centrey, c.cy, 1e-6);
    EXPECT_NEAR(f.view().scale(), c.scale, 1e-6);
    EXPECT_EQ(f.man.fullRedraws - before, c.key == 65 ? 0 : 1);
    EXPECT_EQ(nav.keydownTickCount, 0u);
  }
}

// The key-down stamp and the key-up read one clock: a short press pans a
// fifth of the view, a hold over 400 ms four fifths; a repeated key-down keeps
// the first stamp.
TEST(NavTools, KeyDownStampsTheHoldOnTheNavClock) {
  kvtm::ToolManFixture f;
  TnavOps& nav = f.man.navOps();
  f.advance(1000);
  nav.noteKeyDown();
  f.advance(120);
  uint16_t k = kRight;
  nav.doKeyUp(nullptr, k, 0);
  EXPECT_NEAR(f.view().centrex, 1000 + 100, 1e-6) << "a press pans 20 %";
  f.advance(1000);
  nav.noteKeyDown();
  f.advance(300);
  nav.noteKeyDown(); // auto-repeat
  f.advance(300);
  nav.doKeyUp(nullptr, k, 0);
  EXPECT_NEAR(f.view().centrex, 1100 + 400, 1e-6) << "a hold pans 80 %";
}

TEST(NavTools, KeyUpsWithin200msActOnce) {
  kvtm::ToolManFixture f;
  TnavOps& nav = f.man.navOps();
  f.advance(1000);
  uint16_t k = kRight;
  nav.doKeyUp(nullptr, k, 0);
  f.advance(150);
  nav.doKeyUp(nullptr, k, 0);
  EXPECT_NEAR(f.view().centrex, 1100, 1e-6);
  f.advance(100); // 250 ms after the one handled
  nav.doKeyUp(nullptr, k, 0);
  EXPECT_NEAR(f.view().centrex, 1200, 1e-6);
}

TEST(NavTools, ShiftHomeThenHomeReturnsToTheSameView) {
  kvtm::ToolManFixture f;
  TnavOps& nav = f.man.navOps();
  std::vector<std::pair<int32_t, int32_t>> pointer;
  nav.onSetCursor = [&](int32_t x, int32_t y) { pointer.push_back({x, y}); };
  f.view().cursorx = 140;
  f.view().cursory = 50;
  double wx = 0, wy = 0;
  f.view().worldXY(wx, wy, 140, 50);
  f.advance(1000);
  uint16_t k = kHome;
  nav.doKeyUp(nullptr, k, ssShift);
  EXPECT_NEAR(f.view().scale(), 1000, 1e-6);
  EXPECT_NEAR(f.view().centrex, wx, 1e-6);
  EXPECT_NEAR(f.view().centrey, wy, 1e-6);
  f.view().cursorx = 100; // the pointer was moved to the centre
  f.view().cursory = 75;
  f.advance(300);
  nav.doKeyUp(nullptr, k, 0);
  EXPECT_NEAR(f.view().scale(), 10000, 1e-6);
  EXPECT_NEAR(f.view().centrex, 1000, 1e-6);
  EXPECT_NEAR(f.view().centrey, 2000, 1e-6);
  EXPECT_EQ(f.man.snapperRef().savedView.scale, 0);
  ASSERT_EQ(pointer.size(), 2u);
  EXPECT_EQ(pointer[0], std::make_pair(100, 75));
  EXPECT_EQ(pointer[1], std::make_pair(140, 50)); // back on the same world point
}

TEST(NavTools, BackspaceStepsBackThroughTheViewHistory) {
  kvtm::ToolManFixture f;
  TviewHistory history;
  f.man.viewHistory = &history;
  TnavOps& nav = f.man.navOps();
  f.view().cursorx = 100;
  f.view().cursory = 75;
  f.advance(1000);
  f.man.Redraw(); // records (1000, 2000, 10000)
  uint16_t k = kBack;
  f.advance(300);
  nav.doKeyUp(nullptr, k, 0); // one view only: nothing
  EXPECT_EQ(f.view().centrex, 1000);
  uint16_t right = kRight;
  f.advance(300);
  nav.doKeyUp(nullptr, right, 0); // records (1100, 2000)
  f.advance(300);
  nav.doKeyUp(nullptr, k, 0);
  EXPECT_NEAR(f.view().centrex, 1000, 1e-6);
}

TEST(NavTools, MouseReleasePansAndZooms) {
  struct Case {
    const char* id;
    int32_t tool;
    TShiftState shift;
    int32_t downx, downy, upx, upy;
    double cx, cy, scale;
  } const cases[] = {
      // 2.5 m per pixel, centre pixel (100, 75).
      {"pan-drag", tool_pan, 0, 100, 75, 120, 65, 1000 - 50, 2000 - 25, 10000},
      {"pan-click", tool_pan, 0, 120, 75, 122, 76, 1000 + 55, 2000 - 2.5, 10000},
      {"zoom-click", tool_zoom, 0, 80, 75, 82, 75, 1000 - 45, 2000, 10000},
      {"zoom-shift-click", tool_zoom, ssShift, 80, 75, 83, 75, 1000 - 42.5, 2000, 20000},
      // Box 100 x 50 m in a 500 x 375 m view: 1:2,000, one neat step up.
      {"zoom-box", tool_zoom, 0, 50, 50, 90, 70, 925, 2037.5, 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    kvtm::ToolManFixture f;
    f.man.settool(c.tool);
    f.advance(1000);
    const int before = f.man.fullRedraws;
    f.panel.doMouseDown(TMouseButton::mbLeft, c.shift | ssLeft, c.downx, c.downy);
    f.panel.doMouseMove(c.shift | ssLeft, c.upx, c.upy);
    f.panel.doMouseUp(TMouseButton::mbLeft, c.shift, c.upx, c.upy);
    EXPECT_NEAR(f.view().centrex, c.cx, 1e-6);
    EXPECT_NEAR(f.view().centrey, c.cy, 1e-6);
    EXPECT_NEAR(f.view().scale(), c.scale, 1e-6);
    EXPECT_EQ(f.man.fullRedraws - before, 1);
  }
}

TEST(NavTools, MAddsAMarkerNamedWithTheTapeLength) {
  struct Case {
    const char* id;
    int32_t tool;
    const char* tape;
    const char* caption; // empty: the next serial caption
  } const cases[] = {
      {"m-tape", tool_tape, "12.5 m", "12.5 m"},
      {"m-pan", tool_pan, "12.5 m", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    kvtm::ToolManFixture f;
    f.man.settool(c.tool);
    Tsnapper& sn = f.man.snapperRef();
    ASSERT_NE(sn.markers, nullptr);
    sn.lastTapeLength = c.tape;
    f.view().cursorx = 120;
    f.view().cursory = 65;
    f.advance(1000);
    uint16_t k = 77;
    f.man.navOps().doKeyUp(nullptr, k, 0);
    ASSERT_EQ(sn.markers->count(), 1);
    Tgob* m = sn.markers->getitem(0);
    ASSERT_NE(m, nullptr);
    if (*c.caption) {
      EXPECT_EQ(m->getcaption(), c.caption);
    } else {
      EXPECT_NE(m->getcaption(), c.tape);
    }
    EXPECT_NEAR(m->xy[0][0].x, 1050, 1e-6); // 20 px right at 2.5 m a pixel
    EXPECT_NEAR(m->xy[0][0].y, 2025, 1e-6);
    EXPECT_TRUE(sn.lastTapeLength.empty());
  }
}

TEST(NavTools, WheelPreviewAndPanDragHatchTheUncoveredStrips) {
  kvtm::ToolManFixture f;
  Tbitmap screen(200, 150);
  f.man.navOps().fcanvas = &screen.Canvas();
  f.man.topBm().Canvas().Brush.Color = clWhite;
  f.man.topBm().Canvas().FillRect(TRect{0, 0, 200, 150});
  screen.Canvas().Brush.Color = clBlack;
  screen.Canvas().FillRect(TRect{0, 0, 200, 150});
  bool handled = false;
  f.man.navOps().doMouseWheel(0, -120, 100, 75, handled); // zoom out: the map shrinks
  // The corner is outside the shrunken map: hatched, not left black.
  int nonBlack = 0;
  for (int32_t x = 0; x < 8; ++x)
    for (int32_t y = 0; y < 8; ++y)
      if (screen.Canvas().Pixel(x, y) != clBlack) ++nonBlack;
  EXPECT_GT(nonBlack, 0);
  EXPECT_EQ(screen.Canvas().Pixel(100, 75), clWhite);
}

// While a wheel zoom out is pending the picture shown is the map reduced by
// averaging: a checkerboard of black and white pixels turns to greys, where
// keeping only what neighbouring pixels share left it black and white.
TEST(NavTools, APendingWheelZoomOutShowsTheMapReducedByAveraging) {
  kvtm::ToolManFixture f;
  f.man.settool(tool_pan);
  TnavOps& nav = f.man.navOps();
  bool handled = false;
  nav.doMouseWheel(0, -120, 100, 75, handled);
  ASSERT_TRUE(nav.wheelPending());
  ASSERT_GT(nav.newscale, f.view().scale());
  Tbitmap board(200, 150, pf24bit), shown(200, 150, pf24bit);
  for (int32_t y = 0; y < 150; ++y)
    for (int32_t x = 0; x < 200; ++x)
      board.Dib().setPixel(x, y, (x + y) % 2 ? TColorRef(0xFFFFFF) : TColorRef(0));
  nav.topbm = &board;
  nav.fcanvas = &shown.Canvas();
  nav.doPaint2(nullptr);
  // The middle of the reduced picture, which covers the panel's centre.
  int32_t pure = 0, probes = 0;
  for (int32_t y = 55; y < 95; ++y)
    for (int32_t x = 80; x < 120; ++x) {
      const TColorRef c = shown.Dib().pixel(x, y);
      pure += c == TColorRef(0) || c == TColorRef(0xFFFFFF);
      ++probes;
    }
  EXPECT_LT(pure, probes / 5) << pure << " of " << probes;
}
