// The edit tool's extended edit mode, driven through the view control: the
// handles move, stretch and rotate the object in edit mode, Insert
// duplicates it, Delete removes the vertex under the cursor, and a right
// click on a vertex takes typed coordinates.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/view/editTool_fixture.h"

using namespace korvane;
using namespace kvet;

namespace {

// A rectangle 100 pixels wide and 50 high: pixels (50, 50) to (150, 100).
Txyvalues emRect() {
  return {{wx(50), wy(100)},
          {wx(50), wy(50)},
          {wx(150), wy(50)},
          {wx(150), wy(100)},
          {wx(50), wy(100)}};
}

// Two clicks inside the polygon: edit mode, then the extended edit mode.
void emIntoPlus(EditFixture& f, int32_t x, int32_t y) {
  f.click(x, y);
  ASSERT_TRUE(f.sn().inEditMode);
  f.click(x, y);
  ASSERT_TRUE(f.sn().inEditModePlus);
  f.move(x, y);
  f.paint(); // the overlay places the handles
}

TPoint emCentre(const TRect& r) {
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

} // namespace

TEST(EditMode, HandlesMoveStretchAndRotateTheObject) {
  struct Case {
    const char* id;
    int handle; // edit_*
    int32_t dx, dy;
    // Expected image of (x, y) in world units about the bounds at the press.
    double (*fx)(double x, double y);
    double (*fy)(double x, double y);
  };
  // The corners that stay: bottom-left for TR, top-right for BL.
  static const double sL = wx(50), sB = wy(100), sR = wx(150), sT = wy(50);
  const Case cases[] = {
      {"move", edit_move, 7, -3, [](double x, double) { return x + 7; },
       [](double, double y) { return y + 3; }},
      // 10 pixels right and up on 100 x 50: 1.1 and 1.2 about bottom-left.
      {"stretch-TR", edit_TR, 10, -10, [](double x, double) { return sL + 1.1 * (x - sL); },
       [](double, double y) { return sB + 1.2 * (y - sB); }},
      // 10 pixels left and down: 1.1 and 1.2 about top-right.
      {"stretch-BL", edit_BL, -10, 10, [](double x, double) { return sR - 1.1 * (sR - x); },
       [](double, double y) { return sT - 1.2 * (sT - y); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EditFixture f;
    Tgob* ob = f.add(o_polyGon, emRect());
    emIntoPlus(f, 100, 75);
    const TRect& box = c.handle == edit_move ? f.tool->BRbox
                       : c.handle == edit_TR ? f.tool->TRbox
                                             : f.tool->BLbox;
    const TPoint h = emCentre(box);
    const Txyvalues before = ob->xy[0];
    f.move(h.x, h.y);
    EXPECT_EQ(f.tool->editHit, c.handle);
    f.drag(h.x, h.y, {{h.x + c.dx, h.y + c.dy}});
    ASSERT_EQ(ob->xy[0].size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_NEAR(ob->xy[0][i].x, c.fx(before[i].x, before[i].y), 1e-9) << i;
      EXPECT_NEAR(ob->xy[0][i].y, c.fy(before[i].x, before[i].y), 1e-9) << i;
    }
    EXPECT_TRUE(f.sn().inEditModePlus);
  }
}

TEST(EditMode, HalfATurnOfTheRotateHandleTurnsTheObjectAboutItsCentre) {
  EditFixture f;
  Tgob* ob = f.add(o_polyGon, emRect());
  emIntoPlus(f, 100, 75);
  const TPoint h = emCentre(f.tool->TLbox);
  f.move(h.x, h.y);
  ASSERT_EQ(f.tool->editHit, edit_rotate);
  // The cursor goes half a turn round the centre pixel (100, 75) in steps.
  const double cx = 100, cy = 75, rx = h.x - cx, ry = h.y - cy;
  std::vector<std::pair<int32_t, int32_t>> path;
  for (int k = 1; k <= 6; ++k) {
    const double a = M_PI * k / 6;
    path.push_back({int32_t(std::lround(cx + rx * std::cos(a) - ry * std::sin(a))),
                    int32_t(std::lround(cy + rx * std::sin(a) + ry * std::cos(a)))});
  }
  const Txyvalues before = ob->xy[0];
  f.drag(h.x, h.y, path);
  // Every vertex turned by 180 degrees about (1000, 2000).
  ASSERT_EQ(ob->xy[0].size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(ob->xy[0][i].x, 2000 - before[i].x, 1e-6) << i;
    EXPECT_NEAR(ob->xy[0][i].y, 4000 - before[i].y, 1e-6) << i;
  }
}

TEST(EditMode, StretchHandlesLeaveAnObjectWithoutWidthOrHeight) {
  struct Case {
    const char* id;
    Txyvalues pts;
  } const cases[] = {
      {"flat", {{wx(50), wy(75)}, {wx(150), wy(75)}}},
      {"upright", {{wx(100), wy(50)}, {wx(100), wy(100)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EditFixture f;
    Tgob* ob = f.add(o_line, c.pts);
    const TPoint mid{(50 + 150) / 2, 75};
    const TPoint at = std::string(c.id) == "flat" ? mid : TPoint{100, 60};
    emIntoPlus(f, at.x, at.y);
    for (const TRect* box : {&f.tool->TRbox, &f.tool->BLbox}) {
      const TPoint h = emCentre(*box);
      f.move(h.x, h.y);
      ASSERT_NE(f.tool->editHit, edit_none);
      f.drag(h.x, h.y, {{h.x + 10, h.y - 10}});
      EXPECT_EQ(ob->xy[0], c.pts);
    }
  }
}

TEST(EditMode, InsertDuplicatesTheObjectInEditMode) {
  EditFixture f;
  Tgob* ob = f.add(o_polyGon, emRect());
  ob->setcol(col_caption, "Field");
  emIntoPlus(f, 100, 75);
  f.key(45);
  ASSERT_EQ(f.g.count(), 2);
  Tgob* copy = f.g.getItem(1);
  EXPECT_EQ(copy->xy, ob->xy);
  EXPECT_EQ(copy->getcaption(), "Field");
  EXPECT_EQ(copy->state, gob_normal);
  EXPECT_NE(copy->uid, ob->uid);
  EXPECT_EQ(ob->state, gob_edit);
  EXPECT_TRUE(f.sn().inEditModePlus);
}

TEST(EditMode, DeleteOnAVertexRemovesItOrTheRingItLeavesTooSmall) {
  // Outer ring pixels (50, 50) - (150, 100); a hole whose vertex 0 is (70, 60).
  const Txyvalues outer = emRect();
  const Txyvalues hole4 = {{wx(70), wy(60)}, {wx(90), wy(60)}, {wx(80), wy(70)}, {wx(70), wy(60)}};
  const Txyvalues hole5 = {
      {wx(70), wy(60)}, {wx(90), wy(60)}, {wx(90), wy(70)}, {wx(70), wy(70)}, {wx(70), wy(60)}};
  struct Case {
    const char* id;
    TpolyXyValues parts;
    int32_t atx, aty; // the vertex under the cursor
    int32_t objectsAfter;
    TpolyXyValues after;
  } const cases[] = {
      {"hole-of-four-goes", {outer, hole4}, 70, 60, 1, {outer}},
      {"hole-of-five-closes-on-next",
       {outer, hole5},
       70,
       60,
       1,
       {outer, {{wx(90), wy(60)}, {wx(90), wy(70)}, {wx(70), wy(70)}, {wx(90), wy(60)}}}},
      {"corner-of-outer-ring", {outer}, 150, 50, 1, {{outer[0], outer[1], outer[3], outer[4]}}},
      // Its only ring gone, the object goes.
      {"only-ring-of-four",
       {{{wx(50), wy(100)}, {wx(150), wy(100)}, {wx(100), wy(50)}, {wx(50), wy(100)}}},
       50,
       100,
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EditFixture f;
    Tgob* ob = f.add(o_polyGon, c.parts);
    emIntoPlus(f, 110, 90);
    f.move(c.atx, c.aty);
    ASSERT_TRUE(f.tool->editIsHit);
    ASSERT_EQ(f.tool->editU, 0);
    f.key(46);
    ASSERT_EQ(f.g.count(), c.objectsAfter);
    if (c.objectsAfter == 0) {
      EXPECT_FALSE(f.sn().inEditMode);
      continue;
    }
    EXPECT_EQ(ob->xy, c.after);
    EXPECT_TRUE(f.sn().inEditModePlus);
  }
}

TEST(EditMode, ARightClickOnAVertexTakesTypedCoordinates) {
  struct Case {
    const char* id;
    bool accept;
    double x, y;
  } const cases[] = {{"accepted", true, 1234.56, 1987.65}, {"cancelled", false, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EditFixture f;
    Tgob* ob = f.add(o_polyGon, emRect());
    const Txyvalues before = ob->xy[0];
    emIntoPlus(f, 100, 75);
    std::vector<std::pair<double, double>> shown;
    f.tool->onCoordEdit = [&](double& x, double& y, TPoint) {
      shown.push_back({x, y});
      x = c.x;
      y = c.y;
      return c.accept;
    };
    f.move(50, 100); // vertex 0, which also closes the ring
    f.down(50, 100, TMouseButton::mbRight, ssRight);
    f.up(50, 100, TMouseButton::mbRight);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_pair(wx(50), wy(100)));
    Txyvalues expect = before;
    if (c.accept) expect.front() = expect.back() = xyrec{c.x, c.y};
    EXPECT_EQ(ob->xy[0], expect);
    // The release of the right click ends the edit mode.
    EXPECT_FALSE(f.sn().inEditMode);
    EXPECT_EQ(ob->state, gob_normal);
  }
}

TEST(EditMode, APressOnTheOutlineInsertsAVertexThatADragMoves) {
  EditFixture f;
  Tgob* ob = f.add(o_line, Txyvalues{{wx(50), wy(75)}, {wx(150), wy(75)}});
  emIntoPlus(f, 100, 75);
  f.move(120, 75);
  ASSERT_TRUE(f.tool->editIsHit);
  EXPECT_GT(f.tool->editU, 0);
  f.drag(120, 75, {{122, 70}, {125, 60}});
  EXPECT_EQ(ob->xy[0], (Txyvalues{{wx(50), wy(75)}, {wx(125), wy(60)}, {wx(150), wy(75)}}));
  EXPECT_TRUE(f.sn().inEditModePlus);
  // A press away from the object ends the mode.
  f.click(20, 20);
  EXPECT_FALSE(f.sn().inEditModePlus);
  EXPECT_FALSE(f.sn().inEditMode);
  EXPECT_EQ(ob->state, gob_normal);
}

TEST(EditMode, EscLeavesTheExtendedEditMode) {
  EditFixture f;
  Tgob* ob = f.add(o_polyGon, emRect());
  emIntoPlus(f, 100, 75);
  ASSERT_NE(f.panel, nullptr);
  EXPECT_EQ(f.panel->gob(), ob);
  f.key(27);
  EXPECT_FALSE(f.sn().inEditModePlus);
  EXPECT_FALSE(f.sn().inEditMode);
  EXPECT_EQ(ob->state, gob_normal);
  EXPECT_EQ(f.tool->editIndex, -1);
  EXPECT_EQ(f.sn().excludeIndex, -1);
  EXPECT_FALSE(f.panel->isVisible());
}
