// The scale bar control: its go-to rows, the hover over the hot zone that
// opens the quick menu at the current scale, the slider's proposal and its
// click, the choice of a scale row and of a go-to row.
#include <gtest/gtest.h>

#include "app/r_scaleBar.h"
#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "project/ui/r_navCommands.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {

std::vector<int64_t> sbIds(const TmenuItem3& m) {
  std::vector<int64_t> ids;
  for (const auto& c : m.items) ids.push_back(c->id);
  return ids;
}

const TmenuItem3* sbRow(const TmenuItem3& m, int64_t id) {
  for (const auto& c : m.items)
    if (c->id == id) return c.get();
  return nullptr;
}

const TmenuItem3* sbSub(const TmenuItem3& m, const std::string& term,
                        const std::string& tail = "") {
  for (const auto& c : m.items)
    if (c->caption == osText().wd("navigate", term) + tail) return c.get();
  return nullptr;
}

constexpr int64_t G = scaleGotoBase;

} // namespace

TEST(ScaleBarGoto, RowsFollowTheFacts) {
  struct Case {
    const char* id;
    TscaleMenuFacts f;
    std::vector<int64_t> top; // ids of the top-level rows (0 for a sub-menu)
  };
  TscaleMenuFacts plain;
  TscaleMenuFacts ll;
  ll.asLL = true;
  TscaleMenuFacts oneSearchable;
  oneSearchable.searchable = {{3, "Roads"}};
  oneSearchable.searchableVectors = true;
  oneSearchable.layers = {"Roads"};
  TscaleMenuFacts liveOnly;
  liveOnly.liveHasObjects = true;
  liveOnly.moreThanOneView = true;
  liveOnly.markersVisible = true;
  TscaleMenuFacts many;
  many.liveHasObjects = true;
  many.searchableVectors = true;
  many.searchable = {{0, "A"}, {2, "B"}};
  many.layers = {"A", "x", "B"};
  const Case cases[] = {
      {"goto-1 nothing", plain, {G + 8, G + 1, G + 14, G + 15, G + 5, 0}},
      {"goto-2 lat/long has no scale rows", ll, {G + 8, G + 1, G + 14, G + 15, G + 5}},
      {"goto-3 one searchable layer, empty live layer",
       oneSearchable,
       {G + 8, G + 1, G + 14, G + 203, G + 15, G + 5, G + 300, 0}},
      {"goto-4 live layer only",
       liveOnly,
       {G + 8, G + 9, G + 1, G + 14, G + 4, G + 7, G + 15, G + 5, G + 399, 0}},
      {"goto-5 several layers", many, {G + 8, G + 1, G + 14, 0, G + 15, G + 5, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TmenuItem3 root;
    scaleBarGotoRows(root, c.f);
    EXPECT_EQ(sbIds(root), c.top);
    // Without a stored key the what3words row is offered disabled.
    ASSERT_NE(sbRow(root, G + 14), nullptr);
    EXPECT_FALSE(sbRow(root, G + 14)->enabled);
  }
  TmenuItem3 root;
  scaleBarGotoRows(root, many);
  const TmenuItem3* objects = sbSub(root, "go to object");
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(sbIds(*objects), (std::vector<int64_t>{G + 4, G + 200, G + 202, G + 6}));
  EXPECT_TRUE(objects->items[0]->endOfGroup);
  EXPECT_TRUE(objects->items[2]->endOfGroup);
  EXPECT_EQ(objects->items[1]->caption, osText().wd("navigate", "go to object in") + " \"A\"");
  EXPECT_EQ(sbIds(*sbSub(root, "zoom to extent of", "...")),
            (std::vector<int64_t>{G + 399, G + 300, G + 301, G + 302}));
  // "other scales": custom scale, then 14 fixed scales with the scale as id.
  const TmenuItem3* other = sbSub(root, "other scales");
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(other->count(), 15);
  EXPECT_EQ(other->items[1]->id, 5000000);
  EXPECT_EQ(other->items[14]->id, 1);
  EXPECT_EQ(other->items[1]->caption, Tunits().scalestr(5000000));
}

TEST(ScaleBarGoto, GazetteerRows) {
  TscaleMenuFacts f;
  for (int i = 0; i < 25; ++i)
    f.projectGaz.emplace_back("P" + std::to_string(i), std::to_string(i) + ",0,2500");
  TscaleMenuFacts::Gazetteer small{"Small", {{"Church", "451234.5,200000,2500"}}};
  TscaleMenuFacts::Gazetteer big{"Big", {}};
  for (int i = 0; i < 20; ++i) big.places.emplace_back("Q" + std::to_string(i), "1,2,3");
  f.sysGaz = {small, big};
  TmenuItem3 root;
  scaleBarGotoRows(root, f);
  const TmenuItem3* proj = nullptr;
  const TmenuItem3* sys = nullptr;
  for (const auto& c : root.items) {
    if (c->caption == osText().wd("navigate", "go to project gazetteer location")) proj = c.get();
    if (c->caption == osText().wd("navigate", "go to system gazetteer location")) sys = c.get();
  }
  ASSERT_NE(proj, nullptr);
  ASSERT_EQ(proj->count(), 23); // 21 places, a separator and "more locations..."
  EXPECT_EQ(proj->items[20]->id, G + 40);
  EXPECT_EQ(proj->items[20]->hint, "20,0,2500");
  EXPECT_EQ(proj->items[21]->caption, "-");
  EXPECT_EQ(proj->items[22]->id, G + 99);
  EXPECT_EQ(proj->items[22]->caption, osText().wd("navigate", "more locations") + "...");
  ASSERT_NE(sys, nullptr);
  ASSERT_EQ(sys->count(), 2);
  ASSERT_EQ(sys->items[0]->count(), 1);
  EXPECT_EQ(sys->items[0]->items[0]->id, G + 50);
  EXPECT_EQ(sys->items[0]->items[0]->hint, "451234.5,200000,2500");
  // A gazetteer of 20 places is listed by name only, and can be chosen.
  EXPECT_EQ(sys->items[1]->count(), 0);
  EXPECT_EQ(sys->items[1]->id, G + 101);
}

namespace {

class ScalePanelTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    if (!units) units = std::make_unique<Tunits>();
    if (!navman) {
      navman = std::make_unique<TnavMan>();
      ownNav = true;
    }
    navman->view = &view;
    navman->onNavigate = [this](TzqObject*) { ++navigated; };
    view.centrex = 451234;
    view.centrey = 200000;
    view.setscale(10000);
    host = std::make_unique<kvpage::PageHost>(
        [this](Tcontrol* owner) {
          auto* page = new TZQcontrol(owner);
          bar = new TscalePanel(page);
          bar->SetBounds(0, 560, 240, osScreen().gp(41));
          bar->view = &view;
          bar->centreText = [](bool) { return std::string("451234 200000"); };
          bar->onNeedRedraw = [this](TscalePanel&) { ++redraws; };
          bar->onUpdatescale = [this](TscalePanel&) { ++scaleUpdates; };
          return page;
        },
        420, 640, "Scale bar");
    host->show();
    kvpage::pump();
  }
  void TearDown() override {
    host.reset();
    if (ownNav) navman.reset();
    kvpage::PageTest::TearDown();
  }
  // The pointer rests at (px, py) for two hover ticks.
  void rest(int32_t px, int32_t py) {
    bar->doMouseMove(px, py);
    bar->doTimer();
    bar->doTimer();
  }
  TRect menuBox() const { return bar->box; }

  Tview view;
  std::unique_ptr<kvpage::PageHost> host;
  TscalePanel* bar = nullptr;
  bool ownNav = false;
  int navigated = 0, redraws = 0, scaleUpdates = 0;
};

} // namespace

TEST_F(ScalePanelTest, restOnHotZoneOpensTheMenuAtTheScale) {
  const TRect b = menuBox();
  ASSERT_GT(b.right, b.left);
  EXPECT_EQ(b.right, bar->Width());
  rest(b.left + 4, bar->Height() / 2);
  ASSERT_NE(bar->qm, nullptr);
  EXPECT_EQ(bar->hit, sbHit_menu);
  EXPECT_EQ(bar->timer, nullptr); // freed once it fired
  // Go-to rows, then the neat scales 1:2,000 to 1:50,000; the menu opens at
  // the 1:10,000 row, which is highlighted.
  TmenuItem3& root = *bar->root;
  ASSERT_GE(bar->topy, 0);
  EXPECT_EQ(root.getMi(bar->topy)->id, 10000);
  EXPECT_EQ(bar->qm->highlitID, 10000);
  EXPECT_EQ(root.getMi(root.count() - 1)->id, 50000);
  EXPECT_EQ(root.getMi(bar->topy - 11)->id, 2000);
  EXPECT_EQ(root.getMi(bar->topy - 12)->caption, osText().wd("navigate", "other scales"));

  // A scale row applies its scale and redraws the map.
  TmenuItem3* row = root.find(25000);
  ASSERT_NE(row, nullptr);
  bar->doMenu(row);
  EXPECT_EQ(view.scale(), 25000);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(scaleUpdates, 1);
  EXPECT_EQ(bar->qm, nullptr);
  EXPECT_EQ(navigated, 0);
}

TEST_F(ScalePanelTest, coordinateBandFollowsTheCentre) {
  std::string centre = "SP 1 2";
  bar->centreText = [&](bool) { return centre; };
  const std::string prefix = osText().wd("map", "map centre") + ": ";
  EXPECT_EQ(bar->bandText(), prefix + "SP 1 2");
  bar->setCoord("SU 3 4");
  centre = "SP 5 6";
  EXPECT_EQ(bar->bandText(), "SU 3 4");
  // Back to the centre, which is the view's current one, not the first.
  bar->setCoord("");
  EXPECT_EQ(bar->bandText(), prefix + "SP 5 6");
  bar->setCoord("SU 3 4");
  bar->doLeave();
  EXPECT_EQ(bar->bandText(), prefix + "SP 5 6");
}

TEST_F(ScalePanelTest, latLongMenuHasNoScales) {
  bar->isLL = [] { return true; };
  bar->Repaint();
  kvpage::pump();
  EXPECT_TRUE(bar->asLatLong());
  const TRect b = menuBox();
  rest(b.left + 4, (b.top + b.bottom) / 2);
  ASSERT_NE(bar->qm, nullptr);
  EXPECT_EQ(bar->root->find(10000), nullptr);
  EXPECT_EQ(sbSub(*bar->root, "other scales"), nullptr);
  EXPECT_EQ(bar->topy, -1);
  // No slider in latitude/longitude mode.
  bar->doMouseMove(bar->slideHitBox.left + 2, bar->slideHitBox.top + 2);
  EXPECT_EQ(bar->hit, sbHit_none);
}

TEST_F(ScalePanelTest, sliderProposesAndAClickApplies) {
  const TRect s = bar->slideHitBox;
  ASSERT_GT(s.right, s.left + 10);
  struct Case {
    const char* id;
    int32_t x;
    double proposal;
  };
  const Case cases[] = {{"slide-1 left end", s.left, 400},
                        {"slide-2 right end", s.right - 1, Tunits().NeatScale(250000)},
                        {"slide-3 middle", (s.left + s.right) / 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    rest(c.x, (s.top + s.bottom) / 2);
    EXPECT_EQ(bar->hit, sbHit_slider);
    const double w = s.right - s.left;
    EXPECT_EQ(bar->slidescale, scaleBarProposal(10000, (c.x - s.left) / w));
    if (c.proposal > 0) {
      EXPECT_NEAR(bar->slidescale, c.proposal, c.proposal * 0.05);
    }
  }
  // The proposal is drawn: the bar paints while sliding without failing.
  bar->Repaint();
  kvpage::pump();
  const double proposed = bar->slidescale;
  bar->doMouseUp();
  EXPECT_EQ(view.scale(), proposed);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(scaleUpdates, 1);
  // A click off the slider changes nothing.
  bar->doMouseMove(2, 2);
  bar->doMouseUp();
  EXPECT_EQ(redraws, 1);
}

TEST_F(ScalePanelTest, passingOverOpensNothing) {
  const TRect b = menuBox();
  bar->doMouseMove(b.left + 4, bar->Height() / 2);
  EXPECT_NE(bar->timer, nullptr);
  bar->doMouseMove(b.left + 5, bar->Height() / 2); // still moving: no rest yet
  bar->doTimer();
  bar->doMouseMove(b.left + 6, bar->Height() / 2);
  bar->doTimer();
  EXPECT_EQ(bar->qm, nullptr);
  bar->doLeave();
  EXPECT_EQ(bar->timer, nullptr);
  EXPECT_EQ(bar->hit, sbHit_none);
  kvui::pumpUntil([] { return false; }, 120);
  EXPECT_EQ(bar->qm, nullptr);
  // Resting on the hot zone and moving off over the bar closes the menu.
  rest(b.left + 4, bar->Height() / 2);
  ASSERT_NE(bar->qm, nullptr);
  bar->doMouseMove(2, 2);
  EXPECT_EQ(bar->qm, nullptr);
  EXPECT_EQ(bar->timer, nullptr);
}

TEST_F(ScalePanelTest, goToRowRunsTheCommandLater) {
  TStrings gaz = {"Church=451234.5,200000,2500"};
  bar->projectGaz = &gaz;
  const TRect b = menuBox();
  rest(b.left + 4, bar->Height() / 2);
  ASSERT_NE(bar->qm, nullptr);
  TmenuItem3* place = bar->root->find(G + 20);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->caption, "Church");
  bar->doMenu(place);
  EXPECT_EQ(bar->qm, nullptr);
  EXPECT_EQ(navigated, 0); // runs 10 ms later
  ASSERT_TRUE(kvui::pumpUntil([&] { return navigated > 0; }));
  EXPECT_EQ(navigated, 1);
  EXPECT_EQ(navman->projectGaz, &gaz);
  EXPECT_EQ(navman->pendingx, 451234.5);
  EXPECT_EQ(navman->pendingscale, 2500);
  EXPECT_EQ(navman->pendingGazLoc, "Church");
  EXPECT_TRUE(bar->key.empty());
  EXPECT_EQ(view.scale(), 10000); // a go-to is not a scale
  EXPECT_EQ(redraws, 0);

  // A what3words key left in the settings moves to the secret store, and the
  // row is offered once a key is stored.
  EXPECT_FALSE(bar->root->find(G + 14)->enabled);
  settings().writestring("settings", "w3w key", "abc-secret");
  bar->doLeave();
  rest(b.left + 4, bar->Height() / 2);
  ASSERT_NE(bar->qm, nullptr);
  EXPECT_TRUE(bar->root->find(G + 14)->enabled);
  EXPECT_EQ(settings().readString("settings", "w3w key", ""), "");

  // Visible markers give "go to marker", searching the bar's marker set.
  TgobArray markSet;
  TgobArray* marks = &markSet;
  bar->onFacts = [&](TscaleMenuFacts& f) {
    f.markersVisible = true;
    f.markers = marks;
  };
  bar->doLeave();
  rest(b.left + 4, bar->Height() / 2);
  EXPECT_NE(bar->root->find(G + 7), nullptr);
  EXPECT_EQ(navman->markers, marks);

  // "return to the initial project viewpoint".
  bar->doMenu(bar->root->find(G + 8));
  ASSERT_TRUE(kvui::pumpUntil([&] { return navigated > 1; }));
  EXPECT_EQ(navman->pendingproject, "default");
  navman->markers = nullptr;
  navman->projectGaz = nullptr;
  bar->projectGaz = nullptr;
}
