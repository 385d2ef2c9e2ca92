// The select side page on the window layer's test desktop: the side bar's
// colours and title by layer, the sub-captions, the hover panel, the record
// actions, the one redraw after style-link edits, the enabled actions, and
// the references it drops when its layer's drawing goes.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_DataFilter.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "layers/r_layer.h"
#include "platform/gdi/dib.h"
#include "platform/vcl/controls.h"
#include "selection/ui/r_selCriteria.h"
#include "selection/ui/r_selPage.h"
#include "tables/r_multiDataEntry.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tools_ui/r_overPanel.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {

class SelPage : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    live = std::make_unique<TgobArray>();
    for (int i = 0; i < 4; ++i)
      live->add(
          o_polyGon,
          Txyvalues{
              {i * 10.0, 0}, {i * 10.0, 5}, {i * 10.0 + 5, 5}, {i * 10.0 + 5, 0}, {i * 10.0, 0}});
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 300, 600);
    page = new TselPage2(form.get(), &ini);
    page->SetBounds(0, 0, 300, 600);
    page->fLive = live.get();
    page->layerOf = [this](const std::string& name, int32_t& position) -> Tlayer* {
      position = name == "fields" ? 0 : -1;
      return position == 0 ? &passive : nullptr;
    };
    page->setlayer("live");
    form->Show();
  }
  // Pixels of exactly the colour in the painted form.
  long pixelsOf(int32_t colour) {
    form->Invalidate();
    form->PaintNow();
    const TdibSection& b = form->BackBuffer();
    long n = 0;
    for (int32_t y = 0; y < b.height(); ++y)
      for (int32_t x = 0; x < b.width(); ++x) n += (b.pixel(x, y) & 0xFFFFFF) == uint32_t(colour);
    return n;
  }
  void pick(std::initializer_list<int> which, TgobArray* from = nullptr) {
    TgobArray picked;
    picked.owned = false;
    for (int i : which) picked.a.push_back((from ? from : live.get())->getItem(i));
    page->setmanual(&picked);
  }
  TZQini ini;
  Tlayer passive;
  std::unique_ptr<TgobArray> live;
  std::unique_ptr<Tform> form;
  TselPage2* page = nullptr;
};

TEST_F(SelPage, ColoursTitleAndSubCaptionsFollowTheLayerAndTheSelection) {
  EXPECT_EQ(page->flayername, "live layer");
  EXPECT_GT(pixelsOf(selLiveColour), 1000);
  EXPECT_EQ(pixelsOf(selOtherColour), 0);
  TsideItem* objects = page->sidebar->find(1);
  ASSERT_NE(objects, nullptr);
  const struct {
    std::vector<int> picked;
    const char* caption;
  } cases[] = {
      {{}, "no objects selected"}, {{2}, "1 object selected"}, {{0, 1, 3}, "3 objects selected"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    TgobArray picked;
    picked.owned = false;
    for (int i : c.picked) picked.a.push_back(live->getItem(i));
    page->setmanual(&picked);
    EXPECT_EQ(objects->subCaption(), c.caption);
  }
  // A layer the stack lacks is the live layer; a passive one takes its name
  // and colours, and the criteria and selection go with the old layer.
  page->setlayer("not there");
  EXPECT_EQ(page->flayername, "live layer");
  page->setlayer("fields");
  EXPECT_EQ(page->flayername, "fields");
  EXPECT_EQ(page->getsel()->count(), 0);
  EXPECT_GT(pixelsOf(selOtherColour), 1000);
  EXPECT_EQ(pixelsOf(selLiveColour), 0);
}

TEST_F(SelPage, TheHoverPanelDescribesTheObjectOnlyWhileNothingIsSelected) {
  page->SetVisible(true);
  page->setStatus(0, 2, 2, 1);
  EXPECT_TRUE(page->overpanel->Visible());
  EXPECT_FALSE(page->sidebar->Visible());
  EXPECT_EQ(page->overpanel->fgob, live->getItem(0));
  page->setStatus(0, 100, 100, 1);
  EXPECT_EQ(page->overpanel->fgob, nullptr);
  page->setStatus(1);
  EXPECT_FALSE(page->overpanel->Visible());
  EXPECT_TRUE(page->sidebar->Visible());
  pick({1});
  page->setStatus(0, 12, 2, 1);
  EXPECT_FALSE(page->overpanel->Visible());
  EXPECT_TRUE(page->sidebar->Visible());
}

// "go to object" zooms and leaves the selection; "move object" swaps the
// record with its neighbour in both drawings and is not offered past the
// ends; "permanently delete object" frees the object, which the form and the
// selection let go first (under ASan: nothing touches it afterwards).
TEST_F(SelPage, RecordActions) {
  int zooms = 0;
  page->onMapAction = [&](TactionPage& ap) {
    zooms += ap.action == 3;
    EXPECT_EQ(ap.x1, live->getItem(1)->x1);
  };
  pick({1, 2, 3});
  page->doAction(action_goto, 0);
  EXPECT_EQ(zooms, 1);
  EXPECT_EQ(page->getsel()->count(), 3);
  EXPECT_EQ(page->gsp->fmanual->count(), 3);

  TmultiDataEntry& form = *page->dp->dataEntry;
  auto offered = [&form](int32_t action) {
    for (const auto& [caption, id] : form.menuItems())
      if (id == action) return true;
    return false;
  };
  form.setRecord(2);
  EXPECT_FALSE(offered(action_moveup));
  EXPECT_TRUE(offered(action_movedown));
  form.setRecord(0);
  EXPECT_TRUE(offered(action_moveup));
  EXPECT_FALSE(offered(action_movedown));

  Tgob* first = live->getItem(1);
  page->doAction(action_moveup, 0);
  EXPECT_EQ(live->getItem(2), first);
  EXPECT_EQ(first->index, 2);
  EXPECT_EQ(page->getsel()->a[1], first);

  Tgob* doomed = page->getsel()->a[0];
  const int32_t before = live->count();
  page->doAction(action_delete, 0);
  EXPECT_EQ(live->count(), before - 1);
  EXPECT_EQ(page->getsel()->count(), 2);
  for (Tgob* ob : page->getsel()->a) EXPECT_NE(ob, doomed);
  page->clearSelection();
  EXPECT_EQ(page->getsel()->count(), 0);
}

// Five edits of the style-link field within 2 s: one redraw, 2 s after the
// last (a clock of the test's own).
TEST_F(SelPage, StyleLinkEditsGiveOneRedrawAfterTheLast) {
  TselDataPage& dp = *page->dp;
  dp.styleField = col_stylenum;
  uint32_t now = 0, due = 0;
  bool running = false;
  dp.startTimer = [&](uint32_t ms) {
    running = true;
    due = now + ms;
  };
  dp.stopTimer = [&] { running = false; };
  int redraws = 0, mapRedraws = 0;
  dp.onRedrawLive = [&] { ++redraws; };
  dp.onRedrawMap = [&] { ++mapRedraws; };
  auto advance = [&](uint32_t ms) {
    now += ms;
    if (running && now >= due) dp.doTimer();
  };
  for (int i = 0; i < 5; ++i) {
    dp.edited(col_stylenum);
    advance(400);
  }
  EXPECT_EQ(redraws, 0);
  advance(1500);
  EXPECT_EQ(redraws, 0);
  advance(100);
  EXPECT_EQ(redraws, 1);
  advance(5000);
  EXPECT_EQ(redraws, 1);
  // The caption redraws at once; another column not at all.
  dp.edited(col_caption);
  EXPECT_EQ(redraws, 2);
  dp.edited(0);
  EXPECT_EQ(redraws, 2);
  EXPECT_EQ(mapRedraws, 0);
}

TEST_F(SelPage, ActionRowsFollowTheSelectionAndTheLayer) {
  TactionPage& ap = *page->ap;
  const int32_t all[] = {6, 2, 1, 12, 5, 3, 4, 7, 8, 9, 13, 10, 11, 20};
  for (int32_t id : all) EXPECT_FALSE(ap.rowEnabled(id)) << id;
  pick({0, 1});
  EXPECT_TRUE(ap.rowEnabled(6));
  EXPECT_TRUE(ap.rowEnabled(3));
  EXPECT_FALSE(ap.rowEnabled(4)) << "copying the live layer into itself";
  EXPECT_FALSE(ap.rowEnabled(12)) << "no host for the attribute table";
  EXPECT_TRUE(ap.rowEnabled(9)) << "label amendments on live objects";
  EXPECT_FALSE(ap.rowEnabled(10)) << "the cut takes exactly one line or polygon";
  EXPECT_FALSE(ap.rowEnabled(7)) << "no style dialog bound";
  // A passive selection: copy enabled; "de-select the selection" clears it.
  TgobArray passiveG;
  for (int i = 0; i < 3; ++i) passiveG.addPoint(i, i);
  passive.name = "fields";
  page->setlayer("fields");
  page->dp->originalg = &passiveG;
  pick({0, 2}, &passiveG);
  EXPECT_TRUE(ap.rowEnabled(4));
  int refreshes = 0;
  page->onMapAction = [&](TactionPage& a) { refreshes += a.action == 6; };
  ap.doClick(6, 0, 0);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(page->getsel()->count(), 0);
  EXPECT_FALSE(ap.rowEnabled(4));
}

// The line query range is the one the select tool uses (25 m when unset)
// and takes only a positive distance.
TEST_F(SelPage, LineQueryRange) {
  TgobSelectPage2& c = *page->gsp;
  EXPECT_EQ(c.lineRange(), 25);
  EXPECT_EQ(c.sm->find(4)->leftText, "25.00m");
  EXPECT_FALSE(c.setLineRange(0));
  EXPECT_FALSE(c.setLineRange(-3));
  // The row's pop-out refuses what is not positive, and reports the rest.
  Tsidemenuitem& row = *c.sm->find(4);
  EXPECT_GT(row.min, 0);
  row.setValueD(12.5);
  c.command(4, 4, "", 0, 0);
  EXPECT_EQ(ini.readFloat("options", "select buffer range", 0), 12.5);
  EXPECT_EQ(c.sm->find(4)->leftText, "12.50m");
}

// Forgetting the layer drops every reference into its drawing: the old
// drawing is freed, and the criteria, the manual set and the selection are
// gone; a new layer's criteria work (under ASan: nothing reads the old one).
TEST_F(SelPage, ALayerWhoseDrawingIsFreedLeavesNothingBehind) {
  pick({0, 1});
  TgobSelectItem* row = page->gsp->addCriterion();
  ASSERT_NE(row, nullptr);
  row->setValue("0");
  ASSERT_TRUE(page->gsp->refreshSelection());
  page->clearLayer();
  live.reset();
  EXPECT_TRUE(page->gsp->a.empty());
  EXPECT_EQ(page->gsp->fmanual->count(), 0);
  EXPECT_EQ(page->getsel()->count(), 0);
  EXPECT_EQ(page->gsp->addCriterion(), nullptr) << "no layer: nothing to add a criterion to";
  EXPECT_TRUE(page->gsp->refreshSelection());
  auto next = std::make_unique<TgobArray>();
  next->addPoint(1, 1);
  page->fLive = next.get();
  page->setlayer("live");
  TgobSelectItem* again = page->gsp->addCriterion();
  ASSERT_NE(again, nullptr);
  again->chooseColumn(col_obtype);
  again->setOption(o_point);
  ASSERT_TRUE(page->gsp->refreshSelection());
  EXPECT_EQ(page->getsel()->count(), 1);
  page->clearLayer();
}

} // namespace
