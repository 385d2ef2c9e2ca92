// The range page: one change over three or more styles, graded from a start
// to a finish (lengths in hundredths, colours, style numbers) or named by a
// serial pattern; the type lists, the tabs a selection enables, and typed
// values far outside what a style holds. In the style set editor the page
// takes three or more picked styles and its changes are edits of the set.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "editors/r_rangePage.h"
#include "editors/r_styleEdit.h"
#include "editors/r_styleSetEdit.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"

using namespace korvane;

namespace {

class RangePageTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    engine = std::make_unique<TmicroStyle>("");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 760, 640);
    form->Show();
    Application().ProcessMessages();
  }
  void TearDown() override {
    Application().ProcessMessages();
    Tcontrol::ReleaseCapture();
    form.reset();
    engine.reset();
  }
  // A page over n new styles of a type, reporting into `changes`.
  TmicroRange& over(int32_t type, int32_t n) {
    TmicroLibrary& lib = engine->library();
    for (int32_t i = 0; i < n; ++i) {
      TmicroLibraryItem* s = lib.getItem(lib.add(type));
      s->ms = engine.get();
      ma.add(s);
    }
    page = new TmicroRange(form.get());
    page->ms = engine.get();
    page->SetBounds(0, 0, 440, 600);
    page->onchange = [this](void*) { ++changes; };
    page->setma(&ma);
    return *page;
  }
  void type(Tedit* box, const std::string& text) {
    box->setText(text);
    page->doClick(box);
  }
  std::vector<int32_t> values(int32_t code) const {
    std::vector<int32_t> r;
    for (int32_t i = 0; i < ma.getcount(); ++i)
      r.push_back(code == style_styleNum ? ma.getItem(i)->UserStyleNum
                                         : ma.getItem(i)->getvalue(code));
    return r;
  }
  std::unique_ptr<TmicroStyle> engine;
  std::unique_ptr<Tform> form;
  TmicroArray ma;
  TmicroRange* page = nullptr;
  int changes = 0;
};

using V = std::vector<int32_t>;

TEST_F(RangePageTest, GradesWidthsColoursAndNumbersAlongTheSelection) {
  TmicroRange& p = over(o_line, 4);
  EXPECT_EQ(p.tabId(), range_line);
  type(p.lineMinEdit, "0.5");
  type(p.lineMaxEdit, "2");
  EXPECT_EQ(values(line_width), (V{50, 100, 150, 200}));
  // A cleared finish leaves the last finish in force: graded again up to it.
  type(p.lineMaxEdit, "");
  type(p.lineMinEdit, "1");
  EXPECT_EQ(values(line_width), (V{100, 133, 166, 200}));
  p.fillMinBut->setcoli(0x0000FF); // red
  p.doClick(p.fillMinBut);
  EXPECT_EQ(values(line_colour), (V{0xFF, 0xFF, 0xFF, 0xFF})) << "no finish: the start everywhere";
  const int before = changes;
  p.fillMinBut->setcoli(-1);
  p.fillMaxBut->setcoli(0xFF0000);
  p.doClick(p.fillMaxBut);
  EXPECT_EQ(changes, before) << "no start colour writes nothing";
  EXPECT_EQ(values(line_colour), (V{0xFF, 0xFF, 0xFF, 0xFF}));
  // The name tab: numbers, whole numbers only.
  p.selectTab(range_name);
  type(p.numMinEdit, "1");
  type(p.numMaxEdit, "4");
  EXPECT_EQ(values(style_styleNum), (V{1, 2, 3, 4}));
}

TEST_F(RangePageTest, ThreeColoursAndFiveNumbers) {
  {
    TmicroRange& p = over(o_polyGon, 3);
    EXPECT_EQ(p.tabId(), range_fill);
    p.fillMinBut->setcoli(0x0000FF);
    p.fillMaxBut->setcoli(0xFF0000);
    p.doClick(p.fillMaxBut);
    EXPECT_EQ(values(fill_colour), (V{0x0000FF, 0x800080, 0xFF0000})) << "(128, 0, 128) mid-way";
  }
  ma.clear();
  TmicroRange& p = over(o_polyGon, 5);
  p.selectTab(range_name);
  type(p.numMinEdit, "1");
  type(p.numMaxEdit, "3");
  EXPECT_EQ(values(style_styleNum), (V{1, 1, 2, 2, 3}));
  type(p.numMaxEdit, "");
  type(p.numMinEdit, "10");
  EXPECT_EQ(values(style_styleNum), (V{10, 10, 10, 10, 10}));
}

TEST_F(RangePageTest, NamePatterns) {
  const struct {
    const char* pattern;
    std::vector<std::string> names;
  } rows[] = {
      {"species #+5 present", {"species 5 present", "species 6 present", "species 7 present"}},
      {"item #", {"item 0", "item 1", "item 2"}},
      {"#12", {"2", "3", "4"}},
      {"pond", {"pond", "pond", "pond"}},
  };
  TmicroRange& p = over(o_polyGon, 3);
  p.selectTab(range_name);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pattern);
    type(p.nameedit, r.pattern);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ma.getItem(i)->name, r.names[size_t(i)]);
  }
}

TEST_F(RangePageTest, TypeListsAndTheDashedLineTab) {
  TmicroRange& p = over(o_line, 3);
  for (int32_t i = 0; i < 3; ++i) ma.getItem(i)->setvalue(line_type, l_Dashed);
  p.setma(&ma);
  // A fresh selection shows "unchanged" first, the shared type the next time.
  EXPECT_EQ(p.linestylebox->getIndex(), 0);
  EXPECT_FALSE(p.dashMinEdit->Enabled());
  p.selectTab(range_name);
  p.selectTab(range_line);
  EXPECT_EQ(p.linestylebox->getselId(), l_Dashed);
  EXPECT_TRUE(p.dashMinEdit->Enabled());
  // "unchanged" writes nothing and disables the dash and gap boxes.
  const int before = changes;
  p.linestylebox->setIndex(0);
  p.doClick(p.linestylebox);
  EXPECT_EQ(changes, before);
  EXPECT_FALSE(p.gapMaxEdit->Enabled());
  EXPECT_EQ(values(line_type), (V{l_Dashed, l_Dashed, l_Dashed}));
  p.linestylebox->setselid(l_solid);
  p.doClick(p.linestylebox);
  EXPECT_EQ(values(line_type), (V{l_solid, l_solid, l_solid}));
  EXPECT_EQ(changes, before + 1);
}

TEST_F(RangePageTest, FillTypesEnableTheHatchAndSymbolTabs) {
  TmicroRange& p = over(o_polyGon, 3);
  EXPECT_EQ(p.fillStyleBox->getselId(), engine->defaultValue(fill_type));
  for (int32_t i = 0; i < 3; ++i) ma.getItem(i)->setvalue(fill_type, f_empty);
  p.setma(&ma);
  // All empty: the first row, "unchanged", though "empty fill" shares its id.
  EXPECT_EQ(p.fillStyleBox->getIndex(), 0);
  ma.getItem(0)->setvalue(fill_type, f_lefthatch);
  ma.getItem(1)->setvalue(fill_type, f_symbols);
  p.setma(&ma);
  EXPECT_EQ(p.fillStyleBox->getIndex(), 0) << "mixed fill types";
  EXPECT_FALSE(p.tabEnabled(range_hatch));
  EXPECT_FALSE(p.tabEnabled(range_symbol));
  EXPECT_TRUE(p.tabEnabled(range_line));
  EXPECT_FALSE(p.tabEnabled(range_text));
  p.fillStyleBox->setselid(f_crosshatch);
  p.doClick(p.fillStyleBox);
  EXPECT_EQ(values(fill_type), (V{f_crosshatch, f_crosshatch, f_crosshatch}));
  EXPECT_TRUE(p.tabEnabled(range_hatch));
  // The hatch tab: widths and spacings go to the hatch codes.
  p.selectTab(range_hatch);
  type(p.lineMinEdit, "0.2");
  type(p.lineMaxEdit, "0.4");
  type(p.spaceMinEdit, "1");
  EXPECT_EQ(values(fill_hatch_width), (V{20, 30, 40}));
  EXPECT_EQ(values(fill_hatch_spacing), (V{100, 100, 100}));
  EXPECT_EQ(values(line_width)[0], engine->defaultValue(line_width));
}

TEST_F(RangePageTest, TextHeightsAreMetresAndTurnAutomaticHeightOff) {
  TmicroRange& p = over(o_text, 3);
  EXPECT_EQ(p.tabId(), range_text);
  ASSERT_NE(p.fp, nullptr);
  for (int32_t i = 0; i < 3; ++i) ma.getItem(i)->setvalue(text_autoheight, 1);
  type(p.sizeMinEdit, "10");
  type(p.sizeMaxEdit, "30");
  EXPECT_EQ(values(text_autoheight), (V{0, 0, 0}));
  EXPECT_EQ(values(text_textheight), (V{1000, 2000, 3000}));
  p.boldBox->setchecked(true);
  p.doClick(p.boldBox);
  EXPECT_EQ(values(text_bold), (V{1, 1, 1}));
}

TEST_F(RangePageTest, HostileStartsAndFinishesAreHeldToWhatAStyleStores) {
  TmicroRange& p = over(o_line, 7);
  const struct {
    const char *start, *finish;
    int32_t first, last;
  } rows[] = {
      {"21474836.47", "-21474836.48", INT32_MAX, INT32_MAX},
      {"1e300", "0", INT32_MAX, 0},
      {"0", "1e300", 0, INT32_MAX},
      {"2147483647", "0.01", INT32_MAX, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.start) + " to " + r.finish);
    type(p.lineMinEdit, r.start);
    type(p.lineMaxEdit, r.finish);
    const V w = values(line_width);
    EXPECT_EQ(w.front(), r.first);
    EXPECT_EQ(w.back(), r.last);
  }
  // Style numbers beyond 0..9999 are not taken.
  p.selectTab(range_name);
  for (int32_t i = 0; i < 7; ++i) ma.getItem(i)->UserStyleNum = 7;
  for (const char* n : {"2147483647", "-2147483648", "10000", "1e300", "x"}) {
    SCOPED_TRACE(n);
    type(p.numMinEdit, n);
    EXPECT_EQ(values(style_styleNum), (V(7, 7)));
  }
  type(p.numMinEdit, "0");
  type(p.numMaxEdit, "9999");
  EXPECT_EQ(values(style_styleNum).back(), 9999);
  EXPECT_EQ(values(style_styleNum)[3], 4999);
}

// In the style set editor: three picked styles show the page; its changes
// are edits of the set, which the owner saves and closing asks about.
TEST_F(RangePageTest, TheSetEditorHandsThreePickedStylesToThePage) {
  TmicroLibrary& lib = engine->library();
  for (int32_t i = 0; i < 4; ++i) {
    TmicroLibraryItem* s = lib.getItem(lib.add(o_line));
    s->name = "l" + std::to_string(i);
    s->UserStyleNum = i;
  }
  auto* panel = new TstyleSetEdit(form.get(), engine.get(), true);
  int setChanges = 0;
  panel->onStyleSetChanged = [&](void*) { ++setChanges; };
  panel->show();
  Application().ProcessMessages();
  TmicroPage* list = panel->se->listpage;
  TmicroRange* range = panel->se->rangePage;
  list->setSel(lib.getItem(lib.getcount() - 4));
  auto pick = [&](std::initializer_list<int32_t> rows) {
    list->listBox->ClearSelection();
    for (int32_t r : rows) list->listBox->SetSelected(r, true);
    list->listBox->SetItemIndex(*rows.begin());
    for (int32_t r : rows) list->listBox->SetSelected(r, true);
    list->doClick(list->listBox);
  };
  pick({0, 1, 2});
  ASSERT_TRUE(range->Visible());
  EXPECT_FALSE(panel->se->mse->Visible());
  EXPECT_EQ(range->Left(), panel->se->rightTabs->Left());
  EXPECT_LE(range->Top(), panel->se->rightTabs->Top()) << "over the whole right-hand part";
  ASSERT_EQ(range->selMa()->getcount(), 3);
  lib.changed = false;
  range->lineMinEdit->setText("0.5");
  range->doClick(range->lineMinEdit);
  range->lineMaxEdit->setText("2");
  range->doClick(range->lineMaxEdit);
  EXPECT_TRUE(lib.changed);
  EXPECT_EQ(setChanges, 2);
  EXPECT_TRUE(panel->refreshBut->Enabled());
  const int32_t widths[] = {50, 125, 200};
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(reinterpret_cast<TmicroLibraryItem*>(list->listBox->Objects(i))->getvalue(line_width),
              widths[i]);
  // Deleting the picked styles lets the page go first.
  list->doClick(list->delBut);
  EXPECT_EQ(range->selMa(), nullptr);
  pick({0});
  EXPECT_FALSE(range->Visible());
  EXPECT_TRUE(panel->se->mse->Visible());
}

} // namespace
