// The page canvas driven through its own pointer and key handlers: resizes
// under the edge and aspect rules, clicks that put a box back, snapping,
// nudges, the neat scales of a map box, the scroll bars and page tokens;
// and the Page tab's delayed re-entry.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "foundation/r_base.h"
#include "graphics/r_view.h"
#include "page/design/r_pagePage.h"
#include "page/design/r_templatePanel.h"
#include "page/design/r_templateView.h"
#include "page/model/r_furniture.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "ui/controls/r_edit2_scroll.h"

using namespace korvane;

namespace {

// A canvas of 800 x 600 pixels over an A4 landscape page with one box.
struct CanvasFixture {
  Tfurniture page;
  std::unique_ptr<TtemplateView> tv;
  Tpageitem* box = nullptr;
  CanvasFixture(double l, double t, double w, double h) {
    createOs();
    Application().Initialize();
    page.root->fwidth = 297;
    page.root->fheight = 210;
    page.root->add(t_blank);
    box = page.root->getItem(0);
    box->leftmm = l;
    box->topmm = t;
    box->fwidth = w;
    box->fheight = h;
    tv = std::make_unique<TtemplateView>(nullptr);
    tv->setFurniture(&page, false);
    tv->SetBounds(0, 0, 800, 600);
    tv->supressredraw = false;
    tv->doResize();
  }
  // The pixel of a page point (mm from the paper's top-left corner).
  void px(double x, double y, int32_t& sx, int32_t& sy) const {
    tv->view->screenXY(x / 1000, (page.root->fheight - y) / 1000, sx, sy);
  }
  void hover(int32_t x, int32_t y) { tv->doMouseMove(0, x, y); }
  // Press at (x, y), move to (x2, y2) in two steps, release there.
  void drag(int32_t x, int32_t y, int32_t x2, int32_t y2, TShiftState shift = 0) {
    hover(x, y);
    tv->doMouseDown(TMouseButton::mbLeft, shift, x, y);
    tv->doMouseMove(shift | ssLeft, (x + x2) / 2, (y + y2) / 2);
    tv->doMouseMove(shift | ssLeft, x2, y2);
    tv->doMouseUp(TMouseButton::mbLeft, shift, x2, y2);
  }
  double mmPerPixel() const { return tv->view->mp() * 1000; }
};

} // namespace

TEST(TemplateView, ThePageFitsWithFivePerCentToSpare) {
  CanvasFixture c(20, 20, 100, 50);
  const double mp = c.tv->view->mp();
  EXPECT_NEAR(mp, std::max(0.297 / 799, 0.210 / 599) * 1.05, 1e-12);
  EXPECT_NEAR(c.page.magnify, 1 / c.tv->view->scale(), 1e-12);
  EXPECT_GT(c.tv->pageDraws, 0);
}

TEST(TemplateView, ResizesMovesAndClicksAsATable) {
  struct Case {
    const char* id;
    double aspect;                   // of the box, 0: none
    double grip[2];                  // page point pressed, mm
    double by[2];                    // the drag, mm
    double snap;                     // grid, mm
    double left, top, width, height; // after the release, mm; NaN: as computed below
  };
  const double keep = std::nan("");
  const Case cases[] = {
      // The right edge dragged 150 mm left, past the left edge: 0.1 mm wide.
      {"right-past-left", 0, {120, 45}, {-150, 0}, 0, 20, 20, 0.1, 50},
      // The bottom edge dragged up past the top: 0.1 mm high.
      {"bottom-past-top", 0, {70, 70}, {0, -80}, 0, 20, 20, 100, 0.1},
      // A corner drag of a box with an aspect: the width drives, the height follows.
      {"corner-aspect", 2, {120, 70}, {20, 60}, 0, 20, 20, keep, keep},
      // A press and release 4 pixels away is a click: the box stays.
      {"click-4px", 0, {70, 45}, {0, 0}, 5, 20, 20, 100, 50},
      // A move snapped to a 5 mm grid.
      {"move-snapped", 0, {70, 45}, {13, 7}, 5, 35, 25, 100, 50},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    CanvasFixture c(20, 20, 100, k.aspect > 0 ? 100 / k.aspect : 50);
    c.box->aspect = k.aspect;
    c.page.snapGrid = k.snap;
    int32_t x = 0, y = 0;
    c.px(k.grip[0], k.grip[1], x, y);
    // Edges are gripped from inside the box.
    if (std::string(k.id) == "right-past-left") x -= 1;
    if (std::string(k.id) == "bottom-past-top") y -= 1;
    if (std::string(k.id) == "corner-aspect") {
      x -= 1;
      y -= 1;
    }
    int32_t dx = int32_t(std::lround(k.by[0] / c.mmPerPixel()));
    int32_t dy = int32_t(std::lround(k.by[1] / c.mmPerPixel()));
    if (std::string(k.id) == "click-4px") dx = dy = 4;
    const double heightBefore = c.box->fheight;
    c.drag(x, y, x + dx, y + dy);
    if (!std::isnan(k.left)) {
      EXPECT_NEAR(c.box->leftmm, k.left, 1e-9);
    }
    if (!std::isnan(k.top)) {
      EXPECT_NEAR(c.box->topmm, k.top, 1e-9);
    }
    if (!std::isnan(k.width)) {
      EXPECT_NEAR(c.box->fwidth, k.width, 1e-9);
    } else {
      EXPECT_NEAR(c.box->fwidth, 100 + dx * c.mmPerPixel(), 1e-9);
    }
    if (!std::isnan(k.height)) {
      EXPECT_NEAR(c.box->fheight, k.height, 1e-9);
    } else {
      EXPECT_NEAR(c.box->fheight, c.box->fwidth / k.aspect, 1e-9);
      EXPECT_NE(c.box->fheight, heightBefore + dy * c.mmPerPixel());
    }
  }
}

TEST(TemplateView, AClickSelectsAndTheArrowKeysNudge) {
  CanvasFixture c(20, 20, 100, 50);
  int32_t x = 0, y = 0;
  c.px(70, 45, x, y);
  int selects = 0;
  c.tv->onSelect = [&](Tpageitem*) { ++selects; };
  c.drag(x, y, x, y);
  EXPECT_EQ(c.page.selected(), c.box);
  EXPECT_EQ(selects, 1);
  // 1 mm at actual size or smaller; keys other than the arrows do nothing.
  c.tv->doKeyUp(39, 0);
  c.tv->doKeyUp(40, 0);
  c.tv->doKeyUp(65, 0);
  EXPECT_DOUBLE_EQ(c.box->leftmm, 21);
  EXPECT_DOUBLE_EQ(c.box->topmm, 21);
  // Zoomed in beyond actual size: 0.25 mm, never snapped.
  c.page.snapGrid = 5;
  c.page.magnify = 2;
  c.tv->doKeyUp(37, 0);
  c.tv->doKeyUp(38, 0);
  EXPECT_DOUBLE_EQ(c.box->leftmm, 20.75);
  EXPECT_DOUBLE_EQ(c.box->topmm, 20.75);
}

TEST(TemplateView, NeatScalesLieWithinAFifthAndFiveTimes) {
  struct Case {
    double scale;
    int32_t first, last;
    size_t count;
  };
  const Case cases[] = {{25000, 5000, 125000, 22}, {1, 1, 5, 9}, {10000, 2000, 50000, 20}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.scale);
    createOs();
    const auto items = neatPageScales(k.scale);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().first, k.first);
    EXPECT_EQ(items.back().first, k.last);
    EXPECT_EQ(items.size(), k.count);
    for (const auto& [id, caption] : items) {
      EXPECT_GE(id, k.scale / 5);
      EXPECT_LE(id, k.scale * 5);
      EXPECT_FALSE(caption.empty());
    }
  }
}

TEST(TemplateView, PageTokens) {
  CanvasFixture c(20, 20, 100, 50);
  // No map box: "[scale]"; "<<" gives "<"; a lone ">" stays; an open token is dropped.
  EXPECT_EQ(c.tv->doDetoken("at <scale>"), "at [scale]");
  EXPECT_EQ(c.tv->doDetoken("a << b"), "a < b");
  EXPECT_EQ(c.tv->doDetoken("a > b"), "a > b");
  EXPECT_EQ(c.tv->doDetoken("x <scale"), "x ");
}

TEST(TemplatePage, APageThatFitsDisablesItsBarAndIsCentred) {
  createOs();
  Application().Initialize();
  Tfurniture page;
  page.root->fwidth = 297;
  page.root->fheight = 210;
  TtemplatePage tp(nullptr);
  tp.tv->setFurniture(&page, false);
  tp.SetBounds(0, 0, 900, 700);
  tp.doResize();
  EXPECT_FALSE(tp.hscroll->enabled());
  EXPECT_FALSE(tp.vscroll->enabled());
  EXPECT_DOUBLE_EQ(tp.tv->view->centrex, 0.297 / 2);
  // Zoomed in on a small box, both bars scroll the page.
  TtemplatePanel panel(nullptr, false);
  panel.setTp(&tp);
  page.root->add(t_blank);
  Tpageitem* b = page.root->getItem(0);
  b->leftmm = b->topmm = 10;
  b->fwidth = b->fheight = 20;
  panel.zoomto(b);
  EXPECT_TRUE(tp.hscroll->enabled());
  EXPECT_TRUE(tp.vscroll->enabled());
  EXPECT_GT(page.magnify, 1);
  EXPECT_GT(panel.zoomPercent, 100);
}

TEST(PagePage, ReenteringWithin100msRedrawsOnceMoreWithoutRebinding) {
  createOs();
  Application().Initialize();
  Tfurniture page;
  Tform form;
  form.SetBounds(0, 0, 1000, 700);
  auto* pp = new TpagePage(&form, nullptr, &page, nullptr, nullptr);
  pp->SetBounds(0, 0, 1000, 700);
  pp->reenter(0, 0, 10000);
  pp->reenter(0, 0, 10000);
  Tapplication& app = Application();
  const uint32_t until = app.TickCount() + 30000;
  while (pp->delayedSteps < 2 && app.TickCount() < until) app.HandleMessage();
  EXPECT_EQ(pp->delayedSteps, 2);
  EXPECT_EQ(pp->reenters, 2);
  EXPECT_FALSE(pp->changed);
  // The arrow keys reach the canvas; the selected paper itself never moves.
  pp->doKeyUp(39, 0);
  EXPECT_EQ(page.root->leftmm, 0);
}
