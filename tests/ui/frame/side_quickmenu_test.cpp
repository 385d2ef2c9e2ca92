// Quick menus: placement inside the main form, sub-menus on entering rows,
// the delayed choice through every level, the click guard, the monitor and
// the painted captions.
#include <chrono>

#include "foundation/r_delayed.h"
#include "tests/ui/frame/frame_util.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {

using QmClock = std::chrono::steady_clock;

class QuickMenu : public kvframe::FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 800, 600);
    Application().SetMainForm(form.get());
    opener = new TZQcontrol(form.get());
    opener->SetBounds(100, 100, 200, 18);
    root.add("alpha|beta", 1);
    root.add("", 2);
    TmenuItem3* sub = root.add("sub", 3);
    sub->add("leaf a", 10);
    TmenuItem3* deeper = sub->add("deeper", 11);
    deeper->add("leaf x", 20)->hint = "hint of x";
    root.add("plain", 4);
    TmenuItem3* other = root.add("other", 5);
    other->add("leaf o", 30);
    form->Show();
    kvframe::pump();
  }
  void TearDown() override {
    if (QuickMenuMonitor) QuickMenuMonitor->clear();
    kvframe::pump();
    Application().SetMainForm(nullptr);
    form.reset();
    QuickMenuMonitor.reset();
    FrameTest::TearDown();
  }
  TquickMenu* open() {
    qm = new TquickMenu(opener, &root, &qm);
    qm->onMenuClick = [this](Tcontrol*, TmenuItem3* item) {
      chosen.push_back(item ? item->id : -1);
      arrived = QmClock::now();
    };
    qm->show();
    kvframe::pump();
    return qm;
  }
  Tquickmenuitem* row(TquickMenu* m, const std::string& caption) {
    for (Tquickmenuitem* r : m->a)
      if (r->mi->caption == caption) return r;
    return nullptr;
  }
  void moveTo(Tcontrol* c, int x = 8, int y = 5) {
    const TRect r = c->FormRect();
    kvframe::move(*form, r.left + x, r.top + y);
    kvframe::pump();
  }
  void click(Tcontrol* c) {
    moveTo(c);
    const TRect r = c->FormRect();
    kvframe::button(*form, r.left + 8, r.top + 5, true);
    kvframe::button(*form, r.left + 8, r.top + 5, false);
    kvframe::pump();
  }
  bool waitFor(const std::function<bool()>& done, int ms = 3000) {
    const auto t0 = QmClock::now();
    while (!done()) {
      kvframe::pump();
      SDL_Delay(2);
      if (QmClock::now() - t0 > std::chrono::milliseconds(ms)) return false;
    }
    return true;
  }
  std::unique_ptr<Tform> form;
  Tcontrol* opener = nullptr;
  TmenuItem3 root;
  TquickMenu* qm = nullptr;
  std::vector<int64_t> chosen;
  QmClock::time_point arrived;
};

} // namespace

// Beside its opener, inside the main form and never above y 24.
TEST_F(QuickMenu, PlacedInsideTheForm) {
  struct Case {
    const char* id;
    TRect opener;
  };
  const Case cases[] = {
      {"place-1 beside the opener", {100, 100, 300, 118}},
      {"place-2 near the top", {100, 0, 300, 18}},
      {"place-3 near the bottom-right", {700, 590, 795, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    opener->SetBounds(c.opener.left, c.opener.top, c.opener.right - c.opener.left,
                      c.opener.bottom - c.opener.top);
    TquickMenu* m = open();
    EXPECT_GE(m->Top(), 24);
    EXPECT_GE(m->Left(), 0);
    EXPECT_LE(m->Left() + m->Width(), form->ClientWidth());
    EXPECT_LE(m->Top() + m->Height(), form->ClientHeight());
    if (c.opener.top == 100) {
      EXPECT_EQ(m->Left(), c.opener.right - 1);
      EXPECT_EQ(m->Top(), c.opener.top);
    }
    EXPECT_EQ(m->naturalHeight(), m->Height() - 2); // a 1-pixel frame above and below
    closeQuickMenu(m);
    EXPECT_EQ(qm, nullptr);
    kvframe::pump();
  }
}

// A leaf three levels deep reaches the owner after three 50 ms steps; the
// sub-menus open on entering their rows.
TEST_F(QuickMenu, ChoiceThroughThreeLevels) {
  open();
  Tquickmenuitem* sub = row(qm, "sub");
  moveTo(sub);
  ASSERT_NE(sub->qm, nullptr);
  Tquickmenuitem* deeper = row(sub->qm, "deeper");
  moveTo(deeper);
  ASSERT_NE(deeper->qm, nullptr);
  EXPECT_EQ(QuickMenuMonitor->count(), 3);
  const auto clicked = QmClock::now();
  click(row(deeper->qm, "leaf x"));
  ASSERT_TRUE(waitFor([&] { return !chosen.empty(); }));
  EXPECT_EQ(chosen, std::vector<int64_t>{20});
  EXPECT_GE(arrived - clicked, std::chrono::milliseconds(150));
  EXPECT_EQ(quickChoicesPending(), 0);
}

// Another delayed event of the program does not swallow a click; a second
// click while a choice is on its way is dropped.
TEST_F(QuickMenu, ClickGuard) {
  open();
  bool other = false;
  // e.g. an edit box's delayed change
  TDelayedEvent* pending = TDelayedEvent::create(5000, [&](TzqObject*) { other = true; });
  ASSERT_TRUE(appState().delayActive);
  Tquickmenuitem* plain = row(qm, "plain");
  click(plain);
  click(plain);
  ASSERT_TRUE(waitFor([&] { return !chosen.empty(); }));
  // Nothing is left to run a second choice.
  ASSERT_TRUE(waitFor([] { return quickChoicesPending() == 0; }));
  kvframe::pump();
  EXPECT_EQ(chosen, std::vector<int64_t>{4});
  EXPECT_FALSE(other);
  delete pending;
}

// Entering a sibling with children swaps the open sub-menu; a sibling without
// children keeps it; the monitor's clear closes every menu.
TEST_F(QuickMenu, SiblingsAndMonitor) {
  open();
  Tquickmenuitem* sub = row(qm, "sub");
  Tquickmenuitem* other = row(qm, "other");
  moveTo(sub);
  TquickMenu* first = sub->qm;
  ASSERT_NE(first, nullptr);
  moveTo(row(qm, "plain"));
  EXPECT_EQ(sub->qm, first) << "a row without children keeps it";
  moveTo(other);
  EXPECT_EQ(sub->qm, nullptr);
  ASSERT_NE(other->qm, nullptr);
  EXPECT_EQ(qm->subqm, other->qm);
  EXPECT_EQ(QuickMenuMonitor->count(), 2);

  QuickMenuMonitor->clear();
  EXPECT_EQ(QuickMenuMonitor->count(), 0);
  EXPECT_EQ(qm, nullptr);
  kvframe::pump();
}

// "alpha|beta" shows "alpha [beta]" with grey brackets and a blue inside; an
// empty caption shows "empty".
TEST_F(QuickMenu, PaintedCaptions) {
  EXPECT_EQ(Tquickmenuitem::shownText("a|b"), "a [b]");
  EXPECT_EQ(Tquickmenuitem::shownText(""), "empty");
  open();
  form->Invalidate();
  form->PaintNow();
  auto colours = [&](Tquickmenuitem* r, uint32_t rgb) {
    int n = 0;
    const TRect b = r->FormRect();
    for (int y = b.top; y < b.bottom - 1; ++y)
      for (int x = b.left; x < b.right; ++x) n += kvframe::rgbAt(*form, x, y) == rgb;
    return n;
  };
  Tquickmenuitem* ab = row(qm, "alpha|beta");
  EXPECT_GT(colours(ab, 0x0000FF), 0) << "blue inside";
  EXPECT_GT(colours(ab, 0xC0C0C0), 0) << "grey brackets";
  Tquickmenuitem* plain = row(qm, "plain");
  EXPECT_EQ(colours(plain, 0x0000FF), 0);
  // the empty caption paints exactly as a caption "empty" would
  Tquickmenuitem* empty = row(qm, "");
  auto pixels = [&](Tquickmenuitem* r) {
    std::vector<uint32_t> px;
    const TRect b = r->FormRect();
    for (int y = b.top; y < b.bottom; ++y)
      for (int x = b.left; x < b.right; ++x) px.push_back(kvframe::rgbAt(*form, x, y));
    return px;
  };
  const auto before = pixels(empty);
  empty->mi->caption = "empty";
  empty->Invalidate();
  form->PaintNow();
  EXPECT_EQ(pixels(empty), before);
}

// A quick button with a file filter shows its browse row first, once, even
// after onPopulate refilled the tree; items and a browsed file are reported.
TEST_F(QuickMenu, QuickButtonWithFilter) {
  auto* b = new TquickButton(form.get());
  b->SetBounds(100, 200, 80, 20);
  b->filter.set(size_t(1));
  b->onPopulate = [](Tcontrol* s) {
    auto* q = static_cast<TquickButton*>(s);
    q->root->add("one", 1);
    q->root->add("two", 2)->hint = "second";
  };
  std::vector<int32_t> results;
  b->onresult = [&](Tcontrol*) { results.push_back(b->resultId); };
  const TquickBrowse keep = quickBrowse;
  quickBrowse = [](TquickButton&, std::string& name) {
    name = "/maps/chosen.dra";
    return true;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    b->doTimer();
    ASSERT_NE(b->qm, nullptr);
    ASSERT_EQ(b->qm->a.size(), 3u);
    EXPECT_EQ(b->qm->a[0]->mi->id, quickBrowseId);
    EXPECT_TRUE(b->qm->a[0]->mi->bold);
    EXPECT_EQ(b->state(), butDown);
    EXPECT_EQ(b->qm->Left(), 180);
    b->doLeave(true);
    EXPECT_EQ(b->qm, nullptr);
    EXPECT_EQ(b->state(), butUp);
  }
  b->doTimer();
  b->doChoice(b->root->getMi(2));
  EXPECT_EQ(b->resultId, 2);
  EXPECT_EQ(b->resultHint, "second");
  EXPECT_EQ(b->qm, nullptr);
  b->doTimer();
  b->doChoice(b->root->getMi(0));
  EXPECT_EQ(b->resultId, 0);
  EXPECT_EQ(b->resultCaption, "/maps/chosen.dra");
  EXPECT_EQ(results, (std::vector<int32_t>{2, 0}));
  quickBrowse = keep;
}

// A press on one row released over another chooses the row released on.
TEST_F(QuickMenu, ReleaseOverAnotherRow) {
  open();
  const TRect a = row(qm, "alpha|beta")->FormRect();
  const TRect p = row(qm, "plain")->FormRect();
  kvframe::move(*form, a.left + 8, a.top + 5);
  kvframe::button(*form, a.left + 8, a.top + 5, true);
  kvframe::move(*form, p.left + 8, p.top + 5, SDL_BUTTON_LMASK);
  kvframe::button(*form, p.left + 8, p.top + 5, false);
  kvframe::pump();
  ASSERT_TRUE(waitFor([&] { return !chosen.empty(); }));
  EXPECT_EQ(chosen, std::vector<int64_t>{4});
}
