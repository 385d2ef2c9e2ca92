// The vector utility engine: captions, the steps of an operation, the frame's
// tolerance, the label and text codes, merging and duplicates by key, and the
// small geometry codes on drawings whose answer is known.
#include <clocale>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "geometry/r_trig.h"
#include "tests/common/kvtest.h"
#include "utilities/vector/r_utilityVec.h"

using namespace korvane;

namespace {

Txyvalues rectUV(double x1, double y1, double x2, double y2) {
  // Clockwise with y up, closed.
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}

int32_t addPolyUV(TgobArray& g, double x1, double y1, double x2, double y2,
                  const std::string& caption = "") {
  const int32_t k = g.add(o_polyGon, TpolyXyValues{rectUV(x1, y1, x2, y2)});
  g.getItem(k)->fcaption = caption;
  return k;
}

int32_t addLineUV(TgobArray& g, const Txyvalues& pts) {
  return g.add(o_line, pts);
}

std::string draFileUV(TgobArray& g, const std::string& name) {
  const std::string path = kvtest::freshDir("utilvec") + name;
  EXPECT_TRUE(writeDrawingFile(g, path));
  return path;
}

// A panel that records the steps it was given.
struct TrecordPanel : TvecStepPanel {
  std::vector<int32_t>* steps;
  explicit TrecordPanel(std::vector<int32_t>* s) : steps(s) {}
  void setStep(int32_t s) override { steps->push_back(s); }
};

} // namespace

TEST(UtilityVecCodes, CaptionsComeFromTheTableAndFallBackToTransform) {
  createOs();
  struct Row {
    int32_t code;
    const char* caption;
  };
  const Row rows[] = {{10, "transform"},
                      {15, "transform"},
                      {1106, "transform"},
                      {0, "transform"},
                      {-7, "transform"},
                      {601, "clip to box"},
                      {1023, "remove duplicate objects"},
                      {1110, "set labels to \"what3words\" values"},
                      {1605, "set justification of text objects"}};
  for (const Row& r : rows) EXPECT_EQ(VecCodetoStr(r.code), r.caption) << r.code;
}

// step1 on an empty file, on lines under the topology group, and under each
// main code: what the engine holds afterwards.
TEST(UtilityVecLife, Step1PreparesEachGroup) {
  createOs();
  TgobArray empty;
  const std::string emptyFile = draFileUV(empty, "empty.dra");
  TgobArray lines;
  addLineUV(lines, {{0, 0}, {10, 10}});
  const std::string linesFile = draFileUV(lines, "lines.dra");
  TgobArray mixed;
  addPolyUV(mixed, 0, 0, 10, 10, "A");
  addPolyUV(mixed, 10, 0, 20, 10, "B");
  addLineUV(mixed, {{0, 20}, {450, 20}});
  mixed.getItem(0)->microstyle = {{5, 7}};
  const std::string mixedFile = draFileUV(mixed, "mixed.dra");

  std::vector<int32_t> steps;
  TutilityVec e(std::make_unique<TrecordPanel>(&steps));
  std::unique_ptr<TgobArray> g;
  EXPECT_FALSE(e.step1(vec_transform, vec_shift, emptyFile, g));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->count(), 0);
  EXPECT_TRUE(steps.empty());
  EXPECT_FALSE(e.step1(vec_topology, vec_topotidy, linesFile, g));
  EXPECT_EQ(e.g1(), nullptr) << "no polygon, no working copy";

  struct Row {
    int32_t topid, id;
    bool g1, g2, original;
  };
  const Row rows[] = {{vec_topology, vec_topotidy, true, false, false},
                      {vec_topology, vec_topoouter, true, true, false},
                      {vec_topology, vec_toposnap, true, false, false},
                      {vec_topology, vec_topoheirarchy, true, false, false},
                      {vec_clip, vec_cliptobox, false, false, false},
                      {vec_intersect, vec_intersect, true, false, false},
                      {vec_inherit, vec_inheritFromPoly, true, false, false},
                      {vec_transform, vec_shift, false, false, true},
                      {vec_transform, vec_linestopoints2, false, false, true},
                      {vec_labels, vec_labelthin, true, false, false},
                      {vec_text, vec_textheight, true, false, false},
                      {vec_resample, vec_resamplefixed, false, false, true},
                      {vec_mergefiles, vec_mergefiles, false, false, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    steps.clear();
    e.dx = 5;
    ASSERT_TRUE(e.step1(r.topid, r.id, mixedFile, g));
    EXPECT_EQ(e.drawing(), g.get());
    EXPECT_EQ(steps, std::vector<int32_t>{1});
    EXPECT_EQ(e.title(), VecCodetoStr(r.id));
    EXPECT_EQ(e.g1() != nullptr, r.g1);
    EXPECT_EQ(e.g2() != nullptr, r.g2);
    EXPECT_EQ(e.original() != nullptr, r.original);
    if (r.topid == vec_topology) {
      EXPECT_EQ(e.g1()->count(), 2) << "the polygons only";
    }
    if (r.topid == vec_clip) {
      EXPECT_NEAR(e.clipx2, 450, 0.1);
    }
    if (r.id == vec_shift) {
      EXPECT_EQ(e.dx, 0);
    }
    if (r.id == vec_linestopoints2) {
      EXPECT_EQ(e.dx, 200) << "and already run";
    }
    if (r.id == vec_labelthin) {
      EXPECT_EQ(e.iValue, 3);
    }
    if (r.id == vec_textheight) {
      EXPECT_EQ(e.iValue, 999);
      EXPECT_EQ(e.dr, 10);
    }
    if (r.id == vec_resamplefixed) {
      EXPECT_EQ(e.dx, 100);
    }
    if (r.topid != vec_topology && r.topid != vec_transform && r.topid != vec_resample) {
      EXPECT_EQ(g->getItem(0)->microstyle, (Tpoints{{5, 7}})) << "objects keep their styles";
    }
  }
}

// getG for every row of its table, the intersect's six results and none.
TEST(UtilityVecLife, GetGFollowsTheOperationAndTheChosenResult) {
  createOs();
  TgobArray a;
  addPolyUV(a, 0, 0, 10, 10);
  addPolyUV(a, 10, 0, 20, 10);
  const std::string file = draFileUV(a, "a.dra");
  TutilityVec e;
  std::unique_ptr<TgobArray> g;
  ASSERT_TRUE(e.step1(vec_topology, vec_topoouter, file, g));
  EXPECT_EQ(e.getG(), e.g2());
  ASSERT_TRUE(e.step1(vec_topology, vec_topotidy, file, g));
  EXPECT_EQ(e.getG(), g.get()) << "no result yet";
  ASSERT_TRUE(e.Transform(*g, vec_topotidy));
  EXPECT_EQ(e.getG(), e.g2());
  ASSERT_TRUE(e.step1(vec_topology, vec_toposnap, file, g));
  EXPECT_EQ(e.getG(), e.g1());
  ASSERT_TRUE(e.step1(vec_topology, vec_topoheirarchy, file, g));
  EXPECT_EQ(e.getG(), g.get());
  ASSERT_TRUE(e.step1(vec_inherit, vec_inheritFromPoly, file, g));
  EXPECT_EQ(e.getG(), e.g1());
  ASSERT_TRUE(e.step1(vec_labels, vec_labelthin, file, g));
  EXPECT_EQ(e.getG(), e.g1());
  ASSERT_TRUE(e.step1(vec_transform, vec_shift, file, g));
  EXPECT_EQ(e.getG(), g.get());

  ASSERT_TRUE(e.step1(vec_intersect, vec_intersect, file, g));
  EXPECT_EQ(e.getG(), g.get()) << "step 1";
  auto b = std::make_unique<TgobArray>();
  addPolyUV(*b, 5, 5, 15, 20);
  e.setG2(std::move(b));
  ASSERT_TRUE(e.step2());
  // Pieces: a0 & b, a1 & b, a0 alone, a1 alone, b alone above.
  const struct {
    int32_t choice;
    int32_t pieces;
  } rows[] = {{ir_all, 5},    {ir_both, 2},     {ir_first, 4},
              {ir_second, 3}, {ir_notFirst, 1}, {ir_notSecond, 2}};
  for (const auto& r : rows) {
    e.intersectResult = r.choice;
    ASSERT_NE(e.getG(), nullptr);
    EXPECT_NE(e.getG(), g.get());
    EXPECT_EQ(e.getG()->count(), r.pieces) << r.choice;
  }
  e.intersectResult = ir_none;
  EXPECT_EQ(e.getG(), g.get());
}

// Two step1 calls in a row, a reopen while an overlay view is shown, then
// the engine freed: clean under the sanitizers.
TEST(UtilityVecLife, ReopenWhileAnOverlayIsShownFreesCleanly) {
  createOs();
  TgobArray a;
  addPolyUV(a, 0, 0, 10, 10);
  const std::string file = draFileUV(a, "a.dra");
  std::unique_ptr<TgobArray> g;
  auto e = std::make_unique<TutilityVec>();
  ASSERT_TRUE(e->step1(vec_transform, vec_shift, file, g));
  ASSERT_TRUE(e->step1(vec_transform, vec_shift, file, g));
  ASSERT_TRUE(e->step1(vec_intersect, vec_intersect, file, g));
  auto b = std::make_unique<TgobArray>();
  addPolyUV(*b, 5, 5, 15, 15);
  e->setG2(std::move(b));
  e->step2();
  e->intersectResult = ir_both;
  TgobArray* shown = e->getG();
  ASSERT_EQ(shown->count(), 1);
  ASSERT_TRUE(e->step1(vec_intersect, vec_intersect, file, g));
  EXPECT_EQ(e->getG(), g.get());
  e.reset();
  EXPECT_EQ(g->count(), 1) << "the caller's drawing outlives the engine";
}

// The shared tolerance after every code, after an exception thrown inside an
// operation and after Escape; and the tolerance in force while it runs for
// drawings without extent in one direction or both.
TEST(UtilityVecFrame, ToleranceIsPutBackOnEveryWayOut) {
  createOs();
  Ttrig& t = getTrig();
  const double before = 0.0123;
  t.equality = before;
  const int32_t codes[] = {12,   501,  504,  601,  602,  1001, 1003, 1004, 1007, 1009,
                           1010, 1011, 1012, 1013, 1014, 1016, 1017, 1018, 1021, 1023,
                           1101, 1102, 1103, 1104, 1105, 1107, 1108, 1109, 1110, 1111,
                           1401, 1402, 1601, 1602, 1603, 1604, 1605, 9999};
  for (int32_t code : codes) {
    TgobArray g;
    addPolyUV(g, 0, 0, 10, 10);
    addPolyUV(g, 5, 5, 15, 15);
    addLineUV(g, {{0, 0}, {30, 40}});
    g.addPoint(3, 3);
    TutilityVec e;
    e.dx = 7;
    e.df = 2;
    e.dr = 1;
    e.clipx2 = 8;
    e.clipy2 = 8;
    e.colList = {col_caption};
    e.setG2(std::make_unique<TgobArray>());
    addPolyUV(*e.g2(), 2, 2, 6, 6);
    EXPECT_TRUE(e.Transform(g, code));
    EXPECT_EQ(t.equality, before) << code;
  }
  // Thrown from inside the removal of identical objects.
  {
    TgobArray g;
    addPolyUV(g, 0, 0, 10, 10);
    addPolyUV(g, 0, 0, 10, 10);
    double during = 0;
    g.onDelete = [&](Tgob*) {
      during = t.equality;
      throw std::runtime_error("stop");
    };
    TutilityVec e;
    EXPECT_THROW(e.Transform(g, vec_duplicateobjects), std::runtime_error);
    EXPECT_EQ(t.equality, before);
    EXPECT_DOUBLE_EQ(during, 10 / 4294967295.0) << "the grid step while it ran";
  }
  // Escape while the polygon network is built.
  {
    TgobArray g;
    addPolyUV(g, 0, 0, 10, 10);
    addPolyUV(g, 10, 0, 20, 10);
    os.setabort(true);
    TutilityVec e;
    e.Transform(g, vec_polystolinegood);
    os.setabort(false);
    EXPECT_EQ(t.equality, before);
  }
  // No extent across: the other direction's step; no extent at all: the
  // tolerance in force.
  struct Row {
    Txyvalues a, b;
    double want;
  };
  const Row rows[] = {{{{0, 5}, {100, 5}}, {{0, 5}, {100, 5}}, 100 / 4294967295.0},
                      {{{2, 0}, {2, 50}}, {{2, 0}, {2, 50}}, 50 / 4294967295.0},
                      {{{3, 3}}, {{3, 3}}, before}};
  for (const Row& r : rows) {
    TgobArray g;
    g.add(r.a.size() > 1 ? o_line : o_point, r.a);
    g.add(r.b.size() > 1 ? o_line : o_point, r.b);
    double during = -1;
    g.onDelete = [&](Tgob*) { during = t.equality; };
    TutilityVec e;
    ASSERT_TRUE(e.Transform(g, vec_duplicateobjects));
    EXPECT_DOUBLE_EQ(during, r.want);
    EXPECT_EQ(t.equality, before);
  }
  t.equality = t.defEquality;
}

// The label and text codes on small drawings, and reruns that start from a
// fresh copy.
TEST(UtilityVecLabels, CodesOnSmallDrawings) {
  createOs();
  const std::string dir = kvtest::freshDir("labels");
  // Seven points captioned c0..c6, a line, a polygon and texts.
  TgobArray src;
  for (int32_t i = 0; i < 7; ++i) {
    const int32_t k = src.addPoint(i * 10.0, 0);
    src.getItem(k)->fcaption = "c" + std::to_string(i);
  }
  ASSERT_TRUE(writeDrawingFile(src, dir + "points.dra"));
  std::unique_ptr<TgobArray> g;
  TutilityVec e;

  // 1104 with 3 keeps 0, 3 and 6.
  ASSERT_TRUE(e.step1(vec_labels, vec_labelthin, dir + "points.dra", g));
  ASSERT_TRUE(e.Transform(*g, vec_labelthin));
  std::vector<std::string> caps;
  for (int32_t i = 0; i < e.g1()->count(); ++i) caps.push_back(e.g1()->getItem(i)->getcaption());
  EXPECT_EQ(caps, (std::vector<std::string>{"c0", "", "", "c3", "", "", "c6"}));
  EXPECT_EQ(g->getItem(1)->getcaption(), "c1") << "the drawing as read stays";
  // A rerun with another value starts from the drawing as read.
  e.iValue = 2;
  ASSERT_TRUE(e.Transform(*g, vec_labelthin));
  EXPECT_EQ(e.g1()->getItem(2)->getcaption(), "c2");
  EXPECT_EQ(e.g1()->getItem(3)->getcaption(), "");

  // 1103 with 99 and 99 clears both flags; 1101 with 999 and pi/2 gives 90.
  ASSERT_TRUE(e.step1(vec_labels, vec_labeljustify, dir + "points.dra", g));
  g->getItem(0)->setHjustify(2);
  e.iValue = 99;
  e.iValue2 = 99;
  ASSERT_TRUE(e.Transform(*g, vec_labeljustify));
  EXPECT_EQ(e.g1()->getItem(0)->justifyFlags, 0);
  EXPECT_EQ(e.g1()->getItem(0)->fHjustify, 6);
  ASSERT_TRUE(e.step1(vec_labels, vec_labelrotate, dir + "points.dra", g));
  e.dr = M_PI / 2;
  ASSERT_TRUE(e.Transform(*g, vec_labelrotate));
  EXPECT_DOUBLE_EQ(double(e.g1()->getItem(4)->labelRotation), 90);

  // 1108 and 1109 on a line and a polygon.
  TgobArray lp;
  addLineUV(lp, {{0, 0}, {100, 0}});
  addPolyUV(lp, 0, 10, 20, 30);
  lp.getItem(0)->labelx = 5;
  lp.getItem(1)->seedx = 999;
  lp.getItem(1)->tipy = 4;
  ASSERT_TRUE(writeDrawingFile(lp, dir + "lp.dra"));
  ASSERT_TRUE(e.step1(vec_labels, vec_linelabel, dir + "lp.dra", g));
  for (const auto& [v, mode] : {std::pair{0, 3}, std::pair{-50, 9950}}) {
    e.iValue = v;
    ASSERT_TRUE(e.Transform(*g, vec_linelabel));
    EXPECT_EQ(e.g1()->getItem(0)->symbolMultiply, mode);
    EXPECT_EQ(double(e.g1()->getItem(0)->labelx), 0);
  }
  ASSERT_TRUE(e.step1(vec_labels, vec_labeldefault, dir + "lp.dra", g));
  ASSERT_TRUE(e.Transform(*g, vec_labeldefault));
  Tgob& line = *e.g1()->getItem(0);
  Tgob& poly = *e.g1()->getItem(1);
  EXPECT_EQ(line.seedx, seed_unset);
  EXPECT_EQ(double(line.labelx), 0);
  EXPECT_NEAR(poly.seedx, 10, 10) << "inside the polygon";
  EXPECT_GT(poly.seedy, 10);
  EXPECT_LT(poly.seedy, 30);
  EXPECT_EQ(double(poly.tipy), 0);

  // Texts: 1605 by a column, 1604 on one- and two-point texts and a stretched
  // one, 1602 on a drawing 2000 by 500.
  TgobArray tx;
  tx.addColumn("just", "", ftString);
  for (const char* j : {"Left", "centre", ""}) {
    const int32_t k = tx.add(o_text, Txyvalues{{0, 0}});
    tx.getItem(k)->setcol(0, j);
  }
  const int32_t two = tx.add(o_text, Txyvalues{{10, 10}, {20, 10}});
  const int32_t stretched = tx.add(o_text, Txyvalues{{0, 0}, {5, 0}});
  tx.getItem(stretched)->setHjustify(32);
  ASSERT_TRUE(writeDrawingFile(tx, dir + "tx.dra"));
  ASSERT_TRUE(e.step1(vec_text, vec_textjustify, dir + "tx.dra", g));
  e.iValue = 0;
  e.iValue2 = 0;
  ASSERT_TRUE(e.Transform(*g, vec_textjustify));
  EXPECT_EQ(g->getItem(0)->fHjustify, 0);
  EXPECT_EQ(g->getItem(1)->fHjustify, 6);
  EXPECT_EQ(g->getItem(2)->fHjustify, 6);
  ASSERT_TRUE(e.step1(vec_text, vec_textrotation, dir + "tx.dra", g));
  e.dr = 30;
  ASSERT_TRUE(e.Transform(*g, vec_textrotation));
  Tgob& t2 = *e.g1()->getItem(two);
  EXPECT_EQ(double(t2.textrotation), 30);
  EXPECT_NEAR(std::atan2(t2.xy[0][1].y - t2.xy[0][0].y, t2.xy[0][1].x - t2.xy[0][0].x) * 180 / M_PI,
              30, 1e-9)
      << "the direction point turns counter-clockwise, as textrotation";
  EXPECT_NEAR(std::hypot(t2.xy[0][1].x - 10, t2.xy[0][1].y - 10), 10, 1e-9);
  EXPECT_EQ(double(e.g1()->getItem(stretched)->textrotation), 0);
  EXPECT_EQ(e.g1()->getItem(stretched)->xy[0][1].x, 5);

  TgobArray pts;
  pts.addPoint(0, 0);
  pts.addPoint(2000, 500);
  pts.getItem(1)->labelRotation = 15;
  TutilityVec bare;
  ASSERT_TRUE(bare.Transform(pts, vec_pointtotext));
  EXPECT_EQ(pts.getItem(0)->fobtype, o_text);
  EXPECT_DOUBLE_EQ(pts.getItem(0)->textheight, 20);
  EXPECT_EQ(double(pts.getItem(1)->textrotation), 15);
  ASSERT_TRUE(bare.Transform(pts, vec_texttopoints));
  EXPECT_EQ(pts.getItem(1)->fobtype, o_point);
}

// A column holding "2.5" reads as 2.5 in a locale with a decimal comma.
TEST(UtilityVecLabels, ColumnNumbersReadAlikeInEveryLocale) {
  createOs();
  const char* had = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = had ? had : "C";
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  TgobArray g;
  g.addColumn("r", "", ftString);
  g.addPoint(0, 0);
  g.addPoint(100, 0);
  g.getItem(0)->setcol(0, "2.5");
  g.getItem(1)->setcol(0, "2,5");
  TutilityVec e;
  e.field = "r";
  ASSERT_TRUE(e.Transform(g, vec_pointtocircle));
  for (int32_t i = 0; i < 2; ++i) {
    const Tgob& c = *g.getItem(i);
    ASSERT_EQ(c.fobtype, o_polyGon);
    EXPECT_NEAR(c.x2 - c.x1, 5, 0.01) << i; // the widest vertices lie 2 degrees off east and west
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma (de_DE.UTF-8) installed";
}

// Keys A, B and B, C under each rule; Oak and oak as one key; no key column.
TEST(UtilityVecMerge, KeysUnderEachRule) {
  createOs();
  auto make = [](std::vector<std::string> keys, const std::string& tag, TgobArray& g) {
    g.clear();
    g.addColumn("key", "", ftString);
    g.addColumn("from", "", ftString);
    for (const std::string& k : keys) {
      Tgob* ob = g.getItem(g.addPoint(0, 0));
      ob->setcol(0, k);
      ob->setcol(1, tag);
    }
  };
  auto list = [](TgobArray& g) {
    std::string s;
    for (int32_t i = 0; i < g.count(); ++i)
      s += g.getItem(i)->getcol(0) + g.getItem(i)->getcol(1) + " ";
    return s;
  };
  struct Row {
    std::vector<std::string> k1, k2;
    int32_t rule;
    std::string want;
  };
  const Row rows[] = {{{"A", "B"}, {"B", "C"}, dup_allow, "A1 B1 B2 C2 "},
                      {{"A", "B"}, {"B", "C"}, dup_first, "A1 B1 C2 "},
                      {{"A", "B"}, {"B", "C"}, dup_last, "A1 B2 C2 "},
                      {{"Oak", "B"}, {"oak"}, dup_first, "Oak1 B1 "},
                      {{"A", "B", "A", "C"}, {}, dup_last, "B1 A1 C1 "}};
  for (const Row& r : rows) {
    TgobArray g1, g2;
    make(r.k1, "1", g1);
    make(r.k2, "2", g2);
    TutilityVec e;
    ASSERT_TRUE(e.mergeFiles(g1, g2, 0, r.rule));
    EXPECT_EQ(list(g1), r.want) << r.rule;
    EXPECT_EQ(g2.count(), int32_t(r.k2.size())) << "the second drawing keeps its objects";
    for (int32_t i = 0; i < g1.count(); ++i) EXPECT_EQ(g1.getItem(i)->state, gob_normal);
  }
  // Without a key column rules 2 and 3 change nothing.
  for (int32_t rule : {dup_first, dup_last}) {
    TgobArray g1, g2;
    make({"A", "B"}, "1", g1);
    make({"B", "C"}, "2", g2);
    TutilityVec e;
    EXPECT_FALSE(e.mergeFiles(g1, g2, -1, rule));
    EXPECT_FALSE(e.mergeFiles(g1, g2, 7, rule));
    EXPECT_EQ(list(g1), "A1 B1 ");
    EXPECT_EQ(list(g2), "B2 C2 ");
  }
}

TEST(UtilityVecMerge, DuplicatesByKeyKeepFirstOrLast) {
  createOs();
  auto make = [](TgobArray& g) {
    g.addColumn("key", "", ftString);
    for (const char* k : {"1", "2", "1", "3", "2"}) {
      Tgob* ob = g.getItem(g.addPoint(0, 0));
      ob->setcol(0, k);
      ob->fcaption = std::to_string(g.count() - 1);
    }
  };
  auto kept = [](TgobArray& g) {
    std::string s;
    for (int32_t i = 0; i < g.count(); ++i) s += g.getItem(i)->getcaption();
    return s;
  };
  for (const auto& [keepFirst, want] : {std::pair{1, "013"}, std::pair{0, "234"}}) {
    TgobArray g;
    make(g);
    TutilityVec e;
    e.colList = {0};
    e.iValue = keepFirst;
    ASSERT_TRUE(e.Transform(g, vec_duplicates));
    EXPECT_EQ(kept(g), want);
  }
  TgobArray g;
  make(g);
  TutilityVec e;
  e.colList = {0, col_caption};
  EXPECT_FALSE(e.doDuplicates(g));
  EXPECT_EQ(g.count(), 5) << "two key columns change nothing";
}

// The geometry codes with known answers.
TEST(UtilityVecGeom, CodesWithKnownAnswers) {
  createOs();
  TutilityVec e;
  {
    // 1003: a ring of 5 vertices gives 4 points, a line of 5 gives 5.
    TgobArray g;
    addPolyUV(g, 0, 0, 10, 10, "p");
    addLineUV(g, {{0, 20}, {1, 21}, {2, 20}, {3, 21}, {4, 20}});
    ASSERT_TRUE(e.Transform(g, vec_linestopoints));
    ASSERT_EQ(g.count(), 9);
    EXPECT_EQ(g.getItem(0)->getcaption(), "p");
    EXPECT_EQ(g.getItem(0)->fobtype, o_point);
  }
  {
    // 1004 with one point, and with none.
    TgobArray g;
    g.addPoint(1, 2);
    addPolyUV(g, 0, 0, 10, 10);
    ASSERT_TRUE(e.Transform(g, vec_pointstoline));
    ASSERT_EQ(g.count(), 2);
    EXPECT_EQ(g.getItem(1)->fobtype, o_line);
    EXPECT_EQ(g.getItem(1)->xy[0].size(), 1u);
    TgobArray none;
    addPolyUV(none, 0, 0, 10, 10);
    ASSERT_TRUE(e.Transform(none, vec_pointstoline));
    EXPECT_EQ(none.count(), 1);
  }
  {
    // 1012: factor 2 doubles distances; pi/2 takes (0, 1) to (1, 0).
    TgobArray g;
    addLineUV(g, {{0, 1}, {3, 4}});
    e.dx = 0;
    e.dy = 0;
    e.df = 2;
    e.dr = 0;
    ASSERT_TRUE(e.Transform(g, vec_stretch));
    EXPECT_NEAR(g.getItem(0)->xy[0][1].x, 6, 1e-6);
    EXPECT_NEAR(g.getItem(0)->xy[0][1].y, 8, 1e-6);
    TgobArray r;
    addLineUV(r, {{0, 1}, {-5, -5}});
    e.df = 1;
    e.dr = M_PI / 2;
    ASSERT_TRUE(e.Transform(r, vec_stretch));
    EXPECT_NEAR(r.getItem(0)->xy[0][0].x, 1, 1e-6);
    EXPECT_NEAR(r.getItem(0)->xy[0][0].y, 0, 1e-6);
  }
  {
    // 1018: 91 vertices, first and last 10 north of the point.
    TgobArray g;
    g.addPoint(50, 60);
    e.field.clear();
    e.dr = 10;
    ASSERT_TRUE(e.Transform(g, vec_pointtocircle));
    const Tgob& c = *g.getItem(0);
    ASSERT_EQ(c.fobtype, o_polyGon);
    ASSERT_EQ(c.xy[0].size(), 91u);
    EXPECT_NEAR(c.xy[0][0].x, 50, 1e-9);
    EXPECT_NEAR(c.xy[0][0].y, 70, 1e-9);
    EXPECT_EQ(c.xy[0][90], c.xy[0][0]);
  }
  {
    // 1021 at 200 on 450 m: 0, 200, 400.
    TgobArray g;
    addLineUV(g, {{0, 0}, {450, 0}});
    e.dx = 200;
    ASSERT_TRUE(e.Transform(g, vec_linestopoints2));
    ASSERT_EQ(g.count(), 3);
    const int32_t dc = g.columns().indexOf("distance");
    ASSERT_GE(dc, 0);
    const char* want[] = {"0.00", "200.00", "400.00"};
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(g.getItem(i)->xy[0][0].x, 200.0 * i, 1e-6);
      EXPECT_EQ(g.getItem(i)->getcol(dc), want[i]);
    }
  }
  {
    // 1401 at 30 on 100 m: 5 points 25 apart; 1402 keeps every vertex.
    TgobArray g;
    addLineUV(g, {{0, 0}, {100, 0}});
    e.dx = 30;
    e.id = vec_resamplefixed;
    ASSERT_TRUE(e.Transform(g, vec_resamplefixed));
    const Txyvalues& p = g.getItem(0)->xy[0];
    ASSERT_EQ(p.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(p[i].x, 25.0 * double(i), 1e-6);
    TgobArray v;
    addLineUV(v, {{0, 0}, {7, 0}, {7, 50}});
    e.id = vec_resamplelossless;
    ASSERT_TRUE(e.Transform(v, vec_resamplelossless));
    const Txyvalues& q = v.getItem(0)->xy[0];
    bool corner = false;
    for (const xyrec& pt : q) corner |= std::fabs(pt.x - 7) < 1e-9 && std::fabs(pt.y) < 1e-9;
    EXPECT_TRUE(corner) << "the corner stays";
    EXPECT_EQ(q.size(), 4u) << "0, 7, then 50 m in two steps of at most 30";
  }
  {
    // 1023 on three identical objects leaves one and counts 2.
    TgobArray g;
    for (int32_t i = 0; i < 3; ++i) addPolyUV(g, 0, 0, 10, 10, "c" + std::to_string(i));
    addPolyUV(g, 0, 0, 10, 11);
    ASSERT_TRUE(e.Transform(g, vec_duplicateobjects));
    EXPECT_EQ(e.deletedCount(), 2);
    ASSERT_EQ(g.count(), 2);
    EXPECT_EQ(g.getItem(0)->getcaption(), "c0");
    EXPECT_EQ(TutilityVec::deletedMessage(2), "2 objects deleted");
  }
  {
    // 1017: right angles.
    TgobArray g;
    g.add(o_polyGon, TpolyXyValues{{{0, 0}, {0.5, 10}, {10, 10.4}, {10.2, 0.3}, {0, 0}}});
    ASSERT_TRUE(e.Transform(g, vec_square));
    const Txyvalues& r = g.getItem(0)->xy[0];
    ASSERT_GE(r.size(), 5u);
    for (size_t i = 1; i + 1 < r.size(); ++i) {
      const double ax = r[i].x - r[i - 1].x, ay = r[i].y - r[i - 1].y;
      const double bx = r[i + 1].x - r[i].x, by = r[i + 1].y - r[i].y;
      EXPECT_NEAR((ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by)), 0, 1e-9);
    }
  }
}

// Refusals before any work: too many points, and coordinates that are not
// finite; the drawing is unchanged.
TEST(UtilityVecGeom, RunsThatCannotEndWellAreRefused) {
  createOs();
  TutilityVec e;
  TgobArray g;
  addLineUV(g, {{0, 0}, {1000000, 0}});
  e.dx = 0.001;
  for (int32_t code : {vec_linestopoints2, vec_resamplefixed, vec_resamplelossless}) {
    e.id = code;
    EXPECT_FALSE(e.Transform(g, code));
    EXPECT_NE(e.err().find("10 million"), std::string::npos) << e.err();
    ASSERT_EQ(g.count(), 1);
    EXPECT_EQ(g.getItem(0)->xy[0].size(), 2u);
  }
  TgobArray bad;
  addLineUV(bad, {{0, 0}, {NAN, 5}});
  e.dx = 1;
  EXPECT_FALSE(e.Transform(bad, vec_shift));
  EXPECT_TRUE(std::isnan(bad.getItem(0)->xy[0][1].x));
  EXPECT_FALSE(e.doBuffer(bad, vec_bufferlines, col_none, 5, false));
}
