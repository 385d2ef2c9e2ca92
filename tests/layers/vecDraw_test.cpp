// The vector drawer: priority levels and kinds in order, negative priorities
// at level 0, labels after every object, the id bitmap, and the in-memory,
// indexed-reader and shapefile forms of one drawing giving the same pixels.
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_shp.h"
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "layers/r_vecDraw.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct VdOs {
  VdOs() { createOs(); }
};

constexpr uint32_t vdRed = 0x0000FF, vdGreen = 0x00FF00, vdBlue = 0xFF0000, vdYellow = 0x00FFFF,
                   vdWhite = 0xFFFFFF;

// A white 80 x 60 view at 1 m a pixel; world (x, y) is pixel (x, 60 - y).
struct VdSheet : VdOs {
  Tbm24 bm;
  Tview v;
  TmicroStyle ms{""};
  TvecDraw d;
  TgobArray g;
  VdSheet() {
    bm.setsize(80, 60);
    bm.fillWhite();
    v.box = TRect{0, 0, 80, 60};
    v.setmp(1);
    v.setppmm(4);
    v.setscale(1000);
    v.setmp(1);
    v.centrex = 40;
    v.centrey = 30;
    v.canvas = bm.canvas();
    v.setbm24(&bm);
    d.ms = &ms;
    // Each object is drawn with its own list.
    d.onWantStyle = [this](TzqObject*) { d.pendingStyles = &d.pendingGob->microstyle.ref(); };
  }
  uint32_t px(int32_t x, int32_t y) {
    const uint8_t* p = bm.rowPt(y) + 3 * x;
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
  }
  // Pixels of the box (right and bottom excluded) not of the colour.
  int32_t other(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    int32_t n = 0;
    for (int32_t y = y1; y < y2; ++y)
      for (int32_t x = x1; x < x2; ++x) n += px(x, y) != colour;
    return n;
  }
  int32_t count(uint32_t colour) {
    int32_t n = 0;
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 80; ++x) n += px(x, y) == colour;
    return n;
  }
  // A filled polygon over world box (x1, y1)-(x2, y2), opaque, no outline.
  Tgob* box(double x1, double y1, double x2, double y2, uint32_t colour, int32_t priority) {
    Tgob* ob =
        g.getItem(g.add(o_polyGon, Txyvalues{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}}));
    ob->microstyle = {
        {fill_colour, int32_t(colour)}, {fill_opacity, 100}, {line_colour, int32_t(colour)}};
    if (priority) ob->microstyle.push_back({drawpriority, priority});
    return ob;
  }
  Tgob* point(double x, double y, uint32_t colour, int32_t priority) {
    Tgob* ob = g.getItem(g.addPoint(x, y));
    ob->microstyle = {{symbol_colour, int32_t(colour)}, {symbol_size, 800}};
    if (priority) ob->microstyle.push_back({drawpriority, priority});
    return ob;
  }
};

TEST(VecDraw, PriorityLevelsAscendAfterLevelZero) {
  // Object order red (3), green (1), blue (0): blue would lie on top in one
  // level; levels put green over blue and red over both.
  VdSheet s;
  s.box(5, 5, 40, 55, vdRed, 3);
  s.box(5, 5, 75, 55, vdGreen, 1);
  s.box(5, 5, 75, 55, vdBlue, 0);
  s.d.Draw(s.v, s.g);
  EXPECT_EQ(s.px(20, 30), vdRed);
  EXPECT_EQ(s.px(60, 30), vdGreen);
  EXPECT_EQ(s.count(vdBlue), 0);
}

TEST(VecDraw, PolygonOfPriorityTwoOverPointOfPriorityOne) {
  VdSheet s;
  s.point(40, 30, vdBlue, 1);
  s.box(30, 20, 50, 40, vdGreen, 2);
  s.d.Draw(s.v, s.g);
  EXPECT_EQ(s.other(32, 22, 48, 38, vdGreen), 0);
  // Without priorities the point comes after the polygon.
  VdSheet t;
  t.point(40, 30, vdBlue, 0);
  t.box(30, 20, 50, 40, vdGreen, 0);
  t.d.Draw(t.v, t.g);
  EXPECT_GT(t.count(vdBlue), 0);
}

TEST(VecDraw, NegativePriorityDrawsAtLevelZero) {
  // Yellow (-5) follows blue (0) in object order within level 0 and lies
  // under green (1).
  VdSheet s;
  s.box(5, 5, 75, 55, vdBlue, 0);
  s.box(5, 5, 60, 55, vdYellow, -5);
  s.box(40, 5, 75, 55, vdGreen, 1);
  s.d.Draw(s.v, s.g);
  EXPECT_EQ(s.px(20, 30), vdYellow);
  EXPECT_EQ(s.px(50, 30), vdGreen);
  EXPECT_EQ(s.count(vdBlue), 0);
  // The single-object priority question agrees.
  s.d.pendingStyles = &s.g.getItem(0)->microstyle.ref();
  EXPECT_EQ(s.d.GetPriority(*s.g.getItem(1)), 0);
  EXPECT_EQ(s.d.GetPriority(*s.g.getItem(2)), 1);
}

TEST(VecDraw, LabelsLieOverObjectsOfEveryLevel) {
  VdSheet s;
  s.point(40, 30, vdBlue, 0);
  s.box(5, 5, 75, 55, vdGreen, 9);
  s.d.wantLabels = true;
  bool scaleAsked = false;
  s.d.onWantCaption = [&](TzqObject*) {
    if (!s.d.pendingGob) {
      scaleAsked = true;
      return;
    }
    if (s.d.pendingGob->obType() == o_point) s.d.pendingCaptions = {"WWW"};
  };
  s.d.Draw(s.v, s.g);
  EXPECT_TRUE(scaleAsked);
  EXPECT_GT(s.other(10, 10, 70, 50, vdGreen), 20)
      << "the label shows over the polygon of priority 9";

  // The scale question answered with 0 suppresses every label.
  VdSheet t;
  t.point(40, 30, vdBlue, 0);
  t.box(5, 5, 75, 55, vdGreen, 9);
  t.d.wantLabels = true;
  t.d.onWantCaption = [&](TzqObject*) {
    if (!t.d.pendingGob)
      t.d.pendingScale = 0;
    else
      t.d.pendingCaptions = {"WWW"};
  };
  t.d.Draw(t.v, t.g);
  EXPECT_EQ(t.other(10, 10, 70, 50, vdGreen), 0);
}

TEST(VecDraw, LabelEdgeCases) {
  VdSheet s;
  Tgob* ob = s.box(20, 20, 60, 40, vdGreen, 0);
  s.d.onWantCaption = [&](TzqObject*) { s.d.pendingCaptions = {"[circle]123456"}; };
  s.d.circleDia = 16;
  const TRect circle = s.d.doLabel(s.v, *ob);
  EXPECT_GT(circle.right - circle.left, 0);
  // A hidden caption gives no label and an empty box.
  ob->microstyle.push_back({caption_hidden, 1});
  const TRect none = s.d.doLabel(s.v, *ob);
  EXPECT_EQ(none.right - none.left, 0);
  EXPECT_EQ(none.bottom - none.top, 0);
}

TEST(VecDraw, IdBitmapHoldsTheTopObjectAndPointBounds) {
  // The shapefile form draws in object order through doDraw: each object is
  // painted into the id bitmap in its own colour, the later on top.
  VdSheet s;
  s.box(10, 10, 50, 50, vdRed, 0);
  s.box(30, 10, 70, 50, vdGreen, 0);
  Tgob* pt = s.point(60, 20, vdBlue, 0);
  Tgob* text = s.g.getItem(s.g.add(o_text, Txyvalues{{4, 58}}));
  text->fcaption = "Wg";
  text->textheight = 12;
  Tbm24 ids;
  ids.setsize(80, 60);
  ids.fillBlack();
  s.d.idbm = &ids;
  s.d.onWantStyle = [&](TzqObject*) {
    s.d.pendingStyles = &s.d.pendingGob->microstyle.ref();
    s.d.idIndex = int32_t(s.d.pendingGob->index) + 1;
  };
  for (int32_t i = 0; i < s.g.getcount(); ++i) s.d.doDraw(s.v, *s.g.getItem(i));
  auto id = [&](int32_t x, int32_t y) {
    int32_t c = 0;
    ids.getPixel(x, y, c);
    return c;
  };
  EXPECT_EQ(id(20, 30), 1);
  EXPECT_EQ(id(40, 30), 2);
  EXPECT_EQ(id(60, 40), 3); // the point's disc over the second polygon
  EXPECT_EQ(id(75, 5), 0);
  // Every pixel holds an exact id: text and symbols are not blended.
  std::set<int32_t> seen;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 80; ++x) seen.insert(id(x, y));
  EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 3, 4}));
  // The point's bounds became its drawn symbol's extent, about 8 mm = 32 px.
  EXPECT_LT(pt->x1, 60 - 8);
  EXPECT_GT(pt->x2, 60 + 8);
  EXPECT_LT(pt->y1, 20 - 8);
  EXPECT_GT(pt->y2, 20 + 8);
}

TEST(VecDraw, InMemoryIndexedAndShapefileFormsGiveEqualPixels) {
  // Overlapping polygons styled by their left edge; one level, so all three
  // forms draw in object order.
  VdSheet mem, idx, shpSheet, seq;
  TgobArray src;
  const struct {
    double x1, y1, x2, y2;
    uint32_t colour;
  } boxes[] = {{5, 5, 45, 40, vdRed}, {25, 15, 70, 55, vdGreen}, {40, 2, 60, 30, vdBlue}};
  for (const auto& b : boxes)
    src.add(o_polyGon,
            Txyvalues{{b.x1, b.y1}, {b.x2, b.y1}, {b.x2, b.y2}, {b.x1, b.y2}, {b.x1, b.y1}});
  src.updateBounds();
  static Tpoints styles[3];
  for (int i = 0; i < 3; ++i)
    styles[i] = {{fill_colour, int32_t(boxes[i].colour)}, {fill_opacity, 100}, {line_colour, 0}};
  auto byLeft = [](VdSheet& s) {
    s.d.onWantStyle = [&s](TzqObject*) {
      const double x = s.d.pendingGob->x1;
      s.d.pendingStyles = &styles[x < 20 ? 0 : x < 30 ? 1 : 2];
    };
  };
  const std::string dir = kvtest::freshDir("vecdraw-forms");
  ASSERT_TRUE(SaveDraFile(src, dir + "boxes.dra"));
  TwriteSHP w;
  w.isUK = false;
  ASSERT_TRUE(w.Write(src, dir + "boxes.shp")) << w.err();

  byLeft(mem);
  mem.d.Draw(mem.v, src);
  byLeft(idx);
  TreadDra2 rd;
  ASSERT_TRUE(rd.Open(dir + "boxes.dra"));
  idx.d.Draw(idx.v, rd);
  byLeft(shpSheet);
  TreadShp2 shp;
  ASSERT_TRUE(shp.setName(dir + "boxes.shp")) << shp.err();
  shpSheet.d.Draw(shpSheet.v, shp);
  byLeft(seq);
  TfastDra fd;
  ASSERT_TRUE(fd.Open(dir + "boxes.dra"));
  seq.d.Draw(seq.v, fd);

  EXPECT_GT(mem.count(vdBlue), 100);
  int32_t diffIdx = 0, diffShp = 0, diffSeq = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 80; ++x) {
      diffIdx += mem.px(x, y) != idx.px(x, y);
      diffShp += mem.px(x, y) != shpSheet.px(x, y);
      diffSeq += mem.px(x, y) != seq.px(x, y);
    }
  EXPECT_EQ(diffIdx, 0);
  EXPECT_EQ(diffShp, 0);
  EXPECT_EQ(diffSeq, 0);
}

TEST(VecDraw, SelectedLiveAndGroupStates) {
  // A selected polygon is drawn after the points of its level, on top.
  VdSheet s;
  s.box(20, 20, 60, 40, vdGreen, 0)->state = gob_select;
  s.point(40, 30, vdBlue, 0);
  s.d.Draw(s.v, s.g);
  EXPECT_EQ(s.other(22, 22, 58, 38, vdGreen), 0);

  // The live layer skips objects in edit and hidden states.
  VdSheet live;
  live.d.isLiveLayer = true;
  live.box(5, 5, 30, 55, vdRed, 0)->state = gob_edit;
  live.box(30, 5, 50, 55, vdBlue, 0)->state = gob_hidden;
  live.box(50, 5, 75, 55, vdGreen, 0);
  live.d.Draw(live.v, live.g);
  EXPECT_EQ(live.count(vdRed) + live.count(vdBlue), 0);
  EXPECT_GT(live.count(vdGreen), 0);

  // Only objects of the listed group bytes draw.
  VdSheet grp;
  grp.box(5, 5, 40, 55, vdRed, 0)->groupId = 1;
  grp.box(40, 5, 75, 55, vdGreen, 0)->groupId = 2;
  grp.d.Draw(grp.v, grp.g, {2});
  EXPECT_EQ(grp.count(vdRed), 0);
  EXPECT_GT(grp.count(vdGreen), 0);
}

TEST(VecDraw, GroupLabellerDrawsAllLabels) {
  struct Recorder : TgroupLabels {
    int32_t calls = 0, colour = 0, opacity = 0;
    void Draw(Tview&, int32_t c, int32_t o) override {
      ++calls;
      colour = c;
      opacity = o;
    }
    void setg(TgobArray*) override {}
  } rec;
  VdSheet s;
  s.point(40, 30, vdBlue, 0);
  s.d.wantLabels = true;
  s.d.groupLabels = &rec;
  int32_t captionAsks = 0;
  s.d.onWantCaption = [&](TzqObject*) { ++captionAsks; };
  s.d.Draw(s.v, s.g);
  EXPECT_EQ(rec.calls, 1);
  EXPECT_EQ(rec.colour, 0xFFFFFF);
  EXPECT_EQ(rec.opacity, 70);
  EXPECT_EQ(captionAsks, 0);
}

TEST(VecDraw, PreviewFitsTheDrawing) {
  VdOs o;
  Tbm24 bm;
  bm.setsize(100, 50);
  bm.fillWhite();
  TgobArray g;
  g.add(o_line, Txyvalues{{1000, 2000}, {1400, 2100}});
  g.updateBounds();
  Tcanvas& cv = *bm.canvas();
  cv.Pen.Color = 0;
  Preview(cv, TRect{0, 0, 100, 50}, g);
  // 400 m across 100 px at 1.05 times: the line spans about 95 px, centred.
  int32_t left = 100, right = -1;
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      int32_t c = 0;
      bm.getPixel(x, y, c);
      if (c != 0xFFFFFF) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  EXPECT_NEAR(left, 2, 1);
  EXPECT_NEAR(right, 97, 1);
  // An empty rectangle or a drawing without extent draws safely.
  Preview(cv, TRect{0, 0, 0, 0}, g);
  TgobArray dot;
  dot.addPoint(5, 5);
  dot.updateBounds();
  Preview(cv, TRect{0, 0, 100, 50}, dot);
}

TEST(VecDraw, IndexedFormWithoutStyleEventDrawsOwnStyles) {
  VdSheet s;
  s.box(10, 10, 70, 50, vdGreen, 0);
  const std::string dir = kvtest::freshDir("vecdraw-own");
  ASSERT_TRUE(SaveDraFile(s.g, dir + "own.dra"));
  VdSheet t;
  t.d.onWantStyle = nullptr;
  TreadDra2 rd;
  ASSERT_TRUE(rd.Open(dir + "own.dra"));
  t.d.Draw(t.v, rd);
  EXPECT_EQ(t.other(12, 12, 68, 48, vdGreen), 0);
}

// The trace while a drawing is drawn, and the error path of an object the
// style engine refuses: its cause stays on the engine until the next object
// begins, the others still draw and the trace is empty afterwards.
TEST(VecDraw, TraceAndErrorOfARefusedObject) {
  VdSheet s;
  s.box(5, 5, 30, 55, vdGreen, 0);
  s.box(50, 20, 60, 40, vdRed, 0);
  Tgob* bad = s.box(40, 5, 75, 55, vdBlue, 0);
  std::vector<std::string> seen;
  s.d.onWantStyle = [&](TzqObject*) {
    seen.push_back(os.getProc());
    s.d.pendingStyles = &s.d.pendingGob->microstyle.ref();
  };
  bad->xy[0][1].y = std::numeric_limits<double>::quiet_NaN();
  s.d.Draw(s.v, s.g);
  EXPECT_EQ(seen, std::vector<std::string>(3, "TvecDraw.Draw [[]"));
  EXPECT_EQ(s.ms.err(), "a point of the object is not a finite number");
  EXPECT_EQ(s.ms.procname(), "");
  EXPECT_EQ(os.getProc(), "");
  EXPECT_EQ(os.err, "");
  EXPECT_EQ(s.px(20, 30), vdGreen);
  EXPECT_EQ(s.px(55, 30), vdRed);
  EXPECT_EQ(s.count(vdBlue), 0);
}

TEST(VecDraw, AbortStopsLaterObjects) {
  // Esc raised while the second object is drawn: the third is not drawn,
  // the first two stay.
  int32_t asked = 0;
  VdSheet t;
  t.box(5, 5, 25, 55, vdRed, 0);
  t.box(25, 5, 50, 55, vdGreen, 0);
  t.box(50, 5, 75, 55, vdBlue, 0);
  const std::string dir = kvtest::freshDir("vecdraw-abort");
  ASSERT_TRUE(SaveDraFile(t.g, dir + "a.dra"));
  TwriteSHP w;
  w.isUK = false;
  ASSERT_TRUE(w.Write(t.g, dir + "a.shp"));
  TreadShp2 shp;
  ASSERT_TRUE(shp.setName(dir + "a.shp"));
  // The shapefile form polls before each object.
  Tpoints styles[3] = {{{fill_colour, int32_t(vdRed)}, {fill_opacity, 100}},
                       {{fill_colour, int32_t(vdGreen)}, {fill_opacity, 100}},
                       {{fill_colour, int32_t(vdBlue)}, {fill_opacity, 100}}};
  t.d.onWantStyle = [&](TzqObject*) {
    t.d.pendingStyles = &styles[asked];
    if (++asked == 2) os.setabort(true);
  };
  t.d.Draw(t.v, shp);
  EXPECT_GT(t.count(vdRed), 0);
  EXPECT_GT(t.count(vdGreen), 0);
  EXPECT_EQ(t.count(vdBlue), 0);
  // The indexed form draws nothing when aborted during its preparation.
  VdSheet u;
  asked = 0;
  u.d.onWantStyle = [&](TzqObject*) {
    u.d.pendingStyles = nullptr;
    if (++asked == 2) os.setabort(true);
  };
  TreadDra2 rd;
  ASSERT_TRUE(rd.Open(dir + "a.dra"));
  u.d.Draw(u.v, rd);
  EXPECT_EQ(u.count(vdWhite), 80 * 60);
  os.setabort(false);
}

TEST(VecDraw, OnlyLabelsAndEmptyViews) {
  VdSheet s;
  s.box(5, 5, 75, 55, vdGreen, 0);
  s.d.onlyShowLabels = true;
  s.d.Draw(s.v, s.g);
  EXPECT_EQ(s.count(vdWhite), 80 * 60);
  // A view that meets no object asks no style question.
  VdSheet t;
  t.box(500, 500, 600, 600, vdGreen, 0);
  int32_t asked = 0;
  t.d.onWantStyle = [&](TzqObject*) { ++asked; };
  t.d.Draw(t.v, t.g);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(t.count(vdWhite), 80 * 60);
}

} // namespace
