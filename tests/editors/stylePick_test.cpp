// Choosing one style: the predefined list and the object edit panel's style
// panel (filter switches under the lists' own key, a click restyling the
// bound object, binding and scrolling), and the "Pick style" picker (where
// it opens, its filter and search, its rows and its modal loop driven by
// real input in the test desktop).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "editors/r_predefinedList.h"
#include "editors/r_styleSearch.h"
#include "editors/r_stylePick.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_screen.h"
#include "layers/ui/r_applyStyle.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "view/r_liveMan.h"

using namespace korvane;

namespace {

class StylePickTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    settings().EraseValue("settings", "with search");
    settings().EraseValue("settings", "style list search");
    engine = std::make_unique<TmicroStyle>("");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 800, 600);
    form->Show();
    Application().SetMainForm(form.get());
    Application().ProcessMessages();
  }
  void TearDown() override {
    Application().ProcessMessages();
    Tcontrol::ReleaseCapture();
    form.reset();
    engine.reset();
  }
  // n styles of a type numbered from `first`, named "<prefix><number>".
  void add(int32_t type, int32_t n, int32_t first, const std::string& prefix) {
    TmicroLibrary& lib = engine->library();
    for (int32_t i = 0; i < n; ++i) {
      TmicroLibraryItem* s = lib.getItem(lib.add(type));
      s->ms = engine.get();
      s->UserStyleNum = first + i;
      s->name = prefix + std::to_string(first + i);
    }
  }
  TmicroLibraryItem* numbered(int32_t type, int32_t number) {
    TmicroLibrary& lib = engine->library();
    const int32_t at = lib.findFromStyleNumber(type, number);
    return at >= 0 ? lib.getItem(at) : nullptr;
  }
  std::unique_ptr<TmicroStyle> engine;
  std::unique_ptr<Tform> form;
};

TEST_F(StylePickTest, PredefinedListFiltersUnderItsOwnKeyAndRestylesTheObject) {
  add(o_polyGon, 3, 1, "wood ");
  add(o_line, 2, 1, "track ");
  auto* panel = new TgobStyleEditor2(form.get(), engine.get());
  panel->SetBounds(0, 0, 300, 440);
  TliveMan live;
  panel->liveman = &live;
  int changes = 0;
  panel->onchange = [&](void*) { ++changes; };
  Tgob ob;
  ob.fobtype = o_polyGon;
  ob.styleNumber = 2;
  panel->setgob(&ob);
  TpredefinedStyleList& list = *panel->pp;
  EXPECT_EQ(list.listBox->Count(), 3);
  EXPECT_EQ(list.listBox->ItemIndex(), 1) << "the object's own style";
  EXPECT_EQ(panel->currentMli, numbered(o_polyGon, 2));
  EXPECT_EQ(panel->withBox->caption(), "Filter polygon styles");
  // Filtering polygons: bit 4 under the lists' key; "with search" is the picker's.
  panel->withBox->setchecked(true);
  list.filterSwitched(true);
  EXPECT_EQ(settings().readInteger("settings", "style list search", -1), 4);
  EXPECT_EQ(settings().readString("settings", "with search", "none"), "none");
  EXPECT_TRUE(list.search->Visible());
  list.search->name = "wood 3";
  list.doClick(list.search);
  EXPECT_EQ(list.listBox->Count(), 1);
  EXPECT_FALSE(list.getwith(o_line)) << "the line filter is its own";
  list.filterSwitched(false);
  EXPECT_EQ(list.listBox->Count(), 3);
  // A click restyles the object and points the live overlay at the style.
  list.listBox->SetItemIndex(2);
  list.doClick(list.listBox);
  EXPECT_EQ(ob.styleNumber, 3);
  EXPECT_EQ(live.editStyle, &numbered(o_polyGon, 3)->codes);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(panel->currentMli, numbered(o_polyGon, 3));
  // The applied row again: no change.
  list.doClick(list.listBox);
  EXPECT_EQ(changes, 1);
  // Another object of the same type keeps the rows.
  TmicroLibraryItem* firstRow = list.row(0);
  Tgob other;
  other.fobtype = o_polyGon;
  other.styleNumber = 1;
  panel->setgob(&other);
  EXPECT_EQ(list.row(0), firstRow);
  EXPECT_EQ(list.listBox->ItemIndex(), 0);
  // A new engine lists its own styles.
  TmicroStyle second("");
  TmicroLibrary& lib2 = second.library();
  for (int32_t i = 0; i < 2; ++i) lib2.getItem(lib2.add(o_polyGon))->name = "marsh";
  panel->setms(&second);
  EXPECT_EQ(list.listBox->Count(), 2);
  EXPECT_EQ(list.listBox->Strings(0), "marsh");
  panel->leaving();
  EXPECT_EQ(list.listBox->Count(), 0);
}

TEST_F(StylePickTest, PredefinedListScrollsAFarUidToMidListAndNamesTheSet) {
  add(o_line, 60, 1, "line ");
  auto* list = new TpredefinedStyleList(form.get(), engine.get());
  list->SetBounds(0, 0, 300, 420);
  list->setType(o_line);
  const TmicroLibraryItem* far = numbered(o_line, 50);
  list->setUid(far->uid);
  const int32_t at = list->listBox->ItemIndex();
  ASSERT_EQ(at, 49);
  const int32_t inView = list->listBox->itemsInView();
  EXPECT_EQ(list->listBox->TopIndex(), std::max(0, at - inView / 2 - 1));
  // An unknown uid makes the type's default current, with no row.
  list->setUid(123);
  EXPECT_EQ(list->listBox->ItemIndex(), -1);
  EXPECT_TRUE(list->fcurrent != nullptr && list->fcurrent->isDefault());

  auto* panel = new TgobStyleEditor2(form.get(), engine.get());
  EXPECT_EQ(panel->setName(), "Project style set");
  const std::string dir = kvtest::freshDir("sets");
  ASSERT_TRUE(engine->library().savetofile(dir + "roads.styles"));
  TmicroStyle named(dir + "roads.styles");
  named.readOnly = true;
  panel->setms(&named);
  EXPECT_EQ(panel->setName(), "roads");
}

TEST_F(StylePickTest, ApplyStyleListIsAPredefinedList) {
  add(o_point, 2, 5, "well ");
  std::unique_ptr<TstylePickList> pl = makePredefinedPickList(form.get(), engine.get());
  int picks = 0;
  pl->onChange = [&] { ++picks; };
  pl->setKind(o_point);
  pl->setIndex(1);
  EXPECT_EQ(pl->index(), 1);
  EXPECT_EQ(pl->current(), numbered(o_point, 6));
  EXPECT_FALSE(pl->getwith(o_point));
  pl->switchFilter();
  EXPECT_TRUE(pl->getwith(o_point));
  EXPECT_EQ(settings().readInteger("settings", "style list search", -1), 1);
}

TEST_F(StylePickTest, PickListPlacementKeepsToTheWindow) {
  const struct {
    const char* id;
    TRect control;
    bool down;
    int32_t natural, top, height, maxHeight;
  } rows[] = {
      {"down, room", {10, 100, 210, 140}, true, 300, 100, 300, 500},
      {"down, near the bottom", {10, 450, 210, 490}, true, 300, 450, 150, 150},
      {"up, room", {10, 400, 210, 440}, false, 200, 240, 200, 440 - osScreen().gp(26)},
      {"up, near the top",
       {10, 60, 210, 100},
       false,
       300,
       100 - (100 - osScreen().gp(26)),
       100 - osScreen().gp(26),
       100 - osScreen().gp(26)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    const TstylePickPlace p = stylePickPlace(r.control, 600, r.down, r.natural, 300);
    EXPECT_EQ(p.bounds.left, r.control.right);
    EXPECT_EQ(p.bounds.top, r.top);
    EXPECT_EQ(p.bounds.bottom - p.bounds.top, r.height);
    EXPECT_EQ(p.maxHeight, r.maxHeight);
    if (!r.down) {
      EXPECT_EQ(p.bounds.bottom, r.control.bottom);
    }
  }
}

TEST_F(StylePickTest, PickListFilterSearchAndRows) {
  add(o_polyGon, 30, 1, "field ");
  numbered(o_polyGon, 12)->category = "crops";
  auto* list = new TstylePickForm(form.get());
  list->setSel(numbered(o_polyGon, 25));
  list->setml(&engine->library());
  // Filter off: the default first, then every numbered style.
  ASSERT_EQ(list->listBox->Count(), 31);
  EXPECT_TRUE(list->row(0)->isDefault());
  EXPECT_EQ(list->listBox->ItemIndex(), 25) << "the chosen style's row";
  EXPECT_EQ(list->getuid(), numbered(o_polyGon, 25)->uid);
  list->setSel(nullptr);
  EXPECT_EQ(list->getuid(), 0u);
  list->setObType(o_line);
  EXPECT_EQ(list->getuid(), 1000000000u);
  list->setObType(o_polyGon);
  // "filtered" writes its key at once and resizes, keeping the fixed edge.
  list->dropDown = false;
  list->maxHeight = 400;
  list->SetBounds(300, 100, 300, 400);
  list->search->min = 10;
  list->search->max = 20;
  list->search->notes = {"crops"};
  list->filterBox->setchecked(true);
  list->doClick(list->filterBox);
  EXPECT_EQ(settings().readString("settings", "with search", ""), "yes");
  EXPECT_EQ(list->listBox->Count(), 1) << "the one search test: numbers and categories";
  EXPECT_EQ(list->Top() + list->Height(), 500) << "a drop-up list keeps its bottom edge";
  EXPECT_LE(list->Height(), 400);
  list->filterBox->setchecked(false);
  list->doClick(list->filterBox);
  EXPECT_EQ(settings().readString("settings", "with search", ""), "no");
  EXPECT_EQ(list->Height(), 400) << "never past maxHeight";
  EXPECT_EQ(list->Top() + list->Height(), 500);
}

TEST_F(StylePickTest, PickerOpensInTheWindowAndChoosesARow) {
  add(o_polyGon, 5, 1, "field ");
  auto* pick = new TstylePick2(form.get());
  pick->SetBounds(20, 40, 260, 40);
  pick->fObType = o_polyGon;
  pick->ml = &engine->library();
  pick->setselected(numbered(o_polyGon, 2));
  int results = 0;
  pick->onResult = [&](void*) { ++results; };
  Application().ProcessMessages();
  // Escape closes without a choice.
  kvui::tap(*form, SDLK_ESCAPE);
  EXPECT_FALSE(pick->openList());
  EXPECT_EQ(pick->selected(), numbered(o_polyGon, 2));
  EXPECT_EQ(results, 0);
  // A press on the fourth row (default, 1, 2, 3) chooses style 3; the list
  // opens downward at the picker's right edge, its top at the picker's top.
  const int32_t rowY = 40 + osScreen().gp(20) + osScreen().gp(40) * 3 + osScreen().gp(20);
  kvui::click(*form, 280 + 100, rowY);
  EXPECT_TRUE(pick->openList());
  EXPECT_EQ(pick->selected(), numbered(o_polyGon, 3));
  EXPECT_EQ(results, 1);
  EXPECT_FALSE(pick->open);
  // Return takes the highlighted row: the style chosen before.
  kvui::tap(*form, SDLK_RETURN);
  EXPECT_TRUE(pick->openList());
  EXPECT_EQ(pick->selected(), numbered(o_polyGon, 3));
  EXPECT_EQ(results, 2);
  // A press outside the list closes it and reaches nothing else.
  int formClicks = 0;
  form->onMouseUp = [&](Tcontrol&, TMouseButton, TShiftState, int32_t, int32_t) { ++formClicks; };
  kvui::click(*form, 700, 580);
  EXPECT_FALSE(pick->openList());
  EXPECT_EQ(formClicks, 0);
  // The search range comes back at the next opening (filter on).
  settings().writestring("settings", "with search", "yes");
  pick->min = 10;
  pick->max = 20;
  bool shown = false;
  pick->onResult = nullptr;
  auto was = Application().onIdle;
  Application().onIdle = [&](bool&) {
    if (pick->list != nullptr && !shown) {
      shown = true;
      EXPECT_EQ(pick->list->search->min, 10);
      EXPECT_EQ(pick->list->search->max, 20);
      pick->list->close(false);
    }
  };
  pick->openList();
  Application().onIdle = was;
  EXPECT_TRUE(shown);
  // Disabled: greyed frame, no list.
  pick->setEnabled(false);
  EXPECT_FALSE(pick->enabled());
}

// The picker's image: every pixel of a paint, row by row.
std::vector<TColor> pickImage(TstylePick2& pick) {
  Tbitmap bm(pick.Width(), pick.Height());
  pick.Paint(bm.Canvas());
  std::vector<TColor> px;
  for (int32_t y = 0; y < pick.Height(); ++y)
    for (int32_t x = 0; x < pick.Width(); ++x) px.push_back(bm.Canvas().Pixel(x, y));
  return px;
}

// The picker holds its style by uid: the set read again from its file (every
// style freed and made anew) shows the same style, one whose style went
// shows none, and a freed set is never read.
TEST_F(StylePickTest, HeldStyleSurvivesItsSetBeingReadAgainOrFreed) {
  add(o_polyGon, 3, 1, "field ");
  TmicroLibrary& lib = engine->library();
  const std::string file = kvtest::freshDir("stylepick-held") + "set.styles";
  ASSERT_TRUE(lib.savetofile(file)) << lib.err();
  auto* pick = new TstylePick2(form.get());
  pick->SetBounds(20, 40, 260, 40);
  pick->fObType = o_polyGon;
  pick->ml = &lib;
  pick->setselected(numbered(o_polyGon, 2));
  const uint32_t uid = numbered(o_polyGon, 2)->uid;
  const std::vector<TColor> before = pickImage(*pick);
  pick->setselected(nullptr);
  const std::vector<TColor> empty = pickImage(*pick);
  ASSERT_NE(before, empty) << "the style's row is drawn";
  pick->setselected(numbered(o_polyGon, 2));

  ASSERT_TRUE(lib.loadfromfile(file)) << lib.err();
  ASSERT_NE(pick->selected(), nullptr);
  EXPECT_EQ(pick->selected()->uid, uid);
  EXPECT_EQ(pick->selected()->name, "field 2");
  EXPECT_EQ(pickImage(*pick), before);

  lib.delete_(lib.find(uid));
  EXPECT_EQ(pick->selected(), nullptr);
  EXPECT_EQ(pickImage(*pick), empty);

  pick->setselected(numbered(o_polyGon, 3));
  engine.reset();
  EXPECT_EQ(pick->selected(), nullptr) << "the freed set is not read";
  EXPECT_EQ(pickImage(*pick), empty);
}

} // namespace
