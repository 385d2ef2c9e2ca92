// Group labels: grouping polygons by caption, the circle and split-circle
// labels with their arrows, checked on the pixels they paint.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "view/r_groupLabels.h"

using namespace korvane;
using r_groupLabels::groupLabelHectares;
using r_groupLabels::labelRec;
using r_groupLabels::TgroupLabel;

namespace {

Txyvalues square(double x, double y, double s) {
  return {{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}, {x, y}};
}

int32_t addPoly(TgobArray& g, double x, double y, double s, const std::string& caption) {
  const int32_t i = g.add(o_polyGon, square(x, y, s));
  g.getItem(i)->fcaption = caption;
  return i;
}

// A 300 x 300 view at 1 m a pixel, 4 pixels a mm, world (0, 0) at the
// bottom-left pixel, on a grey bitmap.
struct LabelView {
  explicit LabelView(int grey = 128) {
    view.box = TRect{0, 0, 300, 300};
    view.setppmm(4);
    view.setmp(1);
    view.centrex = 150;
    view.centrey = 150;
    fill(grey);
    view.setbm(&bm);
    view.canvas = &bm.Canvas();
  }
  void fill(int grey) {
    for (int32_t y = 0; y < bm.Height(); ++y)
      std::fill(bm.ScanLine(y), bm.ScanLine(y) + 3 * bm.Width(), uint8_t(grey));
  }
  // Blue, green, red of a pixel.
  std::vector<int> at(int32_t x, int32_t y) {
    const uint8_t* p = bm.ScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
  }
  bool black(int32_t x, int32_t y) { return at(x, y) == std::vector<int>{0, 0, 0}; }
  // Pixels of a colour outside the square of half side h about (cx, cy).
  int countOutside(int32_t cx, int32_t cy, int32_t h, const std::vector<int>& c) {
    int n = 0;
    for (int32_t y = 0; y < bm.Height(); ++y)
      for (int32_t x = 0; x < bm.Width(); ++x)
        if ((std::abs(x - cx) > h || std::abs(y - cy) > h) && at(x, y) == c) ++n;
    return n;
  }
  Tview view;
  Tbitmap bm{300, 300, pf24bit};
};

const std::vector<int> kWhite{255, 255, 255}, kGrey{128, 128, 128}, kBlack{0, 0, 0};

struct Labels : r_groupLabels::TgroupLabels {
  Labels() {
    options = {{"caption", lb_default}};
    labelOptions = &options;
  }
  TidStrings options;
};

} // namespace

TEST(GroupLabels, PolygonsGroupByFirstLabelLineIgnoringCase) {
  TgobArray g;
  addPoly(g, 0, 0, 10, "Wood");
  addPoly(g, 100, 0, 10, "Field");
  addPoly(g, 200, 0, 20, "wood");
  addPoly(g, 300, 0, 10, "");                      // no caption: no label
  g.add(o_line, Txyvalues{{0, 50}, {10, 50}});     // lines never get one
  g.getItem(g.addPoint(5, 60))->fcaption = "Wood"; // nor points
  g.getItem(addPoly(g, 400, 0, 10, "Wood"))->state = gob_hidden;

  struct Case {
    const char* id;
    bool allowDuplicates;
    bool withOptions;
    std::vector<std::string> captions; // one per group, in order
    std::vector<size_t> members;
    bool found;
  };
  const std::vector<Case> cases = {
      {"grouped", false, true, {"Wood", "Field"}, {2, 1}, true},
      {"one label each", true, true, {"Wood", "Field", "wood"}, {1, 1, 1}, true},
      {"no label options", false, false, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Labels gl;
    gl.allowDuplicates = c.allowDuplicates;
    if (!c.withOptions) gl.labelOptions = nullptr;
    gl.setg(&g);
    ASSERT_EQ(gl.groupCount(), int32_t(c.captions.size()));
    for (int32_t i = 0; i < gl.groupCount(); ++i) {
      EXPECT_EQ(gl.groupCaption(i), c.captions[size_t(i)]);
      EXPECT_EQ(gl.group(i).a.size(), c.members[size_t(i)]);
    }
    EXPECT_EQ(gl.containsGroups(), c.found);
  }

  // The members of Wood: label position, area and slot; the larger one
  // (the later, 400 m²) carries the label; the group's area is the sum.
  Labels gl;
  g.getItem(2)->labelx = 3;
  gl.setg(&g);
  const TgroupLabel& wood = gl.group(0);
  EXPECT_EQ(wood.largestIndex, 1);
  EXPECT_DOUBLE_EQ(wood.area, 500);
  EXPECT_EQ(wood.a[1].index, 2);
  EXPECT_DOUBLE_EQ(wood.a[1].x, wood.a[1].seedx + 3);
  EXPECT_GT(wood.a[1].seedx, 200);
  EXPECT_LT(wood.a[1].seedx, 220);

  // A single captioned polygon makes no group unless every polygon gets a label.
  TgobArray one;
  addPoly(one, 0, 0, 10, "Pond");
  Labels single;
  single.setg(&one);
  EXPECT_FALSE(single.containsGroups());
  single.allowDuplicates = true;
  single.setg(&one);
  EXPECT_TRUE(single.containsGroups());
}

TEST(GroupLabels, EqualAreasKeepTheEarlierMemberAndMultipolygonsGetALabelPoint) {
  TgobArray g;
  addPoly(g, 0, 0, 10, "Wood");
  addPoly(g, 50, 0, 10, "Wood");
  const int32_t m = g.add(-1);
  Tgob& mp = *g.getItem(m);
  mp.setType(o_multipolygon);
  mp.polyxy = TpolyPolyXYvalues{{square(100, 0, 4)}, {square(200, 0, 8)}};
  mp.fcaption = "Wood";
  mp.updateBounds();
  Labels gl;
  gl.setg(&g);
  ASSERT_EQ(gl.groupCount(), 1);
  const TgroupLabel& wood = gl.group(0);
  ASSERT_EQ(wood.a.size(), 3u);
  EXPECT_EQ(wood.largestIndex, 0) << "a tie keeps the earlier member";
  // The multipolygon's label point lies inside its larger member.
  const labelRec& r = wood.a[2];
  EXPECT_GT(r.seedx, 200);
  EXPECT_LT(r.seedx, 208);
  EXPECT_GT(r.seedy, 0);
  EXPECT_LT(r.seedy, 8);
  EXPECT_DOUBLE_EQ(r.x, r.seedx);
}

TEST(GroupLabels, SplitCircleShowsWholeHectaresAndTruncatedHundredths) {
  struct Case {
    double area;
    const char *whole, *hundredths;
  };
  const std::vector<Case> cases = {
      {12345, "1", ".23"}, {50, "0", ".00"},    {23456.7, "2", ".34"},
      {12300, "1", ".23"}, {10000, "1", ".00"}, {999999, "99", ".99"},
      {0, "0", ".00"},     {1099, "0", ".10"},  {5700, "0", ".57"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    const auto [s1, s2] = groupLabelHectares(c.area);
    EXPECT_EQ(s1, c.whole);
    EXPECT_EQ(s2, c.hundredths);
  }
}

// The label of a group sits on the largest member's label position; an
// arrow ends in a blob at each other member's label point; the circle's
// background, outline and text follow the label type.
TEST(GroupLabels, DrawPaintsCirclesAndArrowsByLabelType) {
  TgobArray g;
  addPoly(g, 50, 150, 40, "Oak");  // label point near (70, 170): pixel (70, 130)
  addPoly(g, 240, 240, 20, "oak"); // far: an arrow to (250, 250): pixel (250, 50)
  // w = 2.5 mm x 4 px = 10; radius 20; arrow size 7, drawn as 10: blob radius 5.
  struct Case {
    const char* id;
    int32_t labelType;
    bool outline, lineAcross;
  };
  const std::vector<Case> cases = {
      {"background only", 0, false, false},
      {"circle", labelBack_circle, true, false},
      {"split circle", labelBack_split, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LabelView v;
    Labels gl;
    gl.labelType = c.labelType;
    gl.setg(&g);
    int32_t xi = 0, yi = 0, tx = 0, ty = 0;
    const labelRec& big = gl.group(0).a[size_t(gl.group(0).largestIndex)];
    v.view.screenXY(big.x, big.y, xi, yi);
    v.view.screenXY(gl.group(0).a[1].seedx, gl.group(0).a[1].seedy, tx, ty);
    gl.Draw(v.view, clWhite, 100);
    EXPECT_EQ(v.at(xi - 12, yi + 12), kWhite) << "inside the circle";
    EXPECT_EQ(v.at(xi - 25, yi), kGrey) << "outside the circle";
    EXPECT_EQ(v.black(xi - 20, yi), c.outline) << "the outline";
    EXPECT_EQ(v.black(xi - 16, yi), c.lineAcross) << "the line across";
    EXPECT_TRUE(v.black(tx, ty)) << "the blob at the target";
    EXPECT_TRUE(v.black(tx + 3, ty)) << "the blob at the target";
    EXPECT_EQ(v.at(tx + 7, ty), kGrey) << "past the blob";
    // The shaft runs from the circle's edge to the blob.
    const double len = std::hypot(tx - xi, ty - yi);
    auto shaftAt = [&](double along) {
      const int32_t x = int32_t(std::lround(xi + along * (tx - xi) / len));
      const int32_t y = int32_t(std::lround(yi + along * (ty - yi) / len));
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
          if (v.black(x + dx, y + dy)) return true;
      return false;
    };
    EXPECT_TRUE(shaftAt(24));
    EXPECT_TRUE(shaftAt(len / 2));
    if (c.labelType == 0) {
      EXPECT_EQ(v.countOutside(tx, ty, 8, kBlack) > 0, true) << "the shaft only";
      EXPECT_EQ(v.at(xi, yi), kWhite) << "no text";
    }
  }
}

TEST(GroupLabels, NearbyMembersGetNoArrowsAndSmallLabelsBecomeBlendedDots) {
  TgobArray g;
  addPoly(g, 100, 100, 30, "Wood");
  addPoly(g, 128, 100, 10, "Wood"); // label point within 25 pixels of the label
  {
    LabelView v;
    Labels gl;
    gl.labelType = labelBack_circle;
    gl.setg(&g);
    int32_t xi = 0, yi = 0;
    v.view.screenXY(gl.group(0).a[0].x, gl.group(0).a[0].y, xi, yi);
    gl.Draw(v.view, clWhite, 100);
    EXPECT_EQ(v.countOutside(xi, yi, 22, kBlack), 0) << "no arrows";
    EXPECT_EQ(v.countOutside(xi, yi, 22, kWhite), 0);
  }
  // At 0.5 pixels a mm w = 1: dots of radius round(2.5 x 2 / mp) = 5 without
  // text; at opacity 50 the grey inside turns to round(128 + 0.5 x 127) = 192.
  LabelView v;
  v.view.setppmm(0.5);
  v.view.setmp(1);
  Labels gl;
  gl.labelType = labelBack_circle;
  gl.setg(&g);
  int32_t xi = 0, yi = 0;
  v.view.screenXY(gl.group(0).a[0].x, gl.group(0).a[0].y, xi, yi);
  gl.Draw(v.view, clWhite, 50);
  const std::vector<int> blended{192, 192, 192};
  EXPECT_EQ(v.at(xi, yi), blended) << "no text in a dot";
  EXPECT_EQ(v.at(xi + 3, yi), blended);
  EXPECT_TRUE(v.black(xi, yi - 5)) << "the outline at radius 5";
  EXPECT_EQ(v.at(xi + 7, yi), kGrey);
  EXPECT_EQ(v.at(xi + 4, yi + 4), kGrey) << "blending stays within the radius";
}

TEST(GroupLabels, ArrowTypesEndAsDrawn) {
  struct Case {
    const char* id;
    int32_t type;
    std::vector<std::pair<int32_t, bool>> xsBlack; // pixels on the row y = 50
  };
  // From (10, 50) to (90, 50), arrow size 10.
  const std::vector<Case> cases = {
      {"none", arrow_none, {{20, false}, {89, false}}},
      {"no type set", 0, {{20, false}, {89, false}}},
      {"simple", arrow_simple, {{20, true}, {88, true}, {92, false}}},
      {"solid: a / 2 short, no head",
       arrow_solid,
       {{20, true}, {84, true}, {87, false}, {90, false}}},
      {"blob: a disc of radius 5", arrow_blob, {{20, true}, {87, true}, {93, true}, {96, false}}},
      {"ring: a circle of radius 5", arrow_ring, {{20, true}, {85, true}, {90, false}, {94, true}}},
      {"arrow head", arrow_arrow, {{20, true}, {88, true}, {92, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LabelView v(255);
    Tcanvas& cv = v.bm.Canvas();
    cv.Pen.Color = clBlack;
    cv.Pen.Width = 1;
    Labels gl;
    gl.arrowType = c.type;
    gl.DrawArrow(cv, 10, 10, 50, 90, 50);
    for (const auto& [x, isBlack] : c.xsBlack) EXPECT_EQ(v.black(x, 50), isBlack) << "x " << x;
    EXPECT_EQ(cv.Pen.Width, 1) << "the pen width comes back";
  }
  // The arrow head is wider than the shaft a few pixels behind the tip.
  LabelView v(255);
  v.bm.Canvas().Pen.Color = clBlack;
  Labels gl;
  gl.arrowType = arrow_arrow;
  gl.DrawArrow(v.bm.Canvas(), 10, 10, 50, 90, 50);
  int column = 0;
  for (int32_t y = 40; y < 60; ++y) column += v.black(82, y);
  EXPECT_GE(column, 3);
}

TEST(GroupLabels, LongCaptionShrinksIntoTheSplitCircleAndTheNextIsNormal) {
  const std::string longCaption = "Broadleaf woodland";
  LabelView v(255);
  Labels gl;
  gl.DrawSplitCircle(v.bm.Canvas(), 14, 100, 100, longCaption, 12345);
  gl.DrawSplitCircle(v.bm.Canvas(), 14, 200, 100, "Wood", 12345);
  // Drawn at its full height the caption would be over 100 pixels wide.
  int ink = 0, below = 0, left = 300, right = 0;
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 150; ++x) {
      if (v.at(x, y) == kWhite) continue;
      const double d = std::hypot(x - 100, y - 100);
      if (y < 99 && d < 27) ++ink;
      if (y > 101 && d < 27) ++below;
      if (y < 99 && d > 29.5) left = std::min(left, x), right = std::max(right, x);
    }
  EXPECT_GE(left, 100 - 34) << "the caption is shrunk to about the circle's width";
  EXPECT_LE(right, 100 + 34);
  EXPECT_GT(ink, 10) << "the caption is drawn";
  EXPECT_GT(below, 10) << "the hectares are drawn";

  // The second label is drawn as it is on a fresh bitmap.
  LabelView fresh(255);
  Labels gl2;
  gl2.DrawSplitCircle(fresh.bm.Canvas(), 14, 200, 100, "Wood", 12345);
  int differ = 0;
  for (int32_t y = 60; y < 140; ++y)
    for (int32_t x = 160; x < 240; ++x)
      if (v.at(x, y) != fresh.at(x, y)) ++differ;
  EXPECT_EQ(differ, 0);

  // A plain circle label: white disc, outline round(10 / 4) wide, bold text.
  LabelView c(128);
  gl.DrawCircle(c.bm.Canvas(), 10, 100, 100, "W");
  EXPECT_EQ(c.at(100 - 15, 100), kWhite);
  EXPECT_TRUE(c.black(100 - 20, 100));
  EXPECT_TRUE(c.black(100, 100 - 20));
  EXPECT_EQ(c.at(100 - 24, 100), kGrey);
}

TEST(GroupLabels, LabelLinesFollowTheContentCodes) {
  TgobArray g;
  g.addColumn("owner", "", 0);
  const int32_t i = g.add(o_polyGon, square(1000, 2000, 100)); // 10,000 m², 400 m round
  Tgob& ob = *g.getItem(i);
  ob.fcaption = "Wood";
  ob.styleNumber = 42;
  ob.fid = "W1";
  ob.setcol(0, "Smith");
  ob.seedx = 1050.125;
  ob.seedy = 2050;
  struct Case {
    const char* id;
    std::vector<int64_t> codes;
    double scale;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"caption", {lb_default}, 0, {"Wood"}},
      {"area, no decimals above 1:1250", {lb_area}, 2500, {"10000m\xC2\xB2"}},
      {"length, two decimals at 1:1250", {lb_length}, 1250, {"400.00m"}},
      {"coordinate", {lb_coordinate}, 1000, {"1050.13m, 2050.00m"}},
      {"hectares", {lb_hectares}, 0, {"1.00 ha"}},
      {"style number and id", {lb_stylenumber, lb_zq3id}, 0, {"42", "W1"}},
      {"attribute column", {100}, 0, {"Smith"}},
      {"owner's data", {1007, lb_stylename}, 0, {"col 7", "col -16"}},
      {"codes without a line", {lb_none, lb_id, lb_type, lb_multiple, 99, 101}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Labels gl;
    gl.options.clear();
    for (int64_t code : c.codes) gl.options.push_back({"x", code});
    gl.scale = c.scale;
    gl.onData = [&gl](TzqObject*) { gl.pendingString = "col " + std::to_string(gl.pendingCol); };
    EXPECT_EQ(gl.getCaption(ob), c.lines);
  }
  Labels noEvent;
  noEvent.options = {{"x", 1007}};
  EXPECT_TRUE(noEvent.getCaption(ob).empty()) << "no owner's data without the event";
  // The owner answers through the layer drawing's text hook.
  Labels owned;
  owned.options = {{"x", 1007}, {"x", lb_stylename}};
  owned.ownerText = [](Tgob& o, int32_t column) {
    return o.fid + (column == -16 ? " style" : " column " + std::to_string(column));
  };
  EXPECT_EQ(owned.getCaption(ob), (TStrings{"W1 column 7", "W1 style"}));
}

TEST(GroupLabels, TheLayerDrawingMakesThisLabeller) {
  const auto kept = makeGroupLabels;
  installGroupLabels();
  ASSERT_TRUE(bool(makeGroupLabels));
  std::unique_ptr<korvane::TgroupLabels> made = makeGroupLabels();
  auto* ours = dynamic_cast<r_groupLabels::TgroupLabels*>(made.get());
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(ours->arrowType, arrow_blob);
  EXPECT_DOUBLE_EQ(ours->fontMM, 2.5);
  // Through the layer drawing's interface: groups built and drawn.
  TidStrings options{{"caption", lb_default}};
  TgobArray g;
  addPoly(g, 50, 150, 40, "Oak");
  addPoly(g, 240, 240, 20, "oak");
  made->labelOptions = &options;
  made->labelType = labelBack_circle;
  made->setg(&g);
  EXPECT_TRUE(made->found);
  LabelView v;
  made->Draw(v.view, 0xFFFFFF, 70);
  EXPECT_EQ(v.at(70 - 12, 130 + 12), (std::vector<int>{217, 217, 217})) << "70% towards white";
  makeGroupLabels = kept;
}
