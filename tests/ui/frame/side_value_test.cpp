// Value rows and their pop-out: the pop-out's watch on pointer moves, one
// report of a valid change when it hides, refused values, and the
// percentage bar under the pointer.
#include "foundation/r_base.h"
#include "platform/vcl/stdctrls.h"
#include "tests/ui/frame/frame_util.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {

class SideValue : public kvframe::FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 600, 400);
    Application().SetMainForm(form.get());
    other = new TZQcontrol(form.get());
    other->SetBounds(400, 300, 50, 50);
    menu = new Tsidemenu(form.get());
    menu->SetBounds(10, 40, 250, 100);
    row = menu->add("Line width", 7);
    bar = menu->add("Opacity", 8);
    menu->SetHeight(menu->naturalHeight());
    menu->onClick = [this](Tcontrol*) { ++reports; };
    form->Show();
    kvframe::pump();
  }
  void TearDown() override {
    modalControlCount = 0;
    os.onMouseMoving = nullptr;
    Application().SetMainForm(nullptr);
    form.reset();
    FrameTest::TearDown();
  }
  void type(const std::string& text) {
    row->popOut->edit->setText(text);
    row->popOut->edit->ForceChange();
  }
  std::unique_ptr<Tform> form;
  Tcontrol* other = nullptr;
  Tsidemenu* menu = nullptr;
  Tsidemenuitem *row = nullptr, *bar = nullptr;
  int reports = 0;
};

} // namespace

// The pop-out stays open over itself and its row, while a combo box of it is
// dropped down and while a modal pop-up is open; elsewhere it hides, hands
// the mouse-moving handler back and reports the valid change once.
TEST_F(SideValue, PopOutStaysOpenThenReportsOnce) {
  int before = 0;
  os.onMouseMoving = [&](int64_t) { ++before; };
  row->setValueI(5);
  EXPECT_EQ(row->leftText, "5%");
  row->ForceOpen();
  TvaluePopOut* pop = row->popOut.get();
  ASSERT_TRUE(pop->Visible());
  EXPECT_EQ(pop->Parent(), form.get());
  EXPECT_EQ(pop->Left(), row->FormRect().right - 1);
  EXPECT_EQ(pop->Top(), row->FormRect().top);
  type("42");
  EXPECT_TRUE(pop->edit->valid());

  auto* combo = new TComboBox(pop);
  combo->Add("solid");
  combo->Add("dashed");
  struct Case {
    const char* id;
    HWND win;
    bool dropped;
    int32_t modal;
  };
  const Case keep[] = {
      {"keep-1 over the pop-out", pop->Handle(), false, 0},
      {"keep-2 over its edit box", pop->edit->Handle(), false, 0},
      {"keep-3 over the row", row->Handle(), false, 0},
      {"keep-4 combo dropped down", other->Handle(), true, 0},
      {"keep-5 modal pop-up open", other->Handle(), false, 1},
  };
  for (const Case& c : keep) {
    SCOPED_TRACE(c.id);
    combo->SetDroppedDown(c.dropped);
    modalControlCount = c.modal;
    ASSERT_EQ(combo->DroppedDown(), c.dropped);
    pop->doMoving(c.win);
    EXPECT_TRUE(pop->Visible());
  }
  combo->SetDroppedDown(false);
  modalControlCount = 0;
  EXPECT_EQ(reports, 0);
  // A real move onto another control goes through the environment's handler.
  const TRect o = other->FormRect();
  kvframe::move(*form, o.left + 5, o.top + 5);
  kvframe::pump();
  EXPECT_FALSE(pop->Visible());
  EXPECT_EQ(pop->Parent(), row);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(row->valueI(), 42);
  EXPECT_EQ(row->leftText, "42%");
  // the handler is back; a showing without a typed change reports nothing
  kvframe::move(*form, o.left + 7, o.top + 7);
  kvframe::pump();
  EXPECT_GT(before, 0);
  row->ForceOpen();
  pop->doMoving(other->Handle());
  EXPECT_FALSE(pop->Visible());
  EXPECT_EQ(reports, 1);
}

// Only a whole number inside [min, max] is taken; anything else marks the
// box invalid and is not reported.
TEST_F(SideValue, RefusedValues) {
  struct Case {
    const char* id;
    const char* typed;
    bool valid;
  };
  const Case cases[] = {
      {"value-1 inside", "100", true},
      {"value-2 above max", "150", false},
      {"value-3 not a number", "abc", false},
      {"value-4 empty", "", false},
  };
  row->setPercent(30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    reports = 0;
    row->popOut->show();
    type(c.typed);
    EXPECT_EQ(row->popOut->edit->valid(), c.valid);
    row->popOut->hide();
    EXPECT_EQ(reports, c.valid ? 1 : 0);
    EXPECT_EQ(row->percent(), c.valid ? std::stoi(c.typed) : 100);
  }
  // a decimal number with its decimals
  row->decplaces = 1;
  row->setValueD(2.25);
  EXPECT_EQ(row->leftText, "2.2%");
  row->popOut->show();
  type("3.5");
  row->popOut->hide();
  EXPECT_DOUBLE_EQ(row->valueD(), 3.5);
  EXPECT_EQ(row->leftText, "3.5%");
}

// The percentage under the pointer in the bar, and a click there sets it.
TEST_F(SideValue, PercentageBar) {
  bar->setPercent(10);
  form->Invalidate();
  form->PaintNow();
  const TRect b = bar->percentBox;
  ASSERT_GT(b.right, b.left);
  struct Case {
    const char* id;
    int x;
    int hit;
    int percent;
  };
  const Case cases[] = {
      {"bar-1 left end", b.left + 4, 1, 0},
      {"bar-2 middle", (b.left + 4 + b.right - 4) / 2, 1, 50},
      {"bar-3 right end", b.right - 4, 1, 100},
      {"bar-4 past the bar", b.right + 20, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    bar->percentMove(c.x, (b.top + b.bottom) / 2);
    EXPECT_EQ(bar->hit, c.hit);
    if (c.hit) {
      EXPECT_EQ(bar->hitPercent, c.percent);
    }
  }
  const TRect r = bar->FormRect();
  const int mx = r.left + (b.left + 4 + b.right - 4) / 2;
  kvframe::move(*form, mx, r.top + 6);
  kvframe::button(*form, mx, r.top + 6, true);
  kvframe::button(*form, mx, r.top + 6, false);
  kvframe::pump();
  EXPECT_EQ(bar->percent(), 50);
  EXPECT_EQ(bar->Hint(), "50%");
}

// Freeing the main form while a row's pop-out shows on it frees the pop-out
// once and hands the mouse-moving handler back.
TEST_F(SideValue, FormFreedWhileThePopOutShows) {
  bool called = false;
  os.onMouseMoving = [&](int64_t) { called = true; };
  row->setValueI(3);
  row->ForceOpen();
  ASSERT_TRUE(row->popOut->Visible());
  Application().SetMainForm(nullptr);
  form.reset();
  ASSERT_TRUE(os.onMouseMoving);
  os.onMouseMoving(0);
  EXPECT_TRUE(called);
}
