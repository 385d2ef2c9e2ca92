// The edit tool's keys, driven through the view control: C cuts a line in
// two or opens a polygon, J joins meeting line ends or closes one line, and
// Delete removes vertices, points, texts and the object in edit mode,
// exactly the object meant.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/view/editTool_fixture.h"

using namespace korvane;
using namespace kvet;

namespace {

xyrec ekP(int32_t px, int32_t py) {
  return {wx(px), wy(py)};
}

// Points and texts are found through the live layer's picture of object
// ids, which only the style engine paints (there is none here): the
// snapper's report over the object is put in place as it makes it.
void ekReport(EditFixture& f, Tgob& ob) {
  ThitList& hits = f.g.hits();
  hits.clear();
  Thitrec& h = *hits.getitem(hits.add());
  h.index = f.g.IndexOf(&ob);
  h.tag = reinterpret_cast<intptr_t>(&f.g);
  h.obType = ob.obType();
  h.uid = int32_t(ob.uid);
  h.hittype = ob.obType() == o_point ? hittest_vertex : hittest_text;
  h.x = ob.xy[0][0].x;
  h.y = ob.xy[0][0].y;
  f.sn().snapType = ob.obType() == o_point ? snap_point : snap_text;
  f.sn().snapIndex = h.index;
}

constexpr uint16_t ekC = 67, ekJ = 74, ekDelete = 46;

} // namespace

TEST(EditKeys, CCutsALineInTwoOrOpensAPolygon) {
  struct Case {
    const char* id;
    int32_t type;
    Txyvalues pts;
    int32_t atx, aty;
    std::vector<Txyvalues> after; // the objects' first parts after C
    int32_t firstTypeAfter;
  } const cases[] = {
      {"line-mid-segment",
       o_line,
       {ekP(50, 75), ekP(100, 75), ekP(150, 75)},
       125,
       75,
       {{ekP(50, 75), ekP(100, 75), ekP(125, 75)}, {ekP(125, 75), ekP(150, 75)}},
       o_line},
      {"line-at-inner-vertex",
       o_line,
       {ekP(50, 75), ekP(100, 75), ekP(150, 75)},
       100,
       75,
       {{ekP(50, 75), ekP(100, 75)}, {ekP(100, 75), ekP(150, 75)}},
       o_line},
      {"line-end-unchanged",
       o_line,
       {ekP(50, 75), ekP(100, 75), ekP(150, 75)},
       150,
       75,
       {{ekP(50, 75), ekP(100, 75), ekP(150, 75)}},
       o_line},
      {"polygon-edge",
       o_polyGon,
       {ekP(50, 100), ekP(50, 50), ekP(150, 50), ekP(150, 100), ekP(50, 100)},
       100,
       50,
       {{ekP(100, 50), ekP(150, 50), ekP(150, 100), ekP(50, 100), ekP(50, 50), ekP(100, 50)}},
       o_line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EditFixture f;
    Tgob* ob = f.add(c.type, c.pts);
    ob->styleNumber = 5;
    ob->setcol(col_caption, "Road");
    ob->setcol(0, "A1");
    f.move(c.atx, c.aty);
    f.key(ekC);
    ASSERT_EQ(f.g.count(), int32_t(c.after.size()));
    EXPECT_EQ(ob->obType(), c.firstTypeAfter);
    for (size_t i = 0; i < c.after.size(); ++i) {
      Tgob* o = f.g.getItem(int32_t(i));
      ASSERT_EQ(o->xy.size(), 1u);
      EXPECT_EQ(o->xy[0], c.after[i]) << i;
      EXPECT_EQ(o->styleNumber, 5);
      EXPECT_EQ(o->getcaption(), "Road");
      EXPECT_EQ(o->getcol(0), "A1");
    }
    if (c.after.size() == 2) {
      EXPECT_NE(f.g.getItem(1)->uid, ob->uid);
    }
  }
}

TEST(EditKeys, JJoinsMeetingLineEndsOrClosesOneLine) {
  // Where the cursor is: pixel (100, 75).
  const xyrec W = ekP(50, 75), M = ekP(100, 75), N = ekP(100, 30);
  struct Case {
    const char* id;
    std::vector<Txyvalues> lines;
    int32_t objectsAfter;
    int32_t typeAfter;
    Txyvalues after; // the first object's first part
  } const cases[] = {
      {"finish-to-start", {{W, M}, {M, N}}, 1, o_line, {W, M, N}},
      {"finish-to-finish", {{W, M}, {N, M}}, 1, o_line, {W, M, N}},
      {"start-to-start", {{M, W}, {M, N}}, 1, o_line, {W, M, N}},
      {"start-to-finish", {{M, W}, {N, M}}, 1, o_line, {W, M, N}},
      {"one-line-end-closes", {{M, W, N}}, 1, o_polyGon, {M, W, N, M}},
      // Both ends of one line meet under the cursor: it closes, it does not go.
      {"own-ends-meet", {{M, W, N, M}}, 1, o_polyGon, {M, W, N, M}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EditFixture f;
    for (const Txyvalues& l : c.lines) f.add(o_line, l);
    f.move(100, 75);
    f.key(ekJ);
    ASSERT_EQ(f.g.count(), c.objectsAfter);
    Tgob* ob = f.g.getItem(0);
    EXPECT_EQ(ob->obType(), c.typeAfter);
    ASSERT_EQ(ob->xy.size(), 1u);
    EXPECT_EQ(ob->xy[0], c.after);
  }
}

TEST(EditKeys, DeleteRemovesVerticesPointsAndTexts) {
  struct Case {
    const char* id;
    int32_t type;
    Txyvalues pts;
    int32_t atx, aty;
    int32_t objectsAfter;
    Txyvalues after;
  } const cases[] = {
      {"line-of-three",
       o_line,
       {ekP(50, 75), ekP(100, 75), ekP(150, 75)},
       100,
       75,
       1,
       {ekP(50, 75), ekP(150, 75)}},
      {"line-of-two", o_line, {ekP(50, 75), ekP(150, 75)}, 50, 75, 0, {}},
      {"polygon-vertex-0",
       o_polyGon,
       {ekP(50, 100), ekP(50, 50), ekP(150, 50), ekP(150, 100), ekP(50, 100)},
       50,
       100,
       1,
       {ekP(50, 50), ekP(150, 50), ekP(150, 100), ekP(50, 50)}},
      {"point", o_point, {ekP(100, 75)}, 100, 75, 0, {}},
      {"text", o_text, {ekP(100, 75), ekP(140, 75)}, 100, 75, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EditFixture f;
    Tgob* ob = f.add(c.type, c.pts);
    f.move(c.atx, c.aty);
    if (c.type == o_point || c.type == o_text) ekReport(f, *ob);
    f.key(ekDelete);
    ASSERT_EQ(f.g.count(), c.objectsAfter);
    if (c.objectsAfter) {
      EXPECT_EQ(ob->xy[0], c.after);
    }
  }
}

TEST(EditKeys, DeleteRemovesExactlyTheObjectMeant) {
  EditFixture f;
  Tgob* L = f.add(o_line, Txyvalues{ekP(20, 20), ekP(60, 20)});
  Tgob* P = f.add(o_point, Txyvalues{ekP(100, 75)});
  Tgob* M = f.add(o_line, Txyvalues{ekP(20, 130), ekP(60, 130)});
  // The point under the cursor goes; the objects before and after it stay.
  f.move(100, 75);
  ekReport(f, *P);
  f.key(ekDelete);
  ASSERT_EQ(f.g.count(), 2);
  EXPECT_EQ(f.g.getItem(0), L);
  EXPECT_EQ(f.g.getItem(1), M);
  // The object in edit mode goes with no vertex under the cursor, although
  // it now sits in another slot than it did, and the panel lets it go.
  f.click(40, 130);
  ASSERT_TRUE(f.sn().inEditMode);
  ASSERT_NE(f.panel, nullptr);
  EXPECT_EQ(f.panel->gob(), M);
  f.move(150, 100);
  f.key(ekDelete);
  ASSERT_EQ(f.g.count(), 1);
  EXPECT_EQ(f.g.getItem(0), L);
  EXPECT_FALSE(f.sn().inEditMode);
  EXPECT_FALSE(f.panel->isVisible());
  EXPECT_EQ(f.panel->gob(), nullptr);
}

TEST(EditKeys, TheObjectInEditModeIsFollowedWhenAJoinMovesItsSlot) {
  EditFixture f;
  Tgob* A = f.add(o_line, Txyvalues{ekP(50, 75), ekP(100, 75)});
  f.add(o_line, Txyvalues{ekP(100, 75), ekP(100, 30)});
  Tgob* M = f.add(o_line, Txyvalues{ekP(20, 130), ekP(60, 130)});
  f.click(40, 130);
  ASSERT_TRUE(f.sn().inEditMode);
  // J joins the two meeting lines while M is in edit mode: M moves up a slot.
  f.move(100, 75);
  f.key(ekJ);
  ASSERT_EQ(f.g.count(), 2);
  EXPECT_EQ(f.g.getItem(1), M);
  EXPECT_EQ(M->state, gob_edit);
  // Delete away from every vertex deletes M, not what now holds its old slot.
  f.move(150, 120);
  f.key(ekDelete);
  ASSERT_EQ(f.g.count(), 1);
  EXPECT_EQ(f.g.getItem(0), A);
  EXPECT_EQ(A->xy[0], (Txyvalues{ekP(50, 75), ekP(100, 75), ekP(100, 30)}));
  EXPECT_FALSE(f.sn().inEditMode);
}

TEST(EditKeys, ArrowsJustifyTheCaptionUnderTheCursorOrPanTheView) {
  struct Case {
    const char* id;
    uint16_t key;
    bool overCaption;
    int32_t h1, v1; // justification after one press
    int32_t h2, v2; // and after the second
  } const cases[] = {
      {"left", 37, true, 2, 6, 6, 6},       {"up", 38, true, 6, 0, 6, 6},
      {"right", 39, true, 0, 6, 6, 6},      {"down", 40, true, 6, 8, 6, 6},
      {"left-pans", 37, false, 6, 6, 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EditFixture f;
    Tgob* ob = f.add(o_point, Txyvalues{ekP(150, 120)});
    Tview& v = f.view.view();
    f.move(40, 40);
    if (c.overCaption) {
      f.sn().snapType = snap_label;
      f.sn().snapIndex = 0;
    }
    f.key(c.key);
    EXPECT_EQ(ob->hJustify(), c.h1);
    EXPECT_EQ(ob->vJustify(), c.v1);
    if (!c.overCaption) {
      EXPECT_LT(v.centrex, 1000); // the view went left
      continue;
    }
    f.key(c.key);
    EXPECT_EQ(ob->hJustify(), c.h2);
    EXPECT_EQ(ob->vJustify(), c.v2);
    EXPECT_EQ(v.centrex, 1000);
  }
}
