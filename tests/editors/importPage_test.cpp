// The style import page and drops onto the style list: which styles of an
// opened file are offered, the search and the file button's "clear", the
// opened file left byte for byte as it was, and copies of dragged rows
// arriving in the edited set with their custom symbols and as edits of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "editors/r_importPage.h"
#include "editors/r_styleEdit.h"
#include "editors/r_styleSearch.h"
#include "editors/r_styleSetEdit.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_tabs.h"

using namespace korvane;

namespace {

constexpr int32_t importTestSymbol = 1000123;

class ImportPageTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    dir = kvtest::freshDir("import");
    file = dir + "other.styles";
    writeOther(file);
    engine = std::make_unique<TmicroStyle>("");
    // The edited set keeps its symbols itself (not the user's store).
    engine->library().symbolsOption = symbols_internal;
    engine->fsymbols->StyleSetSymbols = engine->library().getSSS();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 800, 660);
    form->Show();
    Application().ProcessMessages();
  }
  void TearDown() override {
    Application().ProcessMessages();
    Tcontrol::ReleaseCapture();
    form.reset();
    engine.reset();
  }
  // Three polygon styles (the second with a custom symbol fill), two line
  // styles, a point style, and a polygon whose uid is a multiple of 10000
  // (a user style's uid like any other: only a block start is a default).
  static void writeOther(const std::string& to) {
    TmicroStyle set("");
    TmicroLibrary& lib = set.library();
    lib.symbolsOption = symbols_internal;
    lib.getSSS()->add(std::to_string(importTestSymbol), "Star;poly,0,0,0,100,100,0");
    const struct {
      int32_t type;
      const char* name;
      int32_t number;
    } rows[] = {{o_polyGon, "Oak wood", 11}, {o_polyGon, "Star field", 12},
                {o_polyGon, "Reed bed", 13}, {o_line, "Canal", 21},
                {o_line, "Hedge", 22},       {o_point, "Well", 31},
                {o_polyGon, "Round", 14}};
    for (const auto& r : rows) {
      TmicroLibraryItem* s = lib.getItem(lib.add(r.type));
      s->name = r.name;
      s->UserStyleNum = r.number;
      s->category = "imported";
      if (std::string(r.name) == "Star field") {
        s->setvalue(fill_type, f_symbols);
        s->setvalue(fill_symbol_type, importTestSymbol);
      }
      if (std::string(r.name) == "Round") s->uid = 20000;
    }
    ASSERT_TRUE(lib.savetofile(to)) << lib.err();
  }
  static std::string names(const TlistBox& list) {
    std::string r;
    for (int32_t i = 0; i < list.Count(); ++i) r += (i ? "|" : "") + list.Strings(i);
    return r;
  }
  std::string dir, file;
  std::unique_ptr<TmicroStyle> engine;
  std::unique_ptr<Tform> form;
};

TEST_F(ImportPageTest, ListsTheOpenedSetsStylesOfTheType) {
  const std::string bytes = kvtest::readFile(file);
  auto* page = new TimportPage(form.get());
  page->SetBounds(0, 0, 400, 600);
  page->open(file);
  EXPECT_EQ(names(*page->listBox), "Oak wood|Star field|Reed bed|Round");
  page->FillList(o_point);
  EXPECT_EQ(names(*page->listBox), "Well");
  page->FillList(o_line);
  EXPECT_EQ(names(*page->listBox), "Canal|Hedge");
  // A search narrows the rows; unticking the switch hides it, not the narrowing.
  page->withBox->setchecked(true);
  page->doClick(page->withBox);
  EXPECT_TRUE(page->searchBox->Visible());
  page->searchBox->name = "hed";
  page->doClick(page->searchBox);
  EXPECT_EQ(names(*page->listBox), "Hedge");
  page->withBox->setchecked(false);
  page->doClick(page->withBox);
  EXPECT_FALSE(page->searchBox->Visible());
  EXPECT_EQ(names(*page->listBox), "Hedge");
  page->searchBox->clear();
  page->doClick(page->searchBox);
  // The same styles from a project file's style sections.
  const std::string project = dir + "project.geo";
  ASSERT_TRUE(kvtest::writeFile(project, kvtest::readFile(file)));
  page->open(project);
  EXPECT_EQ(names(*page->listBox), "Canal|Hedge");
  // "clear": no file, no rows, no caption.
  page->importBut->setFilename("");
  page->doClick(page->importBut);
  EXPECT_EQ(page->listBox->Count(), 0);
  EXPECT_TRUE(page->fname.empty());
  page->open(file);
  delete page;
  EXPECT_EQ(kvtest::readFile(file), bytes) << "the opened file is never written";
}

class StyleDropTest : public ImportPageTest {
protected:
  void open(std::initializer_list<const char*> polygons) {
    TmicroLibrary& lib = engine->library();
    int32_t n = 1;
    for (const char* name : polygons) {
      TmicroLibraryItem* s = lib.getItem(lib.add(o_polyGon));
      s->name = name;
      s->UserStyleNum = n++;
      s->ms = engine.get();
    }
    panel = new TstyleSetEdit(form.get(), engine.get(), true);
    panel->SetBounds(0, 0, 760, 628);
    panel->onStyleSetChanged = [this](void*) { ++setChanges; };
    panel->show();
    Application().ProcessMessages();
    list = panel->se->listpage;
    import = panel->se->importPage;
    panel->se->rightTabs->setid(2);
    Application().ProcessMessages();
    import->open(file);
  }
  // The centre of a list row in form pixels.
  TPoint rowCentre(TlistBox* box, int32_t row) const {
    const TRect r = box->ItemRect(row);
    return form->ScreenToClient(
        box->ClientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
  }
  void drag(TPoint from, TPoint to) {
    kvui::move(*form, from.x, from.y);
    kvui::button(*form, from.x, from.y, true);
    for (int32_t k = 1; k <= 4; ++k)
      kvui::move(*form, from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4);
    kvui::button(*form, to.x, to.y, false);
    Application().ProcessMessages();
  }
  TstyleSetEdit* panel = nullptr;
  TmicroPage* list = nullptr;
  TimportPage* import = nullptr;
  int setChanges = 0;
};

TEST_F(StyleDropTest, ImportTabShowsTheDragHintAndHidesTheEditor) {
  open({"Moor", "Heath"});
  EXPECT_TRUE(import->Visible());
  EXPECT_TRUE(list->fWithImport);
  EXPECT_FALSE(panel->se->mse->Visible());
  EXPECT_FALSE(panel->se->emptyPage->Visible());
  panel->se->rightTabs->setid(1);
  EXPECT_FALSE(import->Visible());
  EXPECT_FALSE(list->fWithImport);
}

TEST_F(StyleDropTest, DraggedRowsArriveAfterThePickedEntryWithTheirSymbols) {
  open({"Moor", "Heath", "Bog"});
  TmicroLibrary& lib = engine->library();
  list->listBox->SetItemIndex(0);
  import->listBox->ClearSelection();
  import->listBox->SetSelected(1, true); // Star field
  import->listBox->SetSelected(2, true); // Reed bed
  engine->library().changed = false;
  // A press on a picked row keeps both picked and drags them.
  drag(rowCentre(import->listBox, 1), rowCentre(list->listBox, 1));
  EXPECT_EQ(names(*list->listBox), "Moor|Star field|Reed bed|Heath|Bog");
  EXPECT_TRUE(lib.changed);
  EXPECT_GE(setChanges, 1);
  auto* star = reinterpret_cast<TmicroLibraryItem*>(list->listBox->Objects(1));
  EXPECT_EQ(star->UserStyleNum, 12);
  EXPECT_EQ(star->category, "imported");
  EXPECT_EQ(star->uid / uidBlock, 0u);
  EXPECT_NE(star->uid, import->row(1)->uid) << "a fresh uid";
  ASSERT_NE(lib.getSSS(), nullptr);
  EXPECT_TRUE(lib.getSSS()->exists(importTestSymbol)) << "the custom symbol came along";
  // A release outside the style list drops nothing.
  const int32_t count = lib.getcount();
  drag(rowCentre(import->listBox, 0), {import->Left() + 200, import->Top() + 100});
  EXPECT_EQ(lib.getcount(), count);
}

TEST_F(StyleDropTest, DropsOntoAnEmptyListAndOfAnotherType) {
  open({});
  TmicroLibrary& lib = engine->library();
  ASSERT_EQ(list->listBox->Count(), 0);
  import->listBox->SetItemIndex(0);
  EXPECT_TRUE(list->dropFromImport());
  EXPECT_EQ(names(*list->listBox), "Oak wood") << "an empty list takes the drop at its end";
  EXPECT_EQ(lib.getItem(lib.getcount() - 1)->name, "Oak wood");
  // One line style dropped on the polygon tab shows the line tab.
  import->FillList(o_line);
  import->listBox->SetItemIndex(1);
  EXPECT_TRUE(list->dropFromImport());
  EXPECT_EQ(list->obType, o_line);
  EXPECT_EQ(names(*list->listBox), "Hedge");
  EXPECT_EQ(setChanges, 2);
}

} // namespace
