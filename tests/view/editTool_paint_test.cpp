// The edit tool's overlay: the influence circle, the hover segments at a
// polygon's first vertex, the halo of an object in edit mode and the marks
// of the extended edit mode, checked on the pixels of the overlay bitmap.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "tests/common/kvtest.h"
#include "tests/view/toolMan_fixture.h"
#include "view/r_drawMan.h"
#include "view/r_editTool.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

using namespace korvane;

namespace {

struct PaintFixture {
  explicit PaintFixture(int32_t range) : dm(nullptr, &g, kvtest::freshDir("editpaint")) {
    dm.setPanel(&view);
    view.SetBounds(0, 0, 200, 150);
    view.doResize();
    Tview& v = view.view();
    v.setppmm(4);
    v.setmp(1);
    v.centrex = 1000;
    v.centrey = 2000;
    dm.toolMan().toolsini().writeInteger("options", "drag influence range", range);
  }
  TeditOps& tool() {
    g.updateBounds();
    dm.toolMan().settool(tool_edit);
    dm.toolMan().Redraw();
    auto* e = dynamic_cast<TeditOps*>(dm.toolMan().ops(tk_edit));
    e->clipCursor = [](const TRect*) {};
    e->shiftKeyDown = [] { return false; };
    return *e;
  }
  void paint() {
    TeditOps& e = *dynamic_cast<TeditOps*>(dm.toolMan().ops(tk_edit));
    e.doPaint2(&e);
  }
  // Pixels of the overlay within the box whose colour passes the test.
  int count(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
            const std::function<bool(uint8_t b, uint8_t g, uint8_t r)>& is) {
    Tbitmap& bm = dm.toolMan().topBm();
    int n = 0;
    for (int32_t y = std::max(0, y1); y < std::min(bm.Height(), y2); ++y) {
      const uint8_t* row = bm.ScanLine(y);
      for (int32_t x = std::max(0, x1); x < std::min(bm.Width(), x2); ++x)
        if (is(row[x * 3], row[x * 3 + 1], row[x * 3 + 2])) ++n;
    }
    return n;
  }
  kvtm::UnitsGuard unitsGuard;
  TgobArray g;
  TviewPanel view;
  TdrawMan dm;
};

bool ptRed(uint8_t b, uint8_t g, uint8_t r) {
  return r > 150 && g < 80 && b < 80;
}

} // namespace

TEST(EditToolPaint, InfluenceCircleFollowsTheCursor) {
  struct Case {
    const char* id;
    int32_t range;
  } const cases[] = {{"circle-25", 25}, {"circle-off", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PaintFixture f(c.range);
    f.tool();
    f.view.doMouseMove(0, 100, 75);
    f.paint();
    // Red on the ring of radius 25 round (100, 75), none well inside it.
    int onRing = 0;
    for (int32_t a = 0; a < 360; a += 5) {
      const int32_t x = 100 + int32_t(std::lround(25 * std::cos(a * M_PI / 180)));
      const int32_t y = 75 + int32_t(std::lround(25 * std::sin(a * M_PI / 180)));
      onRing += f.count(x - 1, y - 1, x + 2, y + 2, ptRed) > 0;
    }
    if (c.range > 0)
      EXPECT_GT(onRing, 30);
    else
      EXPECT_EQ(onRing, 0);
    EXPECT_EQ(f.count(85, 60, 116, 91, ptRed), 0);
  }
}

TEST(EditToolPaint, HoverOnRingVertexZeroMarksBothSegments) {
  PaintFixture f(0);
  // Vertex 0 at pixel (50, 75); vertex 1 at (150, 75); the point before
  // the closing point at (50, 25).
  f.g.add(o_polyGon, Txyvalues{{950, 2000}, {1050, 2000}, {1050, 2050}, {950, 2050}, {950, 2000}});
  f.tool();
  f.view.doMouseMove(0, 50, 75);
  ASSERT_EQ(f.dm.toolMan().snapperRef().snapType, snap_vertex);
  f.paint();
  EXPECT_GT(f.count(80, 73, 120, 78, ptRed), 30) << "segment to vertex 1";
  EXPECT_GT(f.count(48, 40, 53, 60, ptRed), 15) << "segment to the point before closing";
}

TEST(EditToolPaint, EditModeHaloAndExtendedModeHandles) {
  PaintFixture f(0);
  Tgob& line = *f.g.getItem(f.g.add(o_line, Txyvalues{{950, 2000}, {1050, 2000}}));
  line.updateBounds();
  f.tool();
  auto aqua = [](uint8_t b, uint8_t g, uint8_t r) { return b > 150 && g > 150 && r < 200; };
  f.view.doMouseMove(0, 100, 75);
  f.view.doMouseDown(TMouseButton::mbLeft, ssLeft, 100, 75);
  f.view.doMouseUp(TMouseButton::mbLeft, 0, 100, 75);
  ASSERT_EQ(line.state, gob_edit);
  f.paint();
  EXPECT_GT(f.count(60, 60, 140, 90, aqua), 50) << "aqua halo round the line";
  // The second click on the line leads into the extended edit mode: a red
  // dashed box, handles 4 pixels outside its corners, vertex squares.
  f.view.doMouseMove(0, 100, 75);
  f.view.doMouseDown(TMouseButton::mbLeft, ssLeft, 100, 75);
  f.view.doMouseUp(TMouseButton::mbLeft, 0, 100, 75);
  ASSERT_TRUE(f.dm.toolMan().snapperRef().inEditModePlus);
  EXPECT_EQ(line.xy[0].size(), 2u) << "the vertex inserted by the press is removed again";
  f.paint();
  TeditOps& e = *dynamic_cast<TeditOps*>(f.dm.toolMan().ops(tk_edit));
  EXPECT_EQ(e.editBox.left, 50);
  EXPECT_EQ(e.editBox.right, 150);
  EXPECT_EQ(e.TRbox.left, 154);
  EXPECT_EQ(e.TRbox.bottom, 75 - 4);
  EXPECT_GT(f.count(e.TRbox.left, e.TRbox.top, e.TRbox.right, e.TRbox.bottom, ptRed), 20);
  EXPECT_GT(f.count(e.BLbox.left, e.BLbox.top, e.BLbox.right, e.BLbox.bottom, ptRed), 20);
  // A larger square at the first point than at the last.
  EXPECT_GT(f.count(46, 71, 55, 80, ptRed), f.count(146, 71, 155, 80, ptRed));
}
