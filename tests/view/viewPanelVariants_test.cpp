// The box, line-tracing and selecting view controls on their own, driven by
// mouse events and painted into bitmaps.
#include "view/r_viewPanelVariants.h"

#include <vector>

#include <gtest/gtest.h>

#include "foundation/r_fileTypes.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"

using namespace korvane;

namespace {

// A w x h control at one unit a pixel whose world (x, y) is pixel (x, h - y).
void placeView(TviewPanel& p, Tbitmap& bg, int32_t w, int32_t h) {
  p.SetBounds(0, 0, w, h);
  Tview& v = p.view();
  v.box = TRect{0, 0, w, h};
  v.setppmm(4);
  v.setmp(1);
  v.centrex = w / 2.0;
  v.centrey = h / 2.0;
  bg.SetSize(w, h);
  bg.Dib().fill(0xFFFFFF);
  v.setbm(&bg);
}

bool redIn(TdibSection& d, int32_t x, int32_t y0, int32_t y1) {
  for (int32_t y = y0; y <= y1; y++)
    if (d.pixel(x, y) == TColorRef(0x0000FF)) return true;
  return false;
}

TEST(ViewPanelBox, PaintsBoxAndGridOverIt) {
  struct Case {
    const char* id;
    double grid;
    double shift; // world offset of the view and the box (negative coordinates)
    std::vector<int32_t> lineCols, emptyCols; // pixel columns with and without red
  } cases[] = {
      {"grid-50", 50, 0, {100, 150, 200, 400}, {50, 90, 410, 450}},
      {"grid-50-negative", 50, -500, {100, 150, 200, 400}, {50, 90, 410, 450}},
      {"grid-5-not-drawn", 5, 0, {}, {100, 150, 200, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TviewPanelBox p;
    Tbitmap bg;
    placeView(p, bg, 500, 500);
    p.view().centrex += c.shift;
    p.view().centrey += c.shift;
    p.extent.left = p.extent.bottom = 120 + c.shift;
    p.extent.right = p.extent.top = 380 + c.shift;
    p.grid = c.grid;
    Tbitmap shown(500, 500, pf24bit);
    p.Paint(shown.Canvas());
    TdibSection& d = shown.Dib();
    // The box's 2-pixel red edges at 120 and 380 (rows 120 to 380).
    EXPECT_TRUE(redIn(d, 120, 250, 250));
    EXPECT_TRUE(redIn(d, 380, 250, 250) || redIn(d, 379, 250, 250));
    EXPECT_FALSE(redIn(d, 260, 260, 270));
    // Columns between the box's top and bottom edges (rows 125 to 375).
    for (int32_t x : c.lineCols) EXPECT_TRUE(redIn(d, x, 125, 375)) << x;
    for (int32_t x : c.emptyCols) EXPECT_FALSE(redIn(d, x, 125, 375)) << x;
    // The horizontal line at y 400 (row 100) and none at y 450 (row 50).
    bool row100 = false, row50 = false;
    for (int32_t x = 105; x <= 115; x++) {
      row100 |= redIn(d, x, 100, 100);
      row50 |= redIn(d, x, 45, 55);
    }
    EXPECT_EQ(row100, c.grid >= 10);
    EXPECT_FALSE(row50);
  }
}

// The box's picture, larger than the box, is reduced by averaging: a
// checkerboard of black and white pixels shows grey.
TEST(ViewPanelBox, ThePictureInTheBoxIsReducedByAveraging) {
  TviewPanelBox p;
  Tbitmap bg;
  placeView(p, bg, 500, 500);
  p.extent = boxrec{100, 400, 300, 200}; // 200 x 200 pixels
  Tbitmap board(400, 400, pf24bit);
  for (int32_t y = 0; y < 400; ++y)
    for (int32_t x = 0; x < 400; ++x)
      board.Dib().setPixel(x, y, (x + y) % 2 ? TColorRef(0xFFFFFF) : TColorRef(0));
  p.boxBm = &board;
  Tbitmap shown(500, 500, pf24bit);
  p.Paint(shown.Canvas());
  int32_t grey = 0;
  for (int32_t y = 120; y < 280; y += 3)
    for (int32_t x = 120; x < 280; x += 3) {
      const uint32_t c = shown.Dib().pixel(x, y), r = c & 255;
      grey += r > 100 && r < 160 && ((c >> 8) & 255) == r && ((c >> 16) & 255) == r;
    }
  EXPECT_EQ(grey, 54 * 54);
}

TEST(ViewPanelBox, EdgesCornersAndInsideDrag) {
  struct Case {
    const char* id;
    bool wantInside;
    int32_t px, py; // press
    int32_t hit;
    int32_t tx, ty; // dragged to
    boxrec after;   // left, top, right, bottom
  } cases[] = {
      {"left-edge", false, 120, 250, 2, 100, 260, {100, 380, 380, 120}},
      {"top-left-corner", false, 121, 121, 6, 90, 80, {90, 420, 380, 120}},
      {"bottom-right-corner", false, 380, 380, 24, 400, 450, {120, 380, 400, 50}},
      {"inside-off", false, 250, 250, 0, 300, 300, {120, 380, 380, 120}},
      {"inside-on", true, 250, 250, 1, 270, 240, {140, 390, 400, 130}},
      {"turned-inside-out", false, 120, 250, 2, 450, 250, {450, 380, 380, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TviewPanelBox p;
    Tbitmap bg;
    placeView(p, bg, 500, 500);
    p.extent = boxrec{120, 380, 380, 120};
    p.wantInside = c.wantInside;
    int changes = 0;
    p.onChanged = [&](void*) { ++changes; };
    p.doMouseMove(0, c.px, c.py);
    EXPECT_EQ(p.hit(), c.hit);
    p.doMouseDown(TMouseButton::mbLeft, ssLeft, c.px, c.py);
    p.doMouseMove(ssLeft, c.tx, c.ty);
    p.doMouseUp(TMouseButton::mbLeft, 0, c.tx, c.ty);
    EXPECT_DOUBLE_EQ(p.extent.left, c.after.left);
    EXPECT_DOUBLE_EQ(p.extent.top, c.after.top);
    EXPECT_DOUBLE_EQ(p.extent.right, c.after.right);
    EXPECT_DOUBLE_EQ(p.extent.bottom, c.after.bottom);
    EXPECT_EQ(changes, c.hit ? 2 : 0);
  }
}

// A 100 x 80 image, white with a black rectangle outline from (20, 20) to
// (60, 50), shown over an extent of 0..100 x 0..80.
TEST(ViewPanelLines, FloodSetsTheMaskExactlyOnItsRegion) {
  struct Case {
    const char* id;
    int32_t cx, cy; // click pixel
    bool barrier;   // a barrier line down image column 40
    int32_t x1, x2; // expected filled columns (rows 21..49)
  } cases[] = {
      {"whole-rectangle", 40, 35, false, 21, 59},
      {"left-of-barrier", 30, 35, true, 21, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TviewPanelLines p;
    Tbitmap bg;
    placeView(p, bg, 100, 80);
    Tview& v = p.view();
    v.extent.left = 0;
    v.extent.right = 100;
    v.extent.bottom = 0;
    v.extent.top = 80;
    Tbitmap raw(100, 80, pf24bit);
    raw.Dib().fill(0xFFFFFF);
    for (int32_t x = 20; x <= 60; x++) raw.Dib().setPixel(x, 20, 0), raw.Dib().setPixel(x, 50, 0);
    for (int32_t y = 20; y <= 50; y++) raw.Dib().setPixel(20, y, 0), raw.Dib().setPixel(60, y, 0);
    p.setraw(&raw);
    if (c.barrier) p.lines.push_back({{40.0, 80.0}, {40.0, 0.0}});
    p.setTool(tool_flood);
    int results = 0;
    p.onresult = [&](void*) { ++results; };
    p.doMouseMove(0, c.cx, c.cy);
    p.doMouseDown(TMouseButton::mbLeft, ssLeft, c.cx, c.cy);
    p.doMouseUp(TMouseButton::mbLeft, 0, c.cx, c.cy);
    EXPECT_EQ(results, 1);
    ASSERT_TRUE(p.mono);
    int wrong = 0;
    for (int32_t y = 0; y < 80; y++)
      for (int32_t x = 0; x < 100; x++) {
        const bool rawWhite = raw.Dib().pixel(x, y) == TColorRef(0xFFFFFF);
        const bool want =
            (x >= c.x1 && x <= c.x2 && y >= 21 && y <= 49) || (c.barrier && x == 40 && rawWhite);
        const bool set = (p.mono->scanLine(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
        wrong += want != set;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ViewPanelLines, TracingAndDeletingLines) {
  TviewPanelLines p;
  Tbitmap bg;
  placeView(p, bg, 200, 100);
  int changed = 0;
  p.onLinesChanged = [&](void*) { ++changed; };
  for (TPoint q : {TPoint{10, 50}, TPoint{100, 50}}) {
    p.doMouseMove(0, q.x, q.y);
    p.doMouseDown(TMouseButton::mbLeft, ssLeft, q.x, q.y);
    p.doMouseUp(TMouseButton::mbLeft, 0, q.x, q.y);
  }
  p.doMouseDown(TMouseButton::mbRight, ssRight, 100, 50);
  ASSERT_EQ(p.lines.size(), 1u);
  EXPECT_EQ(changed, 1);
  // Backspace with one traced point drops the trace.
  p.doMouseDown(TMouseButton::mbLeft, ssLeft, 150, 80);
  uint16_t bs = 8;
  p.onKeyDown(p, bs, 0);
  EXPECT_TRUE(p.xyi.empty());
  // A right click on the line deletes it.
  p.doMouseMove(0, 50, 51);
  EXPECT_EQ(p.hit(), 0);
  p.doMouseDown(TMouseButton::mbRight, ssRight, 50, 51);
  EXPECT_TRUE(p.lines.empty());
  EXPECT_EQ(changed, 2);
}

TEST(ViewPanelSelect, ReportsEachShapeType) {
  struct Step {
    char kind; // m move, d left down, r right down, u up
    int32_t x, y;
    TShiftState shift;
  };
  struct Case {
    const char* id;
    std::vector<Step> steps;
    int32_t fired, type;
    Txyvalues xy;
    double radius;
  } cases[] = {
      {"click",
       {{'m', 100, 100, 0}, {'d', 100, 100, 0}, {'m', 102, 101, ssLeft}, {'u', 102, 101, 0}},
       1,
       0,
       {{100, 200}},
       0},
      {"box",
       {{'m', 100, 100, 0}, {'d', 100, 100, 0}, {'m', 110, 90, ssLeft}, {'u', 110, 90, 0}},
       1,
       1,
       {{100, 200}, {110, 210}},
       0},
      {"circle",
       {{'m', 100, 100, 0}, {'r', 100, 100, 0}, {'m', 120, 100, ssRight}, {'u', 120, 100, 0}},
       1,
       2,
       {{100, 200}},
       20},
      {"polygon",
       {{'d', 100, 100, ssCtrl},
        {'u', 100, 100, 0},
        {'d', 200, 100, 0},
        {'u', 200, 100, 0},
        {'d', 150, 200, 0},
        {'u', 150, 200, 0},
        {'d', 102, 101, 0}},
       1,
       3,
       {{100, 200}, {200, 200}, {150, 100}, {100, 200}},
       0},
      {"line",
       {{'d', 100, 100, ssAlt},
        {'u', 100, 100, 0},
        {'d', 200, 100, 0},
        {'u', 200, 100, 0},
        {'r', 200, 100, 0}},
       1,
       4,
       {{100, 200}, {200, 200}},
       7},
      {"polygon-of-two",
       {{'d', 100, 100, ssCtrl},
        {'u', 100, 100, 0},
        {'d', 200, 100, 0},
        {'u', 200, 100, 0},
        {'r', 200, 100, 0}},
       0,
       3,
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TviewPanelSelect p;
    Tbitmap bg;
    placeView(p, bg, 300, 300);
    p.bufferRange = 7;
    int fired = 0;
    int32_t type = -1;
    Txyvalues got;
    double radius = 0;
    p.onselect = [&](void*) {
      ++fired;
      type = p.selectType;
      got = p.xy;
      radius = p.radius;
    };
    for (const Step& s : c.steps) {
      if (s.kind == 'm') p.doMouseMove(s.shift, s.x, s.y);
      if (s.kind == 'd') p.doMouseDown(TMouseButton::mbLeft, ssLeft | s.shift, s.x, s.y);
      if (s.kind == 'r') p.doMouseDown(TMouseButton::mbRight, ssRight | s.shift, s.x, s.y);
      if (s.kind == 'u') p.doMouseUp(TMouseButton::mbLeft, 0, s.x, s.y);
    }
    EXPECT_EQ(fired, c.fired);
    if (!c.fired) continue;
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(got.size(), c.xy.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_DOUBLE_EQ(got[i].x, c.xy[i].x) << i;
      EXPECT_DOUBLE_EQ(got[i].y, c.xy[i].y) << i;
    }
    EXPECT_DOUBLE_EQ(radius, c.radius);
  }
}

TEST(ViewPanelLines, FloodPreviewTintsTheRegionUnderTheCursor) {
  TviewPanelLines p;
  Tbitmap bg;
  placeView(p, bg, 100, 80);
  Tview& v = p.view();
  v.extent.left = 0;
  v.extent.right = 100;
  v.extent.bottom = 0;
  v.extent.top = 80;
  for (int32_t x = 20; x <= 60; x++) bg.Dib().setPixel(x, 20, 0), bg.Dib().setPixel(x, 50, 0);
  for (int32_t y = 20; y <= 50; y++) bg.Dib().setPixel(20, y, 0), bg.Dib().setPixel(60, y, 0);
  p.asFloodFill = true;
  p.setTool(tool_flood);
  p.doMouseMove(0, 40, 35);
  Tbitmap shown(100, 80, pf24bit);
  p.Paint(shown.Canvas());
  EXPECT_EQ(shown.Dib().pixel(40, 35), TColorRef(0x8080FF));
  EXPECT_EQ(shown.Dib().pixel(21, 49), TColorRef(0x8080FF));
  EXPECT_EQ(shown.Dib().pixel(10, 10), TColorRef(0xFFFFFF));
  EXPECT_EQ(shown.Dib().pixel(20, 35), TColorRef(0));
  // Without asFloodFill the picture is shown as it is.
  p.asFloodFill = false;
  p.Paint(shown.Canvas());
  EXPECT_EQ(shown.Dib().pixel(40, 35), TColorRef(0xFFFFFF));
}

} // namespace
