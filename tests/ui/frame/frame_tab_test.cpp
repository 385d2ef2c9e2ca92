// The tabbed main-window base: tab row layout, selection, pages, per-tab
// status texts and the divider.
#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"
#include "tests/ui/frame/frame_util.h"
#include "ui/frame/r_tabForm.h"

using namespace korvane;

namespace {

class FrameTabs : public kvframe::FrameTest {
protected:
  void open(TtabForm& f) {
    f.monitorList = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}};
    f.start();
    f.setBounds(0, 0, 1000, 400);
  }
};

} // namespace

TEST_F(FrameTabs, RowLayoutAndFirstSelection) {
  TtabForm f;
  open(f);
  std::vector<std::string> needed;
  std::vector<std::unique_ptr<Tcontrol>> pages;
  f.onNeedpage = [&](Tcontrol* s) {
    auto* t = static_cast<TformTab*>(s);
    needed.push_back(t->fname);
    pages.push_back(std::make_unique<Tcontrol>(&f));
    t->page = pages.back().get();
  };
  TformTab* t1 = f.add("Map", 1);
  TformTab* t2 = f.add("Page", 2);
  t1->SetWidth(60);
  t2->SetWidth(50);
  f.minXdivide = 290;
  f.setx(290);
  EXPECT_EQ(f.xDivide(), 290);
  f.redrawtabs();
  // The first redraw selects the first tab, which makes its page.
  EXPECT_EQ(f.selected(), t1);
  EXPECT_EQ(needed, std::vector<std::string>{"Map"});
  EXPECT_EQ(t1->Left(), 294);
  EXPECT_EQ(t2->Left(), 356);
  EXPECT_EQ(f.statusx, 408);
  EXPECT_EQ(f.fstatusRect.left, 408);
  EXPECT_EQ(t1->Top(), f.capH() - t1->Height());
  EXPECT_EQ(t1->page->BoundsRect(), f.fclient);
  EXPECT_TRUE(t1->page->Visible());

  f.selectTab(1);
  f.selectTab(0);
  f.selectTab(7);  // outside: nothing
  f.selectTab(-1); // outside: nothing
  EXPECT_EQ(f.selected(), t1);
  EXPECT_EQ(needed, (std::vector<std::string>{"Map", "Page"}));
  EXPECT_TRUE(t1->page->Visible());
  EXPECT_FALSE(t2->page->Visible());
  EXPECT_EQ(f.find(2), t2);
  EXPECT_EQ(f.find(9), nullptr);
}

TEST_F(FrameTabs, StatusTextKeptPerTab) {
  TtabForm f;
  open(f);
  f.add("Map", 1);
  f.add("Page", 2);
  std::vector<std::string> events;
  f.onLeaveTab = [&](Tcontrol* s) {
    events.push_back("leave " + static_cast<TformTab*>(s)->fname);
  };
  f.onSelect = [&](Tcontrol* s) { events.push_back("select " + static_cast<TformTab*>(s)->fname); };
  f.redrawtabs();
  f.setStatus("plan A");
  f.selectTab(1);
  EXPECT_EQ(f.status(), "");
  f.setStatus("sheet B");
  f.selectTab(0);
  EXPECT_EQ(f.status(), "plan A");
  f.selectTab(1);
  EXPECT_EQ(f.status(), "sheet B");
  EXPECT_EQ(events,
            (std::vector<std::string>{"select Map", "leave Map", "select Page", "leave Page",
                                      "select Map", "leave Map", "select Page"}));
}

TEST_F(FrameTabs, DividerBoundsAndShortTabs) {
  TtabForm f;
  open(f);
  struct {
    const char* id;
    int32_t set, want;
  } cases[] = {{"div-1 below", 150, 200}, {"div-2 inside", 321, 321}, {"div-3 above", 999, 400}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.id);
    f.setx(c.set);
    EXPECT_EQ(f.xDivide(), c.want);
  }
  EXPECT_TRUE(f.xBox.isEmpty());
  f.dividerBox = true;
  f.setx(300);
  EXPECT_EQ(f.xBox, (TRect{298, 1, 302, f.capH() - 1}));

  TformTab* n = f.add("Map", 1);
  TformTab* s = f.add("Help", 2);
  s->setshort(true);
  f.active = true;
  f.redrawtabs();
  EXPECT_EQ(s->Top() - n->Top(), osScreen().gp(2));
  // A short tab's outline is grey, a normal one's black (bottom-left inside the corners).
  EXPECT_EQ(TColorRef(s->bm->Canvas().Pixel(0, 5)), RGB(128, 128, 128));
  EXPECT_EQ(TColorRef(n->bm->Canvas().Pixel(0, 5)), clBlack);
}

TEST_F(FrameTabs, MaximiseHidesThePageUntilTheDelayedLayout) {
  TtabForm f;
  open(f);
  Tcontrol page(&f);
  f.onNeedpage = [&](Tcontrol* s) { static_cast<TformTab*>(s)->page = &page; };
  f.add("Map", 1);
  f.redrawtabs();
  ASSERT_EQ(page.BoundsRect(), f.fclient);
  f.doMouseMove(0, f.Width() - 2 * f.capH() + 2, 10);
  f.doMouseDown(TMouseButton::mbLeft, ssLeft, f.Width() - 2 * f.capH() + 2, 10);
  ASSERT_TRUE(f.maximized());
  EXPECT_EQ(page.Left(), f.fclient.right + 20); // out of sight while "resizing..." shows
  const uint32_t until = Application().TickCount() + 2000;
  while (page.BoundsRect() != f.fclient && Application().TickCount() < until)
    Application().HandleMessage();
  EXPECT_EQ(page.BoundsRect(), f.fclient);
  EXPECT_EQ(f.sizeStatus, 0);
}

TEST_F(FrameTabs, ButtonsStandLeftOfTheDividerAndReportClicks) {
  TtabForm f;
  open(f);
  f.setx(300);
  TformButton* b1 = f.addLeftButton("One", 1);
  TformButton* b2 = f.addLeftButton("", 2);
  b2->setType(5);
  Tcontrol* clicked = nullptr;
  f.onButton = [&](Tcontrol* s) { clicked = s; };
  f.redrawtabs(false);
  EXPECT_EQ(b1->BoundsRect().right, osScreen().gp(300) - osScreen().gp(4));
  EXPECT_EQ(b2->BoundsRect().right, b1->Left() - osScreen().gp(2));
  EXPECT_EQ(b2->Width(), osScreen().gp(16));
  f.doClick(b2);
  EXPECT_EQ(clicked, b2);
  EXPECT_TRUE(f.active);
  b1->setProhibit(true);
  EXPECT_FALSE(b1->Enabled());
}
