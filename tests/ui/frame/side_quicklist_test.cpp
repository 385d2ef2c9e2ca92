// The quick pick list: sizes and scroll bar, the row under the pointer after
// scrolling, check marks, and leaving onto the control it dropped from.
#include "tests/ui/frame/frame_util.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"

using namespace korvane;

namespace {

class QuickList : public kvframe::FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 400, 600);
    cell = new TZQcontrol(form.get());
    cell->SetBounds(10, 10, 100, 20);
    other = new TZQcontrol(form.get());
    other->SetBounds(300, 10, 80, 80);
    for (int i = 0; i < 25; ++i) texts.push_back({"text " + std::to_string(i), i % 2});
  }
  void TearDown() override {
    form.reset();
    FrameTest::TearDown();
  }
  Tquicklist* make(size_t count, int32_t maxItems) {
    texts.resize(count);
    auto* q = new Tquicklist(form.get(), &texts, cell);
    q->setMaximumItems(maxItems);
    q->SetBounds(10, 30, q->naturalwidth, q->naturalHeight);
    form->Show();
    kvframe::pump();
    return q;
  }
  void moveTo(Tcontrol* c, int x, int y) {
    const TRect r = c->FormRect();
    kvframe::move(*form, r.left + x, r.top + y);
    kvframe::pump();
  }
  std::unique_ptr<Tform> form;
  TZQcontrol* cell = nullptr;
  TZQcontrol* other = nullptr;
  TquickEntries texts;
};

} // namespace

TEST_F(QuickList, SizesAndScrollBar) {
  struct Case {
    const char* id;
    size_t count;
    int32_t maxItems;
    int32_t visible;
    bool scrolls;
  };
  const Case cases[] = {
      {"size-1 fewer texts than rows", 3, 20, 3, false},
      {"size-2 exactly the rows", 5, 5, 5, false},
      {"size-3 one more than the rows", 6, 5, 5, true},
      {"size-4 many more", 25, 5, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Tquicklist* q = make(c.count, c.maxItems);
    EXPECT_EQ(q->visCnt, c.visible);
    EXPECT_EQ(q->scroll != nullptr, c.scrolls);
    EXPECT_EQ(q->naturalHeight, c.visible * q->itemheight + 2);
    if (c.scrolls) {
      q->scroll->SetPosition(1000); // the last page shows the last text
      EXPECT_EQ(q->topIndex + q->visCnt, int32_t(c.count));
    }
    delete q;
    texts.resize(25);
  }
}

// After scrolling, the result and a check-mark click name the row under the
// pointer; below the last text the result is empty.
TEST_F(QuickList, RowUnderPointerAfterScrolling) {
  Tquicklist* q = make(25, 5);
  q->setAsCheckList(true);
  q->SetBounds(10, 30, q->naturalwidth, q->naturalHeight);
  int selects = 0, checks = 0;
  q->onSelect = [&](Tcontrol*) { ++selects; };
  q->onCheckSelect = [&](Tcontrol*) { ++checks; };
  q->scroll->SetPosition(10);
  EXPECT_EQ(q->topIndex, 10);
  moveTo(q, 40, 2 * q->itemheight + 5);
  EXPECT_EQ(q->hit, 2);
  EXPECT_EQ(q->result, "text 12");
  EXPECT_EQ(texts[12].id, 0);
  kvframe::button(*form, q->FormRect().left + 40, q->FormRect().top + 2 * q->itemheight + 5, true);
  kvframe::button(*form, q->FormRect().left + 40, q->FormRect().top + 2 * q->itemheight + 5, false);
  kvframe::pump();
  EXPECT_EQ(texts[12].id, 1);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(selects, 0);

  Tquicklist* s = make(3, 5);
  s->SetHeight(8 * s->itemheight); // taller than its texts
  moveTo(s, 20, 1 * s->itemheight + 3);
  EXPECT_EQ(s->result, "text 1");
  moveTo(s, 20, 5 * s->itemheight + 3);
  EXPECT_EQ(s->hit, -1);
  EXPECT_EQ(s->result, "");
}

TEST_F(QuickList, LeavingOntoTheCellKeepsItOpen) {
  Tquicklist* q = make(4, 20);
  moveTo(q, 20, 3);
  EXPECT_EQ(q->hit, 0);
  moveTo(cell, 20, 5);
  EXPECT_TRUE(q->Visible());
  EXPECT_EQ(q->hit, -1);
  EXPECT_EQ(q->result, "");
  moveTo(q, 20, 3);
  moveTo(other, 20, 20);
  EXPECT_FALSE(q->Visible());

  Tquicklist* told = make(4, 20);
  int left = 0;
  told->onMouseLeave2 = [&](Tcontrol*) { ++left; };
  moveTo(told, 20, 3);
  moveTo(other, 20, 20);
  EXPECT_EQ(left, 1);
  EXPECT_TRUE(told->Visible());
}
