// The gazetteer manager panels: the scale list, the side menu's commands
// (create, open, delete, import, export), the entry editor (add, delete,
// edit, sort, rename) on the window layer's test desktop, and the same
// driven by a person's clicks and keys in a real window under Xvfb.
#include <gtest/gtest.h>

#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "platform/vcl/application.h"
#include "project/r_gaz.h"
#include "project/ui/r_gazPanel.h"
#include "tests/common/kvtest.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

TEST(GazScales, ListRunsThroughTheDecades) {
  const std::vector<int64_t> s = gazScaleList();
  ASSERT_EQ(s.size(), 135u);
  EXPECT_EQ(std::vector<int64_t>(s.begin(), s.begin() + 23),
            (std::vector<int64_t>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 15, 20,
                                  25, 30, 35, 40, 50, 60, 70, 75, 80, 90, 100}));
  EXPECT_EQ(
      std::vector<int64_t>(s.begin() + 22, s.begin() + 36),
      (std::vector<int64_t>{100, 125, 150, 200, 250, 300, 350, 400, 500, 600, 700, 750, 800, 900}));
  EXPECT_EQ(s.back(), 10000000000LL);
  EXPECT_EQ(s[s.size() - 2], 9000000000LL);
  EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
}

namespace {

// A form with the panel on the left and the page on the right, linked as
// the Resources tab links them, over a system set of its own.
class GazPanelTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    saved = sysGaz;
    sysGaz = &gaz;
    form = std::make_unique<Tform>();
    form->SetBounds(40, 40, 760, 420);
    panel = new Tgazpanel(form.get());
    panel->SetBounds(0, 0, 240, panel->Height());
    page = new TgazPage(form.get());
    page->SetBounds(250, 0, 500, 400);
    page->Hide();
    page->onClose = [this](void* s) { panel->doClose(s); };
    panel->gazPage = page;
    page->panel = panel;
    panel->projectGaz = &projectList;
    panel->onMessage = [this](const std::string& m) { messages.push_back(m); };
    panel->onPick = [this](int32_t, int32_t, const std::string& group, const std::vector<int32_t>&,
                           bool save, std::string& f) {
      EXPECT_EQ(group, "gazetteers");
      picks.push_back(save);
      f = pick;
      return !pick.empty();
    };
    form->Show();
    kvpage::pump();
    dir = kvtest::freshDir("gazpanel");
  }
  void TearDown() override {
    form.reset();
    sysGaz = saved;
    kvpage::PageTest::TearDown();
  }
  bool enabled(int32_t id) { return panel->sidemenu->find(id)->enabled(); }
  std::vector<std::string> names() {
    std::vector<std::string> n;
    for (int32_t i = 0; i < gaz.getCount(); ++i) n.push_back(gaz.getname(i));
    return n;
  }
  Tgaz gaz;
  Tgaz* saved = nullptr;
  std::unique_ptr<Tform> form;
  Tgazpanel* panel = nullptr;
  TgazPage* page = nullptr;
  TStrings projectList = {"Church=451234.5,200000,2500"};
  std::vector<std::string> messages;
  std::vector<bool> picks;
  std::string pick, dir;
};

} // namespace

TEST_F(GazPanelTest, CreateOpenDeleteAndProjectGazetteer) {
  for (int i = 0; i < 3; ++i) panel->command(gaz_create, 0, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"new", "new (1)", "new (2)"}));
  EXPECT_EQ(page->current, 2);
  EXPECT_EQ(page->fname, "new (2)");
  EXPECT_TRUE(page->Visible());
  EXPECT_TRUE(enabled(gaz_delete));
  EXPECT_TRUE(enabled(gaz_export));
  EXPECT_TRUE(gaz.changed());

  // The fly-out: the project's row, then each system gazetteer.
  panel->doPopulate();
  const TmenuItem3& fly = *panel->sidemenu->find(gaz_edit)->menu;
  ASSERT_EQ(fly.count(), 4);
  EXPECT_EQ(fly.getMi(0)->id, gaz_projectRow);
  EXPECT_TRUE(fly.getMi(0)->endOfGroup);
  EXPECT_EQ(fly.getMi(2)->caption, "new (1)");
  EXPECT_EQ(fly.getMi(2)->id, gaz_firstRow + 1);

  // Deleting the shown one hides the page and disables delete and export.
  panel->command(gaz_firstRow + 1, 0, 0);
  panel->command(gaz_delete, 0, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"new", "new (2)"}));
  EXPECT_FALSE(page->Visible());
  EXPECT_FALSE(enabled(gaz_delete));
  EXPECT_FALSE(enabled(gaz_export));

  // The project's gazetteer: no delete, no name box, and export fails.
  panel->command(gaz_projectRow, 0, 0);
  EXPECT_EQ(page->current, -1);
  EXPECT_EQ(page->st, &projectList);
  EXPECT_TRUE(page->Visible());
  EXPECT_FALSE(page->nameedit->enabled());
  EXPECT_FALSE(enabled(gaz_delete));
  panel->command(gaz_delete, 0, 0);
  EXPECT_EQ(gaz.getCount(), 2);
  pick = dir + "out.csv";
  panel->command(gaz_export, 0, 0);
  EXPECT_EQ(messages, std::vector<std::string>{"export failed"});
  EXPECT_FALSE(osFiles().FileExists(dir + "out.csv"));
}

TEST_F(GazPanelTest, EntryEditing) {
  const int32_t g = gaz.addGazetteer("Towns", nullptr);
  gaz.getgaz(g) = {"b=1.25,2.75,5000", "A=3,4,2500,45,30", "c=5,6,0"};
  gaz.setchanged(false);
  panel->command(gaz_firstRow + g, 0, 0);
  ASSERT_EQ(page->listBox->Count(), 3);
  EXPECT_FALSE(page->delbut->enabled());
  EXPECT_TRUE(page->sortBut->enabled());

  // Choosing a row fills the boxes; a scale that is not positive reads 10000.
  page->listBox->SetItemIndex(2);
  page->doClick(page->listBox);
  EXPECT_EQ(page->name, "c");
  EXPECT_EQ(page->scale, 10000);
  EXPECT_TRUE(page->delbut->enabled());

  // Editing X writes the whole line back without decimals, dropping the
  // bearing and field of view.
  page->listBox->SetItemIndex(1);
  page->doClick(page->listBox);
  page->xedit->setText("7.6");
  page->doClick(page->xedit);
  EXPECT_EQ(gaz.getgaz(g)[1], "A=8,4,2500");
  EXPECT_EQ(page->listBox->Strings(1), "A=8,4,2500");
  EXPECT_TRUE(gaz.changed());

  // The scale box: "1:25000" sets 25000; letters and 0 change nothing.
  struct Case {
    const char* id;
    const char* typed;
    int32_t scale;
  };
  const Case cases[] = {{"scale-1 with colon", "1:25000", 25000},
                        {"scale-2 letters", "abc", 25000},
                        {"scale-3 zero", "1:0", 25000},
                        {"scale-4 plain", "1250", 1250}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    page->scaleBox->settext(c.typed);
    page->doClick(page->scaleBox);
    EXPECT_EQ(page->scale, c.scale);
  }
  EXPECT_EQ(gaz.getgaz(g)[1], "A=8,4,1250");

  // Sorting b, A, c gives A, b, c; the choice is cleared.
  page->doClick(page->sortBut);
  EXPECT_EQ(gaz.getgaz(g), (TStrings{"A=8,4,1250", "b=1.25,2.75,5000", "c=5,6,0"}));
  EXPECT_EQ(page->index, -1);
  EXPECT_FALSE(page->delbut->enabled());

  // Add and delete.
  page->doClick(page->addbut);
  EXPECT_EQ(gaz.getgaz(g).back(), "new=0,0,10000");
  EXPECT_EQ(page->index, 3);
  EXPECT_EQ(page->listBox->ItemIndex(), 3);
  page->doClick(page->delbut);
  EXPECT_EQ(gaz.getgaz(g).size(), 3u);
  EXPECT_EQ(page->index, -1);

  // Another gazetteer: "Delete entry" stays off until an entry is chosen.
  page->listBox->SetItemIndex(0);
  page->doClick(page->listBox);
  EXPECT_TRUE(page->delbut->enabled());
  const int32_t h = gaz.addGazetteer("Hills", nullptr);
  panel->command(gaz_firstRow + h, 0, 0);
  EXPECT_FALSE(page->delbut->enabled());
  EXPECT_FALSE(page->sortBut->enabled());
}

TEST_F(GazPanelTest, RenameKeepsNamesUnique) {
  gaz.addGazetteer("Towns", nullptr);
  gaz.addGazetteer("Hills", nullptr);
  panel->command(gaz_firstRow + 1, 0, 0);
  struct Case {
    const char* id;
    const char* typed;
    bool valid;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"name-1 taken by another", "towns", false, {"Towns", "Hills"}},
      {"name-2 only case of itself", "HILLS", true, {"Towns", "Hills"}},
      {"name-3 free", "Fells", true, {"Towns", "Fells"}},
      {"name-4 empty", "", true, {"Towns", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    page->nameedit->setText(c.typed);
    page->doClick(page->nameedit);
    EXPECT_EQ(page->nameedit->valid(), c.valid);
    EXPECT_EQ(names(), c.names);
  }
}

TEST_F(GazPanelTest, ImportAndExport) {
  // Export all with an empty set fails without asking for a file.
  panel->command(gaz_exportAll, 0, 0);
  EXPECT_EQ(messages, std::vector<std::string>{"export failed: no gazetteers found"});
  EXPECT_TRUE(picks.empty());

  ASSERT_TRUE(kvtest::writeFile(dir + "walks.csv", "item,x,y,scale\n\"Stile, east\",1,2,2500\n"));
  pick = dir + "walks.csv";
  panel->command(gaz_import, 0, 0);
  ASSERT_EQ(names(), std::vector<std::string>{"walks"});
  EXPECT_EQ(page->fname, "walks");
  EXPECT_EQ(gaz.getgaz(0), TStrings{"Stile, east=1,2,2500"});

  pick = dir + "one.gaz";
  panel->command(gaz_export, 0, 0);
  EXPECT_TRUE(osFiles().FileExists(dir + "one.gaz"));
  pick = dir + "all.gaz";
  panel->command(gaz_exportAll, 0, 0);
  EXPECT_TRUE(osFiles().FileExists(dir + "all.gaz"));
  EXPECT_EQ(messages.size(), 1u);

  // Importing the set back adds a copy and opens the first added.
  panel->command(gaz_importSet, 0, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"walks", "walks (1)"}));
  EXPECT_EQ(page->current, 1);

  // A drawing asks for its name column; a cancel imports nothing.
  pick = dir + "walks.dra";
  int32_t asked = 0;
  panel->onChooseColumn = [&](const std::string& f, int32_t, int32_t, int32_t&) {
    EXPECT_EQ(f, dir + "walks.dra");
    ++asked;
    return false;
  };
  panel->command(gaz_import, 0, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(gaz.getCount(), 2);

  // A cancelled pick changes nothing.
  pick.clear();
  panel->command(gaz_importSet, 0, 0);
  EXPECT_EQ(gaz.getCount(), 2);
}

// ---------------------------------------------------------------------------
// The same panels in a real window, used with the mouse and the keyboard.

namespace {

class RealXGazPanel : public GazPanelTest {
protected:
  void SetUp() override {
    if (!kvpage::onRealX()) GTEST_SKIP() << "needs an X server";
    GazPanelTest::SetUp();
    kvui::pumpUntil([&] { return form->Showing(); });
    kvui::pumpUntil([] { return false; }, 150);
  }
  static bool clickOn(const Tcontrol& c) {
    return kvpage::xdoClick(c, c.Width() / 2, c.Height() / 2);
  }
};

} // namespace

TEST(XvfbGazPanel, PanelsOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvpage::passesUnderXvfb("RealXGazPanel.*", 1));
}

TEST_F(RealXGazPanel, CreateAddTypeAndSort) {
  Tsidemenuitem* create = panel->sidemenu->find(gaz_create);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(clickOn(*create));
    ASSERT_TRUE(kvui::pumpUntil([&] { return gaz.getCount() == i + 1; }));
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"new", "new (1)", "new (2)"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->Showing(); }));

  // Three entries b, A, c typed into the entry name box.
  for (const char* n : {"b", "A", "c"}) {
    const size_t before = gaz.getgaz(2).size();
    ASSERT_TRUE(clickOn(*page->addbut));
    ASSERT_TRUE(kvui::pumpUntil([&] { return gaz.getgaz(2).size() == before + 1; }));
    ASSERT_TRUE(kvui::pumpUntil([&] { return page->itemedit->enabled(); }));
    ASSERT_TRUE(clickOn(*page->itemedit));
    ASSERT_TRUE(kvpage::xdoKey("ctrl+a"));
    ASSERT_TRUE(kvpage::xdoType(n));
    ASSERT_TRUE(kvui::pumpUntil([&] { return page->name == n; }));
  }
  // A typed scale on the last entry.
  ASSERT_TRUE(clickOn(*page->scaleBox));
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->scaleBox->editBox->Visible(); }));
  ASSERT_TRUE(clickOn(*page->scaleBox->editBox));
  // With no window manager on the server, the keyboard focus that the
  // closed drop-down list had goes nowhere: give it back to the form, as a
  // window manager does on a click.
  ASSERT_TRUE(kvpage::xdo({"windowfocus", "--sync", std::to_string(kvui::x11WindowOf(*form))}));
  ASSERT_TRUE(kvpage::xdoKey("ctrl+a"));
  ASSERT_TRUE(kvpage::xdoType("1:25000"));
  ASSERT_TRUE(kvpage::xdoKey("Return"));
  ASSERT_TRUE(kvui::pumpUntil([&] { return page->scale == 25000; }));
  EXPECT_EQ(gaz.getgaz(2).back(), "c=0,0,25000");

  ASSERT_TRUE(clickOn(*page->sortBut));
  ASSERT_TRUE(kvui::pumpUntil([&] { return gaz.getgaz(2).front() == "A=0,0,10000"; }));
  EXPECT_EQ(gaz.getgaz(2), (TStrings{"A=0,0,10000", "b=0,0,10000", "c=0,0,25000"}));
}
