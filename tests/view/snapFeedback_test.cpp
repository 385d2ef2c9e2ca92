// The snapper's feedback painting: small pictures of the marks, the guides
// with their ticks, the tape labels and the local grid, compared with
// reference pictures by ImageMagick; and the pixel rules they rest on.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/kvtest.h"
#include "view/r_snapper.h"

using namespace korvane;

namespace {

// A 200 x 150 view at one metre a pixel over grey, world (0, 0) at its
// bottom-left corner.
struct FbRig {
  Tview v;
  Tbitmap bm{200, 150, pf24bit};
  Tsnapper s;
  Txyvalues drawn;
  FbRig() {
    v.box = TRect{0, 0, 200, 150};
    v.setppmm(4);
    v.setmp(1);
    v.centrex = 100;
    v.centrey = 75;
    v.tool = tool_line;
    s.view = &v;
    bm.Canvas().Brush.Color = 0x808080;
    bm.Canvas().FillRect(TRect{0, 0, 200, 150});
    s.setBm(&bm);
  }
  void at(double x, double y) {
    v.worldx = x;
    v.worldy = y;
    v.screenXY(x, y, v.cursorx, v.cursory);
    s.rawCursorx = v.cursorx;
    s.rawCursory = v.cursory;
  }
  const uint8_t* pixel(int32_t x, int32_t y) { return bm.ScanLine(y) + 3 * x; }
};

void fbCompare(Tbitmap& bm, const std::string& name) {
  const std::string out = kvtest::freshDir("snapFeedback") + name;
  ASSERT_TRUE(writePng(out, bm.Dib()));
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvtest::matchesReference(out, "tests/view/ref/" + name, 8, 20));
}

} // namespace

// Every mark in a row: start, selfcut, vertex, line, guide, guide start,
// label arrow, marker, guide vertex, crossing; polygon and point none.
TEST(SnapFeedback, MarksOfEachSnapKind) {
  FbRig r;
  r.drawn = {{10, 20}, {60, 20}};
  r.s.pxy = &r.drawn;
  const int32_t kinds[] = {snap_start,        snap_selfcut,      snap_vertex,     snap_line,
                           snap_guide,        snap_guide_start,  snap_labelarrow, snap_marker,
                           snap_guide_vertex, snap_intersection, snap_polygon,    snap_point};
  int32_t i = 0;
  for (int32_t k : kinds) {
    r.s.snapType = k;
    r.s.snapXi = 16 + (i % 6) * 33;
    r.s.snapYi = 20 + (i / 6) * 40;
    r.v.cursorx = r.s.snapXi + 10;
    r.v.cursory = r.s.snapYi + 10;
    r.s.Draw(r.bm.Canvas());
    ++i;
  }
  fbCompare(r.bm, "snap_marks.png");
}

// Guides of a line being drawn: the segment guides from its last point, the
// band's continuation with its ticks and the perpendiculars through the
// cursor; and the proximity points.
TEST(SnapFeedback, GuidesTicksAndProximityPoints) {
  FbRig r;
  r.drawn = {{20, 30}, {80, 60}};
  r.s.pxy = &r.drawn;
  r.s.withGuides = true;
  r.at(120, 80);
  r.s.prox = {{100, 100, 0.2}, {140, 60, 0.7}, {60, 110, 0.1}};
  r.s.proxIntersect = 2;
  r.s.Draw(r.bm.Canvas());
  EXPECT_DOUBLE_EQ(r.s.px0, 80);
  EXPECT_DOUBLE_EQ(r.s.py0, 60);
  EXPECT_NEAR(std::hypot(r.s.px3 - 80, r.s.py3 - 60), 700, 1e-9) << "700 pixels on";
  fbCompare(r.bm, "snap_guides.png");
}

// The tape's total at the cursor and the segment's length and bearing.
TEST(SnapFeedback, TapeLabels) {
  ASSERT_TRUE(units);
  FbRig r;
  r.v.tool = tool_tape;
  r.drawn = {{20, 20}, {60, 20}};
  r.s.pxy = &r.drawn;
  r.at(60, 110);
  r.s.Draw(r.bm.Canvas());
  EXPECT_DOUBLE_EQ(r.s.tapeLength, 40);
  EXPECT_FALSE(r.s.lastTapeLength.empty());
  fbCompare(r.bm, "snap_tape.png");
}

// The local grid round the raw cursor: solid every tenth line, dotted
// otherwise, darkest at the cursor and gone 100 pixels from it.
TEST(SnapFeedback, LocalGrid) {
  FbRig r;
  r.s.setGrid(5);
  r.at(100, 75);
  r.s.Draw(r.bm.Canvas());
  // Two lines cross at the cursor, each halving the grey there.
  EXPECT_EQ(r.pixel(100, 75)[0], 32);
  EXPECT_EQ(r.pixel(101, 75)[0], 128) << "a dotted line skips every other pixel";
  EXPECT_EQ(r.pixel(5, 5)[0], 128) << "beyond 100 pixels";
  fbCompare(r.bm, "snap_grid.png");
}

TEST(SnapFeedback, PixelRules) {
  FbRig r;
  // A pure red pixel keeps its colour under a tint.
  r.bm.Canvas().SetPixel(50, 75, clRed);
  r.s.prox = {{50, 75, 0}};
  r.s.proxIntersect = 1;
  r.s.Draw(r.bm.Canvas());
  EXPECT_EQ(r.pixel(50, 75)[2], 255);
  EXPECT_EQ(r.pixel(50, 75)[1], 0);
  EXPECT_EQ(r.pixel(51, 75)[2], 255) << "full weight: yellow";
  EXPECT_EQ(r.pixel(51, 75)[1], 255);
  EXPECT_EQ(r.pixel(48, 73)[0], 255) << "blue round it";
  // The crossing nearer than a pixel is not painted.
  FbRig q;
  q.s.prox = {{50, 75, 0}};
  q.s.proxIntersect = 0;
  q.s.proxIndex = 0;
  q.s.Draw(q.bm.Canvas());
  EXPECT_EQ(q.pixel(50, 75)[0], 128);
}
