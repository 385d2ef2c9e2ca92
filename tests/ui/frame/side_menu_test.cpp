// Side menus: the hover wait before a row's quick menu opens, clicks on the
// selected row, a choice three levels deep, recent and browsed files, 64-bit
// ids, and the painted selected and highlighted rows.
#include <chrono>

#include "foundation/r_os_text.h"
#include "tests/ui/frame/frame_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {

using MenuClock = std::chrono::steady_clock;

class SideFakeRecent : public TrecentFiles {
public:
  std::vector<std::string> getGroup(const std::string& group) override {
    return group == "drawings" ? files : std::vector<std::string>();
  }
  void add(const std::string&, const std::string&) override {}
  void addMultifile(const std::string&, const std::string&) override {}
  std::vector<std::string> files{"/data/a.dra", "/data/b.dra"};
};

class SideMenu : public kvframe::FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 800, 600);
    Application().SetMainForm(form.get());
    menu = new Tsidemenu(form.get());
    menu->SetBounds(10, 40, 250, 200);
    plain = menu->add("Create a new project", 100);
    tree = menu->add("Open with a sub-menu", 200);
    TmenuItem3* sub = tree->menu->add("level two", 210);
    TmenuItem3* deep = sub->add("level three", 220);
    deep->add("the leaf", 230)->hint = "leaf hint";
    files = menu->add("Recent drawings", 300);
    files->fileGroup = "drawings";
    menu->SetHeight(menu->naturalHeight());
    menu->onClick = [this](Tcontrol*) {
      clicks.push_back({menu->id(), menu->value()});
      clickedAt = MenuClock::now();
    };
    menu->onClose = [this](Tcontrol* r) { closed.push_back(r); };
    setRecentFiles(&recentStore);
    form->Show();
    kvframe::pump();
  }
  void TearDown() override {
    setRecentFiles(nullptr);
    sideBrowse = savedBrowse;
    if (QuickMenuMonitor) QuickMenuMonitor->clear();
    kvframe::pump();
    Application().SetMainForm(nullptr);
    form.reset();
    QuickMenuMonitor.reset();
    FrameTest::TearDown();
  }
  void moveTo(Tcontrol* c, int x = 30, int y = 5) {
    const TRect r = c->FormRect();
    kvframe::move(*form, r.left + x, r.top + y);
    kvframe::pump();
  }
  void click(Tcontrol* c, int x = 30, int y = 5) {
    moveTo(c, x, y);
    const TRect r = c->FormRect();
    kvframe::button(*form, r.left + x, r.top + y, true);
    kvframe::button(*form, r.left + x, r.top + y, false);
    kvframe::pump();
  }
  bool waitFor(const std::function<bool()>& done, int ms = 3000) {
    const auto t0 = MenuClock::now();
    while (!done()) {
      kvframe::pump();
      SDL_Delay(2);
      if (MenuClock::now() - t0 > std::chrono::milliseconds(ms)) return false;
    }
    return true;
  }
  // Rests on the row until its quick menu opens.
  TquickMenu* openQuick(Tsidemenuitem* row) {
    moveTo(row);
    EXPECT_TRUE(waitFor([&] { return row->qm != nullptr; }));
    return row->qm;
  }
  Tquickmenuitem* qrow(TquickMenu* m, const std::string& caption) {
    for (Tquickmenuitem* r : m->a)
      if (r->mi->caption == caption) return r;
    return nullptr;
  }
  std::unique_ptr<Tform> form;
  Tsidemenu* menu = nullptr;
  Tsidemenuitem *plain = nullptr, *tree = nullptr, *files = nullptr;
  std::vector<std::pair<int64_t, std::string>> clicks;
  std::vector<Tcontrol*> closed;
  MenuClock::time_point clickedAt;
  SideFakeRecent recentStore;
  TsideBrowse savedBrowse = sideBrowse;
};

} // namespace

// The hover timer's ticks: the menu opens at the first tick that finds the
// pointer where the previous tick left it, never at the first tick.
TEST_F(SideMenu, HoverWaitsForARestingPointer) {
  moveTo(tree);
  ASSERT_NE(tree->timer, nullptr);
  tree->timer->SetEnabled(false); // ticks driven by hand below
  struct Step {
    int x, y;
    bool open;
  };
  const Step steps[] = {{30, 5, false}, {31, 5, false}, {33, 6, false}, {33, 6, true}};
  for (const Step& s : steps) {
    tree->x = s.x;
    tree->y = s.y;
    tree->doTimer();
    EXPECT_EQ(tree->qm != nullptr, s.open) << s.x << "," << s.y;
  }
  EXPECT_EQ(tree->timer, nullptr);
  // A row that opens nothing starts no timer.
  moveTo(plain);
  EXPECT_EQ(plain->timer, nullptr);
  // On the real clock a resting pointer opens it.
  QuickMenuMonitor->clear();
  moveTo(files);
  EXPECT_EQ(files->qm, nullptr);
  EXPECT_NE(openQuick(files), nullptr);
}

// A click selects a row and calls onClick at once; a click on the selected
// row deselects it and calls onClose instead.
TEST_F(SideMenu, ClickAndClickAgain) {
  click(plain);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].first, 100);
  EXPECT_EQ(menu->selected(), plain);
  click(plain);
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_EQ(closed, std::vector<Tcontrol*>{plain});
  EXPECT_EQ(menu->selected(), nullptr);
  menu->highlight(100);
  click(plain);
  EXPECT_EQ(closed.size(), 2u) << "a highlighted row closes too";
  EXPECT_FALSE(plain->highlit());
}

// A leaf three levels down reaches the side menu after 3 x 50 ms and
// onClick 50 ms later, with every quick menu closed.
TEST_F(SideMenu, ChoiceThreeLevelsDeep) {
  TquickMenu* q1 = openQuick(tree);
  ASSERT_NE(q1, nullptr);
  Tquickmenuitem* two = qrow(q1, "level two");
  moveTo(two);
  ASSERT_NE(two->qm, nullptr);
  Tquickmenuitem* three = qrow(two->qm, "level three");
  moveTo(three);
  ASSERT_NE(three->qm, nullptr);
  const auto t0 = MenuClock::now();
  click(qrow(three->qm, "the leaf"));
  ASSERT_TRUE(waitFor([&] { return !clicks.empty(); }));
  EXPECT_GE(clickedAt - t0, std::chrono::milliseconds(200));
  EXPECT_EQ(clicks[0].first, 230);
  EXPECT_EQ(clicks[0].second, "leaf hint");
  EXPECT_EQ(menu->topId(), 200);
  ASSERT_NE(menu->selectedMenuItem(), nullptr);
  EXPECT_EQ(menu->selectedMenuItem()->caption, "the leaf");
  EXPECT_EQ(QuickMenuMonitor->count(), 0);
  EXPECT_EQ(tree->qm, nullptr);
}

// A recent file and a browsed file both report id 1 with the name in value;
// a cancelled browse reports nothing.
TEST_F(SideMenu, RecentAndBrowsedFiles) {
  std::string browsed;
  sideBrowse = [&](Tsidemenuitem& row, std::string& name) {
    EXPECT_EQ(&row, files);
    name = browsed;
    return !browsed.empty();
  };
  struct Case {
    const char* id;
    const char* pick; // caption of the quick-menu row; nullptr: the browse row
    const char* browsedName;
    bool reported;
    const char* value;
  };
  const Case cases[] = {
      {"file-1 recent file", "/data/b.dra", "", true, "/data/b.dra"},
      {"file-2 browsed file", nullptr, "/elsewhere/c.dra", true, "/elsewhere/c.dra"},
      {"file-3 browse cancelled", nullptr, "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    clicks.clear();
    browsed = c.browsedName;
    moveTo(plain);
    TquickMenu* q = openQuick(files);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->a.size(), 3u);
    EXPECT_EQ(q->a[0]->mi->caption.rfind(osText().wd("general", "browse for file"), 0), 0u);
    EXPECT_TRUE(q->a[0]->mi->endOfGroup);
    click(c.pick ? qrow(q, c.pick) : q->a[0]);
    waitFor([&] { return !clicks.empty(); }, c.reported ? 3000 : 400);
    if (!c.reported) {
      EXPECT_TRUE(clicks.empty());
      continue;
    }
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].first, 1);
    EXPECT_EQ(clicks[0].second, c.value);
  }
}

// find and forceclick compare with the row's 32-bit id; the row's menu keeps
// the whole 64-bit id as topid.
TEST_F(SideMenu, SixtyFourBitIds) {
  const int64_t big = (int64_t(1) << 33) + 7;
  Tsidemenuitem* r = menu->add("big", big);
  EXPECT_EQ(r->id, 7);
  EXPECT_EQ(r->menu->topid, big);
  EXPECT_EQ(menu->find(big), nullptr);
  EXPECT_FALSE(menu->forceclick(big));
  EXPECT_EQ(menu->find(7), r);
  EXPECT_TRUE(menu->forceclick(7));
  EXPECT_EQ(clicks.size(), 1u);
}

// A highlighted row fills green #008000, a selected one #3C5080; a caption
// too long for the row is cut with "..." and offered whole as its hint.
TEST_F(SideMenu, PaintedRows) {
  menu->highlight(100);
  menu->setSelected(tree);
  files->setCaption(std::string(200, 'w'));
  form->Invalidate();
  form->PaintNow();
  const TRect p = plain->FormRect(), t = tree->FormRect();
  EXPECT_EQ(kvframe::rgbAt(*form, p.left + 3, p.top + 3), 0x008000u);
  EXPECT_EQ(kvframe::rgbAt(*form, t.left + 3, t.top + 3), 0x3C5080u);
  EXPECT_EQ(files->Hint(), std::string(200, 'w'));
  EXPECT_TRUE(files->ShowHint());
  EXPECT_TRUE(plain->Hint().empty());
}

// A choice still on its way when its row is cleared away reaches nobody.
TEST_F(SideMenu, ChoiceAfterTheRowsAreCleared) {
  TquickMenu* q = openQuick(tree);
  ASSERT_NE(q, nullptr);
  Tquickmenuitem* two = qrow(q, "level two");
  moveTo(two);
  ASSERT_NE(two->qm, nullptr);
  Tquickmenuitem* three = qrow(two->qm, "level three");
  moveTo(three);
  ASSERT_NE(three->qm, nullptr);
  click(qrow(three->qm, "the leaf"));
  menu->clear(); // frees the rows and their trees
  EXPECT_TRUE(waitFor([] { return quickChoicesPending() == 0; }));
  kvframe::pump();
  EXPECT_TRUE(clicks.empty());
}
