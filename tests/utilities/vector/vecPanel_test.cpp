// The Vector section's pieces without the running program: the cell grid
// generator against GEOS, the level parts and link levels of the hierarchy,
// the tidy preview's overlap tint against GEOS on pixel centres, the label
// preview, and the parameter panel's controls for every operation.
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "tests/geometry/geos_judge.h"
#include "tests/topology/topo_helpers.h"
#include "topology/r_linkBase.h"
#include "topology/r_nodesLinks.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "ui/frame/r_pick_buttons.h"
#include "utilities/vector/r_generatePanel.h"
#include "utilities/vector/r_utilityVec.h"
#include "utilities/vector/r_vecParam.h"
#include "view/r_viewPanelVariants.h"

using namespace korvane;

namespace {

Txyvalues rectVP(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}

std::string draFileVP(TgobArray& g, const std::string& name) {
  const std::string path = kvtest::freshDir("vecpanel") + name;
  EXPECT_TRUE(writeDrawingFile(g, path));
  return path;
}

} // namespace

// ---- cells --------------------------------------------------------------------

TEST(VecCells, DefaultHexagonsAreSixRowsOfFiveWithOddRowsShifted) {
  createOs();
  TgobArray g;
  std::string why;
  ASSERT_TRUE(generateCells(TcellGrid{}, g, why)) << why;
  ASSERT_EQ(g.count(), 30);
  std::vector<std::vector<double>> rows; // left x of each cell, by row
  double lastY = -1e300;
  for (int32_t i = 0; i < g.count(); ++i) {
    const Txyvalues& r = g.getItem(i)->xy[0];
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r.front().x, r.back().x);
    EXPECT_EQ(r.front().y, r.back().y);
    for (size_t k = 0; k + 1 < r.size(); ++k)
      EXPECT_NEAR(std::hypot(r[k + 1].x - r[k].x, r[k + 1].y - r[k].y), 100, 1e-9);
    if (r[5].y != lastY) rows.emplace_back();
    lastY = r[5].y;
    rows.back().push_back(r[0].x);
  }
  ASSERT_EQ(rows.size(), 6u);
  const double half = 100 * std::sqrt(3.0) / 2;
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].size(), 5u) << "row " << i;
    EXPECT_NEAR(rows[i][0] - rows[0][0], i % 2 ? half : 0, 1e-9) << "row " << i;
  }
}

TEST(VecCells, RectanglesFillTheAreaAndTrianglesAlternate) {
  createOs();
  kvtopo::Geos geos;
  struct Case {
    double gap;
    int32_t n;
  };
  for (const Case c : {Case{0, 10}, Case{10, 9}}) {
    TcellGrid p;
    p.option = 2;
    p.gap = c.gap;
    TgobArray g;
    std::string why;
    ASSERT_TRUE(generateCells(p, g, why));
    ASSERT_EQ(g.count(), c.n * c.n) << c.gap;
    double sum = 0;
    for (int32_t i = 0; i < g.count(); ++i) sum += std::fabs(kvgeos::ringsArea(g.getItem(i)->xy));
    const double u = kvtopo::unionArea(geos, g);
    // No two cells overlap: the union keeps every cell's area.
    EXPECT_NEAR(u, sum, 1e-6) << c.gap;
    if (c.gap == 0) {
      EXPECT_NEAR(u, 1e6, 1e-6);
      g.updateBounds();
      EXPECT_DOUBLE_EQ(g.x1, 9500);
      EXPECT_DOUBLE_EQ(g.x2, 10500);
      EXPECT_DOUBLE_EQ(g.y1, 9500);
      EXPECT_DOUBLE_EQ(g.y2, 10500);
    }
  }
  TcellGrid t;
  t.option = 1;
  TgobArray g;
  std::string why;
  ASSERT_TRUE(generateCells(t, g, why));
  ASSERT_GT(g.count(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    const Txyvalues& r = g.getItem(i)->xy[0];
    // Up: the apex above the base; down: below it.
    const bool up = r[1].y > r[0].y;
    EXPECT_EQ(up, i % 2 == 0) << i;
  }
}

TEST(VecCells, GridsWithoutAStepOrOverTheLimitAreRefusedWithTheirCount) {
  createOs();
  TcellGrid big;
  big.option = 2;
  big.wid = 1001;
  big.hei = 1000;
  big.edge = 1;
  big.cellheight = 1; // 1001 x 1000 = 1,001,000 cells
  TgobArray g;
  std::string why;
  EXPECT_FALSE(generateCells(big, g, why));
  EXPECT_NE(why.find("1001000"), std::string::npos) << why;
  EXPECT_EQ(g.count(), 0);
  big.wid = 1000;
  EXPECT_TRUE(generateCells(big, g, why));
  EXPECT_EQ(g.count(), 1000000);
  struct Bad {
    int32_t option;
    double edge, gap, wid;
  };
  for (const Bad b : {Bad{2, 100, -100, 1000}, Bad{0, 100, -200, 1000}, Bad{1, 100, -200, 1000},
                      Bad{0, NAN, 0, 1000}, Bad{2, 100, 0, INFINITY}, Bad{0, -5, 0, 1000}}) {
    TcellGrid p;
    p.option = b.option;
    p.edge = b.edge;
    p.gap = b.gap;
    p.wid = b.wid;
    EXPECT_FALSE(generateCells(p, g, why)) << b.option << " " << b.gap;
    EXPECT_EQ(cellCount(p), -1);
  }
  TcellGrid narrow;
  narrow.wid = 10; // narrower than one cell: no cells, but a grid
  EXPECT_TRUE(generateCells(narrow, g, why));
  EXPECT_EQ(g.count(), 0);
}

TEST(VecCells, ThePanelFollowsTheShapeAndSavesAShapefile) {
  KV_NEED_TOOL("ogrinfo");
  createOs();
  Application().Initialize();
  Tform form;
  form.SetBounds(0, 0, 1000, 700);
  TgeneratePanel p(&form);
  EXPECT_FALSE(p.cellHeightEdit->enabled());
  p.doClick(p.rectBox);
  EXPECT_TRUE(p.cellHeightEdit->enabled());
  EXPECT_TRUE(p.rectBox->checked());
  EXPECT_FALSE(p.hexBox->checked());
  p.doClick(p.triBox);
  EXPECT_FALSE(p.cellHeightEdit->enabled());
  p.doClick(p.hexBox);
  // Text that is no number, or a size of 0, leaves the value as it was.
  p.edgeEdit->setText("abc");
  p.doClick(p.edgeEdit);
  p.edgeEdit->setText("0");
  p.doClick(p.edgeEdit);
  EXPECT_EQ(p.grid.edge, 100);
  EXPECT_EQ(p.g->count(), 30);
  p.edgeEdit->setText("0.5");
  p.widEdit->setText("100000");
  p.doClick(p.edgeEdit);
  p.doClick(p.widEdit);
  EXPECT_FALSE(p.saveBut->enabled());
  EXPECT_NE(p.status.find("cells"), std::string::npos);
  p.edgeEdit->setText("100");
  p.widEdit->setText("1000");
  p.doClick(p.edgeEdit);
  p.doClick(p.widEdit);
  ASSERT_TRUE(p.saveBut->enabled());
  const std::string shp = kvtest::freshDir("vecpanelcells") + "cells.shp";
  ASSERT_TRUE(p.saveTo(shp));
  const kvtest::ToolResult info = kvtest::runTool({"ogrinfo", "-so", "-al", shp});
  EXPECT_NE(info.out.find("Feature Count: 30"), std::string::npos) << info.out;
  p.g->updateBounds();
  char ext[160];
  std::snprintf(ext, sizeof ext, "Extent: (%.6f, %.6f) - (%.6f, %.6f)", p.g->x1, p.g->y1, p.g->x2,
                p.g->y2);
  EXPECT_NE(info.out.find(ext), std::string::npos) << ext << "\n" << info.out;
}

// ---- levels -----------------------------------------------------------------

TEST(VecLevels, CaptionsSplitIntoPartsAndLinksTakeTheSharedDepth) {
  createOs();
  TutilityVec u;
  u.colList = {col_caption};
  struct Split {
    const char* caption;
    std::vector<std::string> parts;
  };
  for (const Split& s : {Split{"AB12c", {"AB", "12", "c"}}, Split{"12-ab", {"12", "ab"}},
                         Split{"-x", {"-", "x"}}, Split{"", {""}}}) {
    TgobArray g;
    const int32_t k = g.add(o_polyGon, TpolyXyValues{rectVP(0, 0, 1, 1)});
    g.getItem(k)->fcaption = s.caption;
    TStrings parts;
    u.getLevelCaption(parts, *g.getItem(k));
    EXPECT_EQ(std::vector<std::string>(parts.begin(), parts.end()), s.parts) << s.caption;
  }
  // Three squares in a row: 3A2 | 3A5 | 4A2.
  TgobArray g;
  const char* caps[] = {"3A2", "3A5", "4A2"};
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t k = g.add(o_polyGon, TpolyXyValues{rectVP(i * 10, 0, i * 10 + 10, 10)});
    g.getItem(k)->fcaption = caps[i];
  }
  const std::string f = draFileVP(g, "levels.dra");
  std::unique_ptr<TgobArray> holder;
  kvtopo::KeepTol keep;
  ASSERT_TRUE(u.step1(vec_topology, vec_topoheirarchy, f, holder));
  ASSERT_NE(u.links(), nullptr);
  std::multiset<int32_t> inner, outer;
  for (const auto& l : u.links()->links) {
    if (!l || l->dead) continue;
    if (l->leftid >= 0 && l->rightid >= 0)
      inner.insert(l->level);
    else
      outer.insert(l->level);
  }
  EXPECT_EQ(inner, (std::multiset<int32_t>{1, 3}));
  ASSERT_FALSE(outer.empty());
  EXPECT_EQ(*outer.rbegin(), 0);
}

// ---- previews ------------------------------------------------------------------

namespace {

// A canvas of w x h pixels over a view of the box (x1, y1)-(x1 + w, y1 + h), one metre a pixel.
struct TcanvasVP {
  TdibSection dib;
  std::unique_ptr<Tcanvas> canvas;
  Tview view;
  TcanvasVP(int32_t w, int32_t h, double x1, double y1) {
    dib.create(w, h, 24);
    dib.fill(0xFFFFFF);
    canvas = std::make_unique<Tcanvas>(&dib);
    view.box = TRect{0, 0, w, h};
    view.setmp(1);
    view.centrex = x1 + w / 2.0;
    view.centrey = y1 + h / 2.0;
    view.canvas = canvas.get();
  }
  bool red(int32_t x, int32_t y) const {
    const TColorRef c = dib.pixel(x, y);
    return (c & 0xFF) > 200 && ((c >> 8) & 0xFF) < 200;
  }
};

} // namespace

TEST(VecPreview, TheTidyTintIsWherePixelCentresLieInTwoPolygons) {
  createOs();
  kvtopo::Geos geos;
  struct Case {
    const char* name;
    std::vector<Txyvalues> polys;
  };
  const Case cases[] = {
      {"two overlapping", {rectVP(10, 10, 60, 60), rectVP(40, 30, 90, 80)}},
      {"disjoint", {rectVP(10, 10, 40, 40), rectVP(50, 50, 90, 90)}},
      {"three in one area",
       {rectVP(10, 10, 60, 60), rectVP(30, 30, 80, 80), rectVP(20, 20, 70, 70)}},
      {"a triangle over a square",
       {rectVP(10, 10, 70, 70), Txyvalues{{5, 5}, {45, 95}, {85, 5}, {5, 5}}}},
  };
  for (const Case& c : cases) {
    TgobArray g;
    for (const Txyvalues& r : c.polys) g.add(o_polyGon, TpolyXyValues{r});
    TutilityVec u;
    TcanvasVP cv(100, 100, 0, 0);
    u.findOverlap(cv.view, g);
    std::vector<GEOSGeometry*> gs;
    for (const Txyvalues& r : c.polys) gs.push_back(geos.polygon({r}));
    int32_t wrong = 0, tinted = 0;
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 100; ++x) {
        double wx = 0, wy = 0;
        cv.view.worldXY(wx, wy, x + 0.5, y + 0.5);
        GEOSGeometry* pt = geos.point(wx, wy);
        int32_t in = 0;
        for (GEOSGeometry* p : gs) in += GEOSContains_r(geos.h, p, pt) == 1;
        geos.free(pt);
        const bool expect = in >= 2;
        wrong += expect != cv.red(x, y);
        tinted += cv.red(x, y);
      }
    for (GEOSGeometry* p : gs) geos.free(p);
    // A sloping edge may take a pixel whose centre lies on it either way.
    EXPECT_LE(wrong, std::string(c.name) == "a triangle over a square" ? 40 : 0) << c.name;
    if (std::string(c.name) == "disjoint") {
      EXPECT_EQ(tinted, 0);
    }
  }
}

TEST(VecPreview, LabelPreviewThinsAndLeavesNoTransformPushed) {
  createOs();
  TgobArray g;
  for (int32_t i = 0; i < 6; ++i) {
    const int32_t k = g.add(o_polyGon, TpolyXyValues{rectVP(i * 15 + 2, 40, i * 15 + 14, 60)});
    g.getItem(k)->fcaption = "W";
  }
  // Two lines: west to east and east to west, each with a caption.
  const int32_t a = g.add(o_line, Txyvalues{{10, 80}, {90, 85}});
  g.getItem(a)->fcaption = "WWWW";
  const std::string f = draFileVP(g, "labels.dra");
  struct Run {
    int32_t id, iValue;
  };
  for (const Run r : {Run{vec_labelthin, 2}, Run{vec_labelrotate, 0}, Run{vec_linelabel, 0}}) {
    TutilityVec u;
    std::unique_ptr<TgobArray> holder;
    ASSERT_TRUE(u.step1(vec_labels, r.id, f, holder));
    u.iValue = r.iValue;
    if (r.id == vec_labelrotate) u.dr = 0.5;
    TcanvasVP cv(100, 100, 0, 0);
    u.Draw(cv.view);
    EXPECT_EQ(u.transformDepth(), 0) << r.id;
    if (r.id == vec_labelthin) {
      // Ink over squares 0, 2 and 4 only.
      for (int32_t i = 0; i < 6; ++i) {
        int32_t ink = 0;
        for (int32_t y = 40; y < 60; ++y)
          for (int32_t x = i * 15 + 2; x < i * 15 + 14; ++x)
            ink += (cv.dib.pixel(x, 100 - y) & 0xFF) < 128;
        EXPECT_EQ(ink > 0, i % 2 == 0) << "square " << i << " ink " << ink;
      }
    }
  }
}

// The label preview of "set line labels along line" reads left to right
// whichever way the line was digitised: the pictures of a line drawn west to
// east and of the same line drawn east to west agree (a caption turned
// upside down would not: "Fp" has no half-turn symmetry).
TEST(VecPreview, LineLabelsReadTheSameWayOnLinesOfEitherDirection) {
  createOs();
  std::vector<std::unique_ptr<TcanvasVP>> pictures;
  for (const bool eastward : {true, false}) {
    TgobArray g;
    const Txyvalues line =
        eastward ? Txyvalues{{20, 50}, {180, 54}} : Txyvalues{{180, 54}, {20, 50}};
    const int32_t k = g.add(o_line, line);
    g.getItem(k)->fcaption = "Fp";
    const std::string f = draFileVP(g, eastward ? "east.dra" : "west.dra");
    TutilityVec u;
    std::unique_ptr<TgobArray> holder;
    ASSERT_TRUE(u.step1(vec_labels, vec_linelabel, f, holder));
    pictures.push_back(std::make_unique<TcanvasVP>(200, 100, 0, 0));
    u.Draw(pictures.back()->view);
    EXPECT_EQ(u.transformDepth(), 0);
  }
  // Each caption as its ink cropped to its bounds: the label stands at the
  // line's first point, so only the shapes are compared.
  std::vector<std::vector<std::string>> shapes;
  for (auto& p : pictures) {
    int32_t x1 = 200, y1 = 100, x2 = -1, y2 = -1;
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 200; ++x)
        if ((p->dib.pixel(x, y) & 0xFF) < 128) {
          x1 = std::min(x1, x);
          y1 = std::min(y1, y);
          x2 = std::max(x2, x);
          y2 = std::max(y2, y);
        }
    std::vector<std::string> rows;
    for (int32_t y = y1; y <= y2; ++y) {
      std::string row;
      for (int32_t x = x1; x <= x2; ++x) row += (p->dib.pixel(x, y) & 0xFF) < 128 ? '#' : ' ';
      rows.push_back(row);
    }
    shapes.push_back(rows);
  }
  ASSERT_EQ(shapes.size(), 2u);
  ASSERT_GT(shapes[0].size(), 5u);
  ASSERT_EQ(shapes[0].size(), shapes[1].size());
  int32_t ink = 0, differ = 0;
  for (size_t y = 0; y < shapes[0].size(); ++y) {
    ASSERT_EQ(shapes[0][y].size(), shapes[1][y].size());
    for (size_t x = 0; x < shapes[0][y].size(); ++x) {
      ink += shapes[0][y][x] == '#';
      differ += shapes[0][y][x] != shapes[1][y][x];
    }
  }
  EXPECT_GT(ink, 20);
  EXPECT_LE(differ, ink / 10) << "ink " << ink;
}

// ---- the parameter panel ----------------------------------------------------------

namespace {

struct VecParamFixture : ::testing::Test {
  void SetUp() override {
    createOs();
    Application().Initialize();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 900, 700);
    panel = new TvecParam(form.get());
    engine = std::make_unique<TutilityVec>(std::make_unique<TvecParamLink>(panel));
    panel->utilVec = engine.get();
    panel->holder = &holder;
    panel->onMessage = [this](const std::string& m) { messages += m + "\n"; };
  }
  void TearDown() override {
    engine.reset();
    holder.reset();
    form.reset();
  }
  std::unique_ptr<Tform> form;
  TvecParam* panel = nullptr;
  std::unique_ptr<TutilityVec> engine;
  std::unique_ptr<TgobArray> holder;
  std::string messages;
  kvtopo::KeepTol keep;
};

// A drawing of every type with one attribute column.
std::string mixedFileVP() {
  TgobArray g;
  g.addColumn("name", "", 0);
  const int32_t a = g.add(o_polyGon, TpolyXyValues{rectVP(0, 0, 100, 100)});
  const int32_t b = g.add(o_polyGon, TpolyXyValues{rectVP(100, 0, 200, 100)});
  g.getItem(a)->fcaption = "A1";
  g.getItem(b)->fcaption = "A2";
  g.add(o_line, Txyvalues{{0, 150}, {200, 160}});
  g.addPoint(50, 200);
  const int32_t t = g.add(o_text, Txyvalues{{10, 220}});
  g.getItem(t)->fcaption = "text";
  return draFileVP(g, "mixed.dra");
}

} // namespace

TEST_F(VecParamFixture, EveryOperationBuildsItsOwnControls) {
  const std::string f = mixedFileVP();
  struct Row {
    int32_t topid, id;
    std::vector<Tcontrol * TvecParam::*> made;
    std::function<void(TvecParam&, TutilityVec&)> check;
  };
  using P = TvecParam;
  const std::vector<Row> rows = {
      {5,
       501,
       {(Tcontrol * P::*)&P::minEdit},
       [](P& p, TutilityVec&) {
         EXPECT_EQ(p.minEdit->text(), "50");
         EXPECT_EQ(p.maxEdit->text(), "500");
         EXPECT_EQ(p.narrowEdit->text(), "7");
         EXPECT_EQ(p.snapEdit->text(), "2");
         EXPECT_TRUE(p.sliverBox->checked());
         EXPECT_FALSE(p.sliverBox->Visible());
         EXPECT_EQ(p.refreshBut->caption(), "Refresh preview");
       }},
      {5,
       502,
       {},
       [](P& p, TutilityVec& u) {
         ASSERT_TRUE(p.fieldBox && p.quickBut);
         EXPECT_FALSE(p.saveBut);
         EXPECT_TRUE(p.fieldBox->Selected(0));
         EXPECT_EQ(u.colList, TiList{col_caption});
       }},
      {5,
       504,
       {},
       [](P& p, TutilityVec&) {
         ASSERT_TRUE(p.fieldBox);
         EXPECT_EQ(p.fieldBox->Count(), 4); // three built in, "name"
         EXPECT_FALSE(p.refreshBut->enabled());
       }},
      {6,
       601,
       {},
       [](P& p, TutilityVec& u) {
         // The drawing's full extent.
         TgobArray* g = u.drawing();
         EXPECT_EQ(p.xedit->text(), os.DoubleToStr(g->x1, 2));
         EXPECT_EQ(p.yedit->text(), os.DoubleToStr(g->y1, 2));
         EXPECT_EQ(p.x2edit->text(), os.DoubleToStr(g->x2, 2));
         EXPECT_EQ(p.y2edit->text(), os.DoubleToStr(g->y2, 2));
         EXPECT_NEAR(g->x2, 200, 0.1);
       }},
      {6,
       602,
       {},
       [](P& p, TutilityVec&) { EXPECT_EQ(p.secondBut->caption(), "Choose clipping file"); }},
      {9,
       901,
       {},
       [](P& p, TutilityVec&) {
         ASSERT_TRUE(p.fieldBox && p.widEdit && p.refreshBut);
         EXPECT_EQ(p.fieldBox->getID(0), col_none);
         EXPECT_EQ(p.fieldBox->Count(), 4);
         EXPECT_FALSE(p.refreshBut->enabled()); // dw is 0
         EXPECT_FALSE(p.saveBut->enabled());
         EXPECT_FALSE(p.residualBox);
       }},
      {9,
       902,
       {},
       [](P& p, TutilityVec&) { EXPECT_TRUE(p.residualBox && p.residualBox->checked()); }},
      {10,
       1011,
       {},
       [](P& p, TutilityVec&) {
         EXPECT_EQ(p.xedit->text(), "0.00");
         EXPECT_FALSE(p.fEdit);
       }},
      {10,
       1012,
       {},
       [](P& p, TutilityVec&) {
         EXPECT_EQ(p.xedit->text(), "100.00");
         EXPECT_EQ(p.yedit->text(), "110.00");
         EXPECT_EQ(p.fEdit->text(), "1.00");
         EXPECT_EQ(p.Redit->text(), "0.00");
       }},
      {10,
       1021,
       {},
       [](P& p, TutilityVec&) {
         EXPECT_EQ(p.xedit->text(), "200.00");
         EXPECT_FALSE(p.refreshBut->enabled());
       }},
      {11,
       1101,
       {},
       [](P& p, TutilityVec&) {
         ASSERT_TRUE(p.fieldCombo && p.Redit);
         EXPECT_EQ(p.fieldCombo->getselId(), 999);
         EXPECT_EQ(p.Redit->delay, 500);
       }},
      {11,
       1103,
       {},
       [](P& p, TutilityVec& u) {
         EXPECT_EQ(p.fieldBox->getItemId(), 6);
         EXPECT_EQ(p.fieldBox2->getItemId(), 6);
         EXPECT_EQ(u.iValue, 6);
         EXPECT_EQ(u.iValue2, 6);
       }},
      {11, 1104, {}, [](P& p, TutilityVec&) { EXPECT_EQ(p.numBox->getselId(), 3); }},
      {11,
       1108,
       {},
       [](P& p, TutilityVec& u) {
         EXPECT_EQ(p.lineslider->min, -500);
         EXPECT_EQ(p.percentSlider->getPos(), 50);
         EXPECT_EQ(u.iValue2, 50);
       }},
      {11,
       1111,
       {},
       [](P& p, TutilityVec&) {
         EXPECT_EQ(p.fieldCombo->Count(), 8);
         EXPECT_EQ(p.fieldCombo->getselId(), -1);
       }},
      {12,
       12,
       {},
       [](P& p, TutilityVec& u) {
         EXPECT_TRUE(p.lastBox->checked());
         EXPECT_FALSE(p.firstBox->checked());
         EXPECT_EQ(u.iValue, 0);
         EXPECT_FALSE(p.saveBut->enabled());
       }},
      {13,
       13,
       {},
       [](P& p, TutilityVec&) {
         EXPECT_EQ(p.duplicateBox->getselId(), dup_allow);
         EXPECT_FALSE(p.fieldBox2->Enabled());
         EXPECT_FALSE(p.saveBut->enabled());
       }},
      {14, 1401, {}, [](P& p, TutilityVec&) { EXPECT_EQ(p.xedit->text(), "100.00"); }},
      {16, 1603, {}, [](P& p, TutilityVec&) { EXPECT_EQ(p.Redit->text(), "10.00"); }},
      {16,
       1605,
       {},
       [](P& p, TutilityVec&) {
         EXPECT_EQ(p.Hcombo->Count(), 5);
         EXPECT_EQ(p.Vcombo->getselId(), 1006);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    ASSERT_TRUE(engine->step1(r.topid, r.id, f, holder));
    EXPECT_EQ(panel->step(), 1);
    ASSERT_TRUE(panel->openBut);
    r.check(*panel, *engine);
  }
  // Switching operations leaves no control of the one before: the old box
  // is freed (its handle, never handed out again, names no control), so no
  // control of the panel is it, even one made at its address.
  ASSERT_TRUE(engine->step1(6, 601, f, holder));
  ASSERT_TRUE(panel->xedit);
  const HWND old = panel->xedit->Handle();
  ASSERT_TRUE(engine->step1(5, 505, f, holder));
  EXPECT_EQ(panel->xedit, nullptr);
  EXPECT_EQ(Tcontrol::FromHandle(old), nullptr);
}

TEST_F(VecParamFixture, ClipEdgesTakeTheExtentsEndsAndTheDraggedBoxRewritesThem) {
  TutilityVec& u = *engine;
  // A drawing of two squares: extent about (0, 0)-(200, 100).
  TgobArray sq;
  sq.add(o_polyGon, TpolyXyValues{rectVP(0, 0, 100, 100)});
  sq.add(o_polyGon, TpolyXyValues{rectVP(100, 0, 200, 100)});
  ASSERT_TRUE(engine->step1(6, 601, draFileVP(sq, "squares.dra"), holder));
  const double X1 = u.clipx1, X2 = u.clipx2, Y1 = u.clipy1, Y2 = u.clipy2;
  ASSERT_NEAR(X2, 200, 0.1);
  struct Typed {
    Tedit* TvecParam::*edit;
    std::string text;
    double* field;
    double expect;
  };
  auto t = [](double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return std::string(b);
  };
  const Typed rows[] = {
      {&TvecParam::x2edit, "150", &u.clipx2, 150},    {&TvecParam::x2edit, t(X2), &u.clipx2, X2},
      {&TvecParam::x2edit, t(X2 + 1), &u.clipx2, X2}, {&TvecParam::xedit, t(X1 - 1), &u.clipx1, X1},
      {&TvecParam::xedit, t(X2), &u.clipx1, X1},      {&TvecParam::xedit, "20", &u.clipx1, 20},
      {&TvecParam::x2edit, "20", &u.clipx2, X2},      {&TvecParam::xedit, t(X1), &u.clipx1, X1},
      {&TvecParam::y2edit, t(Y2), &u.clipy2, Y2},     {&TvecParam::yedit, "abc", &u.clipy1, Y1},
      {&TvecParam::yedit, t(Y1), &u.clipy1, Y1},
  };
  for (const Typed& t : rows) {
    (panel->*t.edit)->setText(t.text);
    panel->doClick(panel->*t.edit);
    EXPECT_DOUBLE_EQ(*t.field, t.expect) << t.text;
  }
  // A dragged box: its four edges into the engine and the boxes, no change events.
  TviewPanelBox box(form.get());
  panel->vpb = &box;
  box.extent = {30, 80, 170, 40};
  int32_t changes = 0;
  panel->xedit->onChange = [&](void*) { ++changes; };
  panel->doChanged(&box);
  EXPECT_EQ(u.clipx1, 30);
  EXPECT_EQ(u.clipy2, 80);
  EXPECT_EQ(panel->x2edit->text(), "170.00");
  EXPECT_EQ(panel->yedit->text(), "40.00");
  EXPECT_EQ(changes, 0);
  panel->vpb = nullptr;
}

TEST_F(VecParamFixture, SavesReadBackAsTheEngineMakesThemAndRefuseWhenEmpty) {
  const std::string f = mixedFileVP();
  const std::string dir = kvtest::freshDir("vecparamsave");
  auto readBack = [](const std::string& file) {
    auto g = std::make_unique<TgobArray>();
    TreadDra2 r;
    EXPECT_TRUE(r.Read(*g, file)) << file;
    return g;
  };
  // Shift: the saved drawing is the engine's shift of the file as read.
  ASSERT_TRUE(engine->step1(10, vec_shift, f, holder));
  panel->xedit->setText("100");
  panel->yedit->setText("0");
  ASSERT_TRUE(panel->save(dir + "shift.dra"));
  {
    auto saved = readBack(dir + "shift.dra");
    TutilityVec ref;
    std::unique_ptr<TgobArray> h;
    ASSERT_TRUE(ref.step1(10, vec_shift, f, h));
    ref.dx = 100;
    ASSERT_TRUE(ref.Transform(*h, vec_shift));
    // Both as the drawing file holds them.
    h = readBack(draFileVP(*h, "shiftref.dra"));
    ASSERT_EQ(saved->count(), h->count());
    for (int32_t i = 0; i < h->count(); ++i)
      EXPECT_EQ(saved->getItem(i)->xy, h->getItem(i)->xy) << i;
    // The working drawing is back as opened.
    EXPECT_EQ(holder->getItem(0)->xy[0][0].x, 0);
  }
  // Buffers: Apply enabled by a positive width; nothing made, nothing saved.
  ASSERT_TRUE(engine->step1(9, vec_bufferlines, f, holder));
  EXPECT_FALSE(panel->refreshBut->enabled());
  panel->widEdit->setText("0");
  panel->doClick(panel->widEdit);
  EXPECT_FALSE(panel->refreshBut->enabled());
  panel->fieldBox->SetItemIndex(3); // the "name" column, all empty
  panel->doClick(panel->fieldBox);
  EXPECT_TRUE(panel->refreshBut->enabled());
  EXPECT_FALSE(panel->widEdit->enabled());
  panel->doClick(panel->refreshBut);
  EXPECT_NE(messages.find("no valid buffer zones found"), std::string::npos) << messages;
  EXPECT_FALSE(panel->saveBut->enabled());
  EXPECT_FALSE(panel->save(dir + "nobuffer.dra"));
  EXPECT_FALSE(std::filesystem::exists(dir + "nobuffer.dra"));
  panel->fieldBox->SetItemIndex(0);
  panel->doClick(panel->fieldBox);
  panel->widEdit->setText("20");
  panel->doClick(panel->widEdit);
  ASSERT_TRUE(panel->refreshBut->enabled());
  panel->doClick(panel->refreshBut);
  ASSERT_TRUE(panel->saveBut->enabled());
  ASSERT_TRUE(panel->save(dir + "buffer.dra"));
  EXPECT_GT(readBack(dir + "buffer.dra")->count(), 0);
  // Tidy saved before a refresh runs the refresh first.
  ASSERT_TRUE(engine->step1(5, vec_topotidy, f, holder));
  EXPECT_EQ(engine->g2(), nullptr);
  ASSERT_TRUE(panel->save(dir + "tidy.dra"));
  EXPECT_EQ(readBack(dir + "tidy.dra")->count(), 2);
  // A file the operation cannot use is refused and the previous file stays.
  TgobArray lines;
  lines.add(o_line, Txyvalues{{0, 0}, {10, 10}});
  const std::string lf = draFileVP(lines, "lines.dra");
  messages.clear();
  EXPECT_FALSE(panel->reopen(lf));
  EXPECT_NE(messages.find("this file does not contain any polygons"), std::string::npos);
  EXPECT_EQ(engine->filename, f);
  ASSERT_TRUE(engine->g1());
  EXPECT_EQ(engine->g1()->count(), 2);
  messages.clear();
  EXPECT_FALSE(panel->reopen(dir + "missing.dra"));
  EXPECT_NE(messages.find("missing.dra"), std::string::npos) << messages;
}

// A box whose text does not read as a number refuses the run with the box
// named, writes nothing and leaves the engine's values as they were; the
// same boxes with numbers run.
TEST_F(VecParamFixture, ABoxThatHoldsNoNumberRefusesTheRunByName) {
  const std::string f = mixedFileVP();
  const std::string dir = kvtest::freshDir("vecparambad");
  struct Row {
    const char* id;
    int32_t topid, op;
    Tedit* TvecParam::*edit;
    const char* box;
  } rows[] = {
      {"shift-x", vec_transform, vec_shift, &TvecParam::xedit, "shift east by"},
      {"shift-y", vec_transform, vec_shift, &TvecParam::yedit, "shift north by"},
      {"stretch-centre", vec_transform, vec_stretch, &TvecParam::xedit, "centre X"},
      {"stretch-factor", vec_transform, vec_stretch, &TvecParam::fEdit, "multiply by"},
      {"stretch-rotation", vec_transform, vec_stretch, &TvecParam::Redit, "rotate clockwise by"},
      {"spacing", vec_transform, vec_linestopoints2, &TvecParam::xedit, "spacing of points"},
      {"label-rotation", vec_labels, vec_labelrotate, &TvecParam::Redit, "clockwise rotation"},
      {"label-shift", vec_labels, vec_labelshift, &TvecParam::yedit, "Y shift"},
      {"clip-box", vec_clip, vec_cliptobox, &TvecParam::xedit, "minimum X"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    ASSERT_TRUE(engine->step1(r.topid, r.op, f, holder));
    for (Tedit* e : {panel->xedit, panel->yedit, panel->fEdit, panel->Redit})
      if (e) e->setText("2");
    engine->dx = engine->dy = engine->dr = 7;
    engine->df = 3;
    (panel->*r.edit)->setText("1O0");
    messages.clear();
    const std::string out = dir + r.id + ".dra";
    EXPECT_FALSE(panel->save(out));
    EXPECT_NE(messages.find(std::string("\"") + r.box + "\" does not hold a number"),
              std::string::npos)
        << messages;
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(engine->dx, 7);
    EXPECT_EQ(engine->dy, 7);
    EXPECT_EQ(engine->df, 3);
    EXPECT_EQ(engine->dr, 7);
    EXPECT_EQ(holder->getItem(0)->xy[0][0].x, 0) << "the drawing as opened";
    (panel->*r.edit)->setText("2");
    messages.clear();
    EXPECT_TRUE(panel->save(out)) << messages;
  }
  // The tidy's preview reads its four boxes the same way.
  ASSERT_TRUE(engine->step1(vec_topology, vec_topotidy, f, holder));
  panel->narrowEdit->setText("seven");
  messages.clear();
  panel->refresh();
  EXPECT_NE(messages.find("\"narrowness\" does not hold a number"), std::string::npos) << messages;
  EXPECT_EQ(engine->g2(), nullptr) << "no tidy ran";
  panel->narrowEdit->setText("7");
  panel->refresh();
  EXPECT_NE(engine->g2(), nullptr);
  // So does a buffer's fixed width.
  ASSERT_TRUE(engine->step1(vec_buffer, vec_bufferlines, f, holder));
  panel->widEdit->setText("20");
  panel->doClick(panel->widEdit);
  panel->widEdit->setText("2O");
  messages.clear();
  panel->refresh();
  EXPECT_NE(messages.find("\"fixed buffer width\" does not hold a number"), std::string::npos)
      << messages;
  EXPECT_EQ(engine->g2(), nullptr) << "no buffer ran";
  EXPECT_TRUE(panel->refreshBut->enabled()) << "the run can be asked again";
  panel->widEdit->setText("20");
  panel->refresh();
  EXPECT_NE(engine->g2(), nullptr);
}

TEST_F(VecParamFixture, TextHeightsAnglesAndFieldChoices) {
  TgobArray g;
  g.addColumn("angle", "", 0);
  const int32_t l = g.add(o_text, Txyvalues{{0, 0}});
  const int32_t s = g.add(o_text, Txyvalues{{10, 0}, {20, 0}});
  g.getItem(l)->textheight = 5;
  g.getItem(l)->setHjustify(0);
  g.getItem(l)->textrotation = 30;
  g.getItem(s)->setHjustify(32); // stretched
  g.getItem(s)->textrotation = 45;
  g.getItem(s)->textheight = 5;
  const std::string f = draFileVP(g, "texts.dra");
  ASSERT_TRUE(engine->step1(16, vec_textheight, f, holder));
  for (const char* t : {"0", "-3"}) {
    panel->Redit->setText(t);
    panel->doClick(panel->Redit);
    EXPECT_NEAR(panel->result()->getItem(0)->textheight, 5, 1e-6) << t;
  }
  panel->Redit->setText("7");
  panel->doClick(panel->Redit);
  EXPECT_NEAR(panel->result()->getItem(0)->textheight, 7, 1e-6);
  ASSERT_TRUE(engine->step1(16, vec_textrotation, f, holder));
  panel->Redit->setText("0");
  panel->doClick(panel->Redit);
  EXPECT_EQ(panel->result()->getItem(0)->textrotation, 0);
  EXPECT_EQ(panel->result()->getItem(1)->textrotation, 45);
  // Label rotation: a data field disables the box, "fixed value" enables it,
  // each chosen from the list as the user does (the list's choice event).
  ASSERT_TRUE(engine->step1(11, vec_labelrotate, f, holder));
  TComboBox& list = *panel->fieldCombo;
  panel->fieldCombo->setselid(0);
  ASSERT_TRUE(list.onSelect);
  list.onSelect(list);
  EXPECT_FALSE(panel->Redit->enabled());
  panel->fieldCombo->setselid(999);
  list.onSelect(list);
  EXPECT_TRUE(panel->Redit->enabled());
  // Duplicates start with the last kept even after another operation set iValue.
  engine->iValue = 1;
  ASSERT_TRUE(engine->step1(12, 12, f, holder));
  EXPECT_TRUE(panel->lastBox->checked());
  EXPECT_EQ(engine->iValue, 0);
}

TEST_F(VecParamFixture, MergeWithoutDuplicatesWaitsForItsKey) {
  TgobArray a, b;
  a.addColumn("key", "", 0);
  b.addColumn("key", "", 0);
  for (int32_t i = 0; i < 2; ++i) {
    a.getItem(a.add(o_polyGon, TpolyXyValues{rectVP(i, 0, i + 1, 1)}))->setcol(0, i ? "B" : "A");
    b.getItem(b.add(o_polyGon, TpolyXyValues{rectVP(i, 5, i + 1, 6)}))->setcol(0, i ? "C" : "B");
  }
  const std::string fa = draFileVP(a, "a.dra"), fb = draFileVP(b, "b.dra");
  ASSERT_TRUE(engine->step1(13, 13, fa, holder));
  ASSERT_TRUE(panel->loadSecond(fb));
  EXPECT_TRUE(panel->saveBut->enabled()); // allow duplicates
  panel->duplicateBox->setselid(dup_first);
  panel->doClick(panel->duplicateBox);
  EXPECT_FALSE(panel->saveBut->enabled());
  const std::string dir = kvtest::freshDir("vecmerge");
  EXPECT_FALSE(panel->save(dir + "m.dra"));
  panel->fieldBox2->setItemID(0);
  panel->doClick(panel->fieldBox2);
  EXPECT_TRUE(panel->saveBut->enabled());
  ASSERT_TRUE(panel->save(dir + "m.dra"));
  TgobArray back;
  TreadDra2 r;
  ASSERT_TRUE(r.Read(back, dir + "m.dra"));
  EXPECT_EQ(back.count(), 3); // A, B, C
}

TEST_F(VecParamFixture, HierarchySaveMenuAndLevelSaves) {
  const std::string dir = kvtest::freshDir("vechier");
  auto fileOf = [&](std::vector<const char*> caps, const std::string& name) {
    TgobArray g;
    for (size_t i = 0; i < caps.size(); ++i) {
      const int32_t k = g.add(o_polyGon, TpolyXyValues{rectVP(i * 10.0, 0, i * 10.0 + 10, 10)});
      g.getItem(k)->fcaption = caps[i];
    }
    return draFileVP(g, name);
  };
  auto menuRows = [&] {
    panel->doPopulate(panel->quickBut);
    return panel->quickBut->root->count();
  };
  // One polygon: only outline links, top level 0: the two fixed rows.
  ASSERT_TRUE(engine->step1(5, 502, fileOf({"A1"}, "one.dra"), holder));
  EXPECT_EQ(menuRows(), 2);
  // 3A2 | 3A5: a shared link of level 3, so rows for levels 1 to 3.
  ASSERT_TRUE(engine->step1(5, 502, fileOf({"3A2", "3A5"}, "two.dra"), holder));
  EXPECT_EQ(menuRows(), 5);
  // A level beyond the network's (11 and up) saves like any other row.
  messages.clear();
  EXPECT_TRUE(panel->saveHierarchy(10 + 12, dir + "l12.dra"));
  EXPECT_TRUE(std::filesystem::exists(dir + "l12.dra"));
  // Captions missing on some polygons: written, with the warning.
  ASSERT_TRUE(engine->step1(5, 502, fileOf({"3A2", ""}, "some.dra"), holder));
  messages.clear();
  const bool someOk = panel->saveHierarchy(11, dir + "some.dra");
  EXPECT_TRUE(someOk) << "[" << messages << "]" << panel->err();
  EXPECT_NE(messages.find("Not all of the polygons had captions"), std::string::npos) << messages;
  // No captions at all: nothing written.
  ASSERT_TRUE(engine->step1(5, 502, fileOf({"", ""}, "none.dra"), holder));
  messages.clear();
  EXPECT_FALSE(panel->saveHierarchy(11, dir + "none.dra"));
  EXPECT_NE(messages.find("No valid captions were found"), std::string::npos) << messages;
  EXPECT_FALSE(std::filesystem::exists(dir + "none.dra"));
  // The boundaries and the outline.
  ASSERT_TRUE(engine->step1(5, 502, fileOf({"3A2", "3A5"}, "two2.dra"), holder));
  EXPECT_TRUE(panel->saveHierarchy(1, dir + "lines.dra"));
  EXPECT_TRUE(panel->saveHierarchy(10, dir + "outline.dra"));
  TgobArray outline;
  TreadDra2 r;
  ASSERT_TRUE(r.Read(outline, dir + "outline.dra"));
  EXPECT_EQ(outline.count(), 1);
}

// Each operation refuses a file without the object types it works on, by
// the file's name, and takes a file with one of them.
TEST(VecFileTypes, EachOperationRefusesAFileWithoutItsObjectTypes) {
  createOs();
  std::map<int32_t, std::string> files;
  for (int32_t type : {o_point, o_line, o_polyGon, o_text}) {
    TgobArray g;
    if (type == o_polyGon)
      g.add(o_polyGon, TpolyXyValues{rectVP(0, 0, 10, 10)});
    else if (type == o_point)
      g.addPoint(5, 5);
    else
      g.add(type, Txyvalues{{0, 0}, {10, 5}});
    files[type] = draFileVP(g, "only" + std::to_string(type) + ".dra");
  }
  struct Row {
    int32_t topid, id;
    std::set<int32_t> takes; // the types whose file the operation takes
  } rows[] = {
      {vec_topology, vec_topotidy, {o_polyGon}},
      {vec_topology, vec_topoouter, {o_polyGon}},
      {vec_intersect, vec_intersect, {o_polyGon}},
      {vec_buffer, vec_bufferlines, {o_point, o_line}},
      {vec_buffer, vec_bufferexternal, {o_polyGon}},
      {vec_transform, vec_merge, {o_polyGon}},
      {vec_transform, vec_linestopoints2, {o_line, o_polyGon}},
      {vec_transform, vec_pointstoline, {o_point}},
      {vec_transform, vec_stitchlines, {o_line}},
      {vec_transform, vec_shift, {o_point, o_line, o_polyGon, o_text}},
      {vec_resample, vec_resamplefixed, {o_line, o_polyGon}},
      {vec_text, vec_pointtotext, {o_point}},
      {vec_text, vec_textjustify, {o_text}},
      {vec_labels, vec_labelshift, {o_point, o_line, o_polyGon, o_text}},
      {vec_clip, vec_cliptobox, {o_point, o_line, o_polyGon, o_text}},
  };
  for (const Row& r : rows)
    for (const auto& [type, file] : files) {
      SCOPED_TRACE(std::to_string(r.id) + " on type " + std::to_string(type));
      std::string why;
      const bool takes = r.takes.count(type) > 0;
      EXPECT_EQ(vecFileUsable(r.topid, r.id, file, why), takes) << why;
      if (!takes) {
        EXPECT_EQ(why.rfind(file + ": this file does not contain ", 0), 0u) << why;
      }
    }
}
