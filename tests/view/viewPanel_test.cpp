// The map view control: the hook chains of mouse events into the bound tool,
// key panning and zooming, fitting boxes at neat scales, and the full redraw
// with a georeferenced background image.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "tests/common/kvtest.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

// A tool that records what reached it.
struct RecTool : TviewOps {
  std::vector<std::string> calls;
  void doMouseDown2(TzqObject*) override { calls.push_back("down"); }
  void doMouseUp2(TzqObject*) override { calls.push_back("up"); }
  void doMouseMove2(TzqObject*) override { calls.push_back("move"); }
  void doPaint2(TzqObject*) override { calls.push_back("paint"); }
  void doKeyUp(TzqObject*, uint16_t& key, TShiftState) override {
    calls.push_back("keyup " + std::to_string(key));
  }
  void doKeyDown(TzqObject*, uint16_t&, TShiftState) override { calls.push_back("keydown"); }
};

// A 200 x 150 panel at 4 px/mm, 1 m per pixel, centred on (1000, 2000).
struct PanelFixture {
  PanelFixture() {
    panel.SetBounds(0, 0, 200, 150);
    panel.doResize();
    panel.view().setppmm(4);
    panel.view().setmp(1);
    panel.view().centrex = 1000;
    panel.view().centrey = 2000;
    panel.tickSource = [this] { return now; };
  }
  TviewPanel panel;
  uint32_t now = 100000;
};

uint16_t vk(uint16_t k) {
  return k;
}

} // namespace

TEST(ViewPanel, HookChainRoutesPressesMovesAndReleases) {
  struct Case {
    const char* id;
    bool clearInDown1;                  // onMouseDown1 clears pendingOK
    bool clearInMove1;                  // onMouseMove1 clears pendingOK
    std::vector<std::string> toolCalls; // after press, drag move, release
    bool dragok;                        // after the press
    int32_t dragx;                      // during the drag with the pan tool
  };
  const std::vector<Case> cases = {
      {"plain", false, false, {"down", "move", "up"}, true, 7},
      {"press kept from tool", true, false, {"move", "up"}, false, 0},
      {"move kept from tool", false, true, {"down", "up"}, true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PanelFixture f;
    RecTool tool;
    f.panel.setOps(&tool);
    int move3 = 0;
    f.panel.onMouseDown1 = [&](void*) {
      if (c.clearInDown1) f.panel.pendingOK = false;
    };
    f.panel.onMouseMove1 = [&](void*) {
      if (c.clearInMove1) f.panel.pendingOK = false;
    };
    f.panel.onMouseMove3 = [&](void*) { ++move3; };
    f.panel.doMouseDown(TMouseButton::mbLeft, ssLeft, 10, 20);
    EXPECT_EQ(f.panel.dragok, c.dragok);
    EXPECT_EQ(f.panel.view().downx, 10);
    f.panel.doMouseMove(ssLeft, 17, 25);
    EXPECT_EQ(f.panel.dragx, c.dragx);
    EXPECT_EQ(f.panel.dragy, c.dragx ? 5 : 0);
    EXPECT_EQ(move3, 1) << "onMouseMove3 runs whatever the earlier hooks did";
    f.panel.doMouseUp(TMouseButton::mbLeft, 0, 90, 90);
    EXPECT_EQ(tool.calls, c.toolCalls);
    // The release records no position: the cursor stays at the last move.
    EXPECT_EQ(f.panel.view().cursorx, 17);
    EXPECT_EQ(f.panel.view().cursory, 25);
    EXPECT_EQ(f.panel.dragx, 0);
    EXPECT_FALSE(f.panel.dragok);
    EXPECT_FALSE(tool.dragging());
  }
}

TEST(ViewPanel, PanModeMovesTheCentreByTheDrag) {
  PanelFixture f;
  f.panel.setTool(5);
  f.panel.setPan(true);
  int scrolls = 0;
  f.panel.fOnUpdateScroll = [&](void*) { ++scrolls; };
  f.panel.doMouseDown(TMouseButton::mbLeft, ssLeft, 50, 50);
  f.panel.doMouseMove(ssLeft, 60, 45);
  EXPECT_DOUBLE_EQ(f.panel.view().centrex, 990);
  EXPECT_DOUBLE_EQ(f.panel.view().centrey, 1995);
  EXPECT_EQ(f.panel.view().downx, 60);
  EXPECT_EQ(scrolls, 1);
  // Another tool without pan mode does not drag.
  PanelFixture g;
  g.panel.setTool(5);
  g.panel.doMouseDown(TMouseButton::mbLeft, ssLeft, 50, 50);
  g.panel.doMouseMove(ssLeft, 60, 45);
  EXPECT_EQ(g.panel.dragx, 0);
  EXPECT_DOUBLE_EQ(g.panel.view().centrex, 1000);
}

TEST(ViewPanel, ExceptionInPressChainIsCaught) {
  PanelFixture f;
  RecTool tool;
  f.panel.setOps(&tool);
  f.panel.onMouseDown1 = [](void*) { throw std::runtime_error("hook failed"); };
  f.panel.doMouseDown(TMouseButton::mbLeft, ssLeft, 1, 1);
  EXPECT_TRUE(tool.calls.empty());
  EXPECT_TRUE(f.panel.dragok) << "takes pendingOK as the chain left it";
  f.panel.onMouseUp1 = [](void*) { throw std::runtime_error("hook failed"); };
  f.panel.doMouseUp(TMouseButton::mbLeft, 0, 1, 1);
  EXPECT_TRUE(tool.calls.empty());
}

TEST(ViewPanel, SetOpsBindsTheToolAndNoneClearsEveryBinding) {
  PanelFixture f;
  RecTool a, b;
  int viewChanged = 0, needRefresh = 0, disconnected = 0;
  a.onViewChanged = [&](TzqObject*) { ++viewChanged; };
  a.onNeedRefresh = [&](TzqObject*) { ++needRefresh; };
  a.onDisconnect = [&](TzqObject*) { ++disconnected; };
  f.panel.setOps(&a);
  EXPECT_EQ(a.fview, &f.panel.view());
  EXPECT_EQ(a.win, &f.panel);
  EXPECT_EQ(viewChanged, 1);
  EXPECT_EQ(needRefresh, 1);
  uint16_t key = vk(65);
  f.panel.onKeyUp(f.panel, key, 0);
  EXPECT_EQ(a.calls.back(), "keyup 65");

  f.panel.setOps(&b);
  EXPECT_EQ(disconnected, 1);
  EXPECT_FALSE(f.panel.onViewChanged) << "b has no onViewChanged";

  f.panel.setOps(nullptr);
  EXPECT_FALSE(f.panel.hasKeyUpHandler());
  EXPECT_FALSE(f.panel.onMouseDown2 || f.panel.onMouseMove2 || f.panel.onMouseUp2 ||
               f.panel.onPaint2 || f.panel.onPaint3 || f.panel.onMouseLeave2 ||
               f.panel.onMouseEnter2);
  // Without a tool moves no longer rebind the key-up handler.
  f.panel.doMouseMove(0, 5, 5);
  EXPECT_FALSE(f.panel.hasKeyUpHandler());
}

TEST(ViewPanel, KeysPanAndZoomByHoldTime) {
  ASSERT_TRUE(units);
  struct Case {
    const char* id;
    uint16_t key;
    bool keyDown;    // a key-down was recorded
    uint32_t holdMs; // between key-down and key-up
    bool mouseIn;
    double cx, cy, scale; // expected
  };
  // The view: 200 x 150 m around (1000, 2000) at 1:4000; cursor at world (1040, 1960).
  const std::vector<Case> cases = {
      {"left short", 37, true, 400, false, 960, 2000, 4000},
      {"right long", 39, true, 401, false, 1160, 2000, 4000},
      {"up short", 38, true, 100, false, 1000, 2030, 4000},
      {"down long", 40, true, 900, false, 1000, 1880, 4000},
      {"no key-down counts as long", 37, false, 0, false, 840, 2000, 4000},
      {"home outside the view", 36, true, 10, false, 1000, 2000, 4000},
      {"home inside the view", 36, true, 10, true, 1040, 1960, 4000},
      {"plus outside: half, neat", 107, true, 10, false, 1000, 2000, 2000},
      {"plus inside: about the cursor", 107, true, 10, true, 1040, 1960, 2000},
      {"minus long: eight times", 109, true, 500, false, 1000, 2000, 35000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PanelFixture f;
    f.panel.view().worldx = 1040;
    f.panel.view().worldy = 1960;
    if (c.mouseIn) {
      f.panel.mouseEvent = 7;
      f.panel.doMouseEvent();
    }
    uint16_t key = c.key;
    if (c.keyDown) f.panel.doKeyDown(key, 0);
    f.now += c.holdMs;
    f.panel.doKeyUp(key, 0);
    EXPECT_NEAR(f.panel.view().centrex, c.cx, 1e-6);
    EXPECT_NEAR(f.panel.view().centrey, c.cy, 1e-6);
    EXPECT_NEAR(f.panel.view().scale(), c.scale, 1e-6);
    EXPECT_EQ(f.panel.keyDownTickCount, 0u);
  }
}

TEST(ViewPanel, ZoomToBoxPlusFitsWithMarginNeatScaleAndMinimum) {
  ASSERT_TRUE(units);
  struct Case {
    const char* id;
    double before; // scale before the call
    double x1, y1, x2, y2, minscale;
    bool neat;
    double scale; // expected; the centre is always the box's midpoint
  };
  // 200 x 150 px at 4 px/mm: scale = 4000 x metres per pixel.
  const std::vector<Case> cases = {
      {"margin, no rounding", 4000, 0, 0, 1000, 500, 0, false, 22000},
      {"neat rounding up", 4000, 0, 0, 1000, 500, 0, true, 25000},
      {"height decides", 4000, 0, 0, 100, 300, 0, true, 9000},
      {"empty box, no minimum", 4000, 50, 50, 50, 80, 0, true, 10000},
      {"empty box, minimum keeps the scale", 4000, 50, 50, 40, 80, 3000, true, 4000},
      {"minimum capped at the scale before", 5000, 0, 0, 80, 60, 10000, true, 5000},
      {"minimum below the scale before", 50000, 0, 0, 80, 60, 10000, true, 10000},
      {"minimum below the fit", 50000, 0, 0, 1000, 500, 10000, true, 25000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PanelFixture f;
    f.panel.view().setscale(c.before);
    f.panel.ZoomToBoxPlus(c.x1, c.y1, c.x2, c.y2, c.minscale, c.neat);
    EXPECT_NEAR(f.panel.view().scale(), c.scale, 1e-6);
    EXPECT_DOUBLE_EQ(f.panel.view().centrex, (c.x1 + c.x2) / 2);
    EXPECT_DOUBLE_EQ(f.panel.view().centrey, (c.y1 + c.y2) / 2);
  }
}

TEST(ViewPanel, ZoomWithoutPixelBoxOrBoxChangesNoScale) {
  // A panel that was never sized has no pixel box to fit into.
  TviewPanel panel;
  panel.view().setppmm(4);
  panel.view().setscale(4000);
  panel.ZoomToBox(0, 0, 100, 100);
  EXPECT_DOUBLE_EQ(panel.view().scale(), 4000);
  EXPECT_TRUE(std::isfinite(panel.view().mp()));
  panel.ZoomToBoxPlus(0, 0, 100, 100);
  EXPECT_DOUBLE_EQ(panel.view().scale(), 4000);
  EXPECT_DOUBLE_EQ(panel.view().centrex, 50);

  PanelFixture f;
  f.panel.ZoomToBox(10, 10, 10, 10); // an empty world box
  EXPECT_DOUBLE_EQ(f.panel.view().mp(), 1);
  f.panel.ZoomToBox(0, 0, 400, 150); // exact fit, no margin or rounding
  EXPECT_DOUBLE_EQ(f.panel.view().mp(), 2);
  EXPECT_DOUBLE_EQ(f.panel.view().centrex, 200);
}

TEST(ViewPanel, InitViewAndScaleSetters) {
  PanelFixture f;
  EXPECT_FALSE(f.panel.initView(5, 6, 5, 6)) << "a single point";
  EXPECT_DOUBLE_EQ(f.panel.view().centrex, 5);
  EXPECT_DOUBLE_EQ(f.panel.view().extent.top, 6);
  EXPECT_TRUE(f.panel.initView(0, 0, 100, 50));
  EXPECT_DOUBLE_EQ(f.panel.view().extent.right, 100);
  EXPECT_DOUBLE_EQ(f.panel.view().extent.bottom, 0);
  f.panel.zoomToMp(1, 2, 1.1); // 1:4400 rounds up to 1:5000
  EXPECT_NEAR(f.panel.view().scale(), 5000, 1e-6);
  f.panel.zoomToScale(1, 2, 4400);
  EXPECT_NEAR(f.panel.view().scale(), 4400, 1e-6);
  EXPECT_DOUBLE_EQ(f.panel.view().centrey, 2);
}

namespace {

bool writePpm(const std::string& path, Tbitmap& bm, const TRect& r) {
  std::string s = "P6\n" + std::to_string(r.width()) + " " + std::to_string(r.height()) + "\n255\n";
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const uint8_t* row = bm.ScanLine(y);
    for (int32_t x = r.left; x < r.right; ++x) {
      s.push_back(char(row[3 * x + 2]));
      s.push_back(char(row[3 * x + 1]));
      s.push_back(char(row[3 * x]));
    }
  }
  return kvtest::writeFile(path, s);
}

} // namespace

TEST(ViewPanel, RedrawPlacesBackgroundImageAsGdalDoes) {
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("viewbg");
  // A 60 x 40 image of smooth colours, 2 m per pixel, left x 30, bottom y 20:
  // world 30..150 x 20..100, reaching beyond the view's right and top edges.
  Tbitmap img(60, 40, pf24bit);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      uint8_t* p = img.ScanLine(y) + 3 * x;
      p[0] = 128;
      p[1] = uint8_t(y * 6);
      p[2] = uint8_t(x * 4);
    }
  ASSERT_TRUE(writePpm(dir + "src.ppm", img, TRect{0, 0, 60, 40}));

  // The view: 200 x 150 px at 0.5 m per pixel over world 0..100 x 2.5..77.5.
  PanelFixture f;
  Tbitmap bm(200, 150, pf24bit);
  f.panel.view().setbm(&bm);
  f.panel.view().setmp(0.5);
  f.panel.view().centrex = 50;
  f.panel.view().centrey = 40;
  f.panel.calibratedBm = &img;
  f.panel.bmx1 = 30;
  f.panel.bmy1 = 20;
  f.panel.bmMp = 2;
  int draws = 0, viewChanged = 0;
  f.panel.onDraw = [&](void* sender) {
    ++draws;
    EXPECT_EQ(sender, &f.panel.view());
  };
  f.panel.onViewChanged = [&](void*) { ++viewChanged; };
  f.panel.redraw();
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(viewChanged, 1);
  f.panel.redraw();
  EXPECT_EQ(viewChanged, 1) << "the same view again";

  // Left of the image the view is white.
  EXPECT_EQ(bm.Canvas().Pixel(10, 100), TColor(0xFFFFFF));
  // The visible part of the image: world x 30..100, y 20..77.5 = pixels 60..200 x 0..115.
  ASSERT_TRUE(writePpm(dir + "ours.ppm", bm, TRect{60, 0, 200, 115}));
  auto r = kvtest::runTool({"gdal_translate", "-q", "-a_ullr", "30", "100", "150", "20",
                            dir + "src.ppm", dir + "geo.tif"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = kvtest::runTool({"gdal_translate", "-q", "-of", "PNM", "-projwin", "30", "77.5", "100", "20",
                       "-outsize", "140", "115", dir + "geo.tif", dir + "gdal.ppm"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = kvtest::runTool({"compare", "-metric", "RMSE", dir + "ours.ppm", dir + "gdal.ppm", "null:"});
  // RMSE prints "abs (normalised)" on stderr; exit 1 only means "different".
  ASSERT_NE(r.exitCode, 2) << r.err;
  const auto open = r.err.find('(');
  ASSERT_NE(open, std::string::npos) << r.err;
  const double rmse = std::stod(r.err.substr(open + 1));
  EXPECT_LT(rmse, 0.03) << r.err;
}

TEST(ViewPanel, RedrawWithoutBitmapDoesNothingAndResizeFollowsThePanel) {
  PanelFixture f;
  int draws = 0;
  f.panel.onDraw = [&](void*) { ++draws; };
  f.panel.redraw();
  EXPECT_EQ(draws, 0);
  Tbitmap bm(10, 10, pf24bit);
  f.panel.view().setbm(&bm);
  int resized = 0;
  f.panel.onResize2 = [&](void*) { ++resized; };
  f.panel.SetBounds(0, 0, 120, 80);
  f.panel.doResize();
  EXPECT_GE(resized, 1);
  EXPECT_EQ(bm.Width(), 120);
  EXPECT_EQ(bm.Height(), 80);
  EXPECT_EQ(f.panel.view().box.right, 120);
  f.panel.refreshTickCount = f.now + 1000; // held back
  f.panel.refresh();
  EXPECT_NE(f.panel.refreshTickCount, 0u);
  f.panel.forcerefresh = true;
  f.panel.refresh();
  EXPECT_EQ(f.panel.refreshTickCount, 0u);
  EXPECT_EQ(appState().busyCnt, 0);
}

namespace {

// Ink (non-white pixels) of a bitmap within rows y1..y2 (exclusive).
int inkRows(Tbitmap& bm, int32_t y1, int32_t y2) {
  int n = 0;
  for (int32_t y = std::max(0, y1); y < std::min(bm.Height(), y2); ++y)
    for (int32_t x = 0; x < bm.Width(); ++x)
      if (bm.Canvas().Pixel(x, y) != TColor(0xFFFFFF)) ++n;
  return n;
}

} // namespace

TEST(ViewPanel, DrawgobDrawsByTypeAndSkipsTooFewPoints) {
  struct Case {
    const char* id;
    int32_t type;
    Txyvalues pts; // world = pixels around the centre (50, 50), y up
    double textheight;
    std::string caption;
    bool ink;
  };
  const std::vector<Case> cases = {
      {"point", o_point, {{50, 50}}, 0, "", true},
      {"line of one point", o_line, {{10, 10}}, 0, "", false},
      {"line", o_line, {{10, 10}, {90, 90}}, 0, "", true},
      {"polygon of three points", o_polyGon, {{10, 10}, {90, 10}, {50, 90}}, 0, "", false},
      {"polygon", o_polyGon, {{10, 10}, {90, 10}, {50, 90}, {10, 10}}, 0, "", true},
      {"text below 3 px", o_text, {{50, 50}}, 2.4, "Hill", false},
      {"text", o_text, {{50, 50}}, 20, "Hill", true},
      {"text without caption", o_text, {{50, 50}}, 20, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PanelFixture f;
    Tbitmap bm(100, 100, pf24bit);
    f.panel.SetBounds(0, 0, 100, 100);
    f.panel.doResize();
    f.panel.view().setbm(&bm);
    f.panel.view().centrex = 50;
    f.panel.view().centrey = 50;
    f.panel.redraw(); // white, and the canvas becomes the bitmap's
    TgobArray g;
    Tgob* ob = g.getItem(g.add(c.type, c.pts));
    ASSERT_NE(ob, nullptr);
    ob->textheight = c.textheight;
    ob->fcaption = c.caption;
    f.panel.drawgob(*ob, false);
    EXPECT_EQ(inkRows(bm, 0, 100) > 0, c.ink);
  }
}

TEST(ViewPanel, PointCaptionSitsBelowThePoint) {
  PanelFixture f;
  Tbitmap bm(100, 100, pf24bit);
  f.panel.SetBounds(0, 0, 100, 100);
  f.panel.doResize();
  f.panel.view().setbm(&bm);
  f.panel.view().centrex = 50;
  f.panel.view().centrey = 50;
  f.panel.redraw();
  TgobArray g;
  Tgob* ob = g.getItem(g.add(o_point, Txyvalues{{50, 50}}));
  ob->fcaption = "Wood";
  f.panel.drawgob(*ob, true);
  EXPECT_GT(inkRows(bm, 46, 55), 0) << "the circle";
  EXPECT_GT(inkRows(bm, 56, 75), 0) << "the caption, centred 12 px lower";
  EXPECT_EQ(inkRows(bm, 0, 40), 0);
}

TEST(ViewPanel, WheelModeZoomsTenPercentAboutThePointerOncePerPeriod) {
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward zooms in" : "back zooms out");
    PanelFixture f;
    Tbitmap bm(200, 150, pf24bit);
    f.panel.view().setbm(&bm);
    f.panel.setMouseWheel(true);
    ASSERT_TRUE(f.panel.onMouseWheel2);
    f.panel.onMouseWheel2(&f.panel);
    EXPECT_TRUE(f.panel.wheelPending());
    f.panel.onMouseWheel2(&f.panel); // dropped: one zoom per period
    const TPoint at = f.panel.ClientToScreen(TPoint{150, 30});
    os.wheelPositive = forward;
    os.wheelPos.x = at.x;
    os.wheelPos.y = at.y;
    double px = 0, py = 0;
    f.panel.view().worldXY(px, py, 150, 30);
    f.panel.doWheelTimer();
    EXPECT_FALSE(f.panel.wheelPending());
    EXPECT_NEAR(f.panel.view().mp(), forward ? 1 / 1.1 : 1.1, 1e-9);
    double sx = 0, sy = 0;
    f.panel.view().screenXYd(px, py, sx, sy);
    EXPECT_NEAR(sx, 150, 1e-6) << "the point stays under the pointer";
    EXPECT_NEAR(sy, 30, 1e-6);
    f.panel.onMouseWheel2(&f.panel); // a later step starts a new period
    EXPECT_TRUE(f.panel.wheelPending());
  }
  PanelFixture off;
  off.panel.setMouseWheel(false);
  EXPECT_FALSE(off.panel.onMouseWheel2);
}

TEST(ViewPanel, PaintShowsTheBitmapOrHandsOverToThePainters) {
  PanelFixture f;
  Tbitmap map(200, 150, pf24bit);
  map.Canvas().Brush.Color = TColor(0x0000FF); // red
  map.Canvas().FillRect(TRect{0, 0, 200, 150});
  f.panel.view().setbm(&map);
  Tbitmap screen(200, 150, pf24bit);
  screen.Canvas().Brush.Color = clWhite;
  screen.Canvas().FillRect(TRect{0, 0, 200, 150});
  std::vector<std::string> order;
  f.panel.onPaintDone = [&](void*) { order.push_back("done"); };
  f.panel.dx = 20; // the scroll strip drags: the uncovered strip is hatched
  f.panel.Paint(screen.Canvas());
  EXPECT_EQ(screen.Canvas().Pixel(30, 10), TColor(0x0000FF));
  bool hatchedNotRed = true;
  for (int32_t x = 0; x < 20; ++x)
    if (screen.Canvas().Pixel(x, 10) == TColor(0x0000FF)) hatchedNotRed = false;
  EXPECT_TRUE(hatchedNotRed);
  EXPECT_EQ(order, std::vector<std::string>{"done"});
  EXPECT_TRUE(os.err.empty());

  // With a painter bound the panel leaves the bitmap to it.
  screen.Canvas().Brush.Color = clWhite;
  screen.Canvas().FillRect(TRect{0, 0, 200, 150});
  f.panel.dx = 0;
  f.panel.onPaint2 = [&](void*) { order.push_back("paint2 " + os.err); };
  f.panel.onPaint3 = [&](void*) { order.push_back("paint3 " + os.err); };
  order.clear();
  f.panel.Paint(screen.Canvas());
  EXPECT_EQ(screen.Canvas().Pixel(30, 10), TColor(0xFFFFFF));
  EXPECT_EQ(order, (std::vector<std::string>{"paint2 Tviewpanel.onPaint2",
                                             "paint3 Tviewpanel.onPaint3", "done"}));

  // Post-paint mode: everything goes through the off-screen bitmap first.
  f.panel.onPaint2 = nullptr;
  f.panel.onPaint3 = nullptr;
  Tbitmap* seen = nullptr;
  f.panel.setPostPaint([&](void* bm) { seen = static_cast<Tbitmap*>(bm); });
  ASSERT_NE(f.panel.postPaintBM(), nullptr);
  f.panel.Paint(screen.Canvas());
  EXPECT_EQ(seen, f.panel.postPaintBM());
  EXPECT_EQ(screen.Canvas().Pixel(30, 10), TColor(0x0000FF));
  f.panel.setPostPaint(nullptr);
  EXPECT_EQ(f.panel.postPaintBM(), nullptr);
}

// The map a redraw draws through the style engine (a filled polygon over a
// corner of the view) reaches the bitmap the panel paints.
TEST(ViewPanel, RedrawShowsPolygonsTheStyleEngineFills) {
  PanelFixture f;
  Tbitmap bm(200, 150, pf24bit);
  f.panel.view().setbm(&bm);
  TmicroStyle ms("");
  Tgob ob;
  ob.fobtype = o_polyGon;
  ob.xy = TpolyXyValues{{{905, 1960}, {935, 1960}, {935, 1990}, {905, 1990}, {905, 1960}}};
  ob.updateBounds(false);
  ob.microstyle = Tpoints{{fill_type, 1}, {fill_colour, 0xC08040}, {fill_opacity, 100}};
  int drawn = 0;
  f.panel.onDraw = [&](void* sender) { drawn += ms.Draw(*static_cast<Tview*>(sender), ob); };
  f.panel.redraw();
  EXPECT_EQ(drawn, 1);
  Tbitmap screen(200, 150, pf24bit);
  f.panel.Paint(screen.Canvas());
  EXPECT_EQ(screen.Canvas().Pixel(20, 100), TColor(0xC08040)); // inside the polygon
  EXPECT_EQ(screen.Canvas().Pixel(100, 20), TColor(0xFFFFFF));
  // After the redraw the view draws into the bitmap again, as before.
  EXPECT_EQ(f.panel.view().canvas, &bm.Canvas());
}
