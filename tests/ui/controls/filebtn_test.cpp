// File buttons: hints from the accepted types, browsing at once when there is
// nothing to offer, the menu's entries and the choices made in it, the
// built-in browse (overwrite question, several files) and asList.
#include <map>
#include <vector>

#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"
#include "platform/vcl/menus.h"
#include "tests/ui/controls/file_test_util.h"
#include "ui/controls/r_edit_file.h"
#include "ui/controls/r_edit_filebtn.h"

using namespace korvane;
using r_edit::TopenFileButton;
using r_edit::TsaveFileButton;

namespace {

bSet fbTypes(std::initializer_list<int> codes) {
  bSet s;
  for (int c : codes) s.set(size_t(c));
  return s;
}

// A recent-files store in memory: newest first, as the real one answers.
struct MemRecent : TrecentFiles {
  std::map<std::string, std::vector<std::string>> groups;
  std::vector<std::string> calls; // "add group file" and "multi group list"
  std::vector<std::string> getGroup(const std::string& g) override { return groups[g]; }
  void add(const std::string& g, const std::string& f) override {
    calls.push_back("add " + g + " " + f);
  }
  void addMultifile(const std::string& g, const std::string& list) override {
    calls.push_back("multi " + g + " " + list);
  }
};

// One top-level menu row as the button built it.
struct FileBtnRow {
  std::string caption;
  int64_t id;
  bool operator==(const FileBtnRow&) const = default;
};

class FileBtn : public kvui::MainFormTest {
protected:
  void SetUp() override {
    kvui::MainFormTest::SetUp();
    setRecentFiles(&store);
    keepQuestion = fileQuestion;
  }
  void TearDown() override {
    stopWatching();
    setRecentFiles(nullptr);
    r_edit::onFileButtonShowing = nullptr;
    r_edit::livelayerpresent = false;
    fileQuestion = keepQuestion;
    kvui::MainFormTest::TearDown();
  }

  // Once the button's menu shows: its top-level rows are kept in `rows`,
  // then `act` runs (chooses or closes). A menu still open after 3 s is
  // dismissed, so a fault cannot hang the run.
  void whenMenuShows(TopenFileButton& b, std::function<void(TpopUpMenu3&)> act) {
    stopWatching();
    rows.clear();
    shown = false;
    watched = &b;
    onShown = std::move(act);
    until = Application().TickCount() + 3000;
    pollCall = Application().CallLater(10, [this] { pollMenu(); });
  }
  void pollMenu() {
    pollCall = 0;
    TopenFileButton& b = *watched;
    if (b.popup && b.popup->menu->LevelWindow(0)) {
      if (!shown) {
        shown = true;
        for (auto& it : b.popup->root->items) rows.push_back({it->caption, it->id});
        onShown(*b.popup);
      } else if (Application().TickCount() > until) {
        b.popup->menu->Dismiss();
      }
    }
    if (Application().TickCount() < until + 100)
      pollCall = Application().CallLater(10, [this] { pollMenu(); });
  }
  void stopWatching() {
    if (pollCall) Application().CancelCall(pollCall);
    pollCall = 0;
  }
  // Clicks the top-level row with the menu id.
  static void choose(TpopUpMenu3& m, int64_t id) {
    int32_t index = -1;
    for (size_t i = 0; i < m.root->items.size(); ++i)
      if (m.root->items[i]->id == id) index = int32_t(i);
    Tform* w = m.menu->LevelWindow(0);
    if (index < 0 || !w) {
      m.menu->Dismiss();
      return;
    }
    const TRect r = m.menu->ItemScreenRect(0, index);
    const TPoint p = w->ScreenToClient({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    kvui::move(*w, p.x, p.y);
    kvui::button(*w, p.x, p.y, true);
    kvui::button(*w, p.x, p.y, false);
  }
  static void escape(TpopUpMenu3& m) {
    if (Tform* w = m.menu->LevelWindow(0)) kvui::tap(*w, SDLK_ESCAPE);
  }

  MemRecent store;
  std::vector<FileBtnRow> rows;
  bool shown = false;
  TopenFileButton* watched = nullptr;
  std::function<void(TpopUpMenu3&)> onShown;
  uint32_t until = 0;
  uint64_t pollCall = 0;
  std::function<bool(const std::string&)> keepQuestion;
};

TEST_F(FileBtn, hintsAndCaptionsFollowTheAcceptedTypes) {
  struct Case {
    const char* id;
    bool save;
    bSet types;
    int32_t def;
    const char* hint;
    const char* caption;
    int32_t defaultext;
  } cases[] = {
      {"hint-1 save dra and shp", true, fbTypes({file_shp, file_dra}), file_shp, "Save: dra,shp",
       "(dra,shp)", file_shp},
      {"hint-2 open in code order", false, fbTypes({file_shp, file_dra}), file_dra, "Open: dra,shp",
       "(dra,shp)", file_dra},
      {"hint-3 any file", false, fbTypes({file_any}), 0, "Open: *", "(*)", 0},
      {"hint-4 default not accepted", false, fbTypes({file_shp}), file_dra, "Open: shp", "(shp)",
       0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.id);
    std::unique_ptr<TopenFileButton> b;
    if (t.save)
      b = std::make_unique<TsaveFileButton>(main.get(), "g", t.def, t.types);
    else
      b = std::make_unique<TopenFileButton>(main.get(), "g", t.def, t.types);
    EXPECT_EQ(b->Hint(), t.hint);
    EXPECT_EQ(b->filterCaption(), t.caption);
    EXPECT_EQ(b->defaultext, t.defaultext);
    EXPECT_EQ(b->option, t.save ? but_save : but_load);
  }
  // Extensions set the types, the first the default type; the hint follows.
  TsaveFileButton s(main.get(), "g", 0, {});
  s.setFilterstr("shp,dra");
  EXPECT_EQ(s.filter(), fbTypes({file_shp, file_dra}));
  EXPECT_EQ(s.defaultext, file_shp);
  EXPECT_EQ(s.Hint(), "Save: dra,shp");
}

TEST_F(FileBtn, browsesAtOnceWhenThereIsNothingToOffer) {
  const std::string d = kvtest::freshDir("fbnone");
  kvui::makeFixture(d, {{"photo.tif", 1}, {"maps/", 0}});
  struct Case {
    const char* id;
    std::vector<std::string> recent;
  } cases[] = {
      {"none-1 fresh group", {}},
      {"none-2 other types only", {d + "photo.tif"}},
      {"none-3 gone files and folders", {d + "gone.shp", d + "maps/", d + "maps"}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.id);
    store.groups["g"] = t.recent;
    store.calls.clear();
    TopenFileButton b(main.get(), "g", file_shp, fbTypes({file_shp}));
    int browsed = 0, results = 0, aborts = 0;
    bool answer = true;
    b.onBrowse = [&](void*) {
      ++browsed;
      b.pendingResult = answer;
      if (answer) b.setFilename(d + "new.shp");
    };
    b.onResult = [&](void*) { ++results; };
    b.onAbort = [&](void*) { ++aborts; };
    whenMenuShows(b, [](TpopUpMenu3& m) { m.menu->Dismiss(); });
    b.click();
    EXPECT_FALSE(shown);
    EXPECT_EQ(browsed, 1);
    EXPECT_EQ(results, 1);
    EXPECT_EQ(b.filename(), d + "new.shp");
    EXPECT_EQ(b.resultID(), r_edit::fb_browse);
    // The handler leaves multiname alone, so nothing is recorded by the button.
    EXPECT_TRUE(store.calls.empty());
    // A cancelled browse reports nothing, not even the earlier file.
    answer = false;
    b.click();
    EXPECT_EQ(browsed, 2);
    EXPECT_EQ(results, 1);
    EXPECT_EQ(aborts, 0);
    EXPECT_EQ(b.filename(), d + "new.shp");
  }
}

TEST_F(FileBtn, menuListsOwnerEntriesBrowseClearAndAcceptedRecentFiles) {
  const std::string d = kvtest::freshDir("fbmenu");
  kvui::makeFixture(d, {{"a&b.shp", 1}, {"roads.shp", 1}, {"photo.tif", 1}, {"maps/", 0}});
  store.groups["g"] = {d + "a&b.shp", d + "gone.shp", d + "photo.tif", d + "maps", d + "roads.shp"};
  TopenFileButton b(main.get(), "g", file_shp, fbTypes({file_shp}));
  b.withclear = true;
  osText().addListID(*b.customList, "From the catalogue", 5);
  osText().addListID(*b.customList, ".Second level", 6);
  TmenuItem3 browse;
  bool subOk = false;
  whenMenuShows(b, [&](TpopUpMenu3& m) {
    const TmenuItem3* own = m.root->items[0].get();
    subOk =
        own->count() == 1 && own->items[0]->caption == "Second level" && own->items[0]->id == 306;
    browse.prompt = m.root->items[1]->prompt;
    browse.backcolour = m.root->items[1]->backcolour;
    escape(m);
  });
  int aborts = 0, results = 0;
  b.onAbort = [&](void*) { ++aborts; };
  b.onResult = [&](void*) { ++results; };
  b.click();
  ASSERT_TRUE(shown);
  // Positions count the existing files only; the .tif keeps its place unshown.
  const std::vector<FileBtnRow> want = {
      {"From the catalogue", 0}, // a node with a sub-entry has no id
      {"Browse", 3},
      {"clear", 1},
      {"-", 0},
      {d + "a&&&b.shp", 100},
      {d + "roads.shp", 102}};
  EXPECT_EQ(rows, want);
  EXPECT_TRUE(subOk) << "an entry beginning with '.' is a sub-entry of the one before";
  EXPECT_EQ(browse.prompt, "(shp)");
  EXPECT_EQ(browse.backcolour, 0xFFFFFF);
  EXPECT_EQ(aborts, 1) << "a menu closed without a choice";
  EXPECT_EQ(results, 0);
}

TEST_F(FileBtn, chosenEntriesSetTheResult) {
  const std::string d = kvtest::freshDir("fbchoose");
  kvui::makeFixture(d, {{"roads.shp", 1}, {"rivers.shp", 1}});
  struct Case {
    const char* id;
    int64_t menuId;
    bool browseOk;
    std::string filename;
    int32_t resultID;
    bool custom; // isCustom while onResult ran
    int results, aborts;
    std::vector<std::string> calls;
  } cases[] = {
      {"pick-1 owner entry 5", 305, false, "From the catalogue", 5, true, 1, 0, {}},
      {"pick-2 clear", 1, false, "", 1, false, 1, 0, {}},
      {"pick-3 recent file",
       101,
       false,
       d + "rivers.shp",
       2,
       false,
       1,
       0,
       {"add g " + d + "rivers.shp"}},
      {"pick-4 browse", 3, true, d + "new.shp", 3, false, 1, 0, {"add g " + d + "new.shp"}},
      {"pick-5 browse cancelled", 3, false, "start", 3, false, 0, 1, {}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.id);
    store.groups["g"] = {d + "roads.shp", d + "rivers.shp"};
    store.calls.clear();
    TopenFileButton b(main.get(), "g", file_shp, fbTypes({file_shp}));
    b.withclear = true;
    b.setFilename("start");
    b.setMultiname("x|y");
    osText().addListID(*b.customList, "From the catalogue", 5);
    bool customDuring = false;
    int results = 0, aborts = 0;
    b.onResult = [&](void*) {
      ++results;
      customDuring = b.isCustom;
    };
    b.onAbort = [&](void*) { ++aborts; };
    b.onBrowse = [&](void*) {
      b.pendingResult = t.browseOk;
      if (t.browseOk) b.setFilename(d + "new.shp");
    };
    const int64_t id = t.menuId;
    whenMenuShows(b, [id](TpopUpMenu3& m) { choose(m, id); });
    b.click();
    ASSERT_TRUE(shown);
    EXPECT_EQ(b.filename(), t.filename);
    EXPECT_EQ(b.resultID(), t.resultID);
    EXPECT_EQ(customDuring, t.custom);
    EXPECT_FALSE(b.isCustom);
    EXPECT_EQ(results, t.results);
    EXPECT_EQ(aborts, t.aborts);
    EXPECT_EQ(store.calls, t.calls);
    if (t.menuId == 1 || t.menuId == 101) {
      EXPECT_EQ(b.multiname(), "");
    }
  }
}

TEST_F(FileBtn, liveLayerEntriesOfASaveButton) {
  const std::string d = kvtest::freshDir("fblive");
  kvui::makeFixture(d, {{"roads.shp", 1}});
  store.groups["g"] = {d + "roads.shp"};
  for (bool present : {false, true}) {
    SCOPED_TRACE(present ? "live layer present" : "no live layer");
    r_edit::livelayerpresent = present;
    TsaveFileButton b(main.get(), "g", file_shp, fbTypes({file_shp}));
    b.withlive = b.withLiveAppend = b.withSelect = true;
    std::vector<bool> enabled;
    whenMenuShows(b, [&](TpopUpMenu3& m) {
      for (auto& it : m.root->items) enabled.push_back(it->enabled);
      choose(m, present ? 8 : 5);
    });
    b.click();
    std::vector<FileBtnRow> want = {
        {"Browse", 3}, {"Save as live layer", 5}, {"Add to live layer", 8}};
    if (present) want.push_back({"Save as live layer selection", 9});
    want.push_back({"-", 0});
    want.push_back({d + "roads.shp", 100});
    EXPECT_EQ(rows, want);
    ASSERT_GE(enabled.size(), 3u);
    EXPECT_TRUE(enabled[1]);
    EXPECT_EQ(enabled[2], present) << "the last live entry needs the live layer";
    EXPECT_EQ(b.filename(), present ? "live append" : "live");
  }
}

TEST_F(FileBtn, builtInSaveAsksBeforeReplacingAFile) {
  const std::string d = kvtest::freshDir("fbsave");
  kvui::makeFixture(d, {{"plan.dra", 1}});
  kvui::GroupStore folders;
  folders.folders["plans"] = d;
  for (bool prompt : {true, false}) {
    SCOPED_TRACE(prompt ? "prompt wanted" : "prompt not wanted");
    int asked = 0;
    fileQuestion = [&](const std::string&) {
      ++asked;
      return true;
    };
    r_edit::onFileButtonShowing = [](TfilePicker& p) {
      p.edit->setText("plan");
      p.click(p.edit);
      p.okClicked();
      if (p.dlg->ModalResult() == mrNone) p.dlg->cancel();
    };
    TsaveFileButton b(main.get(), "plans", file_dra, fbTypes({file_dra}));
    b.wantOverwritePrompt = prompt;
    int results = 0;
    b.onResult = [&](void*) { ++results; };
    b.click();
    EXPECT_EQ(asked, prompt ? 1 : 0);
    EXPECT_EQ(results, 1);
    EXPECT_EQ(b.filename(), d + "plan.dra");
    EXPECT_EQ(store.calls.back(), "multi plans " + d + "|plan.dra");
  }
}

TEST_F(FileBtn, builtInOpenOfSeveralFilesAndAsList) {
  const std::string d = kvtest::freshDir("fbmulti");
  kvui::makeFixture(d, {{"a.shp", 1}, {"b.shp", 1}});
  kvui::GroupStore folders;
  folders.folders["maps"] = d;
  r_edit::onFileButtonShowing = [](TfilePicker& p) {
    for (const char* n : {"a.shp", "b.shp"}) {
      p.dl->rows[size_t(p.dl->findCaption(n))].selected = true;
      p.dl->itemIndex = p.dl->findCaption(n);
    }
    p.click(p.dl);
    p.okClicked();
  };
  TopenFileButton b(main.get(), "maps", file_shp, fbTypes({file_shp}));
  b.multiselect = true;
  b.click();
  EXPECT_EQ(b.count(), 2);
  EXPECT_EQ(b.multiname(), d + "|a.shp|b.shp");
  EXPECT_EQ(store.calls, (std::vector<std::string>{"multi maps " + d + "|a.shp|b.shp"}));
  std::string folder;
  TStrings names{"stale"};
  EXPECT_EQ(b.asList(folder, names), 2);
  EXPECT_EQ(folder, d);
  EXPECT_EQ(names, (TStrings{"a.shp", "b.shp"}));
  // Without multiname the list is the file name's parts.
  b.setMultiname("");
  b.setFilename(d + "c.shp");
  EXPECT_EQ(b.asList(folder, names), 1);
  EXPECT_EQ(folder, d);
  EXPECT_EQ(names, (TStrings{"c.shp"}));
  // A cancelled built-in browse keeps the result and resets only count.
  r_edit::onFileButtonShowing = [](TfilePicker& p) { p.dlg->cancel(); };
  b.click();
  EXPECT_EQ(b.count(), 0);
  EXPECT_EQ(b.filename(), d + "c.shp");
}

} // namespace
