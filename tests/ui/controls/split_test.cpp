// TVsplit (paint, drag, disabled), TZQscrollBar (setRange, events) and
// TdeadPanel (white field).
#include <memory>

#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

class Split : public kvui::UiTest {
protected:
  void SetUp() override {
    kvui::UiTest::SetUp();
    form = std::make_unique<Tform>();
    showForm(*form, 300, 200);
  }
  void TearDown() override {
    form.reset();
    kvui::UiTest::TearDown();
  }
  std::unique_ptr<Tform> form;
};

} // namespace

TEST_F(Split, dividerPaintsItsGreyAndShadows) {
  const struct {
    const char* id;
    int width;
    uint32_t x0; // colour of column 0
  } cases[] = {
      {"split-1 four wide, no highlight", 4, 0xDCDCDC},
      {"split-2 eight wide", 8, 0xF4F4F4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto* s = new TVsplit(form.get());
    s->colour = 0x0000FF;
    s->SetBounds(50, 10, c.width, 100);
    kvui::pump();
    EXPECT_EQ(kvui::rgbAt(*form, 50, 50), c.x0);
    EXPECT_EQ(kvui::rgbAt(*form, 50 + c.width - 3, 50), 0xD1D1D1u);
    EXPECT_EQ(kvui::rgbAt(*form, 50 + c.width - 2, 50), 0xBBBBBBu);
    EXPECT_EQ(kvui::rgbAt(*form, 50 + c.width - 1, 50), 0xA5A5A5u);
    EXPECT_EQ(kvui::rgbAt(*form, 50, 109), 0xA5A5A5u);
    if (c.width > 4) {
      EXPECT_EQ(kvui::rgbAt(*form, 51, 50), 0xDCDCDCu);
    }
    EXPECT_EQ(s->colour, 0xDCDCDC);
    delete s;
  }
}

TEST_F(Split, dividerDragsOnlyWhenEnabled) {
  auto* s = new TVsplit(form.get());
  s->SetBounds(100, 0, 6, 200);
  int drags = 0, done = 0;
  s->onDrag = [&](void*) { ++drags; };
  s->onDragged = [&](void*) { ++done; };
  kvui::button(*form, 102, 50, true);
  kvui::move(*form, 130, 50);
  kvui::pump();
  EXPECT_TRUE(s->dragging());
  EXPECT_EQ(s->dx(), 28);
  kvui::button(*form, 130, 50, false);
  kvui::pump();
  EXPECT_FALSE(s->dragging());
  EXPECT_EQ(done, 1);
  EXPECT_GE(drags, 3);

  s->SetEnabled(false);
  EXPECT_EQ(s->Cursor(), crHSplit);
  kvui::button(*form, 102, 50, true);
  kvui::pump();
  EXPECT_FALSE(s->dragging());
  kvui::button(*form, 102, 50, false);
  kvui::pump();
  EXPECT_EQ(done, 1);
  delete s;
}

TEST_F(Split, scrollRangeDisablesOrClampsThePosition) {
  const struct {
    const char* id;
    int pos0, min, max, page;
    bool enabled;
    int pos;
  } cases[] = {
      {"range-1 page fills the range", 30, 0, 100, 100, false, 0},
      {"range-2 empty range", 30, 5, 5, 1, false, 5},
      {"range-3 beyond max - page", 45, 0, 50, 10, true, 40},
      {"range-4 inside", 20, 0, 50, 10, true, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto* b = new TZQscrollBar(form.get());
    b->SetBounds(0, 0, 16, 150);
    b->setRange(0, 200, 10);
    b->SetPosition(c.pos0);
    b->setRange(c.min, c.max, c.page);
    EXPECT_EQ(b->Enabled(), c.enabled);
    EXPECT_EQ(b->Position(), c.pos);
    delete b;
  }
}

TEST_F(Split, scrollEventsSeparateTheThumbDrag) {
  auto* b = new TZQscrollBar(form.get());
  b->SetBounds(0, 0, 16, 150);
  int scrolls = 0, tracks = 0;
  b->onScroll = [&](void*) { ++scrolls; };
  b->onTrack = [&](void*) { ++tracks; };
  b->Scroll(scLineDown);
  EXPECT_FALSE(b->tracking());
  b->Scroll(scTrack);
  EXPECT_TRUE(b->tracking());
  b->Scroll(scEndScroll);
  EXPECT_FALSE(b->tracking());
  EXPECT_EQ(scrolls, 1);
  EXPECT_EQ(tracks, 1);
  b->SetPosition(30);
  EXPECT_EQ(scrolls, 1) << "code-set values raise nothing";
  b->setHoriz(true);
  EXPECT_EQ(b->Kind(), TScrollBarKind::sbHorizontal);
  delete b;
}

TEST_F(Split, deadPanelIsWhiteAndPassesClicks) {
  auto* p = new TdeadPanel(form.get());
  p->SetBounds(10, 150, 100, 20);
  p->text = "Roads";
  int clicks = 0;
  p->onClick = [&](Tcontrol&) { ++clicks; };
  kvui::pump();
  EXPECT_EQ(kvui::rgbAt(*form, 105, 152), 0xFFFFFFu);
  kvui::click(*form, 50, 160);
  kvui::pump();
  EXPECT_EQ(clicks, 1);
  delete p;
}
