// The style editor: which tabs it shows for the object and fill types, its
// pages made on first use and re-bound, the name and number boxes over one
// or several styles, and object mode.
#include <gtest/gtest.h>

#include <memory>

#include "drawing/r_Data.h"
#include "editors/r_labelPage.h"
#include "editors/r_numberPage.h"
#include "editors/r_linePage.h"
#include "editors/r_polyPage.h"
#include "editors/r_styleEdit.h"
#include "editors/r_styleNamePage.h"
#include "editors/r_styleSearch.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_ini.h"
#include "editors/r_styleSetEdit.h"
#include "editors/r_symbolPage.h"
#include "foundation/r_os_files.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_tabs.h"

using namespace korvane;

namespace {

class StyleEditTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    engine = std::make_unique<TmicroStyle>("");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 420, 640);
    form->Show();
    ed = new TmicroStyleEdit(form.get(), engine.get(), true);
    ed->SetBounds(0, 0, 400, 620);
    ed->onchange = [this](void*) { ++changes; };
    ed->onNameChange = [this](void*) { ++nameChanges; };
    Application().ProcessMessages();
  }
  void TearDown() override {
    Application().ProcessMessages();
    Tcontrol::ReleaseCapture();
    form.reset();
    engine.reset();
  }
  TmicroLibraryItem* add(int32_t type) {
    TmicroLibrary& lib = engine->library();
    TmicroLibraryItem* s = lib.getItem(lib.add(type));
    s->ms = engine.get();
    return s;
  }
  // The captions of the shown main tabs, joined by "|".
  std::string shown() const {
    std::string r;
    for (int32_t i = 0; i < ed->tabs->getcount(); ++i)
      if (ed->tabs->gettab(i)->enabled) r += ed->tabs->getname(i) + "|";
    return r;
  }
  std::unique_ptr<TmicroStyle> engine;
  std::unique_ptr<Tform> form;
  TmicroStyleEdit* ed = nullptr;
  int changes = 0, nameChanges = 0;
};

TEST_F(StyleEditTest, TabsByObjectAndFillType) {
  const struct {
    int32_t type, fill;
    const char* tabs;
    const char* first;
  } rows[] = {
      {o_polyGon, f_solid, "Fill|Border|Label|Attributes|", "Fill"},
      {o_polyGon, f_crosshatch, "Fill|Hatch|Border|Label|Attributes|", "Fill"},
      {o_polyGon, f_lefthatch, "Fill|Hatch|Border|Label|Attributes|", "Fill"},
      {o_polyGon, f_symbols, "Fill|Symbol|Border|Label|Attributes|", "Fill"},
      {o_polyGon, f_dots, "Fill|Dots|Border|Label|Attributes|", "Fill"},
      {o_line, 0, "Line|Edges|Label|Attributes|", "Line"},
      {o_point, 0, "Point|Label|Attributes|", "Point"},
      {20, 0, "Text|Attributes|", "Text"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.tabs);
    TmicroLibraryItem* s = add(r.type);
    if (r.type == o_polyGon) s->setvalue(fill_type, r.fill);
    ed->setmli(s);
    EXPECT_EQ(shown(), r.tabs);
    ASSERT_NE(ed->tabs->selectedTab(), nullptr);
    EXPECT_EQ(ed->tabs->getname(ed->tabs->selectedTab()->index), r.first);
    EXPECT_FALSE(ed->lineSymbolT->enabled);
  }
}

TEST_F(StyleEditTest, FillChoiceShowsItsTabAtOnceAndPagesAreRebound) {
  TmicroLibraryItem* a = add(o_polyGon);
  ed->setmli(a);
  ASSERT_NE(ed->pp, nullptr);
  EXPECT_EQ(ed->pp->mli, a);
  ed->pp->fillStyleBox->setselid(f_crosshatch);
  ed->pp->doClick(ed->pp->fillStyleBox);
  EXPECT_TRUE(ed->hatchT->enabled);
  EXPECT_EQ(changes, 1);
  ed->pp->fillStyleBox->setselid(f_dots);
  ed->pp->doClick(ed->pp->fillStyleBox);
  EXPECT_FALSE(ed->hatchT->enabled);
  EXPECT_TRUE(ed->dotT->enabled);

  // The border page made on its tab; a second polygon keeps the tab.
  ed->tabs->setSel(ed->lineT);
  ASSERT_NE(ed->lp, nullptr);
  EXPECT_EQ(ed->lp->obType, o_polyGon);
  TmicroLibraryItem* b = add(o_polyGon);
  ed->setmli(b);
  EXPECT_EQ(ed->tabs->selectedTab(), ed->lineT);
  EXPECT_EQ(ed->lp->mli, b);
  EXPECT_EQ(ed->pp->mli, b);
  // A line style selects "Line", with the page laid out for lines.
  TmicroLibraryItem* l = add(o_line);
  ed->setmli(l);
  EXPECT_EQ(ed->tabs->selectedTab(), ed->lineT);
  EXPECT_EQ(ed->lp->obType, o_line);
  EXPECT_TRUE(ed->lp->startBox->Visible());
  // The edges' second row opens on the centre band.
  ed->tabs->setSel(ed->edgeT);
  ASSERT_NE(ed->clp, nullptr);
  EXPECT_EQ(ed->clp->mli, l);
  // Unbinding lets go in every page.
  TmicroArray none;
  ed->setMa(&none);
  EXPECT_FALSE(ed->bound());
  for (TstylePage* p : std::initializer_list<TstylePage*>{ed->pp, ed->lp, ed->clp})
    EXPECT_FALSE(p->bound());
}

TEST_F(StyleEditTest, SeveralStylesShareTheNameAndNumberBoxes) {
  TmicroLibraryItem* a = add(o_line);
  TmicroLibraryItem* b = add(o_line);
  TmicroArray arr;
  arr.add(a);
  arr.add(b);
  ed->setMa(&arr);
  EXPECT_FALSE(ed->nameT->enabled);
  EXPECT_TRUE(ed->multi());
  ASSERT_NE(ed->lp, nullptr);
  EXPECT_EQ(ed->lp->ma, ed->fma);
  ed->nameedit->setText("Footpath");
  ed->doClick(ed->nameedit);
  EXPECT_EQ(a->name, "Footpath");
  EXPECT_EQ(b->name, "Footpath");
  EXPECT_EQ(nameChanges, 1);
  const struct {
    const char* typed;
    int32_t stored;
  } rows[] = {{"42", 42},    {"9999", 9999}, {"10000", 9999}, {"100000", 9999},
              {"abc", 9999}, {"0", 0},       {"-3", 0}};
  for (const auto& r : rows) {
    ed->numberEdit->setText(r.typed);
    ed->doClick(ed->numberEdit);
    EXPECT_EQ(a->UserStyleNum, r.stored) << r.typed;
    EXPECT_EQ(b->UserStyleNum, r.stored) << r.typed;
  }
}

TEST_F(StyleEditTest, ObjectModeHasNoNameBoxesOrAttributes) {
  auto* obj = new TmicroStyleEdit(form.get(), engine.get(), false);
  obj->SetBounds(0, 0, 400, 600);
  EXPECT_EQ(obj->nameedit, nullptr);
  EXPECT_EQ(obj->numberEdit, nullptr);
  Tgob ob;
  ob.fobtype = o_line;
  obj->setgob(&ob);
  EXPECT_FALSE(obj->nameT->enabled);
  ASSERT_NE(obj->lp, nullptr);
  EXPECT_EQ(obj->lp->g, &ob);
  EXPECT_EQ(obj->tabs->Top(), 0);
  obj->lp->lineStyleBox->setselid(l_Dashed);
  obj->lp->doClick(obj->lp->lineStyleBox);
  EXPECT_EQ(engine->getvalue(ob, line_type), l_Dashed);
  obj->setgob(nullptr);
  EXPECT_FALSE(obj->lp->bound());
}

} // namespace

// --- the style set editor ------------------------------------------------------

namespace {

TEST_F(StyleEditTest, StyleSetEditorOpensOnTheFirstPolygonStyle) {
  TmicroLibraryItem* line = add(o_line);
  TmicroLibraryItem* woods = add(o_polyGon);
  TmicroLibraryItem* fields = add(o_polyGon);
  woods->name = "Woods";
  fields->name = "Fields";
  (void)line;
  auto* panel = new TstyleSetEdit(form.get(), engine.get(), true);
  panel->show();
  Application().ProcessMessages();
  TstylesEdit& se = *panel->se;
  EXPECT_EQ(se.listpage->listBox->Count(), 2);
  EXPECT_EQ(se.listpage->selected(), woods);
  EXPECT_TRUE(se.mse->Visible());
  EXPECT_FALSE(se.emptyPage->Visible());
  EXPECT_EQ(se.mse->mli, woods);
  // Asked for a built-in default, which is never listed, it stays there.
  panel->setMli(engine->library().getItem(0));
  EXPECT_EQ(se.mse->mli, woods);
  panel->setMli(fields);
  EXPECT_EQ(se.mse->mli, fields);
  se.listpage->listBox->SetItemIndex(0);
  se.listpage->doClick(se.listpage->listBox);
  // Two picked are edited together; none shows the empty page.
  se.listpage->listBox->SetSelected(1, true);
  se.listpage->doClick(se.listpage->listBox);
  EXPECT_TRUE(se.mse->multi());
  se.listpage->listBox->ClearSelection();
  se.listpage->doClick(se.listpage->listBox);
  EXPECT_FALSE(se.mse->Visible());
  EXPECT_TRUE(se.emptyPage->Visible());
  EXPECT_FALSE(se.mse->bound());
}

// A style renamed in the set editor is a change of the set: the library is
// marked changed (its owner saves it) and the owner is told.
TEST_F(StyleEditTest, RenamingAStyleInTheSetEditorReportsTheChange) {
  TmicroLibraryItem* woods = add(o_polyGon);
  woods->name = "Woods";
  auto* panel = new TstyleSetEdit(form.get(), engine.get(), true);
  int32_t reports = 0;
  panel->onStyleSetChanged = [&](void*) { ++reports; };
  panel->show();
  Application().ProcessMessages();
  engine->library().changed = false;
  TmicroStyleEdit& mse = *panel->se->mse;
  ASSERT_EQ(mse.mli, woods);
  ASSERT_NE(mse.nameedit, nullptr);
  mse.nameedit->setText("Heath");
  mse.doClick(mse.nameedit);
  EXPECT_EQ(woods->name, "Heath");
  EXPECT_GE(reports, 1);
  EXPECT_TRUE(engine->library().changed);
}

// The header: the set's name (its file's name without folder and
// extension) and a white close cross on the navy band.
TEST_F(StyleEditTest, TheSetEditorsHeaderNamesTheSetWithAWhiteCross) {
  add(o_polyGon);
  auto* panel = new TstyleSetEdit(form.get(), engine.get(), true);
  panel->show();
  Application().ProcessMessages();
  struct Case {
    const char* id;
    const char* file;
    const char* title;
  };
  static const Case cases[] = {
      {"title-1 folder and extension", "/home/user/maps/Roads and rail.styles", "Roads and rail"},
      {"title-2 bare name", "heath", "heath"},
      {"title-3 dotted folder", "/data/v1.2/own", "own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    panel->setCaption(c.file);
    EXPECT_EQ(panel->title(), c.title);
  }
  Tbitmap bm(panel->Width(), panel->Height());
  panel->Paint(bm.Canvas());
  const TRect b = panel->closeBox;
  ASSERT_GT(b.right - b.left, 4);
  int32_t white = 0, dark = 0;
  for (int32_t x = b.left; x < b.right; ++x)
    for (int32_t y = b.top; y < b.bottom; ++y) {
      const TColorRef p = TColorRef(bm.Canvas().Pixel(x, y));
      if (GetRValue(p) > 200 && GetGValue(p) > 200 && GetBValue(p) > 200) ++white;
      if (GetRValue(p) < 40 && GetGValue(p) < 40 && GetBValue(p) < 40) ++dark;
    }
  EXPECT_GT(white, 10) << "the cross is white";
  EXPECT_EQ(dark, 0) << "no black on the navy band";
}

TEST_F(StyleEditTest, StyleSetEditorWithoutPolygonsShowsTheEmptyPage) {
  add(o_line);
  auto* panel = new TstyleSetEdit(form.get(), engine.get(), false);
  panel->show();
  Application().ProcessMessages();
  EXPECT_EQ(panel->refreshBut, nullptr);
  EXPECT_TRUE(panel->se->emptyPage->Visible());
  EXPECT_FALSE(panel->se->mse->Visible());
}

TEST_F(StyleEditTest, DeletingStylesLetsTheEditorGoFirst) {
  TmicroLibraryItem* a = add(o_polyGon);
  TmicroLibraryItem* b = add(o_polyGon);
  auto* panel = new TstyleSetEdit(form.get(), engine.get(), true);
  panel->show();
  Application().ProcessMessages();
  TstylesEdit& se = *panel->se;
  int changed = 0;
  panel->onStyleSetChanged = [&](void*) { ++changed; };
  ASSERT_EQ(se.mse->mli, a);
  ASSERT_NE(se.mse->pp, nullptr);
  se.listpage->doClick(se.listpage->delBut);
  EXPECT_EQ(engine->library().IndexOf(a), -1);
  EXPECT_EQ(se.mse->mli, b);
  EXPECT_EQ(se.mse->pp->mli, b);
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(panel->refreshBut->enabled());
  // A change in a page reaches the owner, and the refresh button.
  se.mse->pp->fillStyleBox->setselid(f_crosshatch);
  se.mse->pp->doClick(se.mse->pp->fillStyleBox);
  EXPECT_EQ(b->getvalue(fill_type), f_crosshatch);
  EXPECT_EQ(changed, 2);
  EXPECT_TRUE(engine->library().changed);
}

TEST_F(StyleEditTest, TheCloseBoxTellsTheOwnerAfterTheClick) {
  add(o_polyGon);
  auto* panel = new TstyleSetEdit(form.get(), engine.get(), true);
  panel->SetBounds(0, 0, 700, 600);
  panel->show();
  Application().ProcessMessages();
  bool told = false;
  panel->onHide = [&](void* sender) {
    told = true;
    delete static_cast<TstyleSetEdit*>(sender);
  };
  panel->closeClicked();
  EXPECT_FALSE(told);
  EXPECT_TRUE(kvui::pumpUntil([&] { return told; }));
}

} // namespace

namespace {

TEST_F(StyleEditTest, StyleListFilterKeepsItsOwnKey) {
  settings().writestring("settings", "with search", "yes");
  TmicroLibraryItem* a = add(o_polyGon);
  TmicroLibraryItem* b = add(o_polyGon);
  a->name = "Main road";
  b->name = "Baile Átha Cliath";
  auto* panel = new TstyleSetEdit(form.get(), engine.get(), true);
  panel->show();
  Application().ProcessMessages();
  TmicroPage& list = *panel->se->listpage;
  list.withBox->setchecked(true);
  list.doClick(list.withBox);
  EXPECT_EQ(settings().readInteger("settings", "style list search", -1), 4);
  EXPECT_EQ(settings().readString("settings", "with search", ""), "yes");
  EXPECT_TRUE(list.searchBox->Visible());
  list.searchBox->nameEdit->setText("ÁTHA");
  list.searchBox->doClick(list.searchBox->nameEdit);
  ASSERT_EQ(list.listBox->Count(), 1);
  EXPECT_EQ(list.listBox->Strings(0), b->name);
  // Off again: the whole list, and the search forgotten.
  list.withBox->setchecked(false);
  list.doClick(list.withBox);
  EXPECT_EQ(list.listBox->Count(), 2);
  EXPECT_TRUE(list.searchBox->name.empty());
  EXPECT_EQ(settings().readInteger("settings", "style list search", -1), 0);
}

} // namespace

// --- the style list's commands ---------------------------------------------------

namespace {

class StyleListTest : public StyleEditTest {
protected:
  // Polygon styles named after their numbers, and one line style.
  TstyleSetEdit& open(std::initializer_list<int32_t> numbers) {
    for (int32_t n : numbers) {
      TmicroLibraryItem* s = add(o_polyGon);
      s->UserStyleNum = n;
      s->name = "p" + std::to_string(n);
    }
    add(o_line)->name = "track";
    panel = new TstyleSetEdit(form.get(), engine.get(), true);
    panel->onStyleSetChanged = [this](void*) { ++setChanges; };
    panel->show();
    Application().ProcessMessages();
    list = panel->se->listpage;
    return *panel;
  }
  void pick(std::initializer_list<int32_t> rows) {
    list->listBox->ClearSelection();
    for (int32_t r : rows) list->listBox->SetSelected(r, true);
    if (rows.size() > 0) list->listBox->SetItemIndex(*rows.begin());
    for (int32_t r : rows) list->listBox->SetSelected(r, true);
    list->doClick(list->listBox);
  }
  void press(Tbutton* b) {
    ASSERT_TRUE(b->enabled());
    engine->library().changed = false;
    const int before = setChanges;
    list->doClick(b);
    EXPECT_TRUE(engine->library().changed);
    EXPECT_EQ(setChanges, before + 1);
  }
  // The listed styles' names, joined by blanks.
  std::string names() const {
    std::string r;
    for (int32_t i = 0; i < list->listBox->Count(); ++i)
      r += (i ? " " : "") + list->listBox->Strings(i);
    return r;
  }
  int32_t pickedRow() const {
    for (int32_t i = 0; i < list->listBox->Count(); ++i)
      if (list->listBox->Selected(i)) return i;
    return -1;
  }
  TmicroLibraryItem* row(int32_t i) const {
    return reinterpret_cast<TmicroLibraryItem*>(list->listBox->Objects(i));
  }
  TstyleSetEdit* panel = nullptr;
  TmicroPage* list = nullptr;
  int setChanges = 0;
};

TEST_F(StyleListTest, DeleteReselectsByPosition) {
  const struct {
    std::initializer_list<int32_t> numbers;
    int32_t deleted, picked;
  } cases[] = {{{1, 2, 3, 4}, 1, 0}, {{1, 2, 3, 4}, 3, 1}, {{1, 2, 3, 4}, 0, 0}, {{7}, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deleted);
    open(c.numbers);
    pick({c.deleted});
    press(list->delBut);
    EXPECT_EQ(pickedRow(), c.picked);
    EXPECT_EQ(list->listBox->Count(), int32_t(c.numbers.size()) - 1);
    EXPECT_EQ(panel->se->mse->Visible(), c.picked >= 0);
    delete panel;
    engine->library().clear();
  }
}

TEST_F(StyleListTest, AddAndInsertTakeTheLowestFreeNumbers) {
  open({0, 1, 5, 9});
  press(list->addbut);
  EXPECT_EQ(list->selected()->UserStyleNum, 2);
  EXPECT_EQ(pickedRow(), 4);
  EXPECT_TRUE(list->selected()->unique);
  // Before p9: from 5 + 1 upward.
  pick({3});
  press(list->insertBut);
  EXPECT_EQ(names(), "p0 p1 p5 unnamed p9 unnamed");
  EXPECT_EQ(list->selected()->UserStyleNum, 6);
  EXPECT_EQ(panel->se->mse->mli, list->selected());
  // Before the first entry: from 1 upward.
  pick({0});
  press(list->insertBut);
  EXPECT_EQ(list->selected()->UserStyleNum, 3);
  EXPECT_EQ(pickedRow(), 0);
}

TEST_F(StyleListTest, CutCopyPasteAndDuplicateKeepOrRenewIdentity) {
  open({1, 2, 3, 4});
  TmicroLibraryItem* p2 = row(1);
  const uint32_t uid2 = p2->uid;
  EXPECT_FALSE(list->pasteBut->enabled());
  // Cut p2 and paste it before p4: same uid and number.
  pick({1});
  press(list->cutBut);
  EXPECT_EQ(names(), "p1 p3 p4");
  EXPECT_FALSE(panel->se->mse->bound());
  EXPECT_EQ(list->clipboard().getcount(), 1);
  pick({2});
  press(list->pasteBut);
  EXPECT_EQ(names(), "p1 p3 p2 p4");
  EXPECT_EQ(row(2)->uid, uid2);
  EXPECT_EQ(row(2)->UserStyleNum, 2);
  EXPECT_EQ(pickedRow(), 2);
  EXPECT_EQ(list->clipboard().getcount(), 0);
  // Copy p1, paste with nothing picked: before the last entry, a new uid.
  pick({0});
  list->doClick(list->copyBut); // changes nothing in the set
  const uint32_t uid1 = row(0)->uid;
  // Another type's tab cannot take it.
  list->tabs->setid(o_line);
  list->doClick(list->tabs->gettab(1));
  EXPECT_FALSE(list->pasteBut->enabled());
  list->tabs->setid(o_polyGon);
  list->doClick(list->tabs->gettab(0));
  pick({});
  press(list->pasteBut);
  EXPECT_EQ(names(), "p1 p3 p2 p1 p4");
  EXPECT_EQ(row(3)->UserStyleNum, 1);
  EXPECT_NE(row(3)->uid, uid1);
  EXPECT_EQ(row(0)->uid, uid1);
  // Duplicate p3: right after it, a new uid, the same number.
  pick({1});
  press(list->dupBut);
  EXPECT_EQ(names(), "p1 p3 p3 p2 p1 p4");
  EXPECT_EQ(pickedRow(), 2);
  EXPECT_NE(row(2)->uid, row(1)->uid);
  EXPECT_EQ(row(2)->UserStyleNum, 3);
  // The line style never moved.
  EXPECT_GE(engine->library().find("track", o_line), 0);
}

TEST_F(StyleListTest, CutStylesNeverPastedGoWithThePage) {
  // Leak checking in the sanitizer build judges this one.
  open({1, 2, 3});
  pick({0, 2});
  press(list->cutBut);
  EXPECT_EQ(names(), "p2");
  EXPECT_EQ(list->clipboard().getcount(), 2);
  // A copied style that is deleted leaves the clipboard.
  pick({0});
  list->doClick(list->copyBut);
  press(list->delBut);
  EXPECT_EQ(list->clipboard().getcount(), 0);
  EXPECT_FALSE(list->pasteBut->enabled());
}

TEST_F(StyleListTest, PasteIntoAnEmptyListAppends) {
  open({1});
  pick({0});
  press(list->cutBut);
  EXPECT_EQ(list->listBox->Count(), 0);
  press(list->pasteBut);
  EXPECT_EQ(names(), "p1");
  EXPECT_EQ(engine->library().IndexOf(row(0)), engine->library().getcount() - 1);
  EXPECT_EQ(pickedRow(), 0);
}

TEST_F(StyleListTest, MoveAndSortReorderTheLibrary) {
  open({3, 1, 2});
  TmicroLibrary& lib = engine->library();
  pick({0});
  EXPECT_FALSE(list->upBut->enabled());
  press(list->downBut);
  EXPECT_EQ(names(), "p1 p3 p2");
  EXPECT_EQ(pickedRow(), 1);
  press(list->upBut);
  EXPECT_EQ(names(), "p3 p1 p2");
  pick({2});
  EXPECT_FALSE(list->downBut->enabled());
  row(0)->name = "c";
  row(1)->name = "a";
  row(2)->name = "b";
  engine->library().changed = false;
  list->doSort(1);
  EXPECT_EQ(names(), "a b c");
  EXPECT_TRUE(lib.changed);
  EXPECT_EQ(list->selected()->name, "b");
  list->doSort(2);
  EXPECT_EQ(names(), "a b c"); // 1, 2, 3
  row(0)->UserStyleNum = 9;
  list->doSort(2);
  EXPECT_EQ(names(), "b c a");
  EXPECT_EQ(setChanges, 5);
  // The line style keeps its place after the polygons.
  EXPECT_EQ(lib.getItem(lib.getcount() - 1)->name, "track");
}

} // namespace

// --- the numbering page ------------------------------------------------------------

namespace {

class NumberPageTest : public StyleListTest {
protected:
  TnumberPage& numbers() {
    TstylesEdit& se = *panel->se;
    se.rightTabs->setid(3);
    Application().ProcessMessages();
    EXPECT_TRUE(se.numberPage->Visible());
    EXPECT_FALSE(se.mse->Visible());
    return *se.numberPage;
  }
  void type(Tedit* box, const std::string& text) {
    box->setText(text);
    box->ForceChange();
    panel->se->numberPage->doClick(box);
  }
  std::string listed() const {
    std::string r;
    for (int32_t i = 0; i < list->listBox->Count(); ++i)
      r += (i ? " " : "") + std::to_string(row(i)->UserStyleNum);
    return r;
  }
};

TEST_F(NumberPageTest, RenumbersARunOfSerialPositions) {
  const struct {
    const char *start, *finish, *first, *expect;
  } cases[] = {{"0", "4", "0", "0 1 2 3 4"},
               {"2", "3", "10", "7 7 10 11 7"},
               {"0", "4", "10005", "5 6 7 8 9"},
               {"0", "9", "0", "0 1 2 3 4"}, // a finish past the last style is not taken
               {"1", "x", "20", "7 20 21 22 23"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + ".." + c.finish + " from " + c.first);
    open({7, 7, 7, 7, 7});
    TnumberPage& page = numbers();
    EXPECT_EQ(page.startEdit->text(), "0");
    EXPECT_EQ(page.finishEdit->text(), "4");
    EXPECT_EQ(page.firstEdit->text(), "0");
    EXPECT_TRUE(page.duplicates);
    type(page.startEdit, c.start);
    type(page.finishEdit, c.finish);
    type(page.firstEdit, c.first);
    engine->library().changed = false;
    const int before = setChanges;
    page.doClick(page.applyBut);
    EXPECT_EQ(listed(), c.expect);
    EXPECT_EQ(setChanges, before + 1);
    EXPECT_TRUE(engine->library().changed);
    delete panel;
    engine->library().clear();
  }
}

TEST_F(NumberPageTest, StartAboveFinishDisablesRenumbering) {
  open({1, 1, 2});
  TnumberPage& page = numbers();
  EXPECT_TRUE(page.duplicates);
  type(page.startEdit, "2");
  type(page.finishEdit, "1");
  EXPECT_FALSE(page.applyBut->enabled());
  type(page.finishEdit, "2");
  EXPECT_TRUE(page.applyBut->enabled());
  type(page.startEdit, "0");
  type(page.firstEdit, "4");
  page.doClick(page.applyBut);
  EXPECT_FALSE(page.duplicates);
  EXPECT_EQ(listed(), "4 5 6");
}

TEST_F(NumberPageTest, ReorderSortsOneTypeInItsOwnPositionsAndNotifies) {
  // Polygons numbered 5, 1, 3 with line styles between them.
  open({});
  TmicroLibrary& lib = engine->library();
  lib.clear();
  const struct {
    int32_t type, number;
  } styles[] = {{o_polyGon, 5}, {o_line, 8}, {o_polyGon, 1}, {o_line, 9}, {o_polyGon, 3}};
  for (const auto& k : styles) add(k.type)->UserStyleNum = k.number;
  delete panel;
  panel = new TstyleSetEdit(form.get(), engine.get(), true);
  panel->onStyleSetChanged = [this](void*) { ++setChanges; };
  panel->show();
  Application().ProcessMessages();
  list = panel->se->listpage;
  TnumberPage& page = numbers();
  lib.changed = false;
  const int before = setChanges;
  page.doClick(page.orderBut);
  EXPECT_EQ(listed(), "1 3 5");
  const int32_t from = lib.withDefaults() ? 4 : 0;
  std::string all;
  for (int32_t i = from; i < lib.getcount(); ++i)
    all += std::to_string(lib.getItem(i)->UserStyleNum) + " ";
  EXPECT_EQ(all, "1 8 3 9 5 ");
  EXPECT_TRUE(lib.changed);
  EXPECT_EQ(setChanges, before + 1);
  // Back on the editor tab, the picked style is edited again.
  panel->se->rightTabs->setid(1);
  Application().ProcessMessages();
  EXPECT_FALSE(page.Visible());
  EXPECT_TRUE(panel->se->mse->Visible());
}

} // namespace

namespace {

TEST_F(StyleListTest, TheSystemSetIsSavedOnlyAfterTheQuestion) {
  open({1, 2});
  TstylesEdit& se = *panel->se;
  EXPECT_TRUE(se.saveBut->Visible());
  const int32_t tall = se.listpage->Height();
  panel->setCaption("own.styles");
  EXPECT_FALSE(se.saveBut->Visible());
  EXPECT_EQ(se.listpage->Height(), tall + 28);
  panel->setCaption("");
  ASSERT_TRUE(se.saveBut->Visible());
  // No one answers the question here: nothing is written.
  const std::string file = osFiles().configdir() + "styles.ini";
  const bool had = osFiles().FileExists(file);
  const std::string before = had ? kvtest::readFile(file) : std::string();
  EXPECT_FALSE(se.saveAsSystemSet());
  EXPECT_EQ(osFiles().FileExists(file), had);
  if (had) {
    EXPECT_EQ(kvtest::readFile(file), before);
  }
}

} // namespace
