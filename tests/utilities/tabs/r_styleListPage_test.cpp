// The style list page as a component in a real window on an X server (no
// tab of the program opens it), driven with xdotool: tabs, rows and buttons
// clicked, rows dragged between the page's set and a second set loaded
// beside it, and that set's file as the engine reads it again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_tabs.h"
#include "editors/r_importPage.h"
#include "utilities/tabs/r_styleListPage.h"

using namespace korvane;

namespace {

class RealXStyleList : public kvui::RealXTest {
protected:
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    createOs();
    dir = kvtest::freshDir("stylelistx");
    engine = std::make_unique<TmicroStyle>("");
    add(*engine, o_polyGon, "Oak wood");
    add(*engine, o_polyGon, "Reed bed");
    add(*engine, o_line, "Canal");
    add(*engine, o_point, "Well");
    form = std::make_unique<Tform>();
    form->SetBounds(40, 40, 900, 600);
    page = new TstyleListPage(form.get(), engine.get());
    page->SetBounds(0, 0, 900, 600);
    page->onSelected = [this](void* s) { selected.push_back(static_cast<TmicroLibraryItem*>(s)); };
    form->Show();
    Application().SetMainForm(form.get());
    ASSERT_TRUE(kvui::pumpUntil([&] { return form->Showing(); }));
    kvui::settle();
  }
  void TearDown() override {
    kvui::RealXTest::TearDown();
    form.reset();
    engine.reset();
  }
  static TmicroLibraryItem* add(TmicroStyle& ms, int32_t type, const std::string& name) {
    TmicroLibraryItem* s = ms.library().getItem(ms.library().add(type));
    s->name = name;
    s->ms = &ms;
    return s;
  }
  bool press(const Tcontrol& c) { return kvui::xClick(c, c.Width() / 2, c.Height() / 2); }
  bool tab(int32_t id) {
    const Ttab* t = page->tabs->getIDtab(id);
    return t &&
           kvui::xClick(*page->tabs, (t->tabbox.left + t->tabbox.right) / 2,
                        (t->tabbox.top + t->tabbox.bottom) / 2) &&
           kvui::pumpUntil([&] { return page->obType == id; }, 10000);
  }
  bool pickRow(TimportList& box, int32_t row) {
    const TRect r = box.ItemRect(row);
    return kvui::xClick(box, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // A row pressed and moved with the button held onto the other list.
  bool drag(TimportList& from, int32_t row, const Tcontrol& to) {
    const TRect r = from.ItemRect(row);
    const TPoint a = from.ClientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    const TPoint b = to.ClientToScreen({to.Width() / 2, to.Height() / 3});
    auto s = [](int32_t v) { return std::to_string(v); };
    return kvui::xdo({"mousemove", s(a.x), s(a.y), "mousedown", "1"}) &&
           kvui::xdo({"mousemove", s(a.x + 20), s(a.y + 5)}) &&
           kvui::xdo({"mousemove", s((a.x + b.x) / 2), s((a.y + b.y) / 2)}) &&
           kvui::xdo({"mousemove", s(b.x), s(b.y)}) && kvui::xdo({"mouseup", "1"});
  }
  std::vector<std::string> names(TimportList& box) const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < box.Count(); ++i) out.push_back(box.Strings(i));
    return out;
  }
  std::string dir;
  std::unique_ptr<TmicroStyle> engine;
  std::unique_ptr<Tform> form;
  TstyleListPage* page = nullptr;
  std::vector<TmicroLibraryItem*> selected;
};

} // namespace

TEST(XvfbStyleList, TabsButtonsAndDragsInARealWindow) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXStyleList.*", 2));
}

// The tabs list their type's styles without the built-in defaults; a tab of
// no styles reports none; cut and paste, copy, delete and paste, and the
// moves, each through its button.
TEST_F(RealXStyleList, TabsCutCopyPasteAndMoves) {
  TmicroLibrary& lib = engine->library();
  EXPECT_EQ(names(*page->listBox), (std::vector<std::string>{"Oak wood", "Reed bed"}));
  ASSERT_TRUE(tab(20));
  EXPECT_EQ(page->listBox->Count(), 0);
  ASSERT_FALSE(selected.empty());
  EXPECT_EQ(selected.back(), nullptr);
  EXPECT_FALSE(page->delBut->enabled());

  // The only line style cut: the list is empty; pasted, it is at the end of
  // the set with its uid.
  ASSERT_TRUE(tab(o_line));
  ASSERT_EQ(page->listBox->Count(), 1);
  const uint32_t canalUid = page->row(0)->uid;
  ASSERT_TRUE(pickRow(*page->listBox, 0));
  ASSERT_TRUE(press(*page->cutBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->listBox->Count() == 0; }, 10000));
  EXPECT_EQ(lib.find(canalUid), -1);
  EXPECT_TRUE(page->pasteBut->enabled());
  ASSERT_TRUE(press(*page->pasteBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->listBox->Count() == 1; }, 10000));
  EXPECT_EQ(lib.find(canalUid), lib.getcount() - 1);
  EXPECT_EQ(page->held().getcount(), 0);

  // Copy, delete the copied style, paste: the copy comes back, with a new uid.
  ASSERT_TRUE(tab(o_polyGon));
  ASSERT_TRUE(pickRow(*page->listBox, 1));
  const uint32_t reedUid = page->row(1)->uid;
  ASSERT_TRUE(press(*page->copyBut));
  ASSERT_TRUE(press(*page->delBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->listBox->Count() == 1; }, 10000));
  EXPECT_EQ(lib.find(reedUid), -1);
  ASSERT_TRUE(press(*page->pasteBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->listBox->Count() == 2; }, 10000));
  // Pasted before the current row, or at the end with none current.
  const std::vector<std::string> after = names(*page->listBox);
  EXPECT_NE(std::find(after.begin(), after.end(), "Reed bed"), after.end());
  for (int32_t i = 0; i < page->listBox->Count(); ++i) {
    if (page->row(i)->name == "Reed bed") {
      EXPECT_NE(page->row(i)->uid, reedUid);
    }
  }

  // The first row moved down, then the list's order is the set's.
  ASSERT_TRUE(pickRow(*page->listBox, 0));
  EXPECT_FALSE(page->upBut->enabled());
  ASSERT_TRUE(page->downBut->enabled());
  const std::string first = page->listBox->Strings(0);
  ASSERT_TRUE(press(*page->downBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->listBox->Strings(1) == first; }, 10000));
  EXPECT_TRUE(page->upBut->enabled());

  // A new style is named "unnamed" and reported.
  ASSERT_TRUE(press(*page->addbut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->listBox->Count() == 3; }, 10000));
  EXPECT_EQ(page->listBox->Strings(2), "unnamed");
  EXPECT_EQ(selected.back(), page->row(2));
}

// A second set beside the list: one line style dragged from it while the
// polygon tab is shown lands in the page's set and shows the line tab; a
// polygon dragged the other way goes into the second set, which its file
// holds once the page lets it go.
TEST_F(RealXStyleList, DragsBetweenTheTwoSets) {
  const std::string other = dir + "other.styles";
  {
    TmicroStyle set("");
    add(set, o_polyGon, "Heath");
    add(set, o_line, "Hedge");
    add(set, o_text, "Caption");
    ASSERT_TRUE(set.library().savetofile(other));
  }
  page->loadImport(other);
  ASSERT_NE(page->importListBox, nullptr);
  ASSERT_TRUE(kvui::settle());
  // Every type, polygons first; no built-in default.
  EXPECT_EQ(names(*page->importListBox), (std::vector<std::string>{"Heath", "Hedge", "Caption"}));

  ASSERT_TRUE(pickRow(*page->importListBox, 1));
  ASSERT_TRUE(drag(*page->importListBox, 1, *page->listBox));
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->obType == o_line; }, 10000));
  EXPECT_EQ(names(*page->listBox), (std::vector<std::string>{"Canal", "Hedge"}));
  EXPECT_EQ(page->tabs->getid(), o_line);

  ASSERT_TRUE(tab(o_polyGon));
  ASSERT_TRUE(pickRow(*page->listBox, 0));
  ASSERT_TRUE(drag(*page->listBox, 0, *page->importListBox));
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->importListBox->Count() == 4; }, 10000));
  EXPECT_EQ(names(*page->importListBox),
            (std::vector<std::string>{"Heath", "Oak wood", "Hedge", "Caption"}));
  // A drop outside the other list is not taken.
  ASSERT_TRUE(pickRow(*page->listBox, 0));
  const TRect r = page->listBox->ItemRect(0);
  const TPoint a = page->listBox->ClientToScreen({(r.left + r.right) / 2, r.top + 4});
  auto s = [](int32_t v) { return std::to_string(v); };
  ASSERT_TRUE(kvui::xdo({"mousemove", s(a.x), s(a.y), "mousedown", "1"}));
  ASSERT_TRUE(kvui::xdo({"mousemove", s(a.x + 30), s(a.y + 80)}));
  ASSERT_TRUE(kvui::xdo({"mouseup", "1"}));
  EXPECT_EQ(page->importListBox->Count(), 4);

  delete page; // lets the second set go
  page = nullptr;
  TmicroStyle back("");
  ASSERT_TRUE(back.library().loadfromfile(other));
  std::vector<std::string> stored;
  for (int32_t i = 0; i < back.library().getcount(); ++i)
    if (!back.library().getItem(i)->isDefault()) stored.push_back(back.library().getItem(i)->name);
  EXPECT_EQ(stored, (std::vector<std::string>{"Heath", "Hedge", "Caption", "Oak wood"}));
}
