// Ttabs and Ttab: the painted row (tab fills, the selected and disabled
// looks, the hover tint), the tab list and selection state (first add,
// hidden tabs, scroll arrows, bounds, right clicks, a click waiting behind
// the one on a tab, a failing onNeedPage, neighbours after deletion), a tab
// or the strip going away while a selection pumps messages, sub-strip
// colours and the page-width rule.
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_tabs.h"

using namespace korvane;

namespace {

class Tabs : public kvui::UiTest {
protected:
  void SetUp() override {
    kvui::UiTest::SetUp();
    form = std::make_unique<Tform>();
    showForm(*form, 600, 300);
  }
  void TearDown() override {
    form.reset();
    kvui::UiTest::TearDown();
  }
  // A strip at (0, 0) of the form, w wide (one pixel more) and h high.
  Ttabs* strip(int32_t w = 400, int32_t h = 200) {
    auto* s = new Ttabs(form.get());
    s->SetBounds(0, 0, w, h);
    return s;
  }
  // A page for a tab; a child of the form until a tab takes it.
  Tcontrol* page() { return new TZQcontrol(form.get()); }
  void paint() {
    kvui::pump();
    form->Repaint();
    kvui::pump();
  }
  uint32_t at(int x, int y) { return kvui::rgbAt(*form, x, y); }
  std::unique_ptr<Tform> form;
};

// Within one step per channel (blends round either way).
bool near(uint32_t a, uint32_t b) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 1) return false;
  return true;
}

// True when some pixel of the box has exactly the colour.
bool anyPixel(const Tform& f, const TRect& r, uint32_t rgb) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (kvui::rgbAt(f, x, y) == rgb) return true;
  return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Painted

TEST_F(Tabs, paintedFillsOutlinesAndHover) {
  Ttabs* s = strip();
  Ttab* a = s->add("Alpha", 1);
  Ttab* b = s->add("Beta", 2);
  Ttab* plus = s->add("", 3);
  paint();
  const TRect ab = a->tabbox, bb = b->tabbox, pb = plus->tabbox;
  ASSERT_GT(bb.left, ab.right);
  ASSERT_GT(pb.left, bb.right);

  // Unnamed tabs are square (row height - 4) and show a plus in black.
  EXPECT_EQ(pb.width(), s->gettabheight() - 4);
  EXPECT_EQ(at(pb.left + 2, pb.top + 2), 0xF5FAFFu) << "unnamed tab";
  EXPECT_EQ(at((pb.left + pb.right) / 2, (pb.top + pb.bottom) / 2), 0x000000u) << "plus";
  EXPECT_EQ(at(bb.left + 3, bb.top + 3), 0xF0F5FAu) << "unselected named tab";
  EXPECT_EQ(at(bb.left, (bb.top + bb.bottom) / 2), 0x808080u) << "grey outline";
  // The selected tab: #3C5080 with white text and a blue outline.
  EXPECT_EQ(at(ab.left + 4, ab.top + 4), 0x3C5080u);
  EXPECT_EQ(at(ab.left + 1, (ab.top + ab.bottom) / 2), 0x0000FFu) << "blue outline";
  EXPECT_TRUE(anyPixel(*form, ab, 0xFFFFFF)) << "white name";
  // The base line takes silver after a selection.
  EXPECT_EQ(at(ab.right + 2 + 150, s->gettabheight() - 1), 0xC0C0C0u);

  // The hovered tab is tinted 3 % red; leaving the strip takes it away.
  kvui::move(*form, bb.left + 3, bb.top + 3);
  paint();
  EXPECT_EQ(s->hitTab(), b);
  const uint32_t hovered = at(bb.left + 3, bb.top + 3);
  EXPECT_NE(hovered, 0xF0F5FAu);
  EXPECT_TRUE(near(hovered, 0xF0EEF2)) << std::hex << hovered;
  kvui::move(*form, 300, 250);
  paint();
  EXPECT_EQ(s->hitTab(), nullptr);
  EXPECT_EQ(at(bb.left + 3, bb.top + 3), 0xF0F5FAu);

  // A disabled strip draws its selected tab silver on #DCDCDC and cannot be hovered.
  s->setEnabled(false);
  paint();
  EXPECT_EQ(at(ab.left + 4, ab.top + 4), 0xDCDCDCu);
  EXPECT_EQ(at(ab.left + 1, (ab.top + ab.bottom) / 2), 0xC0C0C0u);
  EXPECT_TRUE(anyPixel(*form, ab, 0xB4B4B4)) << "embossed name";
  kvui::move(*form, bb.left + 3, bb.top + 3);
  paint();
  EXPECT_EQ(s->hitTab(), nullptr);
}

// ---------------------------------------------------------------------------
// State

TEST_F(Tabs, firstAddSelectsAndIdsFollowTheSelection) {
  Ttabs* s = strip();
  EXPECT_EQ(s->getid(), -1) << "no tabs";
  int tabs = 0, shown = 0;
  s->onTab = [&](void* t) {
    ++tabs;
    EXPECT_EQ(t, s->selectedTab());
  };
  s->onPageShown = [&](void*) { ++shown; };
  Ttab* a = s->add("One", 11);
  EXPECT_EQ(s->selectedTab(), a);
  EXPECT_TRUE(a->selected);
  EXPECT_EQ(s->getid(), 11);
  EXPECT_EQ(tabs, 1);
  EXPECT_EQ(shown, 1);
  Ttab* b = s->add("Two", 22);
  EXPECT_EQ(s->selectedTab(), a) << "later adds leave the selection";
  EXPECT_EQ(tabs, 1);
  // Selecting the selected tab again runs the events again.
  s->setSel(a);
  EXPECT_EQ(tabs, 2);
  s->setid(22);
  EXPECT_EQ(s->selectedTab(), b);
  EXPECT_EQ(s->previouslySelected(), a);
  s->setid(99);
  EXPECT_EQ(s->selectedTab(), b) << "an unknown id selects nothing";
  EXPECT_EQ(s->IndexOfID(22), 1);
  EXPECT_EQ(s->IndexOfID(5), -1);

  // While redraws are held back, the first add only records the selection.
  Ttabs* q = strip();
  int qtabs = 0;
  q->onTab = [&](void*) { ++qtabs; };
  q->setSupress(true);
  Ttab* first = q->add("x", 1);
  EXPECT_EQ(q->selectedTab(), first);
  EXPECT_EQ(qtabs, 0);
  q->setSupress(false);
  EXPECT_EQ(qtabs, 1);
}

TEST_F(Tabs, pagesShowOnlyForTheSelectedTab) {
  Ttabs* s = strip();
  Ttab* a = s->add("One", 1);
  Ttab* b = s->add("Two", 2);
  Tcontrol* pa = page();
  Tcontrol* pb = page();
  a->setPage(pa);
  b->setPage(pb);
  EXPECT_EQ(pa->Parent(), s);
  EXPECT_TRUE(pa->Visible());
  EXPECT_FALSE(pb->Visible());
  const int32_t rh = s->gettabheight();
  EXPECT_EQ(pa->BoundsRect(), (TRect{1, rh, s->Width() - 1, s->Height()}));
  int left = 0;
  a->onLeave = [&](void* t) {
    ++left;
    EXPECT_EQ(t, a);
  };
  s->setSel(b);
  EXPECT_EQ(left, 1);
  EXPECT_FALSE(pa->Visible());
  EXPECT_TRUE(pb->Visible());
  EXPECT_EQ(s->IndexOfPage(pb), 1);
  // Deleting a tab takes its page off the strip; the page lives on.
  s->delete_(1);
  EXPECT_EQ(pb->Parent(), nullptr);
  EXPECT_EQ(s->selectedTab(), a) << "the tab before the deleted one";
  EXPECT_TRUE(pa->Visible());
  delete pb;
  // A page freed elsewhere is no longer the tab's page.
  delete pa;
  EXPECT_EQ(a->page(), nullptr);
  s->setSel(a);
  EXPECT_EQ(s->selectedTab(), a);
}

TEST_F(Tabs, deletingAndCuttingMoveTheSelection) {
  struct Case {
    const char* id;
    int sel;     // selected before
    int removed; // index deleted
    int after;   // index selected after (-1 none)
  } cases[] = {
      {"del-1.1 middle selected", 1, 1, 0},
      {"del-1.2 first selected", 0, 0, 0},
      {"del-1.3 other tab", 2, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Ttabs* s = strip();
    for (const char* n : {"a", "b", "c"}) s->add(n);
    s->setSel(s->gettab(c.sel));
    Ttab* keep = s->gettab(c.after + (c.removed <= c.after && c.sel != c.removed ? 1 : 0));
    s->delete_(c.removed);
    EXPECT_EQ(s->getcount(), 2);
    EXPECT_EQ(s->gettab(1)->index, 1);
    if (c.sel == c.removed)
      EXPECT_EQ(s->selectedTab(), s->gettab(c.after));
    else
      EXPECT_EQ(s->selectedTab(), keep);
    delete s;
  }
  Ttabs* s = strip();
  s->add("only");
  s->delete_(0);
  EXPECT_EQ(s->selectedTab(), nullptr);
  EXPECT_EQ(s->getid(), -1);

  // Cut and paste move a tab with its page to another strip.
  Ttabs* t = strip();
  s->add("x", 7);
  Ttab* y = s->add("y", 8);
  Tcontrol* p = page();
  y->setPage(p);
  Ttab* cutTab = s->cut(1);
  ASSERT_EQ(cutTab, y);
  EXPECT_EQ(y->tabs(), nullptr);
  EXPECT_EQ(p->Parent(), nullptr);
  t->paste("y", y);
  EXPECT_EQ(y->tabs(), t);
  EXPECT_EQ(p->Parent(), t);
  EXPECT_TRUE(y->selected);
  EXPECT_EQ(t->getname(0), "y");
  s->clear();
  EXPECT_EQ(s->getcount(), 0);
  EXPECT_EQ(s->selectedTab(), nullptr);
}

TEST_F(Tabs, hiddenTabsTakeNoRoomAndArrowsShowWhenTheRowOverflows) {
  Ttabs* s = strip(500);
  Ttab* a = s->add("First");
  Ttab* b = s->add("Second");
  Ttab* c = s->add("Third");
  const int32_t bLeft = b->tabbox.left;
  b->enabled = false;
  s->redrawtabs();
  EXPECT_EQ(c->tabbox.left, bLeft);
  EXPECT_EQ(s->getVcount(), 2);
  EXPECT_EQ(s->showing, 2);
  // A hidden selected tab gives way to the first shown one.
  s->setSel(c);
  c->enabled = false;
  s->redrawtabs();
  EXPECT_EQ(s->selectedTab(), a);
  c->enabled = true;
  b->enabled = true;
  s->redraw();

  EXPECT_EQ(s->Width(), 501) << "one pixel more than asked";
  EXPECT_FALSE(s->leftBut->Visible());
  EXPECT_LT(s->extent(), s->Width());
  while (s->extent() <= s->Width()) s->add("Another tab");
  EXPECT_TRUE(s->leftBut->Visible());
  EXPECT_TRUE(s->rightBut->Visible());
  EXPECT_FALSE(s->leftBut->enabled()) << "not scrolled";
  EXPECT_TRUE(s->rightBut->enabled());
  // Selecting the last tab scrolls it into view.
  s->setSel(s->gettab(s->getcount() - 1));
  EXPECT_GT(s->firstTab, 0);
  EXPECT_LE(s->gettab(s->getcount() - 1)->tabbox.right, s->leftBut->Left());
  EXPECT_TRUE(s->leftBut->enabled());
  EXPECT_FALSE(s->rightBut->enabled()) << "the last tab ends left of the arrows";
  const int32_t scrolled = s->firstTab;
  s->doLeft();
  EXPECT_EQ(s->firstTab, scrolled - 1);
  // Scrolling right steps over hidden tabs.
  s->gettab(scrolled)->enabled = false;
  s->doRight();
  EXPECT_EQ(s->firstTab, scrolled + 1);
  s->gettab(scrolled)->enabled = true;
  s->redrawtabs();
  // A wider strip holds the row again: the arrows go.
  s->SetBounds(0, 0, s->extent() + 10, 200);
  EXPECT_EQ(s->firstTab, 0);
  EXPECT_FALSE(s->leftBut->Visible());
}

TEST_F(Tabs, clicksSelectButNotTheRightButton) {
  Ttabs* s = strip();
  s->add("Alpha");
  Ttab* b = s->add("Beta");
  paint();
  const int x = b->tabbox.left + 5, y = b->tabbox.top + 5;
  kvui::move(*form, x, y);
  kvui::click(*form, x, y, SDL_BUTTON_RIGHT);
  kvui::pump();
  EXPECT_NE(s->selectedTab(), b);
  kvui::click(*form, x, y);
  kvui::pump();
  EXPECT_EQ(s->selectedTab(), b);
  // Greyed tabs cannot be clicked.
  Ttab* c = s->add("Gamma");
  c->grayed = true;
  s->redrawtabs();
  kvui::pump();
  kvui::move(*form, c->tabbox.left + 5, c->tabbox.top + 5);
  kvui::click(*form, c->tabbox.left + 5, c->tabbox.top + 5);
  kvui::pump();
  EXPECT_EQ(s->selectedTab(), b);
}

// A click that waits in the queue behind the click on a tab, as when the
// program was busy, reaches the check box on the tab's page: the page is
// shown before the waiting messages are handled. Choosing the shown tab
// again keeps its page for the next click too.
TEST_F(Tabs, aClickWaitingBehindTheTabsReachesItsPage) {
  Ttabs* s = strip();
  Ttab* a = s->add("Alpha");
  Ttab* b = s->add("Beta");
  a->setPage(page());
  Tcontrol* pb = page();
  b->setPage(pb);
  auto* box = new TcheckBox(pb);
  box->setcaption("Show");
  box->SetBounds(10, 10, 120, 18);
  paint();
  const int tx = b->tabbox.left + 5, ty = b->tabbox.top + 5;
  const int bx = pb->Left() + 15, by = pb->Top() + 15;
  kvui::click(*form, tx, ty);
  kvui::click(*form, bx, by);
  kvui::pump();
  EXPECT_EQ(s->selectedTab(), b);
  EXPECT_TRUE(box->checked()) << "the click behind the tab's";
  box->setchecked(true);
  kvui::click(*form, tx, ty);
  kvui::click(*form, bx, by);
  kvui::pump();
  EXPECT_EQ(s->selectedTab(), b);
  EXPECT_FALSE(box->checked()) << "the click behind the shown tab's";
}

TEST_F(Tabs, failingOnNeedPageKeepsThePreviousTabAndPage) {
  Ttabs* s = strip();
  Ttab* a = s->add("Alpha");
  Tcontrol* pa = page();
  a->setPage(pa);
  Ttab* b = s->add("Beta");
  int tabs = 0;
  s->onTab = [&](void*) { ++tabs; };
  b->onNeedPage = [](void*) { throw std::runtime_error("no page"); };
  s->setSel(b);
  EXPECT_EQ(s->selectedTab(), a);
  EXPECT_TRUE(a->selected);
  EXPECT_FALSE(b->selected);
  EXPECT_TRUE(pa->Visible());
  EXPECT_EQ(tabs, 0);
  // A page made on first use is attached and shown.
  Tcontrol* made = nullptr;
  b->onNeedPage = [&](void* t) {
    made = page();
    static_cast<Ttab*>(t)->setPage(made);
  };
  s->setSel(b);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(s->selectedTab(), b);
  EXPECT_TRUE(made->Visible());
  EXPECT_FALSE(pa->Visible());
  EXPECT_EQ(tabs, 1);
}

// An event run by the message pump inside setSel frees the tab being
// selected, clears the strip or frees it: the selection ends there.
TEST_F(Tabs, selectionEndsWhenItsTabOrStripGoesAway) {
  enum What { freeTab, clearStrip, freeStrip };
  struct Case {
    const char* id;
    What what;
  } cases[] = {{"gone-1 tab freed", freeTab},
               {"gone-2 strip cleared", clearStrip},
               {"gone-3 strip freed", freeStrip}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Ttabs* s = strip();
    s->add("Alpha");
    Ttab* b = s->add("Beta");
    int after = 0;
    // Only events for Beta count: the neighbour selected in its place reports too.
    s->onTab = [&](void* t) { after += t == b; };
    s->onPageShown = [&](void* t) { after += t == b; };
    b->onResize = [&](void*) { ++after; };
    Application().Queue([&, s] {
      if (c.what == freeTab)
        s->delete_(1);
      else if (c.what == clearStrip)
        s->clear();
      else
        delete s;
    });
    s->setSel(b);
    EXPECT_EQ(after, 0);
    if (c.what != freeStrip) {
      EXPECT_EQ(s->indexOf(b), -1);
      EXPECT_TRUE(s->selectedTab() == nullptr || s->selectedTab() == s->gettab(0));
      delete s;
    }
  }
}

// ---------------------------------------------------------------------------
// Sub-strips and page-width limits

TEST_F(Tabs, subStripColoursByDepth) {
  Ttabs* s = strip();
  Ttab* a = s->add("Top");
  a->setwithsub(true);
  Ttabs* sub1 = a->subTabs();
  ASSERT_NE(sub1, nullptr);
  EXPECT_EQ(sub1->centreTab(), a);
  EXPECT_EQ(sub1->Parent(), s);
  EXPECT_EQ(sub1->Top(), s->gettabheight());
  EXPECT_TRUE(sub1->Visible()) << "the tab is selected";
  Ttab* a2 = sub1->add("Two");
  a2->setwithsub(true);
  Ttabs* sub2 = a2->subTabs();
  Ttab* a3 = sub2->add("Three");
  a3->setwithsub(true);
  Ttabs* sub3 = a3->subTabs();
  struct Case {
    const char* id;
    Ttabs* strip;
    int32_t back; // 0x00BBGGRR
  } cases[] = {{"sub-1 depth 1", sub1, 0xFFFFFF},
               {"sub-2 depth 2 #FCFCFE", sub2, 0xFEFCFC},
               {"sub-3 depth 3 #FAFAFC", sub3, 0xFCFAFA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.strip->backcolour, c.back);
    EXPECT_EQ(c.strip->backcolour2, osBlend().FadeColour(c.back, 0x400000, 2));
    c.strip->add("x");
    c.strip->redraw();
    ASSERT_NE(c.strip->canvas(), nullptr);
    EXPECT_EQ(uint32_t(c.strip->canvas()->Pixel(c.strip->Width() - 3, 1)), uint32_t(c.back))
        << "row background";
  }
  EXPECT_TRUE(a3->isCurrent());
  // A sub-strip without its own onTab reports to its host's.
  void* reported = nullptr;
  s->onTab = [&](void* t) { reported = t; };
  Ttab* other = sub1->add("Other");
  sub1->setSel(other);
  EXPECT_EQ(reported, other);
  EXPECT_FALSE(a3->isCurrent());
  // Switching off frees the sub-strip.
  a->setwithsub(false);
  EXPECT_EQ(a->subTabs(), nullptr);
}

TEST_F(Tabs, pageWidthLimits) {
  Ttabs* s = strip(400, 200);
  const int32_t W = s->Width(), rh = s->gettabheight();
  Ttab* a = s->add("Alpha");
  Ttab* b = s->add("Beta");
  Ttab* c = s->add("Gamma");
  Tcontrol* pa = page();
  Tcontrol* pb = page();
  Tcontrol* pc = page();
  a->setPage(pa);
  b->setPage(pb);
  c->setPage(pc);

  // A limit wider than the strip is ignored.
  s->maxWidth = 1000;
  s->redraw();
  EXPECT_EQ(pa->Width(), W - 2);
  EXPECT_EQ(pa->Left(), 1);

  // A narrower one centres the page under its tab, within the strip.
  s->maxWidth = 300;
  a->leftIndent = 5;
  c->leftIndent = W - 10;
  s->redraw();
  EXPECT_EQ(pa->Width(), 300);
  EXPECT_EQ(pa->Left(), 5) << "no further left than the tab's leftIndent";
  EXPECT_EQ(pa->Height(), s->Height() - rh - 1);
  EXPECT_EQ(pc->Left() + pc->Width(), W) << "no further right than the strip";
  EXPECT_EQ(pb->Left(), (b->tabbox.left + b->tabbox.right) / 2 - 150 < 0
                            ? 0
                            : std::min((b->tabbox.left + b->tabbox.right) / 2 - 150, W - 300));
  // A tab's own maxwidth wins; -1 forces the full width.
  b->maxwidth = 120;
  c->maxwidth = -1;
  c->leftIndent = 0;
  s->redraw();
  EXPECT_EQ(pb->Width(), 120);
  EXPECT_EQ(pc->Width(), W - 2);
  // A page's smaller tag sets its height.
  pa->Tag = 50;
  s->redraw();
  EXPECT_EQ(pa->Height(), 50);
  pa->Tag = 5000;
  s->redraw();
  EXPECT_EQ(pa->Height(), s->Height() - rh - 1);

  // The margins beside the selected narrowed page are hatched.
  b->leftIndent = 100;
  s->setSel(b);
  paint();
  ASSERT_TRUE(pb->Visible());
  ASSERT_EQ(s->selectedTab(), b);
  EXPECT_GT(s->leftRect.width(), 0) << pb->Left();
  EXPECT_GT(s->rightRect.width(), 0);
  EXPECT_EQ(s->leftRect.right, pb->Left());
  bool hatch = false, back = false;
  for (int x = 2; x < s->leftRect.right - 2; ++x) {
    const uint32_t px = at(x, rh + 20);
    hatch |= px == 0xEBF5FF;
    back |= px == 0xF8FCFF;
  }
  EXPECT_TRUE(hatch && back);
  EXPECT_EQ(at(pb->Left() - 1, rh + 20), 0xC0C0C0u) << "silver edge";
}

// A tab with onMenu gets a drop-down button on its icon room; help domains
// join the strip whose page holds a strip.
TEST_F(Tabs, menuButtonAndHelpDomain) {
  Ttabs* s = strip();
  s->add("Plain");
  Ttab* m = s->add("Menu");
  int menus = 0;
  m->onMenu = [&](void* t) {
    EXPECT_EQ(t, m);
    ++menus;
  };
  const int32_t before = m->tabbox.width();
  s->redrawtabs();
  ASSERT_NE(m->menuBut, nullptr);
  EXPECT_EQ(m->tabbox.width(), before + osScreen().gp(11) + osScreen().gp(4)) << "icon room";
  EXPECT_EQ(m->menuBut->Left(), m->iconRect.left);
  EXPECT_TRUE(m->menuBut->Visible());
  const int32_t made = menus;
  m->menuBut->onClick(m->menuBut);
  EXPECT_EQ(menus, made + 1);

  s->fdomain = "styles";
  Tcontrol* p = page();
  m->setPage(p);
  auto* inner = new Ttabs(p);
  inner->fdomain = "line";
  EXPECT_EQ(inner->getDomain(), "styles.line");
  inner->fdomain.clear();
  EXPECT_EQ(inner->getDomain(), "");

  // A larger font makes a taller row; the rescale message lays it out.
  const int32_t rh = s->gettabheight();
  s->setfontsize(s->fontsize() * 2);
  EXPECT_GT(s->gettabheight(), rh);
  s->Perform(wm_rescale, 0, 0);
  ASSERT_NE(s->canvas(), nullptr);
  EXPECT_EQ(s->bm->Height(), s->gettabheight());
  EXPECT_EQ(p->Top(), s->gettabheight());
}
