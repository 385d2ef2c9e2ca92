// The live overlay: priority order, the visible list and caption records,
// the object-id bitmap judged by GEOS, label dots, group labels, partial
// redraws and the selection previews, checked on the bitmaps they paint.
#include <geos_c.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "view/r_groupLabels.h"
#include "view/r_liveMan.h"
#include "view/r_markers.h"

using namespace korvane;

namespace {

constexpr int32_t kW = 200, kH = 150;
constexpr int32_t kNoId = 16777215;

Txyvalues rect(double x1, double y1, double x2, double y2) {
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}

// Blue, green, red of a pixel.
std::vector<int> pixel(Tbitmap& bm, int32_t x, int32_t y) {
  const uint8_t* p = bm.ScanLine(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

void fillBitmap(Tbitmap& bm, int grey) {
  for (int32_t y = 0; y < bm.Height(); ++y)
    std::fill(bm.ScanLine(y), bm.ScanLine(y) + 3 * bm.Width(), uint8_t(grey));
}

// A live overlay over a grey base map of 200 x 150 pixels at 1 m a pixel
// (world (0, 0) at the bottom-left corner), with handlers that stand in for
// the drawing manager: priorities from a table, each object filled in its
// own colour (TColorRef 1000 + slot) and painted into the id bitmap, and the
// order of drawing recorded.
struct LiveFixture {
  LiveFixture() {
    fillBitmap(base, 200);
    view.box = TRect{0, 0, kW, kH};
    view.setppmm(4);
    view.setmp(1);
    view.centrex = kW / 2.0;
    view.centrey = kH / 2.0;
    lm.basebm = &base;
    lm.livebm = &live;
    lm.view = &view;
    lm.liveG = &g;
    lm.mouseButtonDown = [this] { return buttonDown; };
    lm.onDrawLiveGob = [this](TzqObject* sender) {
      if (!sender) {
        ++prepared;
        if (groupLabelsOn) lm.withGrouplabels = true;
        return;
      }
      if (auto* ob = dynamic_cast<Tgob*>(sender)) {
        auto it = priority.find(ob);
        ob->transitoryIndex = it == priority.end() ? 0 : it->second;
        return;
      }
      Tgob& ob = *lm.pendingGob;
      drawn.push_back(&ob);
      Tcanvas& cv = *view.canvas;
      cv.Pen.Color = TColor(1000 + ob.index);
      cv.Brush.Color = TColor(1000 + ob.index);
      Tpoints pts;
      TiList counts;
      if (ob.obType() == o_polyGon && view.screenXY(ob.xy, pts, counts))
        osCanvas().polygon(cv, pts, counts);
      lm.paintId(view, ob);
    };
  }
  int32_t addRect(double x1, double y1, double x2, double y2) {
    return g.add(o_polyGon, rect(x1, y1, x2, y2));
  }
  std::vector<int32_t> drawnSlots() const {
    std::vector<int32_t> r;
    for (Tgob* ob : drawn) r.push_back(g.IndexOf(ob));
    return r;
  }
  Tbitmap base{kW, kH, pf24bit}, live{kW, kH, pf24bit};
  Tview view;
  TgobArray g;
  TliveMan lm;
  std::map<Tgob*, int32_t> priority;
  std::vector<Tgob*> drawn;
  int prepared = 0;
  bool buttonDown = false;
  bool groupLabelsOn = false;
};

std::vector<int> colourOf(int32_t slot) {
  const int32_t c = 1000 + slot;
  return {(c >> 16) & 255, (c >> 8) & 255, c & 255};
}

const std::vector<int> kBase{200, 200, 200};

} // namespace

TEST(LiveMan, EmptyLiveDrawingShowsTheBaseMapWithoutIds) {
  LiveFixture f;
  fillBitmap(f.live, 0);
  f.lm.addToVis(nullptr);
  f.lm.RedrawLive();
  EXPECT_EQ(f.lm.VisibleCount(), 0);
  EXPECT_EQ(pixel(f.live, 0, 0), kBase);
  EXPECT_EQ(pixel(f.live, kW - 1, kH - 1), kBase);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {199, 149}, {-1, 0}, {200, 5}})
    EXPECT_EQ(f.lm.getId(x, y), kNoId) << x << "," << y;
  EXPECT_EQ(f.prepared, 0);
  f.lm.liveG = nullptr;
  f.lm.RedrawLive();
  EXPECT_EQ(f.lm.getId(10, 10), kNoId);
}

TEST(LiveMan, ObjectsAreDrawnOnceLowestPriorityFirst) {
  LiveFixture f;
  const int32_t a = f.addRect(10, 10, 50, 50);   // priority 1
  const int32_t b = f.addRect(30, 30, 80, 80);   // priority 0
  const int32_t c = f.addRect(200, 20, 250, 60); // touches the view's right edge only
  const int32_t d = f.addRect(300, 10, 320, 30); // outside
  const int32_t e = f.addRect(60, 60, 90, 90);   // hidden
  const int32_t x = f.addRect(100, 10, 120, 30); // the excluded object
  const int32_t p = f.addRect(20, 90, 40, 110);  // priority -2
  f.priority[f.g.getItem(a)] = 1;
  f.priority[f.g.getItem(p)] = -2;
  f.g.getItem(e)->state = gob_hidden;
  f.g.getItem(x)->state = 4;
  f.lm.excludeGob = f.g.getItem(x);
  f.lm.RedrawLive();

  EXPECT_EQ(f.drawnSlots(), (std::vector<int32_t>{p, b, c, a}));
  ASSERT_EQ(f.lm.VisibleCount(), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(f.lm.visItem(i), f.drawn[size_t(i)]);
  EXPECT_EQ(f.g.getItem(e)->state, gob_hidden);
  EXPECT_EQ(f.g.getItem(x)->state, 4) << "the excluded object's state comes back";
  for (int32_t i = 0; i < f.g.count(); ++i) EXPECT_EQ(int32_t(f.g.getItem(i)->transitoryIndex), 0);
  EXPECT_EQ(f.prepared, 1);
  (void)d;

  // a (priority 1) lies over b where they overlap, in both bitmaps.
  EXPECT_EQ(pixel(f.live, 40, kH - 40), colourOf(a));
  EXPECT_EQ(f.lm.getId(40, kH - 40), a);
  EXPECT_EQ(f.lm.getId(70, kH - 70), b);
  EXPECT_EQ(f.lm.getId(110, kH - 20), kNoId) << "excluded";
  EXPECT_EQ(f.lm.getId(75, kH - 85), kNoId) << "hidden";
  EXPECT_EQ(pixel(f.live, 150, 10), kBase);

  // The next redraw starts the visible list again.
  f.drawn.clear();
  f.lm.excludeGob = nullptr;
  f.lm.RedrawLive();
  EXPECT_EQ(f.lm.VisibleCount(), 5);
}

// getId at sampled pixels names the object GEOS finds under the pixel's
// centre, the last drawn where several overlap (priority, then drawing
// order), and no object where none is. Pixels within 1.5 pixels of an
// outline are left out: there the rounding to whole pixels decides.
TEST(LiveMan, IdBitmapNamesTheTopObjectUnderEveryPixel) {
  GEOSContextHandle_t h = GEOS_init_r();
  std::mt19937 rng(52);
  std::uniform_real_distribution<double> ux(-20, kW + 20), uy(-20, kH + 20), us(5, 60);
  std::uniform_int_distribution<int> up(0, 2);
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE(run);
    LiveFixture f;
    std::vector<GEOSGeometry*> geoms;
    std::vector<GEOSGeometry*> outlines;
    std::vector<int32_t> prio;
    for (int i = 0; i < 60; ++i) {
      // A random convex quadrilateral round a centre.
      const double cx = ux(rng), cy = uy(rng), s = us(rng);
      Txyvalues ring;
      for (int k = 0; k < 4; ++k) {
        const double t = (k + std::uniform_real_distribution<double>(0.1, 0.9)(rng)) * M_PI / 2;
        ring.push_back({cx + s * std::cos(t), cy + s * std::sin(t)});
      }
      ring.push_back(ring.front());
      const int32_t slot = f.g.add(o_polyGon, ring);
      prio.push_back(up(rng));
      f.priority[f.g.getItem(slot)] = prio.back();
      GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 5, 2);
      for (unsigned k = 0; k < 5; ++k) GEOSCoordSeq_setXY_r(h, seq, k, ring[k].x, ring[k].y);
      GEOSGeometry* lr = GEOSGeom_createLinearRing_r(h, seq);
      geoms.push_back(GEOSGeom_createPolygon_r(h, lr, nullptr, 0));
      outlines.push_back(GEOSBoundary_r(h, geoms.back()));
    }
    f.lm.RedrawLive();
    int checked = 0, hits = 0;
    for (int32_t py = 0; py < kH; py += 3)
      for (int32_t px = 0; px < kW; px += 3) {
        double wx = 0, wy = 0;
        f.view.worldXY(wx, wy, px + 0.5, py + 0.5);
        GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(h, wx, wy);
        bool nearEdge = false;
        int32_t want = kNoId, wantPrio = -1;
        for (size_t i = 0; i < geoms.size(); ++i) {
          double dist = 0;
          GEOSDistance_r(h, pt, outlines[i], &dist);
          if (dist < 1.5) nearEdge = true;
          if (GEOSContains_r(h, geoms[i], pt) == 1 && prio[i] >= wantPrio) {
            want = int32_t(i);
            wantPrio = prio[i];
          }
        }
        GEOSGeom_destroy_r(h, pt);
        if (nearEdge) continue;
        ++checked;
        hits += want != kNoId;
        EXPECT_EQ(f.lm.getId(px, py), want) << "pixel " << px << "," << py;
      }
    EXPECT_GT(checked, 1000);
    EXPECT_GT(hits, 300);
    for (GEOSGeometry* gm : geoms) GEOSGeom_destroy_r(h, gm);
    for (GEOSGeometry* gm : outlines) GEOSGeom_destroy_r(h, gm);
  }
  GEOS_finish_r(h);
}

TEST(LiveMan, CaptionRecordsAndLabelDots) {
  LiveFixture f;
  // A polygon whose caption the handler places in a box to its upper left,
  // justified left and top, with a callout tip 10 m right and 5 m up.
  const int32_t withBox = f.addRect(20, 20, 60, 60);
  Tgob& boxed = *f.g.getItem(withBox);
  boxed.tipType = 1;
  boxed.tipx = 10;
  boxed.tipy = 5;
  // A polygon without caption text whose handler leaves the box empty; it
  // has a tip too, but no caption anchor to hang it from.
  const int32_t noBox = f.addRect(100, 20, 140, 60);
  Tgob& bare = *f.g.getItem(noBox);
  bare.tipType = 1;
  bare.tipx = 10;
  bare.tipy = 5;
  bare.labelx = 4;
  // A text object.
  const int32_t text = f.g.add(o_text, Txyvalues{{160, 100}});
  f.g.getItem(text)->fcaption = "Text";
  f.g.getItem(text)->updateBounds();

  int captionCalls = 0;
  f.lm.onDrawLiveCaption = [&](TzqObject*) {
    ++captionCalls;
    captionBoxRec& cb = f.lm.pendingBox;
    EXPECT_EQ(cb.gob, f.lm.pendingGob);
    if (f.lm.pendingGob == &boxed) {
      cb.inx = 40;
      cb.iny = 110;
      cb.box = TRect{30, 100, 50, 110};
      f.lm.pendingGob->transitoryHjustify = 0;
      f.lm.pendingGob->transitoryVjustify = 0;
      f.lm.updateCaptionBox(cb);
    } else {
      cb.box = TRect{};
    }
  };
  f.lm.withBlueDots = true;
  f.lm.RedrawLive();
  EXPECT_EQ(captionCalls, 2) << "texts are not captioned by the handler";

  captionBoxRec* cb = nullptr;
  ASSERT_TRUE(f.lm.findCaption(f.g.getItem(text), cb));
  EXPECT_EQ(cb->box, (TRect{160, kH - 100, 160, kH - 100})) << "an empty box at its point";
  ASSERT_TRUE(f.lm.findCaption(&boxed, cb));
  EXPECT_EQ(cb->box, (TRect{30, 100, 50, 110}));

  const std::vector<int> cyan{255, 255, 0}, yellow{0, 255, 255};
  EXPECT_EQ(pixel(f.live, 160, kH - 100), cyan) << "the text's dot at its point";
  EXPECT_EQ(pixel(f.live, 30, 100), cyan) << "left and top of the caption box";
  EXPECT_EQ(pixel(f.live, 40, 105), colourOf(withBox)) << "not at the box's middle";
  EXPECT_EQ(pixel(f.live, 40 + 10, 110 - 5), yellow) << "the tip from the caption's anchor";
  // The bare polygon's dot sits on its label point plus offset; no tip dot.
  f.g.getseed(bare);
  int32_t lx = 0, ly = 0;
  f.view.screenXY(bare.seedx + 4, bare.seedy, lx, ly);
  EXPECT_EQ(pixel(f.live, lx, ly), cyan);
  int yellows = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 90; x < kW; ++x) yellows += pixel(f.live, x, y) == yellow;
  EXPECT_EQ(yellows, 0) << "no tip dot without a caption anchor";

  // With captions off every dot is at the label point; no caption calls.
  captionCalls = 0;
  f.lm.withCaptions = false;
  f.lm.RedrawLive();
  EXPECT_EQ(captionCalls, 0);
  f.g.getseed(boxed);
  f.view.screenXY(boxed.seedx, boxed.seedy, lx, ly);
  EXPECT_EQ(pixel(f.live, lx, ly), cyan);
  EXPECT_EQ(pixel(f.live, 30, 100), colourOf(withBox));
}

TEST(LiveMan, GroupLabelsNeedCaptions) {
  TidStrings options{{"caption", lb_default}};
  for (bool captions : {false, true}) {
    SCOPED_TRACE(captions);
    LiveFixture f;
    f.lm.groupLabels->labelOptions = &options;
    f.lm.groupLabels->labelType = labelBack_circle;
    f.groupLabelsOn = true;
    f.g.getItem(f.addRect(20, 20, 60, 60))->fcaption = "Wood";
    f.g.getItem(f.addRect(120, 20, 160, 60))->fcaption = "wood";
    f.lm.withCaptions = captions;
    f.lm.RedrawLive();
    EXPECT_EQ(f.lm.withGrouplabels, captions);
    int white = 0;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        white += pixel(f.live, x, y) == std::vector<int>{255, 255, 255};
    EXPECT_EQ(white > 100, captions) << white;
  }
}

TEST(LiveMan, VisibleListGrowsAndKeepsOldCaptionRecords) {
  TliveMan lm;
  EXPECT_EQ(lm.capacity(), 1000);
  std::vector<std::unique_ptr<Tgob>> obs;
  for (int i = 0; i < 1001; ++i) {
    obs.push_back(std::make_unique<Tgob>());
    EXPECT_EQ(lm.addToVis(obs.back().get()), i);
  }
  EXPECT_EQ(lm.capacity(), 2000);
  EXPECT_EQ(lm.captionBoxes.size(), 2000u);
  EXPECT_EQ(lm.findOrAddToVis(obs[5].get()), 5);
  lm.captionBoxes[7].inx = 77;

  lm.removeFromVis(obs[3].get());
  EXPECT_EQ(lm.VisibleCount(), 1000);
  EXPECT_EQ(lm.visItem(3), obs[4].get());
  EXPECT_EQ(lm.captionBoxes[6].inx, 77) << "records shift with their objects";
  Tgob other;
  lm.removeFromVis(&other);
  EXPECT_EQ(lm.VisibleCount(), 1000);

  lm.clearVis();
  EXPECT_EQ(lm.VisibleCount(), 0);
  captionBoxRec* cb = nullptr;
  ASSERT_TRUE(lm.findCaption(obs[7].get(), cb)) << "past the visible count";
  EXPECT_EQ(cb->inx, 77);
  EXPECT_FALSE(lm.findCaption(&other, cb));
  EXPECT_EQ(cb, nullptr);
  EXPECT_EQ(lm.findOrAddToVis(obs[7].get()), 0);
}

TEST(LiveMan, UpdateCaptionBoxTurnsTheOutlineAboutTheAnchor) {
  struct Case {
    const char* id;
    double rotation;
    std::vector<TPoint> pt; // corners: left top, right top, right bottom, left bottom
    TRect bounds;
  };
  // Box (10, 20)-(30, 30) anchored at its left bottom corner (10, 30).
  const std::vector<Case> cases = {
      {"unturned", 0, {{10, 20}, {30, 20}, {30, 30}, {10, 30}}, {10, 20, 30, 30}},
      {"90 degrees", 90, {{0, 30}, {0, 10}, {10, 10}, {10, 30}}, {0, 10, 10, 30}},
      {"180 degrees", 180, {{10, 40}, {-10, 40}, {-10, 30}, {10, 30}}, {-10, 30, 10, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TliveMan lm;
    Tgob ob;
    ob.labelRotation = c.rotation;
    captionBoxRec cb;
    cb.gob = &ob;
    cb.inx = 10;
    cb.iny = 30;
    cb.box = TRect{10, 20, 30, 30};
    lm.updateCaptionBox(cb);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(cb.pt[k], c.pt[size_t(k)]) << k;
    EXPECT_EQ(cb.pt[4], cb.pt[0]);
    EXPECT_EQ(cb.bounds, c.bounds);
  }
}

TEST(LiveMan, RedrawQueueEmptiesOnlyAfterARedraw) {
  LiveFixture f;
  f.addRect(10, 10, 40, 40);
  Tgob extra;
  f.lm.edgeG->a.push_back(&extra);
  f.lm.addToRedrawrect(&extra);
  f.lm.addToRedrawrect(5.0, 5.0);
  f.lm.addToRedrawrect(TRect{0, 0, 10, 10});
  f.lm.repaintFinished();
  EXPECT_EQ(f.lm.edgeG->a.size(), 1u) << "no redraw since the queue was emptied";
  EXPECT_FALSE(f.lm.used);
  f.lm.RedrawLive();
  EXPECT_TRUE(f.lm.used);
  f.lm.repaintFinished();
  EXPECT_TRUE(f.lm.edgeG->a.empty());
  EXPECT_FALSE(f.lm.used);
}

TEST(LiveMan, PartialRedrawLeavesAnObjectOutOfItsArea) {
  LiveFixture f;
  const int32_t a = f.addRect(20, 20, 60, 60);
  const int32_t b = f.addRect(120, 20, 160, 60);
  f.lm.RedrawLive();
  ASSERT_EQ(f.lm.getId(40, kH - 40), a);
  const TRect box = f.view.box;
  const double cx = f.view.centrex, cy = f.view.centrey;
  f.drawn.clear();

  f.lm.RedrawLiveWithout(f.g.getItem(a));
  EXPECT_TRUE(f.drawn.empty()) << "b lies outside the area";
  EXPECT_EQ(pixel(f.live, 40, kH - 40), kBase);
  EXPECT_EQ(f.lm.getId(40, kH - 40), kNoId);
  EXPECT_EQ(f.lm.getId(140, kH - 40), b) << "outside the area the ids stay";
  EXPECT_EQ(pixel(f.live, 140, kH - 40), colourOf(b));
  EXPECT_EQ(f.view.box, box);
  EXPECT_EQ(f.view.centrex, cx);
  EXPECT_EQ(f.view.centrey, cy);
  EXPECT_EQ(f.view.bm(), &f.live);
  EXPECT_EQ(f.g.getItem(a)->state, gob_normal);
  EXPECT_EQ(f.lm.VisibleCount(), 1);

  // A partial area that reaches b draws it again at the same pixels.
  f.lm.RedrawLive(10, 10, 130, 70);
  EXPECT_EQ(f.drawnSlots(), (std::vector<int32_t>{a, b}));
  EXPECT_EQ(f.lm.getId(40, kH - 40), a);
  EXPECT_EQ(f.lm.getId(125, kH - 40), b);
  EXPECT_EQ(pixel(f.live, 125, kH - 40), colourOf(b));
  EXPECT_EQ(f.lm.VisibleCount(), 2);

  // While the button is down an empty area ends the redraw at once, and the
  // area of the previous redraw is drawn again with the next one.
  f.buttonDown = true;
  f.drawn.clear();
  f.lm.used = false;
  TRect empty{5, 5, 5, 5};
  f.lm.RedrawLive(&empty);
  EXPECT_FALSE(f.lm.used);
  TRect first{20, 80, 40, 100}, second{130, 80, 150, 100};
  f.lm.RedrawLive(&first);
  EXPECT_EQ(f.lm.priorRect, (TRect{17, 77, 43, 103}));
  f.lm.RedrawLive(&second);
  EXPECT_EQ(f.lm.priorRect, (TRect{127, 77, 153, 103}));
  EXPECT_EQ(f.drawnSlots(), (std::vector<int32_t>{a, a, b})) << "the second spans both";
}

TEST(LiveMan, DrawToCanvasShowsTheLiveBitmapOnlyWithObjectsOrMarkers) {
  LiveFixture f;
  fillBitmap(f.live, 50);
  Tbitmap screen{kW, kH, pf24bit};
  f.lm.DrawToCanvas(screen.Canvas());
  EXPECT_EQ(pixel(screen, 5, 5), kBase);
  f.lm.markers->add(10, 10, "M");
  f.lm.DrawToCanvas(screen.Canvas());
  EXPECT_EQ(pixel(screen, 5, 5), (std::vector<int>{50, 50, 50}));
  f.lm.DrawAllToCanvas(screen.Canvas());
  EXPECT_EQ(pixel(screen, 5, 5), kBase) << "markers do not count here";
  f.addRect(0, 0, 5, 5);
  f.lm.DrawAllToCanvas(screen.Canvas());
  EXPECT_EQ(pixel(screen, 5, 5), (std::vector<int>{50, 50, 50}));
}

TEST(LiveMan, SelectionPreviews) {
  LiveFixture f;
  fillBitmap(f.live, 255);
  f.view.setbm(&f.live);
  f.view.canvas = &f.live.Canvas();
  const std::vector<int> white{255, 255, 255};

  // HighlightStart rings a line's first vertex and draws nothing for a polygon.
  const int32_t poly = f.addRect(20, 20, 60, 60);
  const int32_t line = f.g.add(o_line, Txyvalues{{100, 100}, {150, 100}});
  f.lm.HighlightStart(f.live.Canvas(), f.view, *f.g.getItem(poly));
  int changed = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) changed += pixel(f.live, x, y) != white;
  EXPECT_EQ(changed, 0);
  f.lm.HighlightStart(f.live.Canvas(), f.view, *f.g.getItem(line));
  const std::vector<int> ring{255, 191, 0};
  EXPECT_EQ(pixel(f.live, 100 - 6, kH - 100), ring);
  EXPECT_EQ(pixel(f.live, 100, kH - 100), white);

  // HighlightBox records the frame and its handles.
  TgobArray sel;
  sel.add(o_polyGon, rect(40, 40, 80, 60));
  fillBitmap(f.live, 255);
  f.lm.HighlightBox(f.view, sel);
  EXPECT_EQ(f.lm.selBox, (TRect{40, kH - 60, 80, kH - 40}));
  EXPECT_DOUBLE_EQ(f.lm.selXc, 60);
  EXPECT_DOUBLE_EQ(f.lm.selYc, 50);
  const int32_t w = osScreen().gp(8);
  EXPECT_EQ(f.lm.rotateBox, (TRect{36 - w, kH - 64 - w, 36, kH - 64}));
  EXPECT_EQ(f.lm.dragBox, (TRect{84, kH - 36, 84 + w, kH - 36 + w}));
  EXPECT_EQ(f.lm.selXci, 60);
  EXPECT_EQ(pixel(f.live, (f.lm.rotateBox.left + f.lm.rotateBox.right) / 2,
                  (f.lm.rotateBox.top + f.lm.rotateBox.bottom) / 2),
            (std::vector<int>{255, 255, 0}))
      << "the rotate handle";

  // With the mouse on the line from the centre through the rotate handle
  // the frame is drawn unturned: its corners are where the box's are.
  fillBitmap(f.live, 255);
  f.live.Canvas().Pen.Color = clBlack;
  f.live.Canvas().Pen.Handle.reset();
  const double hx = f.lm.rotateBox.left + w / 2, hy = f.lm.rotateBox.top + w / 2;
  double mx = 0, my = 0;
  f.view.worldXY(mx, my, f.lm.selXci + 3 * (hx - f.lm.selXci),
                 f.lm.selYci + 3 * (hy - f.lm.selYci));
  f.lm.showRotated(f.view, mx, my);
  EXPECT_NE(pixel(f.live, 40, kH - 40), white);
  EXPECT_NE(pixel(f.live, 80, kH - 60), white);
  EXPECT_NE(pixel(f.live, 60, kH - 60), white);
  EXPECT_EQ(pixel(f.live, 45, kH - 40 + 3), white);

  // The drag preview: the prepared objects drawn shifted, hidden ones not.
  TgobArray drag;
  drag.add(o_polyGon, rect(20, 20, 40, 40));
  drag.getItem(drag.addPoint(150, 100))->state = gob_hidden;
  f.lm.HighlightObjects(f.view, drag, 255);
  EXPECT_EQ(f.lm.obTypes, (TiList{o_polyGon, 0}));
  fillBitmap(f.live, 255);
  f.live.Canvas().Brush.Color = clBlack;
  f.live.Canvas().Brush.Style = bsSolid;
  f.lm.showDragged(f.live.Canvas(), 100, 0);
  EXPECT_NE(pixel(f.live, 130, kH - 30), white) << "shifted 100 pixels right";
  EXPECT_EQ(pixel(f.live, 30, kH - 30), white);
  EXPECT_EQ(pixel(f.live, 150, kH - 100), white) << "the hidden point";

  // applyRotation by a quarter turn turns the selection about its centre.
  const double before = f.lm.startAngle;
  f.lm.applyRotation(f.view, 60 + 10 * std::sin(before + M_PI / 2),
                     50 + 10 * std::cos(before + M_PI / 2));
  Tgob& turned = *sel.getItem(0);
  EXPECT_NEAR(turned.x2 - turned.x1, 20, 1e-6);
  EXPECT_NEAR(turned.y2 - turned.y1, 40, 1e-6);
  EXPECT_NEAR((turned.x1 + turned.x2) / 2, 60, 1e-6);
}

// The owner's bitmaps in raw form: the style engine fills the polygons and
// their ids are taken from the pixels it filled; a partial redraw and the
// group labels work on the same bitmaps.
TEST(LiveMan, RawBitmapsTakeTheStyleEngineFillAndItsIds) {
  LiveFixture f;
  Tbm24 base, live;
  base.setsize(kW, kH);
  live.setsize(kW, kH);
  base.fillAll(Tbgr{200, 200, 200});
  f.lm.basebm24 = &base;
  f.lm.livebm24 = &live;
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  TmicroLibraryItem* fill = lib.getItem(lib.add(o_polyGon));
  fill->setvalue(fill_colour, 0x00FF00); // green (0x00BBGGRR)
  fill->setvalue(fill_opacity, 100);
  fill->setvalue(line_type, l_none);
  f.lm.onDrawLiveGob = [&](TzqObject* sender) {
    if (!sender) {
      if (f.groupLabelsOn) f.lm.withGrouplabels = true;
      return;
    }
    if (sender != &f.view) return;
    Tgob& ob = *f.lm.pendingGob;
    f.drawn.push_back(&ob);
    ms.Draw(f.view, ob, ob.state, &fill->codes);
    f.lm.paintId(f.view, ob, *ms.pc);
  };
  // Two overlapping polygons with slanted edges.
  const int32_t a = f.g.add(o_polyGon, Txyvalues{{20, 20}, {35, 70}, {70, 60}, {60, 15}, {20, 20}});
  const int32_t b =
      f.g.add(o_polyGon, Txyvalues{{50, 40}, {55, 90}, {110, 80}, {90, 30}, {50, 40}});
  f.lm.RedrawLive();
  auto px = [&](Tbm24& bm, int32_t x, int32_t y) {
    const uint8_t* p = bm.rowPt(y) + 3 * x;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const std::vector<int> green{0, 255, 0}, grey{200, 200, 200};
  int mismatches = 0, painted = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const bool shows = px(live, x, y) == green;
      painted += shows;
      mismatches += shows != (f.lm.getId(x, y) != kNoId);
    }
  EXPECT_GT(painted, 3000);
  EXPECT_EQ(mismatches, 0) << "ids exactly where the fill is";
  EXPECT_EQ(f.lm.getId(40, kH - 40), a);
  EXPECT_EQ(f.lm.getId(60, kH - 50), b) << "b lies over a";
  EXPECT_EQ(px(live, 150, 20), grey);

  // Without a: its pixels show the base map and name no object.
  f.lm.RedrawLiveWithout(f.g.getItem(a));
  EXPECT_EQ(px(live, 30, kH - 30), grey);
  EXPECT_EQ(f.lm.getId(30, kH - 30), kNoId);
  EXPECT_EQ(f.lm.getId(60, kH - 50), b);
  EXPECT_EQ(f.view.bm24(), &live);

  // Group labels are drawn into the raw live bitmap.
  TidStrings options{{"caption", lb_default}};
  f.lm.groupLabels->labelOptions = &options;
  f.lm.groupLabels->labelType = labelBack_circle;
  f.groupLabelsOn = true;
  f.g.getItem(a)->fcaption = "Wood";
  f.g.getItem(b)->fcaption = "wood";
  f.lm.RedrawLive();
  EXPECT_TRUE(f.lm.withGrouplabels);
  int white = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) white += px(live, x, y) == std::vector<int>{255, 255, 255};
  EXPECT_GT(white, 100);

  Tbitmap screen{kW, kH, pf24bit};
  f.lm.DrawToCanvas(screen.Canvas());
  EXPECT_EQ(pixel(screen, 150, 20), grey);
  EXPECT_EQ(pixel(screen, 100, kH - 75), green);
}

TEST(LiveMan, BaseMapRedrawsWhollyOrWithinABox) {
  LiveFixture f;
  int colour = 50;
  std::vector<TRect> boxes;
  f.lm.onDrawBasemap = [&](TzqObject* sender) {
    ASSERT_EQ(sender, &f.view);
    boxes.push_back(f.view.box);
    // Fill the world square (0, 0)-(100, 100) through the view.
    Tcanvas& cv = *f.view.canvas;
    cv.Brush.Color = TColor(colour * 0x010101);
    int32_t x1, y1, x2, y2;
    f.view.screenXY(0, 100, x1, y1);
    f.view.screenXY(100, 0, x2, y2);
    cv.FillRect(TRect{x1, y1, x2, y2});
  };
  f.lm.RedrawBaseMap();
  EXPECT_EQ(pixel(f.base, 10, 140), (std::vector<int>{50, 50, 50}));
  EXPECT_EQ(pixel(f.base, 150, 140), (std::vector<int>{255, 255, 255})) << "filled white first";

  colour = 90;
  const TRect box{80, 100, 120, 160}; // reaches past the bottom: clipped
  f.lm.RedrawBaseMap(&box);
  EXPECT_EQ(boxes.back(), (TRect{80, 100, 120, 150}));
  EXPECT_EQ(pixel(f.base, 90, 140), (std::vector<int>{90, 90, 90})) << "inside the box";
  EXPECT_EQ(pixel(f.base, 10, 140), (std::vector<int>{50, 50, 50})) << "outside it";
  EXPECT_EQ(pixel(f.base, 110, 140), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(f.view.box, (TRect{0, 0, kW, kH}));
  EXPECT_EQ(f.view.centrex, kW / 2.0);
  EXPECT_EQ(f.view.bm(), &f.base);
  const TRect outside{300, 300, 400, 400};
  f.lm.RedrawBaseMap(&outside);
  EXPECT_EQ(boxes.size(), 2u) << "nothing to draw outside the view";
}
