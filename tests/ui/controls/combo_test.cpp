// TcomboBox: selection by index, id and text, the holding list, code-set
// values that raise nothing, the bar text, sorting, row looks painted into
// the form, the various panel, the wheel and the drop-down button, filling
// at drop-down, the free-text mode and cumulative items.
#include <memory>

#include "platform/gdi/canvas.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit_combo.h"

using namespace korvane;

namespace {

class Combo : public kvui::UiTest {
protected:
  void SetUp() override {
    kvui::UiTest::SetUp();
    form = std::make_unique<Tform>();
    showForm(*form, 400, 300);
    c = new TcomboBox(form.get());
    c->SetBounds(20, 20, 160, c->Height());
    c->onClick = [this](void*) { events += "click "; };
    c->onTextEdit = [this](void*) { events += "textedit "; };
    c->onFinishEdit = [this](void*) { events += "finish "; };
    c->onChange = [this](void*) { events += "change "; };
    c->onItemsChanged = [this](void*) { events += "items "; };
    c->onCloseUp = [this](void*) { events += "closeup "; };
  }
  void TearDown() override {
    form.reset();
    kvui::UiTest::TearDown();
  }
  void fill(int n) {
    for (int i = 0; i < n; ++i) c->add("item " + std::to_string(i), 10 + i);
  }
  // Pixels of exactly the colour (0x00RRGGBB) inside the combo's field.
  int countInField(uint32_t rgb) {
    kvui::pump();
    form->PaintNow();
    int n = 0;
    for (int y = c->Top() + 2; y < c->Top() + c->Height() - 2; ++y)
      for (int x = c->Left() + 2; x < c->Left() + c->downBut->Left(); ++x)
        n += kvui::rgbAt(*form, x, y) == rgb;
    return n;
  }
  TPoint centreOf(Tcontrol* ctl) {
    const TPoint p = ctl->ClientToScreen({ctl->Width() / 2, ctl->Height() / 2});
    return form->ScreenToClient(p);
  }
  std::unique_ptr<Tform> form;
  TcomboBox* c = nullptr;
  std::string events;
};

} // namespace

TEST_F(Combo, selectionByIndexIdAndText) {
  // combo-1: an index at or past the end selects item 0, or nothing when empty.
  c->setIndex(0);
  EXPECT_EQ(c->getIndex(), -1);
  EXPECT_EQ(c->getselId(), -1);
  fill(3);
  c->setIndex(3);
  EXPECT_EQ(c->getIndex(), 0);
  c->setIndex(-1);
  EXPECT_EQ(c->getIndex(), -1);
  EXPECT_EQ(c->getselId(), -1);
  // combo-2: ids; an unknown id changes nothing.
  c->setselid(12);
  EXPECT_EQ(c->getIndex(), 2);
  EXPECT_EQ(c->getselId(), 12);
  c->setselid(99);
  EXPECT_EQ(c->getIndex(), 2);
  EXPECT_EQ(c->getID(1), 11);
  EXPECT_EQ(c->getID(7), 0);
  // combo-3: a text that is no item shows the first item; with no items, empty.
  c->settext("item 1");
  EXPECT_EQ(c->getIndex(), 1);
  EXPECT_EQ(c->gettext(), "item 1");
  c->settext("nothing like it");
  EXPECT_EQ(c->getIndex(), 0);
  EXPECT_EQ(c->gettext(), "item 0");
  EXPECT_EQ(c->ftext, "item 0");
  c->Clear();
  c->settext("nothing like it");
  EXPECT_EQ(c->getIndex(), -1);
  EXPECT_EQ(c->ftext, "");
  EXPECT_EQ(events, "");
}

TEST_F(Combo, valuesFillTheItemsAtResize) {
  c->values.push_back({"alpha", 1});
  c->values.push_back({"beta", 2});
  EXPECT_EQ(c->Count(), 0);
  c->SetBounds(20, 20, 170, c->Height());
  ASSERT_EQ(c->Count(), 2);
  EXPECT_EQ(c->Strings(1), "beta");
  EXPECT_EQ(c->getID(1), 2);
  c->Clear();
  c->SetBounds(20, 20, 160, c->Height());
  EXPECT_EQ(c->Count(), 2) << "cleared items are filled again";
  c->SetBounds(20, 20, 150, c->Height());
  EXPECT_EQ(c->Count(), 2) << "items that are there are not doubled";
}

TEST_F(Combo, codeSetValuesRaiseNothing) {
  fill(4);
  c->setIndex(2);
  c->setselid(11);
  c->settext("item 3");
  c->setVarious(true);
  c->setVarious(false);
  c->setbartext("x|y|z|");
  c->setSorted(true);
  c->setEditable(true);
  c->settext("typed");
  c->setIndex(1);
  c->setselid(5);
  c->setEditable(false);
  kvui::pump();
  EXPECT_EQ(events, "");
}

TEST_F(Combo, barTextAndSorting) {
  c->setbartext("b|a|C|");
  EXPECT_EQ(c->Count(), 3);
  EXPECT_EQ(c->getbartext(), "b|a|C|");
  c->setbartext("");
  EXPECT_EQ(c->Count(), 3) << "an empty text changes nothing";
  c->setbartext("one|two");
  EXPECT_EQ(c->getbartext(), "one|two|");
  c->Clear();
  c->add("pear", 3);
  c->add("Apple", 1);
  c->setIndex(0);
  c->setSorted(true);
  EXPECT_EQ(c->getbartext(), "Apple|pear|");
  EXPECT_EQ(c->getselId(), 3) << "the selected item stays selected";
  EXPECT_EQ(c->add("fig", 2), 1);
  EXPECT_EQ(c->getID(1), 2);
  EXPECT_EQ(c->getselId(), 3);
}

TEST_F(Combo, rowLooks) {
  fill(3);
  c->setIndex(1);
  // combo-4: the field of a live control is drawn black on the control colour.
  EXPECT_GT(countInField(0x000000), 5);
  // combo-5: disabled: #DCDCDC with grey text.
  c->setEnabled(false);
  EXPECT_GT(countInField(0xDCDCDC), 100);
  EXPECT_GT(countInField(0x808080), 5);
  EXPECT_FALSE(c->Enabled());
  c->setEnabled(true);
  // combo-6: white asked for gives black text.
  c->setFontColour(0x0000FF);
  EXPECT_GT(countInField(0xFF0000), 5);
  EXPECT_EQ(countInField(0x000000), 0);
  c->setFontColour(0xFFFFFF);
  EXPECT_EQ(c->Font.Color, TColor(0));
  EXPECT_GT(countInField(0x000000), 5);
}

TEST_F(Combo, variousPanelGoesWhenTheUserPicks) {
  fill(3);
  c->setIndex(1);
  c->setVarious(true);
  ASSERT_NE(c->varPanel, nullptr);
  EXPECT_EQ(c->getIndex(), -1);
  EXPECT_TRUE(c->various());
  // #FFC8A0 over the field, with the maroon word on it.
  EXPECT_GT(countInField(0xFFC8A0), 100);
  EXPECT_GT(countInField(0x800000), 5);
  // A click on the panel drops the list; the user picks a row.
  const TPoint at = centreOf(c->varPanel);
  kvui::click(*form, at.x, at.y);
  kvui::pump();
  ASSERT_TRUE(c->DroppedDown());
  const TRect row = c->List()->ItemRect(0);
  kvui::click(*c->DropDownWindow(), row.left + 10, row.top + 3);
  kvui::pump();
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->varPanel, nullptr);
  EXPECT_EQ(c->getIndex(), 0);
  EXPECT_EQ(c->ftext, "item 0");
  EXPECT_EQ(events, "click closeup ");
  EXPECT_TRUE(c->various()) << "the flag keeps its value";
}

TEST_F(Combo, wheelAndDropDownButton) {
  fill(20);
  c->setIndex(5);
  bool parentWheel = false;
  form->onMouseWheel = [&](Tcontrol&, TShiftState, int32_t, TPoint, bool&) { parentWheel = true; };
  const TPoint mid = centreOf(c);
  // combo-7: the wheel over a closed list changes nothing and goes no further.
  kvui::move(*form, mid.x, mid.y);
  kvui::wheel(*form, mid.x, mid.y, -3);
  kvui::pump();
  EXPECT_EQ(c->getIndex(), 5);
  EXPECT_FALSE(parentWheel);
  EXPECT_EQ(events, "");
  // combo-8: the button opens the list; a click on it while open closes the
  // list and leaves it closed.
  const TPoint but = centreOf(c->downBut);
  kvui::click(*form, but.x, but.y);
  kvui::pump();
  ASSERT_TRUE(c->DroppedDown());
  EXPECT_EQ(c->List()->TopIndex(), 0) << "a choice in the first page opens at the top";
  kvui::click(*form, but.x, but.y);
  kvui::pump();
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->getIndex(), 5);
  // The next click opens it again.
  kvui::click(*form, but.x, but.y);
  kvui::pump();
  EXPECT_TRUE(c->DroppedDown());
}

TEST_F(Combo, populateFillsAnEmptyListAtDropDown) {
  int asked = 0;
  c->onPopulate = [&](void*) {
    ++asked;
    if (c->Count() == 0)
      for (const char* s : {"north", "south"}) c->add(s, 0);
  };
  c->SetDroppedDown(true);
  kvui::pump();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(c->DroppedDown());
  EXPECT_EQ(c->Count(), 2);
}

TEST_F(Combo, freeTextModeAndCumulativeItems) {
  c->setbartext("10|2|apple|");
  c->setEditable(true);
  c->setCumulative(true);
  c->setSorted(false);
  ASSERT_NE(c->editBox, nullptr);
  kvui::pump();
  EXPECT_TRUE(c->deadPanel->Visible());
  c->SetDroppedDown(true);
  kvui::pump();
  ASSERT_TRUE(c->editBox->Visible());
  ASSERT_TRUE(c->editBox->edit->Focused());
  kvui::text(*form, "7");
  kvui::pump();
  EXPECT_EQ(c->gettext(), "7");
  EXPECT_EQ(c->deadPanel->text, " 7");
  EXPECT_FALSE(c->DroppedDown()) << "typing closes the list";
  EXPECT_EQ(events, "textedit ");
  events.clear();
  form->SetActiveControl(nullptr); // leaving the edit box finishes the edit
  kvui::pump();
  EXPECT_EQ(events, "finish items change ");
  EXPECT_FALSE(c->editBox->Visible());
  // Numbers first in rising order, then the other texts.
  EXPECT_EQ(c->getbartext(), "2|7|10|apple|");
  EXPECT_EQ(c->getIndex(), 1);
  // A right click deletes the row under it after asking.
  events.clear();
  std::string asked;
  c->onAsk = [&](const std::string& q, int32_t, int32_t) {
    asked = q;
    return true;
  };
  const TPoint at = form->ScreenToClient(c->ClientToScreen({30, c->ItemHeight() * 0 + 3}));
  kvui::click(*form, at.x, at.y, SDL_BUTTON_RIGHT);
  kvui::pump();
  EXPECT_EQ(asked, "delete \"2\"");
  EXPECT_EQ(c->getbartext(), "7|10|apple|");
  EXPECT_EQ(events, "items ");
}

TEST_F(Combo, committingAndAbandoningTheEditBox) {
  c->setbartext("red|green|");
  c->setEditable(true);
  c->SetDroppedDown(true);
  kvui::pump();
  ASSERT_TRUE(c->editBox->edit->Focused());
  kvui::text(*form, "blue");
  kvui::pump();
  events.clear();
  // addText commits a new text as an item and selects it, raising nothing.
  EXPECT_EQ(c->addText(), 2);
  EXPECT_EQ(c->getbartext(), "red|green|blue|");
  EXPECT_EQ(c->getIndex(), 2);
  EXPECT_FALSE(c->editBox->Visible());
  EXPECT_EQ(c->addText(), 2) << "an item already there is not added again";
  // AbandonEdit hides the box only while it has the focus.
  c->SetDroppedDown(true);
  kvui::pump();
  ASSERT_TRUE(c->editBox->Visible());
  c->AbandonEdit();
  EXPECT_FALSE(c->editBox->Visible());
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->downBut->Tag, 0);
  EXPECT_EQ(events, "");
}
