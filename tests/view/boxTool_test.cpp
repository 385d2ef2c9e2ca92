// The box tool: the hit test of its edges, corners and inside with their
// cursors; dragging edges, corners and the whole box; the grid and picture
// it paints; navigation keys handed on.
#include <set>

#include <gtest/gtest.h>

#include "platform/gdi/canvas.h"
#include "tests/view/toolMan_fixture.h"
#include "view/r_boxTool.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

// The tool manager's 200 x 150 panel at 40 m a pixel centred on (5000,
// 5000): the tool's first box, 3000 to 7000 both ways, is pixels (50, 25)
// to (150, 125); pixel (px, py) is world (5000 + 40 (px - 100), 5000 - 40
// (py - 75)).
struct BoxFixture : kvtm::ToolManFixture {
  BoxFixture() {
    view().setmp(40);
    view().centrex = 5000;
    view().centrey = 5000;
    man.settool(tool_rect);
  }
  TboxOps& box() { return *dynamic_cast<TboxOps*>(man.ops(tk_box)); }
  // Press at (x0, y0), move half-way, then to (x1, y1) and release.
  void drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    panel.doMouseMove(0, x0, y0);
    panel.doMouseDown(TMouseButton::mbLeft, ssLeft, x0, y0);
    panel.doMouseMove(ssLeft, (x0 + x1) / 2, (y0 + y1) / 2);
    panel.doMouseMove(ssLeft, x1, y1);
    panel.doMouseUp(TMouseButton::mbLeft, 0, x1, y1);
  }
};

TEST(BoxTool, FirstUseGivesTheStandardBox) {
  BoxFixture f;
  EXPECT_EQ(f.man.currentOps(), &f.box());
  EXPECT_EQ(f.box().extent, (boxrec{3000, 7000, 7000, 3000}));
  EXPECT_TRUE(f.box().wantInside);
  EXPECT_TRUE(f.man.helpStr().empty());
  // The tool keeps its box between uses.
  f.drag(50, 75, 40, 75);
  f.man.settool(tool_pan);
  f.man.settool(tool_rect);
  EXPECT_DOUBLE_EQ(f.box().extent.left, 2600);
}

TEST(BoxTool, HitTestAndCursor) {
  struct Case {
    const char* id;
    int32_t x, y;
    int32_t hit;
    TCursor cursor;
  } const cases[] = {
      {"hit-left-outside-2", 48, 75, TboxOps::hit_left, crSizeWE},
      {"hit-left-inside-2", 52, 75, TboxOps::hit_left, crSizeWE},
      {"hit-left-inside-5", 55, 75, TboxOps::hit_inside, crSizeAll},
      {"hit-right", 151, 75, TboxOps::hit_right, crSizeWE},
      {"hit-top", 100, 27, TboxOps::hit_top, crSizeNS},
      {"hit-bottom", 100, 123, TboxOps::hit_bottom, crSizeNS},
      {"hit-top-right", 150, 25, TboxOps::hit_top + TboxOps::hit_right, crSizeNESW},
      {"hit-bottom-left", 50, 125, TboxOps::hit_bottom + TboxOps::hit_left, crSizeNESW},
      {"hit-top-left", 49, 26, TboxOps::hit_top + TboxOps::hit_left, crSizeNWSE},
      {"hit-bottom-right", 152, 127, TboxOps::hit_bottom + TboxOps::hit_right, crSizeNWSE},
      {"hit-outside", 45, 75, TboxOps::hit_none, crHandPoint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    BoxFixture f;
    f.panel.SetCursor(crHandPoint); // outside the grab bands the cursor stays
    f.panel.doMouseMove(0, c.x, c.y);
    EXPECT_EQ(f.box().hit(), c.hit);
    EXPECT_EQ(f.panel.Cursor(), c.cursor);
  }
  BoxFixture f;
  f.box().wantInside = false;
  f.panel.doMouseMove(0, 100, 75);
  EXPECT_EQ(f.box().hit(), TboxOps::hit_none);
  EXPECT_EQ(f.panel.Cursor(), crDefault);
}

TEST(BoxTool, DragsGiveTheWorldBox) {
  struct Case {
    const char* id;
    int32_t x0, y0, x1, y1;
    boxrec expect;
  } const cases[] = {
      {"drag-left", 50, 75, 40, 75, {2600, 7000, 7000, 3000}},
      {"drag-left-from-outside", 48, 75, 60, 75, {3400, 7000, 7000, 3000}},
      {"drag-right", 150, 75, 170, 75, {3000, 7000, 7800, 3000}},
      {"drag-top", 100, 25, 100, 15, {3000, 7400, 7000, 3000}},
      {"drag-bottom", 100, 125, 100, 135, {3000, 7000, 7000, 2600}},
      {"drag-top-right", 150, 25, 160, 20, {3000, 7200, 7400, 3000}},
      {"drag-bottom-left", 50, 125, 45, 130, {2800, 7000, 7000, 2800}},
      {"drag-whole", 100, 75, 110, 70, {3400, 7200, 7400, 3200}},
      {"drag-whole-near-edge", 55, 75, 45, 75, {2600, 7000, 6600, 3000}},
      {"drag-left-past-right", 50, 75, 160, 75, {7400, 7000, 7000, 3000}},
      {"drag-from-outside", 20, 75, 60, 75, {3000, 7000, 7000, 3000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    BoxFixture f;
    int changed = 0;
    f.box().onChanged = [&](TzqObject* s) {
      EXPECT_EQ(s, &f.box());
      ++changed;
    };
    f.drag(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(f.box().extent, c.expect);
    EXPECT_FALSE(f.box().dragging());
    // Two drag steps and the release; a press outside only releases.
    EXPECT_EQ(changed, (c.expect == boxrec{3000, 7000, 7000, 3000}) ? 1 : 3);
  }
}

TEST(BoxTool, TheFirstDragStepDropsThePicture) {
  BoxFixture f;
  Tbitmap picture(10, 10);
  f.box().boxBm = &picture;
  f.panel.doMouseMove(0, 100, 75);
  f.panel.doMouseDown(TMouseButton::mbLeft, ssLeft, 100, 75);
  EXPECT_EQ(f.box().boxBm, &picture) << "a press alone keeps it";
  f.panel.doMouseMove(ssLeft, 101, 75);
  EXPECT_EQ(f.box().boxBm, nullptr);
  f.panel.doMouseUp(TMouseButton::mbLeft, 0, 101, 75);
}

// Red pixels in the columns (or rows) of a band of the top bitmap.
std::set<int32_t> redLines(Tbitmap& bm, bool columns, int32_t from, int32_t to, int32_t bandLo,
                           int32_t bandHi) {
  std::set<int32_t> out;
  for (int32_t i = from; i <= to; ++i)
    for (int32_t j = bandLo; j <= bandHi; ++j) {
      const TColor c = columns ? bm.Canvas().Pixel(i, j) : bm.Canvas().Pixel(j, i);
      if (c == 0x0000FF) out.insert(i);
    }
  return out;
}

TEST(BoxTool, PaintsTheBoxAndItsGrid) {
  BoxFixture f;
  f.box().grid = 1000; // 25 pixels
  f.box().doPaint2(nullptr);
  Tbitmap& top = f.man.topBm();
  EXPECT_EQ(f.box().boxi, (TRect{50, 25, 150, 125}));
  // Inside the box, between the grid's rows and columns: the three inner
  // lines each way (the outer two lie under the box's own edges).
  EXPECT_EQ(redLines(top, true, 53, 147, 55, 70), (std::set<int32_t>{75, 100, 125}));
  EXPECT_EQ(redLines(top, false, 28, 122, 80, 95), (std::set<int32_t>{50, 75, 100}));
  // The box's edge, two pixels wide, solid.
  for (int32_t y = 30; y < 120; ++y) EXPECT_EQ(top.Canvas().Pixel(50, y), 0x0000FF) << y;
  // No grid: only the edges.
  f.box().grid = 0;
  f.box().doPaint2(nullptr);
  EXPECT_TRUE(redLines(top, true, 53, 147, 55, 70).empty());
}

TEST(BoxTool, NavigationKeysReachTheNavigationTool) {
  struct Case {
    const char* id;
    uint16_t key;
    bool moves;
  } const cases[] = {
      {"key-right", 39, true},
      {"key-up", 38, true},
      {"key-letter", 65, false},
      {"key-delete", 46, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    BoxFixture f;
    ASSERT_TRUE(f.panel.onKeyUp);
    uint16_t key = c.key;
    f.panel.onKeyUp(f.panel, key, 0);
    const bool moved = f.view().centrex != 5000 || f.view().centrey != 5000;
    EXPECT_EQ(moved, c.moves);
  }
}

} // namespace
